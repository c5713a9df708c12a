#pragma once
// CSequenceLabelUI: a label that plays numbered PNG frames as its background image, one frame
// per tick of its window timer (key 2100): the progress page's activity animation.

#include <string>
#include <string_view>

#include "duilib/LabelUI.h"
#include "ui/SequenceFrames.h"

namespace DuiLib {

class CSequenceLabelUI : public CLabelUI {
public:
    CSequenceLabelUI() = default;
    ~CSequenceLabelUI() override;

    std::wstring_view GetClass() const override { return L"SequenceLabel"; }
    void ApplyAttribute(std::wstring_view name, std::wstring_view value) override;
    void SetManager(CSkinManagerUI* manager, CControlUI* parent) override;
    void DoEvent(ControlEvent& event) override;

    virtual void SetSequenceImage(std::wstring_view pattern);
    virtual const std::wstring& GetSequenceImage() const;
    virtual void SetFrameCount(uint32_t count);
    virtual uint32_t GetFrameCount() const;
    virtual void SetSpan(int milliseconds);
    virtual int GetSpan() const;

    // Frame 0 on the next tick; a running timer keeps its period.
    void Play();
    // What the owner does to stop the play: kill the timer with key 2100.
    void Stop();

    const SequenceSettings& GetSequenceSettings() const { return settings_; }

private:
    SequenceSettings settings_ = SequenceSettings::ForLabel();
    bool initialised_ = false;
};

}  // namespace DuiLib

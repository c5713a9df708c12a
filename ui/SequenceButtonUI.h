#pragma once
// CSequenceButtonUI: a button that plays numbered PNG frames as its background image, one
// frame per tick of its window timer (key 2100). By default it plays back and forth every
// 60 ms. The second and third image names and the extra text padding are kept for callers
// that want them; the skins and windows of the installer set none of them.

#include <windows.h>

#include <string>
#include <string_view>

#include "duilib/ButtonUI.h"
#include "ui/SequenceFrames.h"

namespace DuiLib {

class CSequenceButtonUI : public CButtonUI {
public:
    CSequenceButtonUI() = default;

    std::wstring_view GetClass() const override { return L"SequenceButton"; }
    void ApplyAttribute(std::wstring_view name, std::wstring_view value) override;
    void SetManager(CSkinManagerUI* manager, CControlUI* parent) override;
    void DoEvent(ControlEvent& event) override;

    virtual void SetSequenceImage(std::wstring_view pattern);
    virtual const std::wstring& GetSequenceImage() const;
    virtual void SetFrameCount(uint32_t count);
    virtual uint32_t GetFrameCount() const;
    virtual void SetSpan(int milliseconds);
    virtual int GetSpan() const;

    virtual void SetSecondImage(std::wstring_view image);
    virtual const std::wstring& GetSecondImage() const;
    virtual const std::wstring& GetThirdImage() const;
    virtual void SetThirdImage(std::wstring_view image);
    virtual const UiRect& GetExtraTextPadding() const;
    virtual void SetExtraTextPadding(const UiRect& padding);

    // Copies the alpha byte of every pixel of source into target; both must be bitmaps of the
    // same size that no DC has selected. False, with target unchanged, otherwise.
    static bool CopyAlphaChannel(HBITMAP source, HBITMAP target);

    // Frame 0 on the next tick; a running timer keeps its period.
    void Play();
    // What the owner does to stop the play: kill the timer with key 2100.
    void Stop();

    const SequenceSettings& GetSequenceSettings() const { return settings_; }

private:
    SequenceSettings settings_ = SequenceSettings::ForButton();
    bool initialised_ = false;
    std::wstring secondImage_;
    std::wstring thirdImage_;
    UiRect extraTextPadding_;
};

}  // namespace DuiLib

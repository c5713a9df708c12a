/*
 * Connects the label's attributes, window attachment and timer events to the shared sequence
 * helpers, which keep the play state in settings_. Autostart waits for the first SetManager call
 * that finds the label in a shown window tree, and each later timer event shows one frame.
 */
#include "ui/SequenceLabelUI.h"

#include "duilib/SkinManagerUI.h"
#include "ui/SequencePlayback.h"

namespace DuiLib {

CSequenceLabelUI::~CSequenceLabelUI() {
    // Stops the frame timer through the manager while the control can still reach it.
    StopSequenceTimer(*this);
}

void CSequenceLabelUI::ApplyAttribute(std::wstring_view name, std::wstring_view value) {
    // The pattern goes through SetSequenceImage so an unusable one is logged;
    // ApplySequenceAttribute would only store it.
    if (name == L"sequencebkimage")
        SetSequenceImage(value);
    else if (!ApplySequenceAttribute(settings_, name, value))
        CLabelUI::ApplyAttribute(name, value);
}

void CSequenceLabelUI::SetManager(CSkinManagerUI* manager, CControlUI* parent) {
    CLabelUI::SetManager(manager, parent);
    // initialised_ makes autostart happen once, and the tree check keeps the builder's lent
    // manager from counting.
    if (initialised_ || !IsInWindowTree(*this))
        return;
    initialised_ = true;
    if (settings_.autostart)
        StartSequenceTimer(*this, settings_);
}

void CSequenceLabelUI::DoEvent(ControlEvent& event) {
    CLabelUI::DoEvent(event);
    if (event.type == ControlEventType::Timer)
        TickSequence(*this, settings_);
}

void CSequenceLabelUI::SetSequenceImage(std::wstring_view pattern) {
    SetSequencePattern(settings_, pattern);
}

const std::wstring& CSequenceLabelUI::GetSequenceImage() const {
    return settings_.image;
}

void CSequenceLabelUI::SetFrameCount(uint32_t count) {
    settings_.count = count;
}

uint32_t CSequenceLabelUI::GetFrameCount() const {
    return settings_.count;
}

void CSequenceLabelUI::SetSpan(int milliseconds) {
    settings_.span = milliseconds;
}

int CSequenceLabelUI::GetSpan() const {
    return settings_.span;
}

void CSequenceLabelUI::Play() {
    PlaySequence(*this, settings_);
}

void CSequenceLabelUI::Stop() {
    StopSequenceTimer(*this);
}

}  // namespace DuiLib

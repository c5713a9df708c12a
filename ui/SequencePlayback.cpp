/*
 * Holds the window-side steps both sequence controls share: timers go through the control's
 * manager and do nothing without one, a tick turns StepSequence's choice into a background image,
 * and IsInWindowTree decides when a control counts as shown.
 */
#include "ui/SequencePlayback.h"

#include "duilib/SkinManagerUI.h"
#include "utils/Log.h"

namespace DuiLib {

void StartSequenceTimer(CControlUI& control, const SequenceSettings& settings) {
    if (CSkinManagerUI* manager = control.GetManager())
        manager->SetTimer(&control, kSequenceTimerKey, SequenceTimerPeriod(settings));
}

void StopSequenceTimer(CControlUI& control) {
    if (CSkinManagerUI* manager = control.GetManager())
        manager->KillTimer(&control, kSequenceTimerKey);
}

void PlaySequence(CControlUI& control, SequenceSettings& settings) {
    settings.index = 0;
    StartSequenceTimer(control, settings);
}

void TickSequence(CControlUI& control, SequenceSettings& settings) {
    // With no pattern there is nothing to show, and the index is not advanced either.
    if (settings.image.empty())
        return;
    const SequenceStep step = StepSequence(settings);
    // A finished non-looping play stops the timer and leaves the last shown frame as the
    // background.
    if (step.kind == SequenceStep::kStop) {
        StopSequenceTimer(control);
        return;
    }
    if (step.kind != SequenceStep::kShow)
        return;
    std::wstring name;
    // An unusable pattern or an over-long name leaves the background as it is, though the index
    // has already moved on.
    if (!FormatSequenceFrameName(settings.image, step.frame, name))
        return;
    control.SetBkImage(name);  // repaints the control
}

void SetSequencePattern(SequenceSettings& settings, std::wstring_view pattern) {
    settings.image.assign(pattern);
    if (!pattern.empty() && !IsUsableSequencePattern(pattern))
        UTILS_LOG_LINE(L"frame-name pattern \"%s\" refused: one integer placeholder at most",
                       settings.image.c_str());
}

bool IsInWindowTree(const CControlUI& control) {
    const CSkinManagerUI* manager = control.GetManager();
    if (!manager || !manager->GetPaintWindow() || !manager->GetRoot())
        return false;
    const CControlUI* top = &control;
    while (top->GetParent())
        top = top->GetParent();
    return top == manager->GetRoot();
}

}  // namespace DuiLib

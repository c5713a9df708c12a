#pragma once
// What the two frame-sequence controls do alike with a window: start and stop their frame
// timer, show the frame a tick chose, and start once when they join a window's tree.

#include "duilib/ControlUI.h"
#include "ui/SequenceFrames.h"

namespace DuiLib {

// Starts the control's frame timer; a timer that already runs keeps its period.
void StartSequenceTimer(CControlUI& control, const SequenceSettings& settings);
void StopSequenceTimer(CControlUI& control);

// Frame 0 on the next tick, timer running.
void PlaySequence(CControlUI& control, SequenceSettings& settings);

// One timer tick after the base class has had the event.
void TickSequence(CControlUI& control, SequenceSettings& settings);

// Sets the pattern; an unusable one is kept (so it reads back) but logged, and ticks leave
// the background alone.
void SetSequencePattern(SequenceSettings& settings, std::wstring_view pattern);

// True when the control hangs in the tree its manager shows in a window. The builder lends
// controls the manager while it applies their attributes; that must not count as joining.
bool IsInWindowTree(const CControlUI& control);

}  // namespace DuiLib

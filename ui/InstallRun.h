#pragma once
// The one owner of "is an installation going on?". The window asks it before every start
// and hands it every event; it never looks at the visible page.
//
//   idle ──BeginChecks──> checking ──Launch──> removing ──> downloading ──> installing
//    ^                     │                       (or straight to downloading)   │
//    └───AbandonChecks─────┘        any failure ──> failed     success ──> finished
//
// A run gets its number at Launch; the pipeline of that run tags its events with it, so
// the late events of an earlier run are told apart and ignored. A new run may begin from
// idle or failed, never while one goes on, nor after the installation has finished.
// The first final event of a run decides it; later final events are ignored, and so is
// everything of a decided run once the checks of the next one have begun.
// UI thread only. Platform-neutral: no <windows.h>.

#include <cstdint>

enum class RunPhase { Idle, Checking, Removing, Downloading, Installing, Finished, Failed };

const char* RunPhaseName(RunPhase phase);

class InstallRun {
public:
    // What the window does with an event.
    enum class Verdict {
        Ignore,  // an earlier run's, or a final event after the run was decided
        Apply,   // part of the current run
        Decide,  // the current run's first final event: the run has ended with it
    };

    // The user asked to install: false while a run goes on or after it finished.
    bool BeginChecks();
    // The checks refused the start: back to the phase before them.
    void AbandonChecks();
    // The checks passed: a new run, with its number. removesOldVersion chooses its first phase.
    uint32_t Launch(bool removesOldVersion);

    Verdict OnEvent(uint32_t run, int32_t code);

    RunPhase Phase() const { return phase_; }
    uint32_t Number() const { return number_; }
    // Work is under way that closing the window would cut off.
    bool HoldsTheWindow() const;

private:
    RunPhase phase_ = RunPhase::Idle;
    RunPhase beforeChecks_ = RunPhase::Idle;
    uint32_t number_ = 0;
    bool decided_ = false;  // the current run has had its final event
};

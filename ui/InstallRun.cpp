#include "ui/InstallRun.h"

#include "utils/InstallEvents.h"

const char* RunPhaseName(RunPhase phase) {
    switch (phase) {
        case RunPhase::Idle:
            return "idle";
        case RunPhase::Checking:
            return "checking";
        case RunPhase::Removing:
            return "removing";
        case RunPhase::Downloading:
            return "downloading";
        case RunPhase::Installing:
            return "installing";
        case RunPhase::Finished:
            return "finished";
        case RunPhase::Failed:
            return "failed";
    }
    return "unknown";
}

bool InstallRun::BeginChecks() {
    if (phase_ != RunPhase::Idle && phase_ != RunPhase::Failed)
        return false;
    beforeChecks_ = phase_;
    phase_ = RunPhase::Checking;
    return true;
}

void InstallRun::AbandonChecks() {
    if (phase_ == RunPhase::Checking)
        phase_ = beforeChecks_;
}

uint32_t InstallRun::Launch(bool removesOldVersion) {
    phase_ = removesOldVersion ? RunPhase::Removing : RunPhase::Downloading;
    decided_ = false;
    return ++number_;
}

bool InstallRun::HoldsTheWindow() const {
    return phase_ == RunPhase::Removing || phase_ == RunPhase::Downloading || phase_ == RunPhase::Installing;
}

InstallRun::Verdict InstallRun::OnEvent(uint32_t run, int32_t code) {
    if (run != number_ || number_ == 0)
        return Verdict::Ignore;
    if (IsFinalRunEvent(code)) {
        if (decided_)
            return Verdict::Ignore;
        decided_ = true;
        phase_ = code == INSTALL_SUCCESS ? RunPhase::Finished : RunPhase::Failed;
        return Verdict::Decide;
    }
    // Once decided, this run's other events still fill in its records (a package may name
    // its paths after its state), but no longer move the phase; once the checks of the next
    // run have begun, they would fill in that run's records instead, and are ignored.
    if (decided_)
        return phase_ == RunPhase::Checking ? Verdict::Ignore : Verdict::Apply;
    if (code == DL_CODE_START)
        phase_ = RunPhase::Downloading;
    else if (code == IST_CODE_START)
        phase_ = RunPhase::Installing;
    return Verdict::Apply;
}

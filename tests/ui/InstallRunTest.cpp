/*
 * Checks the InstallRun state machine through its public calls. BeginChecks must succeed before
 * Launch, and Launch returns a run number and starts in Removing or Downloading. OnEvent then
 * sorts each event code carrying that number into Apply, Decide or Ignore. The first final event
 * of a run sets its end phase, and the run holds the window until that event. A retry begins new
 * checks and gets a different number; from then on, events with the older number are ignored.
 */
#include "ui/InstallRun.h"

#include <gtest/gtest.h>

#include <vector>

#include "utils/InstallEvents.h"

namespace {

using Verdict = InstallRun::Verdict;

TEST(InstallRunTest, ARunGoesThroughItsPhasesAndItsFirstFinalEventDecides) {
    // Each case lists the event codes one run receives, in order, and the phase it must end in;
    // removesOldVersion picks whether the run starts by removing or by downloading.
    const struct {
        const char* name;
        bool removesOldVersion;
        std::vector<int32_t> codes;
        RunPhase end;
    } cases[] = {
        {"installed",
         false,
         {DL_CODE_START, DL_CODE_SUCCESS, IST_CODE_START, INSTALL_SUCCESS},
         RunPhase::Finished},
        {"update",
         true,
         {UNIST_CODE_PROGRESS, UNIST_CODE_SUCCESS, DL_CODE_START, IST_CODE_START, INSTALL_SUCCESS},
         RunPhase::Finished},
        {"download failed", false, {DL_CODE_START, DL_CODE_FAIL}, RunPhase::Failed},
        {"old version stays", true, {UNIST_CODE_PROGRESS, UNIST_CODE_ERROR}, RunPhase::Failed},
        // A package that contradicts itself: the first word stands.
        {"error then success", false, {IST_CODE_START, IST_CODE_FAIL, INSTALL_SUCCESS}, RunPhase::Failed},
        {"success then error", false, {IST_CODE_START, INSTALL_SUCCESS, IST_CODE_FAIL}, RunPhase::Finished},
    };
    for (const auto& c : cases) {
        // A fresh InstallRun for every case, so no phase or run number carries over from the
        // previous case.
        InstallRun run;
        ASSERT_TRUE(run.BeginChecks());
        // The number Launch returns tags every event of this run, and OnEvent compares it to tell
        // this run's events from stale ones.
        const uint32_t number = run.Launch(c.removesOldVersion);
        EXPECT_EQ(run.Phase(), c.removesOldVersion ? RunPhase::Removing : RunPhase::Downloading) << c.name;
        int decisions = 0;
        for (int32_t code : c.codes) {
            const Verdict verdict = run.OnEvent(number, code);
            // All Decide verdicts are counted instead of stopping at the first, so the
            // contradictory cases prove that later final events neither decide again nor change
            // the phase.
            decisions += verdict == Verdict::Decide;
            // Before the deciding event the run must keep holding the window; the checks after the
            // loop show the hold is released once a decision came.
            if (decisions == 0) {
                EXPECT_TRUE(run.HoldsTheWindow()) << c.name << " " << code;
            }
        }
        EXPECT_EQ(decisions, 1) << c.name;
        EXPECT_EQ(run.Phase(), c.end) << c.name;
        EXPECT_FALSE(run.HoldsTheWindow()) << c.name;
    }
}

// BeginChecks is refused in every phase from Checking through Finished, so a finished installation
// cannot be started over.
TEST(InstallRunTest, NoSecondRunWhileOneGoesOnOrAfterTheInstallationFinished) {
    InstallRun run;
    ASSERT_TRUE(run.BeginChecks());
    EXPECT_FALSE(run.BeginChecks()) << "checks already under way";
    const uint32_t first = run.Launch(false);
    EXPECT_FALSE(run.BeginChecks()) << "downloading";
    run.OnEvent(first, IST_CODE_START);
    EXPECT_FALSE(run.BeginChecks()) << "installing";
    EXPECT_EQ(run.OnEvent(first, INSTALL_SUCCESS), Verdict::Decide);
    EXPECT_FALSE(run.BeginChecks()) << "finished";
    EXPECT_EQ(run.Phase(), RunPhase::Finished);
}

TEST(InstallRunTest, ARetryAfterAFailureIgnoresTheEventsOfTheFailedRun) {
    InstallRun run;
    ASSERT_TRUE(run.BeginChecks());
    const uint32_t first = run.Launch(false);
    EXPECT_EQ(run.OnEvent(first, DL_CODE_FAIL), Verdict::Decide);

    // Refused checks leave the failed run as it was.
    ASSERT_TRUE(run.BeginChecks());
    run.AbandonChecks();
    // AbandonChecks after a check that was begun puts the failed run's phase back, not Idle.
    EXPECT_EQ(run.Phase(), RunPhase::Failed);

    // Until the next checks begin, the failed run's late lines still fill in its records.
    EXPECT_EQ(run.OnEvent(first, RPT_INST_PATH), Verdict::Apply);
    // Beginning new checks is the point where the old number's events switch from Apply to Ignore,
    // even before Launch hands out a new number.
    ASSERT_TRUE(run.BeginChecks());
    // From then on they would land in the next run's records.
    EXPECT_EQ(run.OnEvent(first, RPT_INST_PATH), Verdict::Ignore);
    // A final code of the old run is ignored as well, so it cannot decide the new checks or move
    // the phase away from Checking.
    EXPECT_EQ(run.OnEvent(first, IST_CODE_FAIL), Verdict::Ignore);
    EXPECT_EQ(run.Phase(), RunPhase::Checking);

    const uint32_t second = run.Launch(false);
    // Each Launch hands out a different number, which is how late events of the failed run are
    // told apart from the new one's.
    EXPECT_NE(second, first);
    EXPECT_EQ(run.OnEvent(first, DL_CODE_PROGRESS), Verdict::Ignore);
    EXPECT_EQ(run.OnEvent(first, INSTALL_SUCCESS), Verdict::Ignore);
    EXPECT_EQ(run.Phase(), RunPhase::Downloading);
    EXPECT_EQ(run.OnEvent(second, DL_CODE_PROGRESS), Verdict::Apply);
    EXPECT_EQ(run.OnEvent(second, INSTALL_SUCCESS), Verdict::Decide);
}

TEST(InstallRunTest, EventsBeforeAnyRunAreIgnored) {
    InstallRun run;
    // With no run launched, any number, 0 included, is ignored and the phase stays Idle.
    EXPECT_EQ(run.OnEvent(0, INSTALL_SUCCESS), Verdict::Ignore);
    EXPECT_EQ(run.OnEvent(1, DL_CODE_FAIL), Verdict::Ignore);
    EXPECT_EQ(run.Phase(), RunPhase::Idle);
}

}  // namespace

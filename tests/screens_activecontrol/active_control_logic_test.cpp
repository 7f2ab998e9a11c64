#include "screens/activecontrol/active_control_logic.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "tests/screens_activecontrol/active_control_rig.h"

namespace {

using Log = std::vector<std::string>;

// Starts a control and answers until the first poll has passed.
void StartPassed(ActiveControlRig& rig) {
    rig.Start();
    while (!rig.OldestIsPoll()) rig.Reply();
    rig.Reply();
    ASSERT_EQ(rig.logic.GetVerdict(), PreconditionResult::kPass);
}

TEST(ActiveControlLogic, APanelWithoutMonitoredItemStartsAtTheMinimumNotTheItemId) {
    ActiveControlRig rig(MakeNumericControl(0));
    rig.Start();
    ASSERT_EQ(rig.host.selected.size(), 1u);
    EXPECT_EQ(rig.host.selected[0].nInitial, 40u);
    ActiveControlRig state(MakeStateControl(0));
    state.Start();
    ASSERT_EQ(state.host.selected.size(), 1u);
    EXPECT_EQ(state.host.selected[0].nInitial, 0u);
    EXPECT_EQ(state.host.options[0], (Log{"STOP", "FRONT", "REAR"}));
}

TEST(ActiveControlLogic, MonitoredValueIsClampedAndReadOnlyAsFarAsTheAnswerGoes) {
    struct Case {
        std::vector<std::uint8_t> lid1;
        std::uint32_t initial;
    };
    const Case cases[] = {{{50}, 50}, {{200}, 120}, {{3}, 40}, {{}, 40}};
    for (const Case& c : cases) {
        ActiveControlRig rig(MakeNumericControl(1));
        rig.lid1 = c.lid1;
        rig.Start();
        EXPECT_EQ(rig.host.log, (Log{"read 21 01"}));
        rig.Reply();
        ASSERT_EQ(rig.host.selected.size(), 1u);
        EXPECT_EQ(rig.host.selected[0].nInitial, c.initial);
        // Sampling waited for the read and starts now.
        EXPECT_EQ(rig.host.log.back(), "poll");
    }
}

TEST(ActiveControlLogic, PollAsksWhatThePreconditionsNeedOnce) {
    ActiveControlRig rig(MakeNumericControl(0));
    rig.Start();
    ASSERT_EQ(rig.logic.RequestCount(), 2);  // LID 1 (item and data precondition) and the DTC read
    EXPECT_EQ(RequestService(rig.logic.Requests()[1]), 0x18);
}

TEST(ActiveControlLogic, FailingPreconditionShowsItsMessageReleasesAndCloses) {
    ActiveControlRig rig(MakeNumericControl(0));
    StartPassed(rig);
    ASSERT_EQ(rig.logic.Execute(kControlId, 80), 0);
    rig.Reply();  // poll
    rig.Reply();  // control
    rig.lid1 = {150};
    rig.Reply();
    EXPECT_EQ(rig.host.messages, (Log{"condition engine too fast"}));
    EXPECT_EQ(rig.host.log,
              (Log{"poll", "poll", "control 05 00 00 50 00", "poll", "control 05 00 00 00 00"}));
    EXPECT_FALSE(rig.host.closed);
    rig.Reply();
    EXPECT_TRUE(rig.host.closed);
    EXPECT_EQ(rig.host.log.size(), 5u);
}

TEST(ActiveControlLogic, FailingBeforeAnyControlStillReleasesThenCloses) {
    ActiveControlRig rig(MakeNumericControl(0));
    rig.lid1 = {150};
    rig.Start();
    rig.Reply();
    EXPECT_EQ(rig.host.messages, (Log{"condition engine too fast"}));
    // The ECU may hold a control an earlier screen gave it: the release goes out anyway.
    EXPECT_EQ(rig.host.log, (Log{"poll", "control 05 00 00 00 00"}));
    EXPECT_FALSE(rig.host.closed);
    rig.Reply();
    EXPECT_TRUE(rig.host.closed);
}

TEST(ActiveControlLogic, LeavingAnUntouchedControlReleasesItUnlessTheSessionFailed) {
    for (const std::uint32_t lastError : {0u, 0x80100007u}) {
        ActiveControlRig rig(MakeStateControl(0));
        StartPassed(rig);
        rig.host.lastError = lastError;
        rig.host.RequestClose();
        while (!rig.host.outstanding.empty()) rig.Reply();
        EXPECT_TRUE(rig.host.closed) << lastError;
        const bool released = rig.host.log.back() == "control 05 00 00 00 00";
        EXPECT_EQ(released, lastError == 0) << lastError;
    }
}

TEST(ActiveControlLogic, ADtcInTheAnswerBlocksTheControl) {
    ActiveControlRig rig(MakeNumericControl(0));
    rig.dtcAnswer = {0x58, 1, 0x01, 0x00, 0x60};
    rig.Start();
    rig.Reply();
    EXPECT_EQ(rig.host.messages, (Log{"condition a DTC is present"}));
    EXPECT_EQ(rig.logic.Execute(kControlId, 80), 1);
}

TEST(ActiveControlLogic, ControlThenAnswersNewerThanItDecide) {
    ActiveControlRig rig(MakeNumericControl(0));
    StartPassed(rig);
    EXPECT_EQ(rig.logic.Execute(kControlId, 80), 0);
    EXPECT_EQ(rig.host.log.back(), "control 05 00 00 50 00");
    // The same record is in flight: nothing more goes out.
    EXPECT_EQ(rig.logic.Execute(kControlId, 88), 1);
    rig.Reply();  // the poll sent before the control: stale
    EXPECT_EQ(rig.logic.GetVerdict(), PreconditionResult::kUnknown);
    rig.Reply();  // the control
    EXPECT_EQ(rig.host.endEdits, std::vector<bool>{true});
    EXPECT_EQ(rig.logic.GetCurrentValue(), 80u);
    EXPECT_EQ(rig.logic.Execute(kControlId, 88), 1);  // no answer after the control yet
    rig.Reply();
    EXPECT_EQ(rig.logic.GetVerdict(), PreconditionResult::kPass);
    EXPECT_EQ(rig.logic.Execute(kControlId, 88), 0);
}

TEST(ActiveControlLogic, ValuesOutsideTheRangeOrOptionsAreRefused) {
    ActiveControlRig rig(MakeNumericControl(0));
    StartPassed(rig);
    for (std::uint32_t v : {39u, 121u, 0x100u + 80u, 0x100001u})
        EXPECT_EQ(rig.logic.Execute(kControlId, v), 1) << v;
    ActiveControlRig state(MakeStateControl(0));
    StartPassed(state);
    EXPECT_EQ(state.logic.Execute(kControlId, 3), 1);
    EXPECT_EQ(state.logic.Execute(kControlId, 2), 0);
    EXPECT_EQ(state.host.log.back(), "control 05 02 00 00 00");
}

// A value the technician chose and the screen does not send is never dropped
// silently: the failing precondition, the pending check or the range is shown.
TEST(ActiveControlLogic, EveryRefusedValueSaysWhy) {
    {
        ActiveControlRig rig(MakeNumericControl(0));
        StartPassed(rig);
        rig.host.messages.clear();
        EXPECT_EQ(rig.logic.Execute(kControlId, 121), 1);
        EXPECT_EQ(rig.host.messages, (Log{"refused range 40 - 120"}));
    }
    {
        ActiveControlRig rig(MakeNumericControl(0));
        StartPassed(rig);
        ASSERT_EQ(rig.logic.Execute(kControlId, 80), 0);
        rig.Reply();  // the poll sent before the control
        rig.Reply();  // the control: no answer after it yet
        rig.host.messages.clear();
        EXPECT_EQ(rig.logic.Execute(kControlId, 90), 1);
        EXPECT_EQ(rig.host.messages, (Log{"refused unknown "}));
    }
    {
        ActiveControlRig rig(MakeNumericControl(0));
        StartPassed(rig);
        rig.lid1 = {150};
        rig.host.modal = true;  // the screen stays while a box is open
        rig.Reply();
        rig.host.modal = false;
        rig.host.messages.clear();
        EXPECT_EQ(rig.logic.Execute(kControlId, 80), 1);
        EXPECT_EQ(rig.host.messages, (Log{"refused failed engine too fast"}));
    }
}

TEST(ActiveControlLogic, AskFlagAsksAndNoSendsNothing) {
    ActiveControlRig rig(MakeNumericControl(AC_FLAG_ASK));
    StartPassed(rig);
    rig.host.askAnswer = false;
    const std::size_t before = rig.host.log.size();
    EXPECT_EQ(rig.logic.Execute(kControlId, 80), 1);
    EXPECT_EQ(rig.host.log.size(), before);
    rig.host.askAnswer = true;
    EXPECT_EQ(rig.logic.Execute(kControlId, 80), 0);
    rig.Reply();
    rig.Reply();
    EXPECT_EQ(rig.host.messages, (Log{"ask Idle speed", "ask Idle speed", "succeeded Idle speed"}));
}

TEST(ActiveControlLogic, APreconditionFailingWhileTheQuestionIsOpenStopsTheControl) {
    ActiveControlRig rig(MakeNumericControl(AC_FLAG_ASK));
    StartPassed(rig);
    rig.host.duringAsk = [&] {
        rig.lid1 = {150};
        rig.Reply();
    };
    const std::size_t before = rig.host.log.size();
    EXPECT_EQ(rig.logic.Execute(kControlId, 80), 1);
    EXPECT_EQ(rig.host.log.size(), before + 1);  // only the next poll
    EXPECT_EQ(rig.host.log.back(), "poll");
    EXPECT_EQ(rig.host.left, 0);  // a failure under a modal box waits for the next poll
}

TEST(ActiveControlLogic, BusyAnswerRepeatsTheSameControl) {
    ActiveControlRig rig(MakeNumericControl(0));
    StartPassed(rig);
    rig.logic.Execute(kControlId, 80);
    rig.Reply();  // poll
    rig.controlAnswer = {0x7F, 0xA5, 0x23};
    rig.Reply(AC_RESULT_NEGATIVE);
    EXPECT_EQ(rig.host.log.back(), "control 05 00 00 50 00");
    EXPECT_TRUE(rig.host.endEdits.empty());
    while (!rig.OldestIsControl()) rig.Reply();
    rig.controlAnswer = {0xE5, kControlNumber};
    rig.Reply();
    EXPECT_EQ(rig.host.endEdits, std::vector<bool>{true});
}

// The ECU answering "routine not complete" for ever: the control, or the
// release on the way out, goes out again at most the bound's number of times,
// then message 4203; a control given up leaves the screen, handing it back.
TEST(ActiveControlLogic, AnEndlesslyBusyControlOrReleaseIsGivenUpAfterTheBound) {
    for (const bool release : {false, true}) {
        SCOPED_TRACE(release ? "release" : "control");
        ActiveControlRig rig(MakeNumericControl(0));
        StartPassed(rig);
        rig.logic.Execute(kControlId, 80);
        rig.Reply();  // poll
        if (release) {
            rig.Reply();  // the control is taken
            rig.host.RequestClose();
            rig.Reply();  // the outstanding poll: then the release
        }
        const std::string sent = release ? "control 05 00 00 00 00" : "control 05 00 00 50 00";
        rig.controlAnswer = {0x7F, 0xA5, 0x23};
        for (int i = 0; i < 1000 && !rig.host.outstanding.empty() && rig.host.shownErrors.empty(); ++i)
            rig.Reply(rig.OldestIsControl() ? AC_RESULT_NEGATIVE : 0);
        const auto posted = std::count(rig.host.log.begin(), rig.host.log.end(), sent);
        EXPECT_EQ(posted, AC_BUSY_REPEAT_LIMIT + 1);
        EXPECT_EQ(rig.host.shownErrors, std::vector<std::uint32_t>{AC_RESULT_NEGATIVE});
        EXPECT_EQ(rig.host.lastError, 0u);  // a refusal, not a broken session
        rig.controlAnswer = {0xE5, kControlNumber};
        while (!rig.host.outstanding.empty()) rig.Reply();
        EXPECT_TRUE(rig.host.closed);
        if (!release) {
            EXPECT_EQ(rig.host.endEdits, std::vector<bool>{false});
            EXPECT_EQ(rig.host.left, 1);
            EXPECT_EQ(rig.host.log.back(), "control 05 00 00 00 00");
        }
    }
}

// A negative answer other than busy or refused (here 0x21 busyRepeatRequest,
// which the communication thread already tried again) ends the session: its
// message, the screen leaves, and no poll or control goes out any more, so
// nothing is sent while the question about the recorded data is open.
TEST(ActiveControlLogic, ACommunicationErrorStopsEverythingBeforeTheScreenLeaves) {
    ActiveControlRig rig(MakeNumericControl(0));
    StartPassed(rig);
    rig.logic.Execute(kControlId, 80);
    rig.Reply();  // poll, which posts the next one
    rig.controlAnswer = {0x7F, 0xA5, 0x21};
    rig.Reply(AC_RESULT_NEGATIVE);
    EXPECT_EQ(rig.host.shownErrors, std::vector<std::uint32_t>{AC_RESULT_NEGATIVE});
    EXPECT_EQ(rig.host.left, 1);
    const std::size_t sent = rig.host.log.size();
    while (!rig.host.outstanding.empty()) rig.Reply();
    EXPECT_EQ(rig.host.log.size(), sent);
    EXPECT_EQ(rig.logic.Execute(kControlId, 88), 1);
    EXPECT_EQ(rig.host.log.size(), sent);
}

TEST(ActiveControlLogic, RefusedControlShowsMessage4206AndTheScreenStays) {
    for (std::uint8_t code : {0x10, 0x91}) {
        ActiveControlRig rig(MakeNumericControl(0));
        StartPassed(rig);
        rig.logic.Execute(kControlId, 80);
        rig.Reply();
        rig.controlAnswer = {0x7F, 0xA5, code};
        rig.Reply(AC_RESULT_NEGATIVE);
        EXPECT_EQ(rig.host.endEdits, std::vector<bool>{false});
        EXPECT_EQ(rig.host.shownErrors, std::vector<std::uint32_t>{AC_RESULT_REFUSED});
        EXPECT_EQ(rig.host.left, 0);
        EXPECT_EQ(rig.logic.GetCurrentValue(), 40u);
        EXPECT_TRUE(rig.OldestIsPoll());  // still polling
    }
}

TEST(ActiveControlLogic, OtherNegativeAnswersLeaveWithoutRelease) {
    ActiveControlRig rig(MakeNumericControl(0));
    StartPassed(rig);
    rig.logic.Execute(kControlId, 80);
    rig.Reply();
    rig.controlAnswer = {0x7F, 0xA5, 0x12};
    rig.Reply(AC_RESULT_NEGATIVE);
    EXPECT_EQ(rig.host.shownErrors, std::vector<std::uint32_t>{AC_RESULT_NEGATIVE});
    EXPECT_EQ(rig.host.left, 1);
    while (!rig.host.outstanding.empty()) rig.Reply();
    EXPECT_TRUE(rig.host.closed);
    EXPECT_EQ(rig.host.log.back(), "poll");  // after a communication error nothing is released
}

TEST(ActiveControlLogic, LeavingWhileAControlIsOutstandingReleasesAfterItsReply) {
    ActiveControlRig rig(MakeNumericControl(0));
    StartPassed(rig);
    rig.logic.Execute(kControlId, 80);
    rig.host.RequestClose();
    rig.host.RequestClose();  // a second request changes nothing
    rig.Reply();              // poll
    EXPECT_FALSE(rig.host.closed);
    rig.Reply();  // control
    EXPECT_EQ(rig.host.log.back(), "control 05 00 00 00 00");
    EXPECT_FALSE(rig.host.closed);
    rig.Reply();  // release
    EXPECT_TRUE(rig.host.closed);
    EXPECT_TRUE(rig.host.outstanding.empty());
}

TEST(ActiveControlLogic, ABusyReleaseGoesOutAgainBeforeTheScreenCloses) {
    ActiveControlRig rig(MakeNumericControl(0));
    StartPassed(rig);
    rig.logic.Execute(kControlId, 80);
    rig.Reply();  // poll
    rig.Reply();  // control
    rig.host.RequestClose();
    rig.Reply();  // the poll outstanding when the close came: then the release
    EXPECT_EQ(rig.host.log.back(), "control 05 00 00 00 00");
    rig.controlAnswer = {0x7F, 0xA5, 0x23};
    rig.Reply(AC_RESULT_NEGATIVE);
    EXPECT_FALSE(rig.host.closed);
    EXPECT_EQ(rig.host.log.back(), "control 05 00 00 00 00");
    rig.controlAnswer = {0xE5, kControlNumber};
    rig.Reply();
    EXPECT_TRUE(rig.host.closed);
}

TEST(ActiveControlLogic, AutoExecuteRunsOnlyAfterARealPass) {
    ActiveControlRig rig(MakeNumericControl(AC_FLAG_AUTO));
    rig.lid1 = {150};
    rig.host.modal = true;  // keeps the screen open on the failure
    rig.Start();
    rig.Reply();
    EXPECT_EQ(rig.host.log, (Log{"poll", "poll"}));
    rig.host.modal = false;
    rig.lid1 = {50};
    rig.Reply();
    EXPECT_EQ(rig.host.log, (Log{"poll", "poll", "control 05 00 00 28 00", "poll"}));
}

TEST(ActiveControlLogic, OnlyLiveSamplingDrivesTheActuator) {
    ActiveControlRig rig(MakeNumericControl(0));
    StartPassed(rig);
    EXPECT_TRUE(rig.host.panelEnabled);
    rig.logic.SetMode(DL_STATE_HOLD, DL_MODE_STATE);
    EXPECT_FALSE(rig.host.panelEnabled);
    EXPECT_EQ(rig.logic.Execute(kControlId, 80), 1);
    rig.Reply();  // polling goes on in hold
    EXPECT_TRUE(rig.OldestIsPoll());
}

}  // namespace

namespace {

TEST(ActiveControlDescription, EscapesAreResolved) {
    const std::pair<const char*, const char*> cases[] = {
        {"Line one\\nLine two", "Line one\nLine two"},
        {"a\\tb\\rc", "a\tb\rc"},
        {"stop\\0here", "stop"},
        {"back\\\\slash and \\q", "back\\slash and q"},
        {"trailing\\", "trailing\\"},
        {"K\xC3\xBChler\\n", "K\xC3\xBChler\n"},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(ResolveDescriptionEscapes(in), out) << in;
}

}  // namespace

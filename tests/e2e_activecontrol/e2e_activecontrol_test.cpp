// Active tests of the demonstration vehicle in the real program: an actuator
// driven and handed back, a question answered No, and the ABS air-bleeding
// wizard over both circuits, checked against the box's log.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "core/ui/test_events.h"
#include "tests/support/program_test.h"

using testaction::Await;

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<std::uint8_t>;

std::string ToSystemMenu(const std::string& system) {
    return Await(testevent::kMainMenuOpened) + ";click:Start diagnosis;click:" + system + ";" +
           Await(testevent::kEcuOpened) + ";" + Await(testevent::kFrameNumberAsked) +
           ";awaitdialog;dialog-cancel;" + Await(testevent::kFrameNumberKept);
}

// The engine's active test of that menu label, opened and passed once.
std::string ToEngineTest(const std::string& label) {
    return ToSystemMenu("Engine") + ";click:Active test;settle;click:" + label + ";" +
           Await(testevent::kActiveControlOpened) + ";" + Await(testevent::ActiveControlVerdict("pass"));
}

std::size_t IndexOf(const e2e::QuentaRun& r, const std::string& start) {
    for (std::size_t i = 0; i < r.Lines.size(); ++i)
        if (r.Lines[i].starts_with(start)) return i;
    return r.Lines.size();
}

class ActiveControlE2E : public e2e::ProgramTest {
protected:
    static void ExpectCleanEnd(const e2e::QuentaRun& r) { e2e::ExpectCleanEnd(r); }
    std::vector<Bytes> Controls() const { return e2e::LoggedRequestData(box_, {0xA5}); }
};

TEST_F(ActiveControlE2E, ActuatorDrivenThenHandedBackBeforeTheScreenCloses) {
    StartBox();
    e2e::CWatchdog watchdog(&box_, 240);
    const std::string shot = Artifact("activecontrol_relay.png");
    const e2e::QuentaRun r =
        e2e::RunQuenta(ToEngineTest("A/C compressor relay 2") + ";press:Down;" +
                       Await(testevent::ActiveControlReply(0x0, 1)) + ";settle;shot:" + shot + ";key:F12;" +
                       Await(testevent::kActiveControlClosed) + ";settle;close");
    ExpectCleanEnd(r);
    EXPECT_FALSE(r.Has("message box")) << r.Output;
    // A/C compressor relay 2: control 4, "ON" is the second state (value 1); the release is all zeros.
    EXPECT_EQ(Controls(), (std::vector<Bytes>{{0xA5, 0x04, 0x01, 0x00, 0x00, 0x00},
                                              {0xA5, 0x04, 0x00, 0x00, 0x00, 0x00}}))
        << r.Output;
    const std::size_t release = IndexOf(r, "activecontrol release sent");
    const std::size_t released = IndexOf(r, "activecontrol reply 0 value 1");
    const std::size_t closed = IndexOf(r, "activecontrol closed");
    ASSERT_LT(closed, r.Lines.size()) << r.Output;
    EXPECT_LT(release, closed);
    EXPECT_LT(released, closed);
    EXPECT_TRUE(fs::exists(shot));
}

TEST_F(ActiveControlE2E, AQuestionAnsweredNoSendsNothing) {
    StartBox();
    e2e::CWatchdog watchdog(&box_, 240);
    const e2e::QuentaRun r =
        e2e::RunQuenta(ToEngineTest("A/C compressor relay") + ";press:Down;press:Return;" +
                           Await(testevent::kActiveControlExecute) + ";settle;key:F12;" +
                           Await(testevent::kActiveControlClosed) + ";settle;close",
                       {{"QUENTA_TEST_ANSWER", "no"}});
    ExpectCleanEnd(r);
    EXPECT_TRUE(r.Has("message box: Run the active test")) << r.Output;
    // An asking control shows its options in face style: Down moves to "ON", Enter asks for it.
    EXPECT_TRUE(r.Has("activecontrol execute 1 refused")) << r.Output;
    // Nothing was driven, so nothing is handed back either.
    EXPECT_TRUE(Controls().empty()) << r.Output;
}

TEST_F(ActiveControlE2E, ABlockingDtcInTheSecondFrameStopsTheControl) {
    // The engine stores P0100 present, which every active test's DTC precondition forbids,
    // in the second frame of its DTC answer.
    StartBox(e2e::FixtureVehicleArgs("dtc-second-frame"));
    e2e::CWatchdog watchdog(&box_, 240);
    const e2e::QuentaRun r =
        e2e::RunQuenta(ToSystemMenu("Engine") + ";click:Active test;settle;click:A/C compressor relay 2;" +
                       Await(testevent::ActiveControlVerdict("fail")) + ";" +
                       Await(testevent::kActiveControlClosed) + ";settle;close");
    ExpectCleanEnd(r);
    EXPECT_TRUE(r.Has("message box: A current DTC prevents this test")) << r.Output;
    EXPECT_FALSE(r.Has(testevent::kActiveControlExecute)) << r.Output;
    EXPECT_TRUE(Controls().empty()) << r.Output;
    // The DTC answer really came in two frames.
    EXPECT_GE(e2e::LoggedAnswers(box_, {0x58}).size(), 2u);
}

TEST_F(ActiveControlE2E, ABusyEcuGetsTheSameControlAgainUntilItIsDone) {
    // The engine answers each fuel pump command five times with 0x23 routineNotComplete, the release too.
    StartBox(e2e::FixtureVehicleArgs("busy"));
    e2e::CWatchdog watchdog(&box_, 240);
    const e2e::QuentaRun r = e2e::RunQuenta(ToEngineTest("Fuel pump") + ";press:Down;" +
                                            Await(testevent::ActiveControlReply(0x0, 1)) + ";key:F12;" +
                                            Await(testevent::kActiveControlClosed) + ";settle;close");
    ExpectCleanEnd(r);
    EXPECT_FALSE(r.Has("message box")) << r.Output;
    const Bytes on{0xA5, 0x01, 0x01, 0x00, 0x00, 0x00};
    const Bytes off{0xA5, 0x01, 0x00, 0x00, 0x00, 0x00};
    EXPECT_EQ(Controls(), (std::vector<Bytes>{on, on, on, on, on, on, off, off, off, off, off, off}))
        << r.Output;
}

TEST_F(ActiveControlE2E, AbsFrontThenRearWithTheRestTimeCountingDown) {
    StartBox();
    e2e::CWatchdog watchdog(&box_, 300);
    const std::string select = Artifact("abs_select.png");
    const std::string wait = Artifact("abs_wait.png");
    const std::string next = "click:&Next >";
    const e2e::QuentaRun r = e2e::RunQuenta(
        ToSystemMenu("ABS") + ";click:Active test;settle;click:ABS hydraulic unit air bleeding;" +
            Await(testevent::AbsPage(0)) + ";" + next + ";" + Await(testevent::AbsPage(1)) + ";" + next +
            ";" + Await(testevent::AbsPage(2)) + ";click:Front wheels;settle;shot:" + select + ";" + next +
            ";" + Await(testevent::AbsPage(3, 1)) + ";" + next + ";" +
            Await(testevent::AbsRestWheel(1, "Remaining time: 4")) + ";shot:" + wait + ";" +
            Await(testevent::AbsPage(6, 1)) + ";click:&Finish;" + Await(testevent::AbsPage(2, 1)) +
            ";click:Rear wheels;settle;" + next + ";" + Await(testevent::AbsPage(3, 2)) + ";" + next + ";" +
            Await(testevent::AbsPage(6, 2)) + ";click:&Cancel;" + Await(testevent::kAbsWizardClosed) +
            ";settle;close",
        {}, 150);
    ExpectCleanEnd(r);
    EXPECT_FALSE(r.Has("message box")) << r.Output;
    // The hydraulic unit: control 1, front is the second state (1), rear the third (2); no stop is
    // ever sent. The demonstration ABS is busy once per command, so the communication thread sends
    // each command again: repeats of one command count as one.
    std::vector<Bytes> commands = Controls();
    commands.erase(std::unique(commands.begin(), commands.end()), commands.end());
    EXPECT_EQ(commands, (std::vector<Bytes>{{0xA5, 0x01, 0x01, 0x00, 0x00, 0x00},
                                            {0xA5, 0x01, 0x02, 0x00, 0x00, 0x00}}))
        << r.Output;
    // The rest time counts down on each circuit: 5 5 4 4 3 3 2 2 1 1 0 0.
    for (const char* wheel : {"1", "2"}) {
        const std::vector<std::string> rest = r.Starting(std::string("abs rest wheel ") + wheel + ": ");
        ASSERT_EQ(rest.size(), 12u) << r.Output;
        EXPECT_TRUE(rest.front().ends_with("Remaining time: 5 s")) << rest.front();
        EXPECT_TRUE(rest[2].ends_with("Remaining time: 4 s")) << rest[2];
        EXPECT_TRUE(rest.back().ends_with("Remaining time: 0 s")) << rest.back();
    }
    // The preconditions were asked before each run.
    EXPECT_GE(e2e::LoggedRequests(box_, {0x18}), 2u);
    EXPECT_TRUE(fs::exists(select));
    EXPECT_TRUE(fs::exists(wait));
}

}  // namespace

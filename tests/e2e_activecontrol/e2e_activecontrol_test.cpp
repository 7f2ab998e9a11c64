// Active tests of the demonstration vehicle in the real program: an actuator
// driven and handed back, a question answered No, and the ABS air-bleeding
// wizard over both circuits, checked against the box's log.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>

#include "core/ui/test_events.h"
#include "tests/support/program_test.h"

using testaction::Await;

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<std::uint8_t>;

std::string ToSystemMenu(const std::string& system) {
    return Await(testevent::kMainMenuOpened) + ";click:Start diagnosis;click:" + system + ";" +
           Await(testevent::kEcuOpened) + ";" + Await(testevent::kFrameNumberAsked) +
           ";awaitdialog;dialog:cancel;" + Await(testevent::kFrameNumberKept);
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
    // The controls and the stopCommunication requests on the wire, in order.
    std::vector<Bytes> ControlsAndStops() const {
        std::vector<Bytes> found;
        for (const Bytes& b : e2e::LoggedRequestData(box_, {}))
            if (!b.empty() && (b[0] == 0xA5 || b[0] == 0x82)) found.push_back(b);
        return found;
    }
};

const Bytes kStop{0x82};

// The controls sent before the last stopCommunication (start diagnosis tries
// every system first, each ending with a stop); nullopt when there is no stop
// or a control follows the last one.
std::optional<std::vector<Bytes>> ControlsBeforeLastStop(const std::vector<Bytes>& wire) {
    if (wire.empty() || wire.back() != kStop) return std::nullopt;
    std::vector<Bytes> controls;
    for (std::size_t i = 0; i + 1 < wire.size(); ++i)
        if (wire[i] != kStop) controls.push_back(wire[i]);
    return controls;
}

Bytes LastControlBeforeStop(const std::vector<Bytes>& wire) {
    const auto controls = ControlsBeforeLastStop(wire);
    return controls && !controls->empty() ? controls->back() : Bytes{};
}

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
        e2e::RunQuenta("answer:no;" + ToEngineTest("A/C compressor relay") + ";press:Down;press:Return;" +
                       Await(testevent::kActiveControlExecute) + ";settle;key:F12;" +
                       Await(testevent::kActiveControlClosed) + ";settle;close");
    ExpectCleanEnd(r);
    EXPECT_TRUE(r.Has("message box: Run the active test")) << r.Output;
    // An asking control shows its options in face style: Down moves to "ON", Enter asks for it.
    EXPECT_TRUE(r.Has("activecontrol execute 1 refused")) << r.Output;
    // Nothing was driven: only the release on the way out goes to the ECU.
    // (The communication thread may send it again when the ECU is busy.)
    const std::vector<Bytes> controls = Controls();
    ASSERT_FALSE(controls.empty()) << r.Output;
    for (const Bytes& c : controls) EXPECT_EQ(Bytes(c.begin() + 2, c.end()), (Bytes{0, 0, 0, 0}));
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
    // Nothing was driven; the release on the way out is all the ECU gets.
    EXPECT_EQ(Controls(), (std::vector<Bytes>{{0xA5, 0x04, 0x00, 0x00, 0x00, 0x00}})) << r.Output;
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
    // The hydraulic unit: control 1, front is the second state (1), rear the third (2); Finish and
    // Cancel hand it back (state 0) before the next circuit and before the wizard ends. The
    // demonstration ABS is busy once per command, so the communication thread sends each command
    // again: repeats of one command count as one.
    std::vector<Bytes> commands = Controls();
    commands.erase(std::unique(commands.begin(), commands.end()), commands.end());
    const Bytes release{0xA5, 0x01, 0x00, 0x00, 0x00, 0x00};
    EXPECT_EQ(
        commands,
        (std::vector<Bytes>{
            {0xA5, 0x01, 0x01, 0x00, 0x00, 0x00}, release, {0xA5, 0x01, 0x02, 0x00, 0x00, 0x00}, release}))
        << r.Output;
    EXPECT_EQ(LastControlBeforeStop(ControlsAndStops()), release);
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

// The main window closed while the front circuit bleeds: the unit is handed back, then the
// screen under the running wizard goes and the program ends cleanly.
TEST_F(ActiveControlE2E, AbsClosedWhileTheFrontCircuitBleedsHandsTheUnitBack) {
    StartBox();
    e2e::CWatchdog watchdog(&box_, 300);
    const std::string next = "click:&Next >";
    const e2e::QuentaRun r = e2e::RunQuenta(
        ToSystemMenu("ABS") + ";click:Active test;settle;click:ABS hydraulic unit air bleeding;" +
            Await(testevent::AbsPage(0)) + ";" + next + ";" + Await(testevent::AbsPage(1)) + ";" + next +
            ";" + Await(testevent::AbsPage(2)) + ";click:Front wheels;settle;" + next + ";" +
            Await(testevent::AbsPage(3, 1)) + ";" + next + ";" +
            Await(testevent::AbsRestWheel(1, "Remaining time: 4")) + ";close",
        {}, 150);
    ExpectCleanEnd(r);
    std::vector<Bytes> commands = Controls();
    commands.erase(std::unique(commands.begin(), commands.end()), commands.end());
    const Bytes release{0xA5, 0x01, 0x00, 0x00, 0x00, 0x00};
    EXPECT_EQ(commands, (std::vector<Bytes>{{0xA5, 0x01, 0x01, 0x00, 0x00, 0x00}, release})) << r.Output;
    EXPECT_EQ(LastControlBeforeStop(ControlsAndStops()), release);
    EXPECT_LT(IndexOf(r, testevent::kAbsWizardClosed), r.Lines.size()) << r.Output;
}

}  // namespace

namespace {

// A/C compressor relay 2 (control 4): every way out of the screen hands the
// actuator back before the ECU session ends, driven or not.
struct WayOut {
    const char* name;
    bool driven;
    const char* leave;  // the actions that leave, after the screen is open
};

class ActuatorWayOutE2E : public ActiveControlE2E, public ::testing::WithParamInterface<WayOut> {};

TEST_P(ActuatorWayOutE2E, ReleasesBeforeTheSessionEnds) {
    const WayOut& c = GetParam();
    const Bytes on{0xA5, 0x04, 0x01, 0x00, 0x00, 0x00};
    const Bytes release{0xA5, 0x04, 0x00, 0x00, 0x00, 0x00};
    StartBox();
    e2e::CWatchdog watchdog(&box_, 240);
    std::string actions = ToEngineTest("A/C compressor relay 2") + ";settle;";
    if (c.driven) actions += "press:Down;" + Await(testevent::ActiveControlReply(0x0, 1)) + ";";
    const e2e::QuentaRun r = e2e::RunQuenta(actions + c.leave);
    ExpectCleanEnd(r);
    EXPECT_FALSE(r.Has("message box")) << r.Output;
    const auto controls = ControlsBeforeLastStop(ControlsAndStops());
    ASSERT_TRUE(controls.has_value()) << "no stop, or a control after it";
    const std::vector<Bytes> expected =
        c.driven ? std::vector<Bytes>{on, release} : std::vector<Bytes>{release};
    EXPECT_EQ(*controls, expected) << r.Output;
}

const std::string kF12Leave =
    std::string("key:F12;") + Await(testevent::kActiveControlClosed) + ";settle;close";

INSTANTIATE_TEST_SUITE_P(Ways, ActuatorWayOutE2E,
                         ::testing::Values(WayOut{"F12Untouched", false, kF12Leave.c_str()},
                                           WayOut{"F12Driven", true, kF12Leave.c_str()},
                                           WayOut{"CloseButtonUntouched", false, "close"},
                                           WayOut{"CloseButtonDriven", true, "close"}),
                         [](const ::testing::TestParamInfo<WayOut>& p) { return std::string(p.param.name); });

// A control the ECU keeps answering "busy" is posted a bounded number of
// times, reported with message 4203, and the screen leaves releasing what it
// can; the release is bounded the same way, so the program ends.
TEST_F(ActiveControlE2E, AnEndlesslyBusyEcuIsGivenUpOnAndTheScreenLeaves) {
    StartBox({"--ecu-rule", "A5:04,neg=23,count=0"});
    e2e::CWatchdog watchdog(&box_, 240);
    const e2e::QuentaRun r = e2e::RunQuenta(ToEngineTest("A/C compressor relay 2") + ";press:Down;" +
                                                Await(testevent::kActiveControlClosed) + ";settle;close",
                                            {}, 120);
    ExpectCleanEnd(r);
    // One for the control given up, one for the release given up on the way out.
    EXPECT_EQ(r.Starting("message box: [4203]").size(), 2u) << r.Output;
    EXPECT_FALSE(r.Has("Save the recorded data")) << r.Output;
    const std::vector<Bytes> wire = ControlsAndStops();
    const Bytes on{0xA5, 0x04, 0x01, 0x00, 0x00, 0x00};
    const Bytes release{0xA5, 0x04, 0x00, 0x00, 0x00, 0x00};
    // 51 transactions of each, each tried by the communication thread at most four times.
    const auto ons = std::count(wire.begin(), wire.end(), on);
    const auto releases = std::count(wire.begin(), wire.end(), release);
    EXPECT_GE(ons, 51);
    EXPECT_LE(ons, 51 * 4);
    EXPECT_GE(releases, 51);
    EXPECT_LE(releases, 51 * 4);
    EXPECT_EQ(LastControlBeforeStop(wire), release);
}

// The main window's close button while the ECU keeps answering "busy" to the
// control and the release: the program still ends, the release having gone out.
TEST_F(ActiveControlE2E, TheCloseButtonEndsTheProgramWhileTheEcuStaysBusy) {
    StartBox({"--ecu-rule", "A5:04,neg=23,count=0"});
    e2e::CWatchdog watchdog(&box_, 240);
    const e2e::QuentaRun r = e2e::RunQuenta(ToEngineTest("A/C compressor relay 2") + ";press:Down;" +
                                                Await(testevent::kActiveControlExecute) + ";close",
                                            {}, 120);
    ExpectCleanEnd(r);
    const std::vector<Bytes> wire = ControlsAndStops();
    EXPECT_EQ(LastControlBeforeStop(wire), (Bytes{0xA5, 0x04, 0x00, 0x00, 0x00, 0x00})) << r.Output;
    EXPECT_LE(Controls().size(), 2u * 51 * 4);
}

// The main window's close button while the box of a control the ECU never
// finished is open: the close waits for the box, the screen then leaves
// handing the actuator back (busy too, so its own box follows), and the
// program ends by itself, no screen freed under its box.
TEST_F(ActiveControlE2E, TheCloseButtonWhileAnErrorBoxIsOpenEndsAfterTheBox) {
    StartBox({"--ecu-rule", "A5:04,neg=23,count=0"});
    e2e::CWatchdog watchdog(&box_, 240);
    const e2e::QuentaRun r = e2e::RunQuenta(
        "answer:show;" + ToEngineTest("A/C compressor relay 2") + ";press:Down;" +
            Await(testevent::MessageBox("[4203]")) + ";settle;close;" + Await(testevent::kCloseWaitsForBox) +
            ";dialog:ok;" + testaction::AwaitNew(testevent::MessageBox("[4203]")) + ";settle;dialog:ok",
        {}, 120);
    ExpectCleanEnd(r);
    EXPECT_TRUE(r.Has(testevent::kFrameClosed)) << r.Output;
    EXPECT_EQ(r.Starting("message box: [4203]").size(), 2u) << r.Output;
    const std::size_t waits = IndexOf(r, testevent::kCloseWaitsForBox);
    const std::size_t release = IndexOf(r, testevent::kActiveControlReleaseSent);
    const std::size_t closed = IndexOf(r, testevent::kActiveControlClosed);
    ASSERT_LT(closed, r.Lines.size()) << r.Output;
    EXPECT_LT(waits, release) << r.Output;
    EXPECT_LT(release, closed) << r.Output;
    EXPECT_EQ(LastControlBeforeStop(ControlsAndStops()), (Bytes{0xA5, 0x04, 0x00, 0x00, 0x00, 0x00}))
        << r.Output;
}

// busyRepeatRequest (0x21) until the communication thread gives up: message
// 4203, then the screen leaves; nothing goes to the ECU while the boxes are
// open (real boxes here, so replies keep arriving while they are).
TEST_F(ActiveControlE2E, ABusyRepeatAnswerShowsTheNegativeAnswerThenLeavesWithoutPolling) {
    StartBox({"--ecu-rule", "A5:04,neg=21,count=0"});
    e2e::CWatchdog watchdog(&box_, 240);
    const std::string shot = Artifact("activecontrol_busy_repeat.png");
    const e2e::QuentaRun r = e2e::RunQuenta(
        "answer:show;" + ToEngineTest("A/C compressor relay 2") + ";press:Down;" +
            Await(testevent::MessageBox("[4203]")) + ";settle;rootshot:" + shot + ";dialog:ok;" +
            Await(testevent::MessageBox("Communication stopped")) + ";settle;settle;click:&No;" +
            Await(testevent::kActiveControlClosed) + ";settle;close",
        {}, 120);
    ExpectCleanEnd(r);
    const std::vector<std::string> boxes = r.Starting("message box: ");
    ASSERT_EQ(boxes.size(), 2u) << r.Output;
    EXPECT_TRUE(boxes[0].starts_with("message box: [4203]")) << r.Output;
    // After the control's last answer: at most the poll that was already out, then the stop.
    const std::vector<Bytes> wire = e2e::LoggedRequestData(box_, {});
    std::size_t lastControl = 0;
    for (std::size_t i = 0; i < wire.size(); ++i)
        if (!wire[i].empty() && wire[i][0] == 0xA5) lastControl = i;
    // Each poll ends with its DTC read: count those.
    std::size_t after = 0;
    for (std::size_t i = lastControl + 1; i < wire.size(); ++i)
        if (!wire[i].empty() && wire[i][0] == 0x18) ++after;
    EXPECT_LE(after, 1u) << "polls after the session failed";
    // A communication error ended the session: nothing is handed back.
    EXPECT_EQ(Controls().back(), (Bytes{0xA5, 0x04, 0x01, 0x00, 0x00, 0x00}));
    EXPECT_TRUE(fs::exists(shot));
}

}  // namespace

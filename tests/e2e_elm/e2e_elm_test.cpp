// The program over an ELM327 adapter: scripts/run-quenta.sh --elm starts elmsim, registers the ELM327
// library beside Zeph32, chooses it and runs quenta, which the test hook drives through the
// diagnosis screens; elmsim's log shows what went over the K-line.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "core/session/command_ids.h"
#include "core/ui/test_events.h"
#include "platform/j2534.h"
#include "tests/support/quenta_run.h"
#include "tests/support/test_folder.h"

using testaction::Await;

namespace fs = std::filesystem;

namespace {

const std::string kFrameNumber = Await(testevent::kEcuOpened) + ";" + Await(testevent::kFrameNumberAsked) +
                                 ";awaitdialog;dialog:cancel;" + Await(testevent::kFrameNumberKept);

std::string ToSystem(const std::string& system) {
    return Await(testevent::kMainMenuOpened) + ";click:Start diagnosis;click:" + system + ";" + kFrameNumber;
}

struct ElmRun : e2e::QuentaRun {
    std::vector<std::string> AdapterLog;
    // Index of the first adapter log line at or after `from` holding the text, or -1.
    int Adapter(const std::string& text, int from = 0) const {
        for (std::size_t i = static_cast<std::size_t>(from < 0 ? 0 : from); i < AdapterLog.size(); ++i)
            if (AdapterLog[i].find(text) != std::string::npos) return static_cast<int>(i);
        return -1;
    }
    std::size_t CountAdapter(const std::string& text) const {
        std::size_t n = 0;
        for (const std::string& line : AdapterLog) n += line.find(text) != std::string::npos;
        return n;
    }
};

class ElmE2E : public ::testing::Test {
protected:
    ElmRun Run(const std::string& actions, const std::string& simArgs = "",
               const std::string& options = "--elm",
               const std::map<std::string, std::string>& extraEnv = {}) {
        const fs::path log = root / "elm.log";
        std::map<std::string, std::string> env = {
            {"HOME", root.string()},
            {"QUENTA_RUN_DIR", root.string()},
            {"QUENTA_ELMSIM_ARGS", "--log " + log.string() + " " + simArgs}};
        env.insert(extraEnv.begin(), extraEnv.end());
        e2e::QuentaRun run = e2e::RunDemoScript(actions, env, options, (root / "quenta.err").string(), 240);
        return ElmRun{std::move(run), ReadLines(log.string())};
    }

    static void ExpectClean(const ElmRun& r) {
        EXPECT_EQ(r.ExitCode, 0) << r.Output;
        EXPECT_FALSE(r.Has("await timed out")) << r.Output;
        EXPECT_TRUE(r.Has(testevent::Line(testevent::kFrameClosed))) << r.Output;
    }

    std::string Artifact(const std::string& name) const {
        const std::string path = std::string(QUENTA_E2E_ARTIFACTS) + "/" + name;
        fs::remove(path);
        return path;
    }

    TestRunFolder folder_{"quenta_e2e_elm_"};
    const fs::path& root = folder_.Path();
};

TEST_F(ElmE2E, EngineIdentifiedAndItsDataListPolledThenTheSessionEnds) {
    const std::string shot = Artifact("e2e_elm_datalist.png");
    const ElmRun r =
        Run(ToSystem("Engine") + ";click:Data list;" + Await(testevent::kDataListOpened) + ";" +
            Await(testevent::DataListSample(10)) + ";shot:" + shot + ";key:F12;settle;click:Back;" +
            Await(testevent::ScreenClosed(65554)) + ";settle;close");
    ExpectClean(r);
    EXPECT_TRUE(r.Has("ecu identified 23710-00A0 23710-00P00")) << r.Output;
    EXPECT_TRUE(r.Has("datalist sample 10 ")) << r.Output;
    EXPECT_TRUE(fs::exists(shot));
    // The fast initiation with the program's own startCommunication header, the identification, the
    // data and, on leaving, stopCommunication.
    const int init = r.Adapter("KLINE> 81 12 F1 81 05");
    ASSERT_GE(init, 0);
    const int ident = r.Adapter("KLINE> 82 12 F1 1A 9A 39", init);
    ASSERT_GE(ident, 0);
    EXPECT_GE(r.CountAdapter("KLINE> 82 12 F1 21 "), 10u);
    const int stop = r.Adapter("KLINE> 81 12 F1 82 06", ident);
    ASSERT_GE(stop, 0);
    EXPECT_GE(r.Adapter("KLINE< 81 F1 12 C2 46", stop), 0);
    EXPECT_GE(r.Adapter("PC>ELM ATPC", stop), 0) << "the channel's end closes the protocol";
}

TEST_F(ElmE2E, DtcsReadByCategoryClearedAndReadAgain) {
    const std::string kEngineList = "dtc list [Current (2)] P0105 P0325 [Past (1)] P0120 [Pending (1)] P0170";
    const std::string kEmptyList = "dtc list [Current (none)] [Past (none)] [Pending (none)]";
    const ElmRun r = Run(ToSystem("Engine") + ";click:DTC;" + Await(testevent::kDtcList) + ";key:F2;" +
                         Await(testevent::kClearDtcReply) + ";await:" + kEmptyList + ";key:F12;settle;close");
    ExpectClean(r);
    const std::vector<std::string> lists = r.Starting(testevent::kDtcList);
    ASSERT_EQ(lists.size(), 2u) << r.Output;
    EXPECT_EQ(lists[0], kEngineList) << "the DTC answer's two frames came through whole";
    EXPECT_EQ(lists[1], kEmptyList);
    EXPECT_EQ(r.Starting(testevent::kClearDtcReply), (std::vector<std::string>{"cleardtc reply 0"}));
    EXPECT_EQ(r.CountAdapter("KLINE> 83 12 F1 14 "), 1u) << "one clear request on the wire";
}

TEST_F(ElmE2E, FreezeFrameOfTheStoredCode) {
    const ElmRun r = Run(ToSystem("Engine") + ";click:Freeze frame;" +
                         Await(testevent::FreezeFrameFrame(0, "P0105")) + ";key:F12;settle;close");
    ExpectClean(r);
    EXPECT_FALSE(r.Has("message box")) << r.Output;
}

TEST_F(ElmE2E, ActiveTestDrivesTheFuelPumpAndReleasesItOnTheWire) {
    const ElmRun r =
        Run(ToSystem("Engine") + ";click:Active test;settle;click:Fuel pump;" +
            Await(testevent::kActiveControlOpened) + ";" + Await(testevent::ActiveControlVerdict("pass")) +
            ";press:Down;" + Await(testevent::ActiveControlReply(0x0, 1)) + ";key:F12;" +
            Await(testevent::kActiveControlClosed) + ";settle;close");
    ExpectClean(r);
    const int on = r.Adapter("KLINE> 86 12 F1 A5 01 01 00 00 00");
    ASSERT_GE(on, 0) << "the pump driven";
    EXPECT_GE(r.Adapter("KLINE> 86 12 F1 A5 01 00 00 00 00", on), 0) << "and released";
}

TEST_F(ElmE2E, DataDumpRunsOverTheAdapter) {
    const ElmRun r =
        Run(Await(testevent::kMainMenuOpened) + ";click:Start diagnosis;click:Engine;" + kFrameNumber +
            ";click:Data dump;" + Await(testevent::DumpDialogOpened(9)) + ";press:0;press:1;press:Return;" +
            Await(testevent::DumpStarted("01")) + ";" + Await(testevent::DumpAnswer(20)) + ";click:Exit;" +
            Await(testevent::kDumpDialogClosed) + ";settle;close");
    ExpectClean(r);
    EXPECT_GE(r.CountAdapter("KLINE> 82 12 F1 21 01"), 20u);
    std::size_t answers = 0;
    for (const std::string& line : r.AdapterLog)
        answers +=
            line.find("KLINE< ") != std::string::npos && line.find(" F1 12 61 01 ") != std::string::npos;
    EXPECT_GE(answers, 20u);
}

// The control requests (A5 <control> ...) to `ecu` on the K-line, in log order, repeats of one command
// (an ECU busy once per command) counted once; and whether the last of them before the ECU's
// stopCommunication was `release`.
struct ControlsOnTheWire {
    std::vector<std::string> Commands;
    bool ReleasedBeforeStop = false;
};
ControlsOnTheWire Controls(const ElmRun& r, const std::string& ecu, const std::string& release) {
    ControlsOnTheWire out;
    const std::string control = "KLINE> 86 " + ecu + " F1 A5 ";
    const std::string stop = "KLINE> 81 " + ecu + " F1 82";
    std::string last;
    for (const std::string& line : r.AdapterLog) {
        const std::size_t at = line.find(control);
        if (at != std::string::npos) {
            // The data bytes after the header, without the checksum.
            const std::string command = line.substr(at + control.size(), 5 * 3 - 1);
            if (out.Commands.empty() || out.Commands.back() != command) out.Commands.push_back(command);
            last = command;
        } else if (line.find(stop) != std::string::npos) {
            out.ReleasedBeforeStop = last == release;
        }
    }
    return out;
}

const std::string kNext = "click:&Next >";
// The ABS air-bleeding wizard up to the front circuit's rest time counting down.
const std::string kAbsFrontBleeding =
    ToSystem("ABS") + ";click:Active test;settle;click:ABS hydraulic unit air bleeding;" +
    Await(testevent::AbsPage(0)) + ";" + kNext + ";" + Await(testevent::AbsPage(1)) + ";" + kNext + ";" +
    Await(testevent::AbsPage(2)) + ";click:Front wheels;settle;" + kNext + ";" +
    Await(testevent::AbsPage(3, 1)) + ";" + kNext + ";" +
    Await(testevent::AbsRestWheel(1, "Remaining time: 4"));

TEST_F(ElmE2E, AbsAirBleedingHandsTheUnitBackOnTheWireAfterEachCircuitAndOnCancel) {
    const ElmRun r =
        Run(kAbsFrontBleeding + ";" + Await(testevent::AbsPage(6, 1)) + ";click:&Finish;" +
            Await(testevent::AbsPage(2, 1)) + ";click:Rear wheels;settle;" + kNext + ";" +
            Await(testevent::AbsPage(3, 2)) + ";" + kNext + ";" + Await(testevent::AbsPage(6, 2)) +
            ";click:&Cancel;" + Await(testevent::kAbsWizardClosed) + ";key:F12;settle;close");
    ExpectClean(r);
    EXPECT_FALSE(r.Has("message box")) << r.Output;
    // Front is the unit's second state, rear its third; Finish and Cancel hand it back (state 0).
    const ControlsOnTheWire c = Controls(r, "29", "01 00 00 00 00");
    EXPECT_EQ(c.Commands, (std::vector<std::string>{"01 01 00 00 00", "01 00 00 00 00", "01 02 00 00 00",
                                                    "01 00 00 00 00"}))
        << r.Output;
    EXPECT_TRUE(c.ReleasedBeforeStop) << "the ABS session ends with the unit handed back";
}

// The screen is destroyed inside the wizard's loop once the release is answered.
TEST_F(ElmE2E, AbsAirBleedingClosedWhileTheUnitRunsHandsItBackOnTheWire) {
    const ElmRun r = Run(kAbsFrontBleeding + ";close");
    EXPECT_EQ(r.ExitCode, 0) << r.Output;
    EXPECT_FALSE(r.Has("await timed out")) << r.Output;
    const ControlsOnTheWire c = Controls(r, "29", "01 00 00 00 00");
    EXPECT_EQ(c.Commands, (std::vector<std::string>{"01 01 00 00 00", "01 00 00 00 00"})) << r.Output;
    EXPECT_TRUE(c.ReleasedBeforeStop) << r.Output;
}

TEST_F(ElmE2E, ManualTriggerArmedInTheDataListWaitsThenHoldsAtTheTrigger) {
    const std::string actions =
        ToSystem("Engine") + ";click:Data list;" + Await(testevent::kDataListOpened) + ";" +
        Await(testevent::DataListSample(3)) + ";key:F4;" + Await(testevent::kTriggerWizardPageType) +
        ";settle;click:Manual trigger;settle;click:Next >;" +
        Await(testevent::kTriggerWizardPagePostSampling) + ";settle;type:4;click:Finish;" +
        Await(testevent::kTriggerWizardFinished) + ";" + testaction::AwaitNew(testevent::DataListSample(3)) +
        ";settle;label:1051;key:F2;" + Await(testevent::kDataListHold) +
        ";settle;label:1051;label:1054;close";
    const ElmRun r = Run(actions);
    ExpectClean(r);
    ASSERT_TRUE(r.Has("trigger wizard finished type 4 count 4")) << r.Output;
    const std::vector<std::string> state = r.Starting(testevent::Label(1051, ""));
    ASSERT_EQ(state.size(), 2u) << r.Output;
    EXPECT_EQ(state[0], testevent::Label(1051, "Waiting for manual trigger"));
    EXPECT_EQ(state[1], testevent::Label(1051, ""));
    EXPECT_EQ(r.Starting(testevent::Label(1054, "")),
              (std::vector<std::string>{testevent::Label(1054, "Trigger +0.000 s")}));
    // The data kept coming over the adapter while the trigger was armed.
    EXPECT_GE(r.CountAdapter("KLINE> 82 12 F1 21 "), 6u);
}

TEST_F(ElmE2E, DataDumpControlCommandGoesOutAsTypedAndIsReleasedOnLeaving) {
    const ElmRun r =
        Run(ToSystem("Engine") + ";click:Not registered;" + Await(testevent::DumpDialogOpened(10)) +
                ";press:0;press:1;press:Return;" + Await(testevent::DumpStarted("01")) + ";" +
                Await(testevent::DumpAnswer(3)) +
                ";press:Tab;press:0;press:1;press:Tab;press:f;press:f;press:Tab;press:0;press:0;press:"
                "Tab;press:0;press:0;press:Tab;press:0;press:0;press:Return;" +
                Await(testevent::kDumpCommand) + ";" + Await(testevent::DumpAnswer(20)) + ";click:Exit;" +
                Await(testevent::kDumpDialogClosed) + ";key:F12;settle;close",
            "--vehicle " + e2e::SourceDir() + "/tests/fixtures/vehicles/busy.vehicle");
    ExpectClean(r);
    EXPECT_FALSE(r.Has("message box")) << r.Output;
    EXPECT_EQ(r.Starting("dump command "), (std::vector<std::string>{"dump command 01 FF 00 00 00"}))
        << r.Output;
    const ControlsOnTheWire c = Controls(r, "12", "01 00 00 00 00");
    EXPECT_EQ(c.Commands, (std::vector<std::string>{"01 FF 00 00 00", "01 00 00 00 00"})) << r.Output;
    EXPECT_TRUE(c.ReleasedBeforeStop) << r.Output;
    // The busy ECU asks again a bounded number of times, for the command and for its release.
    EXPECT_EQ(r.CountAdapter("KLINE> 86 12 F1 A5 01 FF 00 00 00"), 6u);
    EXPECT_EQ(r.CountAdapter("KLINE> 86 12 F1 A5 01 00 00 00 00"), 6u);
}

// The library's set-up page offers its adapter test on the interface page; the report is shown.
TEST_F(ElmE2E, TheInterfacePageTestsTheChosenAdapter) {
    const std::string shot = Artifact("e2e_elm_setup_test.png");
    const ElmRun r = Run(Await(testevent::kMainMenuOpened) + ";" + testaction::Menu(ID_TOOL_OPTION) + ";" +
                         Await(testevent::kDeviceSetupPage) + ";settle;click:Test;" +
                         Await(testevent::kDeviceSetupTested) + ";settle;rootshot:" + shot +
                         ";dialog:cancel;" + Await(testevent::kDeviceSetupCancelled) + ";settle;close");
    EXPECT_EQ(r.ExitCode, 0) << r.Output;
    EXPECT_FALSE(r.Has("await timed out")) << r.Output;
    const std::vector<std::string> tested = r.Starting(testevent::kDeviceSetupTested);
    ASSERT_EQ(tested.size(), 1u) << r.Output;
    EXPECT_TRUE(tested[0].starts_with(testevent::DeviceSetupTested(0, "ELM327"))) << tested[0];
    EXPECT_NE(tested[0].find("Battery "), std::string::npos) << tested[0];
    EXPECT_GE(r.Adapter("ATRV"), 0) << "the voltage was asked of the adapter";
}

// A WiFi adapter's host:port typed into the port list is tested and saved by the library; a WiFi
// adapter has no serial rate.
TEST_F(ElmE2E, APortTypedOnTheInterfacePageIsTestedAndSaved) {
    const std::string shot = Artifact("e2e_elm_setup_typed.png");
    const ElmRun r = Run(Await(testevent::kMainMenuOpened) + ";" + testaction::Menu(ID_TOOL_OPTION) + ";" +
                         Await(testevent::kDeviceSetupPage) +
                         ";settle;focus:1000;ctrl:a;type:127.0.0.1:9;settle;click:Test;" +
                         Await(testevent::kDeviceSetupTested) + ";settle;rootshot:" + shot + ";dialog:ok;" +
                         Await(testevent::kDeviceSetupSaved) + ";settle;close");
    EXPECT_EQ(r.ExitCode, 0) << r.Output;
    EXPECT_FALSE(r.Has("await timed out")) << r.Output;
    EXPECT_EQ(r.Starting(testevent::kDeviceSetupTested),
              (std::vector<std::string>{testevent::DeviceSetupTested(
                  ERR_DEVICE_NOT_CONNECTED, "No ELM327 adapter answers at 127.0.0.1:9.")}))
        << r.Output;
    EXPECT_TRUE(r.Has(testevent::DeviceSetupSaved("127.0.0.1:9", "38400 bps", 0))) << r.Output;
}

// The single-frame CAN answers of `ecu` in elmsim's log whose data begin with `prefix`.
std::vector<std::vector<std::uint8_t>> CanAnswers(const ElmRun& r, const std::string& ecu,
                                                  const std::vector<std::uint8_t>& prefix) {
    std::vector<std::vector<std::uint8_t>> out;
    const std::string tag = "CAN< " + ecu + " ";
    for (const std::string& line : r.AdapterLog) {
        const std::size_t at = line.find(tag);
        if (at == std::string::npos) continue;
        std::istringstream in(line.substr(at + tag.size()));
        std::vector<std::uint8_t> frame;
        for (std::string hex; in >> hex;)
            frame.push_back(static_cast<std::uint8_t>(std::stoul(hex, nullptr, 16)));
        if (frame.empty() || frame[0] > 7 || frame[0] + 1u > frame.size()) continue;  // a single frame
        std::vector<std::uint8_t> data(frame.begin() + 1, frame.begin() + 1 + frame[0]);
        if (data.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), data.begin()))
            out.push_back(data);
    }
    return out;
}

// The MIL test vehicle with both K-line forms unanswered: the fast initialisation silent, the
// ISO 9141-2 ECUs silent to their first supported-PID requests; CAN is found next.
std::string ObdOnlyOnCan() {
    return "--vehicle " + e2e::SourceDir() + "/tests/fixtures/vehicles/obd-mil.vehicle " +
           "--ecu-rule 81,silence,count=0 --fault garbled,1,count=4,data --fault garbled,6,count=4,data";
}

// From the main menu through the maker's five systems to generic OBD-II's menu, the VIN taken.
std::string ToObdOnCan() {
    return Await(testevent::kMainMenuOpened) + ";click:Start diagnosis;" + Await(testevent::InitProgress(3)) +
           ";" + Await(testevent::InitProgress(5)) + ";" + Await(testevent::InitProgress(7)) +
           ";click:Generic OBD-II;" + Await(testevent::kEcuOpened) + ";" +
           Await(testevent::kFrameNumberAsked) + ";awaitdialog;dialog:ok;" +
           Await(testevent::FrameNumber("WKTDEM0ENG1N00042"));
}

TEST_F(ElmE2E, GenericObdFoundOnCanWithLiveDataCodesClearAndVin) {
    const std::string kMilList =
        "dtc list [Stored (3)] P0301 (7E8) P0420 (7E8) P0700 (7E9) [Pending (2)] P0171 (7E8) P0750 (7E9) "
        "[Permanent (3)] P0301 (7E8) P0420 (7E8) P0700 (7E9)";
    const std::string kClearedList =
        "dtc list [Stored (none)] [Pending (none)] [Permanent (3)] P0301 (7E8) P0420 (7E8) P0700 (7E9)";
    const std::string actions =
        // The walk passes the maker's five systems before generic OBD-II's three entries.
        ToObdOnCan() + ";click:Data list;" + Await(testevent::kDataListOpened) + ";" +
        Await(testevent::DataListSample(5)) + ";settle;shot:" + Artifact("obd_can_datalist.png") +
        ";key:F12;settle;click:DTC;" + Await(testevent::kDtcList) +
        ";settle;shot:" + Artifact("obd_can_dtc.png") + ";key:F2;" + Await(testevent::kClearDtcReply) +
        ";await:" + kClearedList + ";key:F12;settle;close";
    const ElmRun r = Run(actions, ObdOnlyOnCan());
    ExpectClean(r);
    // No error for the K-line forms left behind: the clear's two boxes are the only ones.
    EXPECT_EQ(r.Starting("message box: "),
              (std::vector<std::string>{"message box: Clear all diagnostic trouble codes of this ECU?",
                                        "message box: The diagnostic trouble codes were cleared."}))
        << r.Output;
    // Both K-line forms were tried before CAN.
    const int fiveBaud = r.Adapter("KLINE> 5-baud address 33");
    ASSERT_GE(fiveBaud, 0);
    EXPECT_GT(r.Adapter("CAN> 7DF 02 01 00", fiveBaud), fiveBaud);
    // Each ECU's supported PIDs decide its rows, as on the K-line: 33 of the engine, 3 of the transmission.
    EXPECT_TRUE(r.Has(testevent::DataListOpened(36))) << r.Output;
    // Every sampled raw value is one its own ECU sent for its PID.
    ASSERT_GE(e2e::DataListSamples(r).size(), 5u) << r.Output;
    const e2e::OBD_SAMPLE_CHECK check = e2e::CheckObdSamples(r, [&r](std::uint32_t ecu, std::uint8_t pid) {
        char id[16];
        std::snprintf(id, sizeof id, "%03X", ecu == 0 ? 0x7E8u : ecu);
        return CanAnswers(r, id, {0x41, pid});
    });
    EXPECT_GT(check.nChecked, 0u) << r.Output;
    EXPECT_EQ(check.unsent, std::vector<std::string>{});
    const std::vector<std::string> lists = r.Starting(testevent::kDtcList);
    ASSERT_GE(lists.size(), 2u) << r.Output;
    EXPECT_EQ(lists.front(), kMilList);
    EXPECT_EQ(lists.back(), kClearedList);
    EXPECT_EQ(r.CountAdapter("CAN> 7DF 01 04"), 1u) << "one clear request on the wire";
}

// Freeze frame 0 of each ECU on CAN: the engine (7E8) with the code that stored it and every value
// as it stored them; the transmission (7E9) stored none.
TEST_F(ElmE2E, GenericObdFreezeFrameOfEachEcuOnCan) {
    // Message 4207, told once, at the first whole read after the frame was chosen.
    const std::string kNoFrame = "message box: [4207]";
    const std::string shot = Artifact("obd_can_freezeframe.png");
    const ElmRun r = Run(ToObdOnCan() + ";click:Freeze frame;" +
                             Await(testevent::FreezeFrameFrame(0, "P0301 (7E8)")) + ";settle;shot:" + shot +
                             ";press:Tab;settle;press:Down;" + Await(testevent::FreezeFrameFrame(1, "none")) +
                             ";" + Await(kNoFrame) + ";settle;key:F12;settle;close",
                         ObdOnlyOnCan());
    ExpectClean(r);
    const std::vector<std::string> reports = r.Starting(testevent::FreezeFrameFrame(0, "P0301 (7E8)"));
    ASSERT_FALSE(reports.empty()) << r.Output;
    // The rows are the frame's PIDs in the module's order, each as the engine answered it on CAN.
    const std::vector<std::string> cells = e2e::FreezeFrameCells(reports.front());
    EXPECT_EQ(e2e::CheckObdFreezeFrame(cells, {0x04, 0x05, 0x0C, 0x0D, 0x11},
                                       [&r](std::uint8_t pid) {
                                           return CanAnswers(r, "7E8", {0x42, pid, 0x00});
                                       }),
              std::vector<std::string>{})
        << reports.front();
    // The code that stored the frame was asked functionally and answered by both ECUs.
    EXPECT_GE(r.CountAdapter("CAN> 7DF 03 02 02 00"), 1u);
    EXPECT_EQ(CanAnswers(r, "7E8", {0x42, 0x02, 0x00}).front(),
              (std::vector<std::uint8_t>{0x42, 0x02, 0x00, 0x03, 0x01}));
    EXPECT_FALSE(CanAnswers(r, "7E9", {0x42, 0x02, 0x00, 0x00, 0x00}).empty());
    // The transmission's frame: no code, no rows, and the message once.
    const std::vector<std::string> none = r.Starting(testevent::FreezeFrameFrame(1, "none"));
    ASSERT_FALSE(none.empty()) << r.Output;
    EXPECT_EQ(e2e::FreezeFrameCells(none.front()), std::vector<std::string>{}) << none.front();
    EXPECT_EQ(r.Starting("message box: "), std::vector<std::string>{kNoFrame}) << r.Output;
    EXPECT_TRUE(fs::exists(shot));
}

TEST_F(ElmE2E, OverTcpAPulledAdapterIsReconnectedByTheNextSession) {
    // The adapter goes away at the engine's stopCommunication during start diagnosis and is reachable
    // again at once (a WiFi adapter switched off and on): the next connect reaches it.
    const ElmRun r = Run(ToSystem("Engine") + ";click:Data list;" + Await(testevent::kDataListOpened) + ";" +
                             Await(testevent::DataListSample(10)) + ";settle;close",
                         "--fault pulled,3,data", "--elm-tcp");
    ExpectClean(r);
    const int pulled = r.Adapter("FAULT adapter pulled");
    ASSERT_GE(pulled, 0);
    EXPECT_GE(r.Adapter("peer connected", pulled), 0);
    EXPECT_GE(r.Adapter("KLINE> 82 12 F1 1A 9A 39", pulled), 0) << "the engine identified again";
    EXPECT_TRUE(r.Has("datalist sample 10 ")) << r.Output;
}

}  // namespace

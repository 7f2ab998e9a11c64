// The data-dump screens of the demonstration engine in the real program:
// reading over libzeph32.so and boxsim, the export against the answers in
// the box log, a silent and a slow ECU, leaving with a read outstanding, the
// control command on the wire; screenshots.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/session/settings_keys.h"
#include "core/ui/test_events.h"
#include "platform/settings_store.h"
#include "tests/support/hex.h"
#include "tests/support/program_test.h"

using testaction::Await;

namespace fs = std::filesystem;

namespace {

const std::string kToDiagMenu = Await(testevent::kMainMenuOpened) + ";click:Start diagnosis;click:Engine;" +
                                Await(testevent::kEcuOpened) + ";" + Await(testevent::kFrameNumberAsked) +
                                ";awaitdialog;dialog:cancel;" + Await(testevent::kFrameNumberKept) + ";";
const std::string kToDump = kToDiagMenu + "click:Data dump;" + Await(testevent::DumpDialogOpened(9)) + ";";
const std::string kToDumpAc =
    kToDiagMenu + "click:Not registered;" + Await(testevent::DumpDialogOpened(10)) + ";";
// Types identifier 01 and starts with Enter.
const std::string kStart01 = "press:0;press:1;press:Return;" + Await(testevent::DumpStarted("01")) + ";";

// The CSV line of an answer: its bytes from `from` on, zero-filled to the record's 256 values.
std::string CsvLine(const std::vector<std::uint8_t>& bytes, std::size_t from) {
    std::vector<std::uint8_t> record(256, 0);
    for (std::size_t i = from; i < bytes.size() && i - from < record.size(); ++i) record[i - from] = bytes[i];
    return testhex::Format(record.data(), record.size(), ", ");
}

class DumpE2E : public e2e::ProgramTest {
protected:
    void SetUp() override {
        ProgramTest::SetUp();
        if (HasFatalFailure()) return;
        // The installation enables the data-dump entries of the diagnosis menus.
        platform::CSettingsStore machine(e2e::UsePrivateSettingsRoots() + "/machine");
        ASSERT_TRUE(machine.SetU32(kInstallKey, "AvailableItems", 0x23));
    }
    static void ExpectCleanEnd(const e2e::QuentaRun& r) { e2e::ExpectCleanEnd(r); }
    static std::size_t Held(const e2e::QuentaRun& r) {
        const auto held = r.Starting("dump held ");
        return held.empty() ? 0 : std::stoul(held.back().substr(10));
    }
};

}  // namespace

TEST_F(DumpE2E, ExportsTheLastThousandAnswersAsTheEcuSentThem) {
    StartBox(e2e::FixtureVehicleArgs("fast-dump"));
    e2e::CWatchdog watchdog(&box_, 300);
    // The user's documents folder, as the settings file keeps it.
    const std::string documents = Artifact("dump_export");
    fs::create_directories(documents);
    ASSERT_TRUE(platform::CSettingsStore::User().SetString(kSettingsKey, "DocDir", documents));
    const std::string running = Artifact("datadump_running.png");
    const std::string held = Artifact("datadump_held.png");
    // The save dialog is answered with the name it proposes in the folder it opens in.
    const e2e::QuentaRun r = e2e::RunQuenta(
        "answer:file=accept;" + kToDump + kStart01 + Await(testevent::DumpAnswer(20)) + ";shot:" + running +
            ";" + Await(testevent::DumpAnswer(1234)) + ";click:Hold;" + Await(testevent::kDumpHeld) +
            ";settle;press:Left;settle;shot:" + held + ";click:Save;" + Await(testevent::kDumpSaveAsked) +
            ";settle;click:Save all values;settle;click:OK;" + Await(testevent::kDumpExported) +
            ";click:Exit;" + Await(testevent::kDumpDialogClosed) + ";" + Await(testevent::kMainMenuOpened) +
            ";settle;close",
        {}, 240);
    ExpectCleanEnd(r);
    EXPECT_FALSE(r.Has("message box")) << r.Output;
    EXPECT_TRUE(fs::exists(running));
    EXPECT_TRUE(fs::exists(held));

    const std::size_t stored = Held(r);
    ASSERT_GE(stored, 1234u) << r.Output;
    const auto answers = e2e::LoggedAnswers(box_, {0x61, 0x01});
    ASSERT_GE(answers.size(), stored);
    // One read outstanding at a time: at most the one in flight at the hold is left over.
    EXPECT_LE(e2e::LoggedRequests(box_, {0x21, 0x01}), stored + 1);

    // The save dialog has its own title and opens in the documents folder,
    // not where the program was started.
    EXPECT_TRUE(r.Has(testevent::Line(testevent::FileDialogTitle("Save the data dump as CSV")))) << r.Output;
    EXPECT_TRUE(r.Has(testevent::Line(testevent::FileDialogFolder(documents)))) << r.Output;
    EXPECT_TRUE(r.Has("clicked Save all values")) << r.Output;
    const auto exported = r.Starting(testevent::kDumpExported);
    ASSERT_EQ(exported.size(), 1u) << r.Output;
    const std::string path = exported[0].substr(14);
    EXPECT_EQ(fs::path(path).parent_path(), fs::path(documents));
    std::ifstream in(path, std::ios::binary);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    ASSERT_EQ(lines.size(), 1000u);
    for (std::size_t i = 0; i < 1000; ++i)
        ASSERT_EQ(lines[i], CsvLine(answers[stored - 1000 + i], 2)) << "line " << i;
    // The default name was taken, so it is remembered.
    EXPECT_EQ(fs::path(path).filename().string().size(), 14u);
}

TEST_F(DumpE2E, SilentEcuHoldsWithOneMessage) {
    StartBox({"--ecu-rule", "21:01,silence,count=0"});
    e2e::CWatchdog watchdog(&box_, 240);
    const std::string shot = Artifact("datadump_silent.png");
    const e2e::QuentaRun r =
        e2e::RunQuenta(kToDump + kStart01 + Await(testevent::kDumpErrorHold) + ";settle;shot:" + shot +
                       ";click:Exit;" + Await(testevent::kDumpDialogClosed) + ";settle;close");
    ExpectCleanEnd(r);
    EXPECT_EQ(r.Starting(testevent::kDumpErrorHold).size(), 1u) << r.Output;
    EXPECT_EQ(r.Starting("message box").size(), 1u) << r.Output;
    EXPECT_FALSE(r.Has(testevent::DumpAnswer(1))) << r.Output;
}

TEST_F(DumpE2E, PendingAnswersAreWaitedFor) {
    StartBox({"--ecu-rule", "21:01,pending=3,count=1"});
    e2e::CWatchdog watchdog(&box_, 240);
    const e2e::QuentaRun r = e2e::RunQuenta(kToDump + kStart01 + Await(testevent::DumpAnswer(5)) +
                                            ";click:Hold;" + Await(testevent::kDumpHeld) + ";click:Exit;" +
                                            Await(testevent::kDumpDialogClosed) + ";settle;close");
    ExpectCleanEnd(r);
    EXPECT_FALSE(r.Has("message box")) << r.Output;
    EXPECT_FALSE(r.Has(testevent::kDumpErrorHold)) << r.Output;
    EXPECT_EQ(e2e::LoggedAnswers(box_, {0x7F, 0x21, 0x78}).size(), 3u);
}

TEST_F(DumpE2E, LeavingWithAReadOutstandingClosesCleanly) {
    StartBox({"--ecu-rule", "21:01,silence,count=0"});
    e2e::CWatchdog watchdog(&box_, 240);
    const e2e::QuentaRun r = e2e::RunQuenta(
        kToDump + kStart01 + "click:Exit;" + Await(testevent::kDumpExitWaits) + ";close", {}, 120);
    ExpectCleanEnd(r);
    EXPECT_TRUE(r.Has(testevent::kDumpDialogClosed)) << r.Output;
    EXPECT_FALSE(r.Has("message box")) << r.Output;
}

TEST_F(DumpE2E, ControlCommandGoesOutAsTypedAndAgainWhileBusy) {
    StartBox(e2e::FixtureVehicleArgs("busy"));
    e2e::CWatchdog watchdog(&box_, 240);
    const std::string shot = Artifact("datadump_command.png");
    const e2e::QuentaRun r =
        e2e::RunQuenta(kToDumpAc + kStart01 + Await(testevent::DumpAnswer(3)) +
                       ";press:Tab;press:0;press:1;press:Tab;press:f;press:f;press:Tab;press:0;press:0;press:"
                       "Tab;press:0;press:0;press:Tab;press:0;press:0;press:Return;" +
                       Await(testevent::kDumpCommand) + ";" + Await(testevent::DumpAnswer(40)) +
                       ";shot:" + shot + ";click:Hold;" + Await(testevent::kDumpHeld) + ";click:Exit;" +
                       Await(testevent::kDumpDialogClosed) + ";settle;close");
    ExpectCleanEnd(r);
    EXPECT_FALSE(r.Has("message box")) << r.Output;
    EXPECT_EQ(r.Starting("dump command "), (std::vector<std::string>{"dump command 01 FF 00 00 00"}))
        << r.Output;
    // Busy five times, then done: six commands with exactly the typed bytes.
    EXPECT_EQ(e2e::LoggedRequests(box_, {0xA5, 0x01, 0xFF, 0x00, 0x00, 0x00}), 6u);
    // Leaving hands the pump back: its release, busy five times as well, then done.
    EXPECT_EQ(e2e::LoggedRequests(box_, {0xA5, 0x01, 0x00, 0x00, 0x00, 0x00}), 6u);
    EXPECT_EQ(e2e::LoggedRequests(box_, {0xA5}), 12u);
    EXPECT_EQ(e2e::LoggedAnswers(box_, {0xE5, 0x01}).size(), 2u);
}

namespace {

// Types CPID and CO1-CO4 after the identifier and sends them with Enter.
std::string TypeCommand(const std::string& bytes) {
    std::string actions = "press:Tab;";
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == ' ') {
            actions += "press:Tab;";
            continue;
        }
        actions += std::string("press:") + bytes[i] + ";";
    }
    return actions + "press:Return;";
}

struct DumpWayOut {
    const char* name;
    const char* leave;  // after the command was answered
};

class DumpWayOutE2E : public DumpE2E, public ::testing::WithParamInterface<DumpWayOut> {};

// After Execute drove the fuel pump (01 FF 00 00 00), every way out sends its
// release (01 00 00 00 00) before the ECU session ends.
TEST_P(DumpWayOutE2E, TheCommandedActuatorIsHandedBackBeforeTheSessionEnds) {
    StartBox();
    e2e::CWatchdog watchdog(&box_, 240);
    const e2e::QuentaRun r = e2e::RunQuenta(kToDumpAc + kStart01 + Await(testevent::DumpAnswer(3)) + ";" +
                                            TypeCommand("01 ff 00 00 00") + Await(testevent::kDumpCommand) +
                                            ";" + Await(testevent::DumpAnswer(10)) + ";" + GetParam().leave);
    ExpectCleanEnd(r);
    std::vector<std::vector<std::uint8_t>> wire;
    for (const auto& b : e2e::LoggedRequestData(box_, {}))
        if (!b.empty() && (b[0] == 0xA5 || b[0] == 0x82)) wire.push_back(b);
    ASSERT_FALSE(wire.empty());
    EXPECT_EQ(wire.back(), (std::vector<std::uint8_t>{0x82})) << "a control after the session ended";
    std::vector<std::vector<std::uint8_t>> controls;
    for (const auto& b : wire)
        if (b[0] == 0xA5) controls.push_back(b);
    const std::vector<std::vector<std::uint8_t>> expected = {{0xA5, 0x01, 0xFF, 0x00, 0x00, 0x00},
                                                             {0xA5, 0x01, 0x00, 0x00, 0x00, 0x00}};
    EXPECT_EQ(controls, expected) << r.Output;
}

const std::string kExitAfterHold =
    std::string("click:Exit;") + Await(testevent::kDumpDialogClosed) + ";settle;close";

INSTANTIATE_TEST_SUITE_P(Ways, DumpWayOutE2E,
                         ::testing::Values(DumpWayOut{"Exit", kExitAfterHold.c_str()},
                                           DumpWayOut{"CloseButton", "close"}),
                         [](const ::testing::TestParamInfo<DumpWayOut>& p) {
                             return std::string(p.param.name);
                         });

}  // namespace

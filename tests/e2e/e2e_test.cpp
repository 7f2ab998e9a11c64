// The demonstration run end to end: scripts/run-quenta.sh starts the box
// simulator, registers Zeph32 for its port and runs quenta, which a
// technician (the test hook's clicks and keys) drives from start diagnosis to
// the engine's diagnosis menu and back.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "core/ui/test_events.h"
#include "tests/support/quenta_run.h"
#include "tests/support/test_folder.h"

using testaction::Await;
using testaction::AwaitNew;

namespace fs = std::filesystem;

namespace {

struct DemoRun : e2e::QuentaRun {
    std::vector<std::string> BoxLog;
    // Index of the first report starting with the text, or -1.
    int Report(const std::string& text) const {
        for (std::size_t i = 0; i < Lines.size(); ++i)
            if (Lines[i].starts_with(text)) return static_cast<int>(i);
        return -1;
    }
    // Index of the first box log line after `from` containing the text, or -1.
    int Box(const std::string& text, int from = 0) const {
        for (std::size_t i = static_cast<std::size_t>(from < 0 ? 0 : from); i < BoxLog.size(); ++i)
            if (BoxLog[i].find(text) != std::string::npos) return static_cast<int>(i);
        return -1;
    }
};

class E2eTest : public ::testing::Test {
protected:
    DemoRun RunDemo(const std::string& actions, const std::string& boxArgs = "",
                    const std::string& scriptOptions = "") {
        const fs::path log = root / "box.log";
        // Its own home: the single-instance lock lives there, and other runs may hold theirs.
        e2e::QuentaRun run =
            e2e::RunDemoScript(actions,
                               {{"HOME", root.string()},
                                {"QUENTA_RUN_DIR", root.string()},
                                {"QUENTA_BOXSIM_ARGS", "--log " + log.string() + " " + boxArgs}},
                               scriptOptions, (root / "quenta.err").string());
        return DemoRun{std::move(run), ReadLines(log.string())};
    }

    TestRunFolder folder_{"quenta_e2e_"};
    const fs::path& root = folder_.Path();
};

TEST_F(E2eTest, TheEngineIsIdentifiedItsMenusAreWalkedAndLeavingEndsTheConnection) {
    const std::string shot = std::string(QUENTA_E2E_ARTIFACTS) + "/e2e_engine_menu.png";
    fs::remove(shot);
    // Keys on the main menu, the mouse on the system and diagnosis menus.
    const DemoRun r =
        RunDemo(Await(testevent::kMainMenuOpened) + ";settle;press:Return;click:Engine;" +
                Await(testevent::kEcuOpened) + ";" + Await(testevent::kFrameNumberAsked) +
                ";awaitdialog;dialog:cancel;" + Await(testevent::kFrameNumberKept) + ";settle;shot:" + shot +
                ";click:Active test;settle;key:F12;" + Await(testevent::ScreenClosed(32769)) +
                ";click:Back;" + Await(testevent::ScreenClosed(65554)) + ";settle;close");
    ASSERT_EQ(r.ExitCode, 0) << r.Output;

    // Start diagnosis walked the systems and offered the select-system menu.
    EXPECT_GE(r.Report("start diagnosis opened"), 0) << r.Output;
    EXPECT_GE(r.Report("clicked Engine"), 0) << r.Output;
    // The engine's identification of the demonstration vehicle.
    EXPECT_GE(r.Report("ecu identified 23710-00A0 23710-00P00"), 0) << r.Output;
    EXPECT_GE(r.Report("system selected 3276801"), 0) << r.Output;  // ECU link 0x320001
    const int opened = r.Report("ecu opened");
    ASSERT_GE(opened, 0) << r.Output;
    EXPECT_GE(r.Report("screenshot saved"), opened) << r.Output;
    EXPECT_TRUE(fs::exists(shot));
    // The diagnosis menu (0x8000) had its items: one of them opened 0x8001, "Back" left it.
    EXPECT_GE(r.Report("clicked Active test"), 0) << r.Output;
    EXPECT_GE(r.Report("screen closed 32769"), 0) << r.Output;
    EXPECT_GE(r.Report("clicked Back"), 0) << r.Output;
    EXPECT_GE(r.Report("screen closed 32768"), 0) << r.Output;
    EXPECT_LT(r.Report("no window"), 0) << r.Output;
    EXPECT_LT(r.Report("await timed out"), 0) << r.Output;

    // On the K-line: the engine's fast initialisation and identification,
    // then, on leaving, stopCommunication and the channel's end.
    const int init = r.Box("KLINE> 81 12 F1 81 05");
    ASSERT_GE(init, 0);
    const int ident = r.Box("KLINE> 82 12 F1 1A 9A 39", init);
    ASSERT_GE(ident, 0);
    const int stop = r.Box("KLINE> 81 12 F1 82 06", ident);
    ASSERT_GE(stop, 0);
    EXPECT_GE(r.Box("KLINE< 81 F1 12 C2 46", stop), 0);
    EXPECT_GE(r.Box("disconnected", stop), 0);
    EXPECT_TRUE(r.Has(testevent::Line(testevent::kFrameClosed))) << r.Output;
}

TEST_F(E2eTest, CancellingStartDiagnosisTakesItsDialogAlongAndLeavesTheFrameUsable) {
    // Cancel while the walk is under way; the main menu must take the next
    // click, which it only can with the frame enabled again.
    const DemoRun r =
        RunDemo(Await(testevent::kMainMenuOpened) + ";click:Start diagnosis;" +
                Await(testevent::kStartDiagnosisOpened) + ";" + AwaitNew(testevent::kLampActive) +
                ";click:Cancel;" + Await(testevent::ScreenClosed(983043)) + ";click:Start diagnosis;" +
                AwaitNew(testevent::kInitDialogShown) + ";settle;close");
    ASSERT_EQ(r.ExitCode, 0) << r.Output;
    const int cancelled = r.Report("init cancelled");
    ASSERT_GE(cancelled, 0) << r.Output;
    const int closed = r.Report("screen closed 983043");
    ASSERT_GT(closed, cancelled) << r.Output;
    EXPECT_GT(r.Report("init dialog closed"), cancelled) << r.Output;
    EXPECT_LT(r.Report("no window"), 0) << r.Output;
    EXPECT_LT(r.Report("await timed out"), 0) << r.Output;
    // Started again after the cancel.
    int opened = 0, shown = 0, gone = 0;
    for (const std::string& line : r.Lines) {
        opened += line == "start diagnosis opened";
        shown += line == "init dialog shown";
        gone += line == "init dialog closed";
    }
    EXPECT_EQ(opened, 2) << r.Output;
    // Each dialog went with its screen: by the cancel, and by the frame's close.
    EXPECT_EQ(shown, 2) << r.Output;
    EXPECT_EQ(gone, 2) << r.Output;
    // The channel was given back before the screen closed.
    EXPECT_GE(r.Box("disconnected"), 0);
    EXPECT_TRUE(r.Has(testevent::Line(testevent::kFrameClosed))) << r.Output;
}

TEST_F(E2eTest, OverTheUsbSocketTheDemoPollsTheEnginesDataList) {
    const std::string shot = std::string(QUENTA_E2E_ARTIFACTS) + "/e2e_usb_socket_datalist.png";
    fs::remove(shot);
    const DemoRun r = RunDemo(Await(testevent::kMainMenuOpened) + ";click:Start diagnosis;click:Engine;" +
                                  Await(testevent::kEcuOpened) + ";" + Await(testevent::kFrameNumberAsked) +
                                  ";awaitdialog;dialog:cancel;" + Await(testevent::kFrameNumberKept) +
                                  ";click:Data list;" + Await(testevent::kDataListOpened) + ";" +
                                  Await(testevent::DataListSample(10)) + ";shot:" + shot + ";close",
                              "", "--usb-socket");
    ASSERT_EQ(r.ExitCode, 0) << r.Output;
    EXPECT_GE(r.Report("datalist sample 10 "), 0) << r.Output;
    EXPECT_LT(r.Report("await timed out"), 0) << r.Output;
    EXPECT_TRUE(fs::exists(shot));

    // boxsim listened on the socket in the run folder, and the library was
    // pointed at it as its USB port, not at a serial device.
    const fs::path socket = root / "box.sock";
    const std::vector<std::string> named = ReadLines((root / "boxsim.out").string());
    ASSERT_FALSE(named.empty());
    EXPECT_EQ(named[0], socket.string());
    std::ifstream in(root / "config" / "quenta" / "settings.reg");
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_NE(text.str().find("\"ComPort\"=\"USB\""), std::string::npos) << text.str();
    EXPECT_NE(text.str().find("\"UsbPath\"=\"" + socket.string() + "\""), std::string::npos) << text.str();
    // The box took a connection on the socket and the engine answered over it.
    EXPECT_GE(r.Box("KLINE< "), 0);
    EXPECT_TRUE(r.Has(testevent::Line(testevent::kFrameClosed))) << r.Output;
}

TEST_F(E2eTest, TheScriptRefusesATreeWithoutThePrograms) {
    const std::string cmd =
        "bash '" QUENTA_RUN_SCRIPT "' '" + root.string() + "' >/dev/null 2>'" + (root / "err").string() + "'";
    const int status = std::system(cmd.c_str());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1);
    std::ifstream in(root / "err");
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_NE(text.str().find("is missing"), std::string::npos) << text.str();
}

}  // namespace

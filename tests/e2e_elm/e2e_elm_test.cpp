// The program over an ELM327 adapter: scripts/run-quenta.sh --elm starts elmsim, registers the ELM327
// library beside Zeph32, chooses it and runs quenta, which the test hook drives through the
// diagnosis screens; elmsim's log shows what went over the K-line.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "core/ui/test_events.h"
#include "tests/support/quenta_run.h"
#include "tests/support/test_folder.h"

using testaction::Await;

namespace fs = std::filesystem;

namespace {

const std::string kFrameNumber = Await(testevent::kEcuOpened) + ";" + Await(testevent::kFrameNumberAsked) +
                                 ";awaitdialog;dialog-cancel;" + Await(testevent::kFrameNumberKept);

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

// Generic OBD-II in the real program against boxsim: the system found by
// start diagnosis, the data list offering the supported PIDs with the values
// the ECUs sent, the stored, pending and permanent codes of both ECUs and
// their clear, on ISO 14230-4 and on ISO 9141-2; screenshots kept as artifacts.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "core/ui/test_events.h"
#include "tests/support/pdf_pages.h"
#include "tests/support/program_test.h"

using testaction::Await;

namespace fs = std::filesystem;

namespace {

// To the diagnosis menu; the frame-number question comes with the VIN the vehicle reported,
// which is taken (OK) or left (cancel).
std::string ToObd(bool takeTheVin) {
    return Await(testevent::kMainMenuOpened) + ";click:Start diagnosis;click:Generic OBD-II;" +
           Await(testevent::kEcuOpened) + ";" + Await(testevent::kFrameNumberAsked) + ";awaitdialog;" +
           (takeTheVin ? "dialog:ok;" + Await(testevent::FrameNumber("WKTDEM0ENG1N00042"))
                       : "dialog:cancel;" + Await(testevent::kFrameNumberKept));
}

// The MIL test vehicle: the engine (12) stores P0301 and P0420, P0171 is pending and both
// stored codes are permanent; the transmission (19) stores P0700, permanent, with P0750 pending.
constexpr const char* kMilList =
    "dtc list [Stored (3)] P0301 (12) P0420 (12) P0700 (19) [Pending (2)] P0171 (12) P0750 (19) "
    "[Permanent (3)] P0301 (12) P0420 (12) P0700 (19)";
// A clear (0x04) leaves the permanent codes.
constexpr const char* kClearedList =
    "dtc list [Stored (none)] [Pending (none)] [Permanent (3)] P0301 (12) P0420 (12) P0700 (19)";

class ObdE2E : public e2e::ProgramTest {
protected:
    // The whole walk: data list, DTC list, clear, the re-read list.
    e2e::QuentaRun Walk(const std::string& bus, bool takeTheVin) {
        const std::string actions =
            ToObd(takeTheVin) + ";click:Data list;" + Await(testevent::kDataListOpened) + ";" +
            Await(testevent::DataListSample(5)) + ";settle;shot:" + Artifact("obd_" + bus + "_datalist.png") +
            ";key:F12;settle;click:DTC;" + Await(testevent::kDtcList) +
            ";settle;shot:" + Artifact("obd_" + bus + "_dtc.png") + ";key:F2;" +
            Await(testevent::kClearDtcReply) + ";await:" + kClearedList +
            ";settle;shot:" + Artifact("obd_" + bus + "_cleared.png") + ";key:F12;settle;close";
        return e2e::RunQuenta(actions, {}, 240);
    }

    void ExpectTheWalk(const e2e::QuentaRun& r) {
        e2e::ExpectCleanEnd(r);
        // The PIDs each ECU's bitmaps name, as far as the module has items for them: 33 rows of
        // the engine, 3 of the transmission.
        EXPECT_TRUE(r.Has(testevent::DataListOpened(36))) << r.Output;
        // Every sampled raw value is one the ECUs sent for its PID.
        ASSERT_GE(e2e::DataListSamples(r).size(), 5u) << r.Output;
        const e2e::OBD_SAMPLE_CHECK check =
            e2e::CheckObdSamples(r, [this](std::uint32_t ecu, std::uint8_t pid) {
                std::vector<std::vector<std::uint8_t>> answers;
                for (auto& [source, data] : e2e::LoggedAnswersByEcu(box_, {0x41, pid}))
                    if (ecu == 0 || source == ecu) answers.push_back(std::move(data));
                return answers;
            });
        EXPECT_GT(check.nChecked, 0u) << r.Output;
        EXPECT_EQ(check.unsent, std::vector<std::string>{});
        const auto lists = r.Starting(testevent::kDtcList);
        ASSERT_GE(lists.size(), 2u) << r.Output;
        EXPECT_EQ(lists.front(), kMilList);
        EXPECT_EQ(lists.back(), kClearedList);
        EXPECT_TRUE(r.Has("message box: Clear all diagnostic trouble codes of this ECU?")) << r.Output;
        EXPECT_EQ(e2e::LoggedRequests(box_, {0x04}), 1u);
    }
};

TEST_F(ObdE2E, Iso14230FunctionalSession) {
    StartBox(e2e::FixtureVehicleArgs("obd-mil"));
    e2e::CWatchdog watchdog(&box_, 400);
    const e2e::QuentaRun r = Walk("iso14230", true);
    ExpectTheWalk(r);
    // The VIN the engine reported (09 02) became the frame number.
    EXPECT_TRUE(r.Has(testevent::FrameNumber("WKTDEM0ENG1N00042"))) << r.Output;
    // The functional fast initialisation and the supported-PID requests on the wire.
    EXPECT_GE(e2e::LoggedRequests(box_, {0x01, 0x00}), 1u);
    EXPECT_GE(e2e::LoggedRequests(box_, {0x01, 0x20}), 1u);
    EXPECT_GE(e2e::LoggedRequests(box_, {0x01, 0x40}), 1u);
}

// Freeze frame 0 of each ECU apart: the engine's (12) with the DTC that stored it and
// every value as the engine sent it; the transmission (19) stored none.
TEST_F(ObdE2E, FreezeFrameOfEachEcu) {
    StartBox(e2e::FixtureVehicleArgs("obd-mil"));
    e2e::CWatchdog watchdog(&box_, 300);
    const std::string shot = Artifact("obd_iso14230_freezeframe.png");
    const e2e::QuentaRun r = e2e::RunQuenta(
        ToObd(false) + ";click:Freeze frame;" + Await(testevent::FreezeFrameFrame(0, "P0301 (12)")) +
            ";settle;shot:" + shot + ";press:Tab;settle;press:Down;" +
            Await(testevent::FreezeFrameFrame(1, "none")) + ";wait:1000;key:F12;settle;close",
        {}, 240);
    e2e::ExpectCleanEnd(r);
    const std::vector<std::string> reports = r.Starting(testevent::FreezeFrameFrame(0, "P0301 (12)"));
    ASSERT_FALSE(reports.empty()) << r.Output;
    // The rows are the frame's PIDs in the module's order, each with the value the engine stored:
    // no row of "- - -" for a PID the frame does not name.
    const std::vector<std::string> cells = e2e::FreezeFrameCells(reports.front());
    EXPECT_EQ(std::count(cells.begin(), cells.end(), "- - -"), 0) << reports.front();
    EXPECT_EQ(e2e::CheckObdFreezeFrame(cells, {0x04, 0x05, 0x0C, 0x0D, 0x11},
                                       [this](std::uint8_t pid) {
                                           return e2e::LoggedAnswers(box_, {0x42, pid, 0x00});
                                       }),
              std::vector<std::string>{})
        << reports.front();
    // The DTC was asked of every ECU, and the transmission's empty frame said so once.
    EXPECT_GE(e2e::LoggedRequests(box_, {0x02, 0x02, 0x00}), 1u);
    const std::vector<std::string> none = r.Starting(testevent::FreezeFrameFrame(1, "none"));
    ASSERT_FALSE(none.empty()) << r.Output;
    EXPECT_EQ(e2e::FreezeFrameCells(none.front()), std::vector<std::string>{}) << none.front();
    EXPECT_TRUE(fs::exists(shot));
}

// The identification each ECU reported (09 02, 09 04, 09 06), as the MIL test vehicle has it,
// in the order of a printout's header: the VIN, then each ECU's calibration ID and CVN.
const std::vector<std::string> kIdentification = {
    "(VIN", "(WKTDEM0ENG1N00042)", "(Calibration ID", "(12: KRMX0000DEMO0001)", "(19: KRMX1000DEMO0001)",
    "(CVN", "(12: 5EC0A1F3)",      "(19: 7A11C0DE)"};

// What of the identification the first page of a printout lacks, in order, below the frame number.
std::vector<std::string> MissingIdentification(const std::string& ps) {
    const std::vector<std::string> pages = PostScriptPages(ps);
    if (pages.empty()) return {"no page in " + ps};
    std::vector<std::string> missing;
    std::size_t at = pages[0].find("(Frame number:)");
    if (at == std::string::npos) return {"(Frame number:)"};
    for (const std::string& text : kIdentification) {
        const std::size_t found = pages[0].find(text, at);
        if (found == std::string::npos)
            missing.push_back(text);
        else
            at = found;
    }
    return missing;
}

// The identification in real printouts: the live data list printed, then the recording saved in
// that session reviewed and printed by a program that has no session of its own.
TEST_F(ObdE2E, IdentificationInTheDataListPrintoutAndInTheReloadedRecordingsPrintout) {
    StartBox(e2e::FixtureVehicleArgs("obd-mil"));
    e2e::CWatchdog watchdog(&box_, 400);
    const std::string livePs = Artifact("obd_datalist_print.ps");
    const std::string pds = Artifact("obd_recording.pds");
    const std::string reviewPs = Artifact("obd_review_print.ps");
    const e2e::QuentaRun live = e2e::RunQuenta(
        testaction::AnswerPrint(livePs) + testaction::AnswerFile(pds) + ToObd(true) + ";click:Data list;" +
            Await(testevent::kDataListOpened) + ";" + Await(testevent::DataListSample(3)) + ";key:F2;" +
            Await(testevent::kDataListHold) + ";settle;key:F8;" + Await(testevent::kPrinted) +
            ";settle;key:F9;" + Await(testevent::kDataFileSaved) + ";settle;key:F12;settle;close",
        {}, 240);
    e2e::ExpectCleanEnd(live);
    EXPECT_FALSE(live.Has(testevent::kNotPrinted)) << live.Output;
    EXPECT_EQ(MissingIdentification(livePs), std::vector<std::string>{});
    ASSERT_TRUE(live.Has(testevent::kDataFileSaved)) << live.Output;

    const e2e::QuentaRun review = e2e::RunQuenta(
        testaction::AnswerFile(pds) + testaction::AnswerPrint(reviewPs) + Await(testevent::kMainMenuOpened) +
            ";click:Load data;" + Await(testevent::kDataListOpened) + ";settle;key:F8;" +
            Await(testevent::kPrinted) + ";settle;close",
        {}, 120);
    e2e::ExpectCleanEnd(review);
    EXPECT_FALSE(review.Has(testevent::kNotPrinted)) << review.Output;
    EXPECT_EQ(MissingIdentification(reviewPs), std::vector<std::string>{});
}

TEST_F(ObdE2E, Iso9141WhenNoEcuAnswersTheFastInitialisation) {
    std::vector<std::string> args = e2e::FixtureVehicleArgs("obd-mil");
    args.insert(args.end(), {"--ecu-rule", "81,silence,count=0"});
    StartBox(args);
    e2e::CWatchdog watchdog(&box_, 600);
    const e2e::QuentaRun r = Walk("iso9141", false);
    ExpectTheWalk(r);
}

}  // namespace

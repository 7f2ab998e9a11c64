// Generic OBD-II in the real program against boxsim: the system found by
// start diagnosis, the data list offering the supported PIDs with the values
// the ECUs sent, the stored, pending and permanent codes of both ECUs and
// their clear, on ISO 14230-4 and on ISO 9141-2; screenshots kept as artifacts.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "core/ui/test_events.h"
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

// The frame values a freeze-frame report shows ("- - -" rows left out), in row order.
std::vector<std::string> FrameValues(const std::string& report) {
    std::vector<std::string> values;
    std::size_t at = report.find(" |");
    while (at != std::string::npos) {
        const std::size_t next = report.find(" |", at + 2);
        std::string cell =
            report.substr(at + 2, next == std::string::npos ? std::string::npos : next - at - 2);
        cell.erase(0, cell.find_first_not_of(' '));
        if (cell != "- - -") values.push_back(cell);
        at = next;
    }
    return values;
}

// What the module's items show for frame PIDs 0x04, 0x05, 0x0C, 0x0D and 0x11 of an answer
// (42 PID 00 A B), with the half step of the shown resolution as the tolerance.
struct FRAME_VALUE {
    double value;
    double tolerance;
};
FRAME_VALUE Expected(const std::vector<std::uint8_t>& answer) {
    const std::uint8_t pid = answer.at(1);
    const double a = answer.at(3);
    switch (pid) {
        case 0x04:
        case 0x11:
            return {a * 100 / 255, 0.05};
        case 0x05:
            return {a - 40, 0.5};
        case 0x0C:
            return {(a * 256 + answer.at(4)) / 4, 0.5};
        default:
            return {a, 0.5};
    }
}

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
    // The rows with a value are the frame's PIDs in the module's order.
    const std::vector<std::uint8_t> pids = {0x04, 0x05, 0x0C, 0x0D, 0x11};
    const std::vector<std::string> shown = FrameValues(reports.front());
    ASSERT_EQ(shown.size(), pids.size()) << reports.front();
    for (std::size_t i = 0; i < pids.size(); ++i) {
        const auto answers = e2e::LoggedAnswers(box_, {0x42, pids[i], 0x00});
        ASSERT_FALSE(answers.empty()) << "PID " << int{pids[i]};
        const FRAME_VALUE want = Expected(answers.front());
        EXPECT_NEAR(std::strtod(shown[i].c_str(), nullptr), want.value, want.tolerance)
            << "PID " << int{pids[i]} << ": " << shown[i];
    }
    // The DTC was asked of every ECU, and the transmission's empty frame said so once.
    EXPECT_GE(e2e::LoggedRequests(box_, {0x02, 0x02, 0x00}), 1u);
    const std::vector<std::string> none = r.Starting(testevent::FreezeFrameFrame(1, "none"));
    ASSERT_FALSE(none.empty()) << r.Output;
    EXPECT_TRUE(FrameValues(none.front()).empty()) << none.front();
    EXPECT_TRUE(fs::exists(shot));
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

// Generic OBD-II data list of a vehicle with two ECUs, in the real program against boxsim:
// each ECU's rows with its address, and each value the one that ECU sent.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <sstream>

#include "core/ui/test_events.h"
#include "tests/support/program_test.h"

using testaction::Await;

namespace {

constexpr std::uint8_t kEngine = 0x12;
constexpr std::uint8_t kGearbox = 0x19;

// An ECU's item id: its address and the module item's low 16 bits (the PID's item).
std::uint32_t EcuItem(std::uint8_t ecu, std::uint8_t pid) {
    return 0x40000000u | (std::uint32_t{ecu} << 16) | (0x0000u + pid);
}

// "datalist rows" as id -> name.
std::map<std::uint32_t, std::string> Rows(const e2e::QuentaRun& r) {
    std::map<std::uint32_t, std::string> rows;
    const auto lines = r.Starting(testevent::kDataListRows);
    if (lines.empty()) return rows;
    std::string rest = lines.front().substr(std::string(testevent::kDataListRows).size());
    for (std::size_t at = 0; at < rest.size();) {
        const std::size_t eq = rest.find('=', at);
        const std::size_t bar = rest.find('|', eq);
        if (eq == std::string::npos || bar == std::string::npos) break;
        rows[static_cast<std::uint32_t>(std::stoul(rest.substr(at + 1, eq - at - 1), nullptr, 16))] =
            rest.substr(eq + 1, bar - eq - 1);
        at = bar + 1;
    }
    return rows;
}

class ObdDataListE2E : public e2e::ProgramTest {};

// The MIL test vehicle on ISO 14230-4: the engine (12) reads engine and vehicle speed, the
// gearbox (19) vehicle speed only; the list has a row of each ECU's PIDs, and every sampled
// value is one its own ECU sent.
TEST_F(ObdDataListE2E, EachEcuApartOnTheKLine) {
    StartBox(e2e::FixtureVehicleArgs("obd-mil"));
    e2e::CWatchdog watchdog(&box_, 300);
    const std::string shot = Artifact("obd_iso14230_datalist_ecus.png");
    const e2e::QuentaRun r = e2e::RunQuenta(
        Await(testevent::kMainMenuOpened) + ";click:Start diagnosis;click:Generic OBD-II;" +
            Await(testevent::kEcuOpened) + ";" + Await(testevent::kFrameNumberAsked) +
            ";awaitdialog;dialog:cancel;" + Await(testevent::kFrameNumberKept) + ";click:Data list;" +
            Await(testevent::kDataListOpened) + ";" + Await(testevent::DataListSample(8)) +
            ";settle;shot:" + shot + ";key:F12;settle;close",
        {}, 240);
    e2e::ExpectCleanEnd(r);

    const std::map<std::uint32_t, std::string> rows = Rows(r);
    ASSERT_FALSE(rows.empty()) << r.Output;
    EXPECT_EQ(rows.count(EcuItem(kEngine, 0x0C)), 1u) << r.Output;
    EXPECT_EQ(rows.at(EcuItem(kEngine, 0x0D)), "Vehicle speed (12)");
    EXPECT_EQ(rows.at(EcuItem(kGearbox, 0x0D)), "Vehicle speed (19)");
    // A PID only the engine names has no gearbox row.
    EXPECT_EQ(rows.count(EcuItem(kGearbox, 0x0C)), 0u);
    for (const auto& [id, name] : rows) {
        const std::uint8_t ecu = static_cast<std::uint8_t>(id >> 16);
        char label[8];
        std::snprintf(label, sizeof label, " (%02X)", ecu);
        EXPECT_TRUE(name.ends_with(label)) << std::hex << id << " " << name;
    }

    // Each ECU's values are raw values that ECU sent for the PID (J1979 resolution is the raw step).
    const auto samples = e2e::DataListSamples(r);
    ASSERT_GE(samples.size(), 8u) << r.Output;
    const struct {
        std::uint8_t ecu, pid;
        std::size_t bytes;
    } checks[] = {{kEngine, 0x0C, 2}, {kEngine, 0x0D, 1}, {kGearbox, 0x0D, 1}, {kEngine, 0x05, 1}};
    for (const auto& c : checks) {
        std::set<std::uint32_t> sent;
        for (const auto& [ecu, answer] : e2e::LoggedAnswersByEcu(box_, {0x41, c.pid})) {
            if (ecu != c.ecu || answer.size() < 2 + c.bytes) continue;
            std::uint32_t v = 0;
            for (std::size_t i = 0; i < c.bytes; ++i) v = (v << 8) | answer[2 + i];
            sent.insert(v);
        }
        ASSERT_FALSE(sent.empty()) << "ECU " << int{c.ecu} << " PID " << int{c.pid};
        std::size_t checked = 0;
        for (const auto& sample : samples) {
            const auto it = sample.find(EcuItem(c.ecu, c.pid));
            if (it == sample.end()) continue;
            ++checked;
            EXPECT_EQ(sent.count(it->second), 1u)
                << "ECU " << int{c.ecu} << " PID " << int{c.pid} << " raw " << std::hex << it->second;
        }
        EXPECT_GE(checked, 8u) << "ECU " << int{c.ecu} << " PID " << int{c.pid};
    }
}

// A recording of the two ECUs' rows, saved and loaded again in the same program: the review
// names each ECU's rows as the live list did, with the values recorded.
TEST_F(ObdDataListE2E, ARecordingReloadsWithEachEcuNamed) {
    StartBox(e2e::FixtureVehicleArgs("obd-mil"));
    e2e::CWatchdog watchdog(&box_, 300);
    const std::string pds = Artifact("obd_two_ecus.pds");
    std::filesystem::remove(pds);
    const e2e::QuentaRun r = e2e::RunQuenta(
        testaction::AnswerFile(pds) + Await(testevent::kMainMenuOpened) +
            ";click:Start diagnosis;click:Generic OBD-II;" + Await(testevent::kEcuOpened) + ";" +
            Await(testevent::kFrameNumberAsked) + ";awaitdialog;dialog:cancel;" +
            Await(testevent::kFrameNumberKept) + ";click:Data list;" + Await(testevent::kDataListOpened) +
            ";" + Await(testevent::DataListSample(5)) + ";key:F2;" + Await(testevent::kDataListHold) +
            ";settle;key:F9;" + Await(testevent::kDataFileSaved) +
            ";settle;key:F12;settle;key:F12;settle;key:F12;" + Await(testevent::kMainMenuOpened) +
            ";settle;" + testaction::AnswerFile(pds) + "click:Load data;" +
            Await(testevent::kDataFileLoaded) + ";settle;shot:" + Artifact("obd_two_ecus_review.png") +
            ";close",
        {}, 240);
    e2e::ExpectCleanEnd(r);
    const std::vector<std::string> rows = r.Starting(testevent::kDataListRows);
    ASSERT_EQ(rows.size(), 2u) << r.Output;
    for (const std::string& line : rows) {
        EXPECT_NE(line.find(" 4019000d=Vehicle speed (19)|"), std::string::npos) << line;
        EXPECT_NE(line.find(" 4012000c=Engine speed (12)|"), std::string::npos) << line;
    }
}

}  // namespace

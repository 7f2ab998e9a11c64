// Generic OBD-II data list of a vehicle with two ECUs, in the real program against boxsim:
// each ECU's rows with its address, and each value the one that ECU sent.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <sstream>

#include "core/files/data_file.h"
#include "core/items/sample_buffer.h"
#include "core/ui/test_events.h"
#include "platform/archive.h"
#include "platform/atomic_file.h"
#include "tests/support/pdf_pages.h"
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

// The value printed on an item's row: the text drawn after its name in the PostScript printout,
// whose strings escape their parentheses.
std::optional<std::string> PrintedValue(const std::string& ps, const std::string& name) {
    std::string escaped;
    for (const char c : name) escaped += c == '(' || c == ')' ? std::string("\\") + c : std::string(1, c);
    const std::string end = ") (\\n) strsplit";
    const std::size_t row = ps.find("(" + escaped + end);
    if (row == std::string::npos) return std::nullopt;
    const std::size_t close = ps.find(end, row + escaped.size() + end.size() + 1);
    const std::size_t open = close == std::string::npos ? close : ps.rfind("\n(", close);
    if (open == std::string::npos) return std::nullopt;
    return ps.substr(open + 2, close - open - 2);
}

// From the main menu: the two ECUs' data list held after a few samples and saved to `pds`.
std::string RecordTwoEcus(const std::string& pds) {
    return testaction::AnswerFile(pds) + Await(testevent::kMainMenuOpened) +
           ";click:Start diagnosis;click:Generic OBD-II;" + Await(testevent::kEcuOpened) + ";" +
           Await(testevent::kFrameNumberAsked) + ";awaitdialog;dialog:cancel;" +
           Await(testevent::kFrameNumberKept) + ";click:Data list;" + Await(testevent::kDataListOpened) +
           ";" + Await(testevent::DataListSample(5)) + ";key:F2;" + Await(testevent::kDataListHold) +
           ";settle;key:F9;" + Await(testevent::kDataFileSaved);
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
    const e2e::QuentaRun r =
        e2e::RunQuenta(RecordTwoEcus(pds) + ";settle;key:F12;settle;key:F12;settle;key:F12;" +
                           Await(testevent::kMainMenuOpened) + ";settle;" + testaction::AnswerFile(pds) +
                           "click:Load data;" + Await(testevent::kDataFileLoaded) +
                           ";settle;shot:" + Artifact("obd_two_ecus_review.png") + ";close",
                       {}, 240);
    e2e::ExpectCleanEnd(r);
    const std::vector<std::string> rows = r.Starting(testevent::kDataListRows);
    ASSERT_EQ(rows.size(), 2u) << r.Output;
    for (const std::string& line : rows) {
        EXPECT_NE(line.find(" 4019000d=Vehicle speed (19)|"), std::string::npos) << line;
        EXPECT_NE(line.find(" 4012000c=Engine speed (12)|"), std::string::npos) << line;
    }
}

// The same recording reviewed the next day: a program started afresh has read no bitmaps, and
// the review still holds every recorded row, each named with its ECU as the live list did, and
// prints them.
TEST_F(ObdDataListE2E, ARecordingReviewedInAFreshProgramHoldsEveryEcusRows) {
    StartBox(e2e::FixtureVehicleArgs("obd-mil"));
    e2e::CWatchdog watchdog(&box_, 400);
    const std::string pds = Artifact("obd_two_ecus_fresh.pds");
    const std::string ps = Artifact("obd_two_ecus_fresh_review.ps");
    std::filesystem::remove(pds);
    std::filesystem::remove(ps);
    const e2e::QuentaRun live = e2e::RunQuenta(RecordTwoEcus(pds) + ";settle;close", {}, 240);
    e2e::ExpectCleanEnd(live);
    const std::map<std::uint32_t, std::string> recorded = Rows(live);
    ASSERT_FALSE(recorded.empty()) << live.Output;

    const e2e::QuentaRun review = e2e::RunQuenta(
        testaction::AnswerFile(pds) + testaction::AnswerPrint(ps) + Await(testevent::kMainMenuOpened) +
            ";click:Load data;" + Await(testevent::kDataFileLoaded) +
            ";settle;shot:" + Artifact("obd_two_ecus_fresh_review.png") + ";key:F8;" +
            Await(testevent::kPrinted) + ";settle;close",
        {}, 120);
    e2e::ExpectCleanEnd(review);
    EXPECT_FALSE(review.Has(testevent::kNotPrinted)) << review.Output;
    const std::map<std::uint32_t, std::string> reviewed = Rows(review);
    EXPECT_EQ(reviewed, recorded) << review.Output;
    EXPECT_EQ(reviewed.count(EcuItem(kEngine, 0x0C)), 1u);
    EXPECT_EQ(reviewed.count(EcuItem(kGearbox, 0x0D)), 1u);

    std::string printed;
    for (const std::string& page : PostScriptPages(ps)) printed += page;
    std::map<std::uint32_t, std::string> values;
    for (const auto& [id, name] : recorded) {
        const std::optional<std::string> value = PrintedValue(printed, name);
        EXPECT_TRUE(value) << name;
        if (value) values[id] = *value;
    }

    // The printed values are those of one sample of the file: engine speed in quarter turns a
    // minute, vehicle speed in km/h as sent.
    std::vector<std::uint8_t> bytes;
    ASSERT_TRUE(platform::ReadWholeFile(pds, 1 << 20, bytes));
    platform::CArchiveReader ar(bytes);
    DATA_FILE_HEADER header;
    ReadDataFileHeader(ar, header);
    CSampleBuffer file;
    file.Load(ar, pds);
    const struct {
        std::uint32_t id;
        double scale;
    } shown[] = {{EcuItem(kEngine, 0x0C), 0.25}, {EcuItem(kEngine, 0x0D), 1}, {EcuItem(kGearbox, 0x0D), 1}};
    bool found = false;
    for (std::uint32_t n = 0; n < file.GetTotal() && !found; ++n) {
        found = true;
        for (const auto& row : shown) {
            std::uint32_t raw = 0;
            found = found && values.count(row.id) == 1 &&
                    file.GetValue(static_cast<std::int32_t>(n), row.id, &raw) == 0 &&
                    std::abs(std::stod(values[row.id]) - raw * row.scale) <= 0.5;
        }
    }
    EXPECT_TRUE(found) << "engine speed " << values[EcuItem(kEngine, 0x0C)] << ", vehicle speed "
                       << values[EcuItem(kEngine, 0x0D)] << " and " << values[EcuItem(kGearbox, 0x0D)]
                       << " are not one sample of " << file.GetTotal();
}

}  // namespace

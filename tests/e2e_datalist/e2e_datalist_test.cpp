// The engine's data list of the demonstration vehicle in the real program:
// polling over libzeph32.so and boxsim, the recorded samples against the
// answers the simulated ECU sent, a data trigger on a ramp, screenshots.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <sstream>

#include "core/ui/test_events.h"
#include "tests/support/program_test.h"

using testaction::Await;
using testaction::AwaitNew;

namespace fs = std::filesystem;

namespace {

struct Sample {
    std::uint32_t number = 0;
    std::uint32_t time = 0;
    std::uint32_t flags = 0;
    std::map<std::uint32_t, std::uint32_t> values;
};

// The samples reported, or only those after the first line that starts with `after`.
std::vector<Sample> Samples(const e2e::QuentaRun& run, const std::string& after = {}) {
    std::vector<Sample> samples;
    bool started = after.empty();
    for (const std::string& line : run.Lines) {
        if (!started) {
            started = line.starts_with(after);
            continue;
        }
        if (!line.starts_with(testevent::kDataListSample)) continue;
        std::istringstream words(line.substr(16));
        Sample s;
        words >> s.number >> s.time >> std::hex >> s.flags;
        for (std::string w; words >> w;) {
            const std::size_t eq = w.find('=');
            if (eq == std::string::npos) continue;
            s.values[static_cast<std::uint32_t>(std::stoul(w.substr(0, eq), nullptr, 16))] =
                static_cast<std::uint32_t>(std::stoul(w.substr(eq + 1), nullptr, 16));
        }
        samples.push_back(s);
    }
    return samples;
}

// Unsigned engine items of local identifier 0x01: id, offset in the record, length.
struct ItemPlace {
    std::uint32_t id;
    std::size_t at;
    std::size_t length;
};
constexpr ItemPlace kPlaces[] = {
    {0x100004, 7, 2},   // engine speed, sine
    {0x100005, 9, 1},   // vehicle speed, ramp
    {0x100006, 10, 1},  // coolant, triangle
    {0x10000B, 16, 1},  // battery, ramp
    {0x10001E, 38, 2},  // run time, triangle
};

std::uint32_t ValueAt(const std::vector<std::uint8_t>& answer, const ItemPlace& place) {
    std::uint32_t v = 0;
    for (std::size_t i = 0; i < place.length; ++i) v = (v << 8) | answer.at(2 + place.at + i);
    return v;
}

class DataListE2E : public e2e::ProgramTest {
protected:
    static void ExpectCleanEnd(const e2e::QuentaRun& r) {
        e2e::ExpectCleanEnd(r);
        EXPECT_FALSE(r.Has("message box")) << r.Output;
    }
};

TEST_F(DataListE2E, PollsAndRecordsWhatTheEcuSentInTableAndGraph) {
    StartBox({});
    e2e::CWatchdog watchdog(&box_, 240);
    const std::string table = Artifact("datalist_table.png");
    const std::string graph = Artifact("datalist_graph.png");
    const e2e::QuentaRun r =
        e2e::RunQuenta(e2e::ToEngineDataList() + ";" + Await(testevent::DataListSample(20)) +
                       ";shot:" + table + ";key:F3;" + Await(testevent::DataListMode(0x14)) + ";" +
                       AwaitNew(testevent::kDataListSample) + ";settle;shot:" + graph + ";key:F3;key:F2;" +
                       Await(testevent::kDataListHold) + ";settle;press:Left;press:Left;settle;close");
    ExpectCleanEnd(r);
    // F3 shows four graph panes, F3 again the table, F2 holds the table.
    const std::vector<std::string> modes = r.Starting(testevent::kDataListMode);
    EXPECT_EQ(modes, (std::vector<std::string>{"datalist mode 14", "datalist mode 0", "datalist mode 1000"}))
        << r.Output;
    // Held on the newest sample; Left scrolls the cursor back one sample at a time.
    const std::vector<std::string> holds = r.Starting(testevent::kDataListHoldAt);
    ASSERT_EQ(holds.size(), 1u) << r.Output;
    const int held = std::stoi(holds[0].substr(17));
    const std::vector<std::string> cursors = r.Starting(testevent::kDataListCursor);
    ASSERT_GE(cursors.size(), 2u) << r.Output;
    EXPECT_EQ(cursors[cursors.size() - 2], "datalist cursor " + std::to_string(held - 1));
    EXPECT_EQ(cursors.back(), "datalist cursor " + std::to_string(held - 2));
    EXPECT_TRUE(fs::exists(table));
    EXPECT_TRUE(fs::exists(graph));

    const std::vector<Sample> samples = Samples(r);
    ASSERT_GE(samples.size(), 30u) << r.Output;
    const auto answers = e2e::LoggedAnswers(box_, {0x61, 0x01});
    ASSERT_GE(answers.size(), samples.size());
    bool changed = false;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const Sample& s = samples[i];
        EXPECT_EQ(s.number, i);
        if (i > 0) {
            EXPECT_GE(s.time, samples[i - 1].time);
        }
        for (const ItemPlace& p : kPlaces) {
            ASSERT_TRUE(s.values.count(p.id)) << std::hex << p.id;
            EXPECT_EQ(s.values.at(p.id), ValueAt(answers[i], p))
                << "sample " << i << " item " << std::hex << p.id;
            if (i > 0 && s.values.at(p.id) != samples[i - 1].values.at(p.id)) changed = true;
        }
    }
    EXPECT_TRUE(changed) << "the values never moved";
    // Held: nothing more is asked for once the hold took effect.
    EXPECT_LE(e2e::LoggedRequests(box_, {0x21, 0x01}), samples.size() + 1);
}

TEST_F(DataListE2E, DataTriggerOnARampHoldsAtTheCrossing) {
    StartBox({});
    e2e::CWatchdog watchdog(&box_, 240);
    constexpr std::uint32_t kLevel = 120;
    constexpr std::size_t kPostCount = 8;
    const std::string shot = Artifact("datalist_trigger_hold.png");
    const e2e::QuentaRun r =
        e2e::RunQuenta(e2e::ToEngineDataList() + ";" + Await(testevent::DataListSample(3)) + ";" +
                           e2e::ArmDataTriggerInWizard("Vehicle speed", kLevel, kPostCount) + ";" +
                           Await(testevent::kDataListHold) + ";settle;shot:" + shot + ";close",
                       {}, 150);
    ExpectCleanEnd(r);
    EXPECT_FALSE(r.Has("no list row ")) << r.Output;
    ASSERT_TRUE(r.Has(testevent::kTriggerWizardFinished)) << r.Output;
    // The run the wizard started.
    const std::vector<Sample> samples = Samples(r, testevent::kTriggerWizardFinished);
    std::size_t trigger = samples.size();
    for (std::size_t i = 0; i < samples.size(); ++i) {
        if (samples[i].flags & 0x100) {
            EXPECT_EQ(trigger, samples.size()) << "a second trigger sample at " << i;
            trigger = i;
        }
    }
    ASSERT_LT(trigger, samples.size()) << r.Output;
    ASSERT_GT(trigger, 0u);
    // The first reading at or above the level after one below it.
    EXPECT_GE(samples[trigger].values.at(0x100005), kLevel);
    EXPECT_LT(samples[trigger - 1].values.at(0x100005), kLevel);
    for (std::size_t i = 1; i < trigger; ++i) {
        const std::uint32_t prev = samples[i - 1].values.at(0x100005);
        const std::uint32_t now = samples[i].values.at(0x100005);
        EXPECT_FALSE(prev < kLevel && now >= kLevel) << "crossing at " << i << " missed";
    }
    // The post-trigger count ends the run: the trigger sample counts as the first.
    EXPECT_EQ(samples.size(), trigger + kPostCount);
    EXPECT_TRUE(samples.back().flags & 0x200);
    EXPECT_TRUE(r.Has("datalist hold at " + std::to_string(trigger))) << r.Output;
    // One request a sample over both runs; a read in flight when the wizard opened may go unreported.
    const std::size_t all = Samples(r).size();
    EXPECT_GE(e2e::LoggedRequests(box_, {0x21, 0x01}), all);
    EXPECT_LE(e2e::LoggedRequests(box_, {0x21, 0x01}), all + 1);
    EXPECT_TRUE(fs::exists(shot));
}

// View and pane changes in quick succession while polling: every one of them
// must leave the run polling, with one request at a time.
TEST_F(DataListE2E, KeepsPollingThroughQuickViewAndPaneChanges) {
    StartBox({});
    e2e::CWatchdog watchdog(&box_, 240);
    std::string actions = e2e::ToEngineDataList() + ";" + Await(testevent::DataListSample(5));
    for (int i = 0; i < 8; ++i) actions += ";key:F3;key:F3;key:F2;key:F2;key:F3;press:Tab;press:Tab;key:F3";
    // Then 1.5 s of polling in the graph view to count its samples.
    actions += ";key:F3;wait:1500;close";
    const e2e::QuentaRun r = e2e::RunQuenta(actions);
    ExpectCleanEnd(r);
    std::size_t last = r.Lines.size();
    for (std::size_t i = 0; i < r.Lines.size(); ++i)
        if (r.Lines[i] == "pressed F3") last = i;
    ASSERT_LT(last, r.Lines.size()) << r.Output;
    int after = 0;
    for (std::size_t i = last; i < r.Lines.size(); ++i) after += r.Lines[i].starts_with("datalist sample ");
    EXPECT_FALSE(r.Has("message box")) << r.Output;
    EXPECT_GT(after, 5) << "polling stopped in the graph view\n" << r.Output;
}

// The text of pane 1053 at each "label:1053" action, in order.
std::vector<std::string> SamplePane(const e2e::QuentaRun& run) {
    std::vector<std::string> texts;
    for (const std::string& line : run.Starting("label 1053 ")) texts.push_back(line.substr(11));
    return texts;
}

TEST_F(DataListE2E, SampleCountAndCursorPositionBesideTheScrollBarLiveHeldAndReviewed) {
    StartBox({});
    e2e::CWatchdog watchdog(&box_, 300);
    const std::string pds = Artifact("datalist_sample_texts.pds");
    const std::string live = Artifact("datalist_samples_live.png");
    const std::string held = Artifact("datalist_samples_hold.png");
    const std::string reviewed = Artifact("datalist_samples_review.png");
    const e2e::QuentaRun r = e2e::RunQuenta(
        testaction::AnswerFile(pds) + e2e::ToEngineDataList() + ";" + Await(testevent::DataListSample(30)) +
        ";settle;label:1053;shot:" + live + ";key:F2;" + Await(testevent::kDataListHold) +
        ";settle;label:1053;press:Left;settle;label:1053;shot:" + held + ";key:F9;" +
        Await(testevent::kDataFileSaved) + ";settle;close");
    ExpectCleanEnd(r);
    const std::vector<std::string> texts = SamplePane(r);
    ASSERT_EQ(texts.size(), 3u) << r.Output;
    // Live: the retained count, at least the samples awaited.
    ASSERT_TRUE(texts[0].starts_with("Samples: ")) << texts[0];
    EXPECT_GE(std::stoi(texts[0].substr(9)), 30) << texts[0];
    // Held on the newest sample, then one back; the count is the recording's.
    const std::vector<std::string> holds = r.Starting(testevent::kDataListHoldAt);
    ASSERT_EQ(holds.size(), 1u) << r.Output;
    const int count = std::stoi(holds[0].substr(17)) + 1;
    EXPECT_EQ(texts[1], "Sample " + std::to_string(count) + " / " + std::to_string(count));
    EXPECT_EQ(texts[2], "Sample " + std::to_string(count - 1) + " / " + std::to_string(count));
    ASSERT_TRUE(r.Has(testevent::kDataFileSaved)) << r.Output;

    // The saved recording reviewed: its cursor's place among its samples.
    const e2e::QuentaRun review =
        e2e::RunQuenta(testaction::AnswerFile(pds) + Await(testevent::kMainMenuOpened) + ";click:Load data;" +
                       Await(testevent::kDataListOpened) + ";settle;label:1053;shot:" + reviewed + ";close");
    ExpectCleanEnd(review);
    const std::vector<std::string> shown = SamplePane(review);
    ASSERT_EQ(shown.size(), 1u) << review.Output;
    const std::string total = " / " + std::to_string(count);
    ASSERT_TRUE(shown[0].starts_with("Sample ") && shown[0].ends_with(total)) << shown[0];
    const int position = std::stoi(shown[0].substr(7));
    EXPECT_GE(position, 1);
    EXPECT_LE(position, count);
    for (const std::string& shot : {live, held, reviewed}) EXPECT_TRUE(fs::exists(shot)) << shot;
}

}  // namespace

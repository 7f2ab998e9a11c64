// The trigger wizard in the real program: a data trigger set with the keys
// and the mouse (vehicle speed rising through a level as the simulated drive
// pulls away, once in each 24 s cycle; a post-trigger count), the run that
// fires and holds, the info dialog, and screenshots of every step kept in
// the build tree.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "core/ui/test_events.h"
#include "tests/support/program_test.h"

using testaction::Await;

namespace fs = std::filesystem;

namespace {

constexpr std::uint32_t kVehicleSpeed = 0x100005;

struct Sample {
    std::uint32_t number = 0;
    std::uint32_t flags = 0;
    std::uint32_t speed = 0;
};

// The samples reported after the first line that starts with `after`.
std::vector<Sample> SamplesAfter(const e2e::QuentaRun& run, const std::string& after) {
    std::vector<Sample> samples;
    bool started = false;
    for (const std::string& line : run.Lines) {
        if (!started) {
            started = line.starts_with(after);
            continue;
        }
        if (!line.starts_with("datalist sample ")) continue;
        std::istringstream words(line.substr(16));
        Sample s;
        std::uint32_t time = 0;
        words >> s.number >> time >> std::hex >> s.flags;
        for (std::string w; words >> w;) {
            const std::size_t eq = w.find('=');
            if (eq != std::string::npos && std::stoul(w.substr(0, eq), nullptr, 16) == kVehicleSpeed)
                s.speed = static_cast<std::uint32_t>(std::stoul(w.substr(eq + 1), nullptr, 16));
        }
        samples.push_back(s);
    }
    return samples;
}

class TriggerWizardE2E : public e2e::ProgramTest {
protected:
    void SetUp() override {
        ProgramTest::SetUp();
        if (!HasFatalFailure()) StartBox();
    }
    static void ExpectCleanEnd(const e2e::QuentaRun& r) {
        e2e::ExpectCleanEnd(r);
        EXPECT_FALSE(r.Has("message box")) << r.Output;
        EXPECT_FALSE(r.Has("no list row ")) << r.Output;
    }
};

TEST_F(TriggerWizardE2E, DataTriggerSetInTheWizardFiresOnTheRampAndHoldsAfterTheCount) {
    e2e::CWatchdog watchdog(&box_, 300);
    constexpr std::uint32_t kLevel = 120;
    constexpr std::size_t kPostCount = 8;
    const std::string shots[] = {Artifact("trigger_wizard_type.png"), Artifact("trigger_wizard_data.png"),
                                 Artifact("trigger_setup_level.png"), Artifact("trigger_wizard_ticked.png"),
                                 Artifact("trigger_wizard_post.png"), Artifact("trigger_hold.png"),
                                 Artifact("trigger_info.png")};
    const std::string actions =
        e2e::ToEngineDataList() + ";" + Await(testevent::DataListSample(5)) + ";key:F4;" +
        Await(testevent::kTriggerWizardPageType) + ";settle;shot:" + shots[0] +
        ";click:Data;settle;click:Next >;" + Await(testevent::kTriggerWizardPageData) +
        ";settle;shot:" + shots[1] + ";listrow:Vehicle speed;press:Space;" +
        Await(testevent::kTriggerSetupOpened) + ";settle;type:" + std::to_string(kLevel) +
        ";settle;click:Rising;settle;shot:" + shots[2] + ";click:OK;" + Await(testevent::kTriggerSetupOk) +
        ";settle;shot:" + shots[3] + ";click:Next >;" + Await(testevent::kTriggerWizardPagePostSampling) +
        ";settle;type:" + std::to_string(kPostCount) + ";settle;shot:" + shots[4] + ";click:Finish;" +
        Await(testevent::kTriggerWizardFinished) + ";" + Await(testevent::kDataListHold) +
        ";settle;shot:" + shots[5] + ";click:Trigger info;" + Await(testevent::kTriggerInfoRow) +
        ";settle;shot:" + shots[6] + ";dialog:ok;settle;close";
    const e2e::QuentaRun r = e2e::RunQuenta(actions, {}, 150);
    ExpectCleanEnd(r);
    ASSERT_TRUE(r.Has("trigger setup ok level " + std::to_string(kLevel))) << r.Output;
    ASSERT_TRUE(r.Has("trigger wizard finished type 3 count " + std::to_string(kPostCount) + " position 5"))
        << r.Output;

    // The run the wizard started: the trigger sample is the first reading at
    // or above the level after one below it, and the run ends after exactly
    // the post-trigger count, the trigger sample counted first.
    const std::vector<Sample> samples = SamplesAfter(r, "trigger wizard finished");
    std::size_t trigger = samples.size();
    for (std::size_t i = 0; i < samples.size(); ++i) {
        EXPECT_EQ(samples[i].number, i);
        if (samples[i].flags & 0x100) {
            EXPECT_EQ(trigger, samples.size()) << "a second trigger sample at " << i;
            trigger = i;
        }
    }
    ASSERT_LT(trigger, samples.size()) << r.Output;
    ASSERT_GT(trigger, 0u);
    EXPECT_GE(samples[trigger].speed, kLevel);
    EXPECT_LT(samples[trigger - 1].speed, kLevel);
    for (std::size_t i = 1; i < trigger; ++i)
        EXPECT_FALSE(samples[i - 1].speed < kLevel && samples[i].speed >= kLevel)
            << "crossing at " << i << " missed";
    EXPECT_EQ(samples.size(), trigger + kPostCount);
    EXPECT_TRUE(samples.back().flags & 0x200);
    for (std::size_t i = 0; i + 1 < samples.size(); ++i) EXPECT_FALSE(samples[i].flags & 0x200) << i;
    EXPECT_TRUE(r.Has("datalist hold at " + std::to_string(trigger))) << r.Output;

    // The info dialog lists the armed item with its level, unit, slope and combination.
    EXPECT_EQ(r.Starting(testevent::kTriggerInfoRow),
              (std::vector<std::string>{"trigger info row Vehicle speed|120|km/h|Rising|OR"}))
        << r.Output;
    for (const std::string& shot : shots) EXPECT_TRUE(fs::exists(shot)) << shot;
}

// A specific-DTC trigger: the DTC page lists every definition, Space ticks
// the code the simulated ECU reports as current, the run fires on the first
// sample and holds after the count; the DTC info dialog names the code.
TEST_F(TriggerWizardE2E, SpecificDtcTriggerFiresOnACurrentCode) {
    e2e::CWatchdog watchdog(&box_, 300);
    constexpr std::size_t kPostCount = 5;
    const std::string shots[] = {Artifact("trigger_wizard_dtc.png"), Artifact("trigger_info_dtc.png")};
    const std::string actions =
        e2e::ToEngineDataList() + ";" + Await(testevent::DataListSample(3)) + ";key:F4;" +
        Await(testevent::kTriggerWizardPageType) + ";settle;click:Specific DTC;settle;click:Next >;" +
        Await(testevent::kTriggerWizardPageDtc) +
        ";settle;listrow:P0105;press:Space;settle;shot:" + shots[0] + ";click:Next >;" +
        Await(testevent::kTriggerWizardPagePostSampling) + ";settle;type:" + std::to_string(kPostCount) +
        ";click:Finish;" + Await(testevent::kTriggerWizardFinished) + ";" + Await(testevent::kDataListHold) +
        ";settle;click:Trigger info;" + Await(testevent::kTriggerInfoDtc) + ";settle;shot:" + shots[1] +
        ";dialog:ok;settle;close";
    const e2e::QuentaRun r = e2e::RunQuenta(actions, {}, 150);
    ExpectCleanEnd(r);
    ASSERT_TRUE(r.Has("trigger wizard finished type 2 count " + std::to_string(kPostCount))) << r.Output;
    const std::vector<Sample> samples = SamplesAfter(r, "trigger wizard finished");
    ASSERT_EQ(samples.size(), kPostCount) << r.Output;
    EXPECT_TRUE(samples.front().flags & 0x100);
    EXPECT_TRUE(samples.back().flags & 0x200);
    EXPECT_TRUE(r.Has("datalist hold at 0")) << r.Output;
    EXPECT_EQ(r.Starting(testevent::kTriggerInfoDtc), (std::vector<std::string>{"trigger info dtc P0105"}))
        << r.Output;
    for (const std::string& shot : shots) EXPECT_TRUE(fs::exists(shot)) << shot;
}

// The compare bar says what is armed: the trigger type, that the run waits
// for it, and once it fired and held, the time from the trigger sample.
TEST_F(TriggerWizardE2E, ArmedManualTriggerIsShownWaitingThenTimedFromTheTrigger) {
    e2e::CWatchdog watchdog(&box_, 300);
    const std::string shots[] = {Artifact("trigger_panes_waiting.png"), Artifact("trigger_panes_hold.png")};
    const std::string panes = "label:1050;label:1051;label:1054;";
    const std::string actions =
        e2e::ToEngineDataList() + ";" + Await(testevent::DataListSample(3)) + ";key:F4;" +
        Await(testevent::kTriggerWizardPageType) + ";settle;click:Manual trigger;settle;click:Next >;" +
        Await(testevent::kTriggerWizardPagePostSampling) + ";settle;type:4;click:Finish;" +
        Await(testevent::kTriggerWizardFinished) + ";" + testaction::AwaitNew(testevent::DataListSample(3)) +
        ";settle;" + panes + "shot:" + shots[0] + ";key:F2;" + Await(testevent::kDataListHold) + ";settle;" +
        panes + "shot:" + shots[1] + ";close";
    const e2e::QuentaRun r = e2e::RunQuenta(actions, {}, 150);
    ExpectCleanEnd(r);
    ASSERT_TRUE(r.Has("trigger wizard finished type 4 count 4")) << r.Output;
    const std::vector<std::string> type = r.Starting(testevent::Label(1050, ""));
    const std::vector<std::string> state = r.Starting(testevent::Label(1051, ""));
    const std::vector<std::string> distance = r.Starting(testevent::Label(1054, ""));
    ASSERT_EQ(type.size(), 2u) << r.Output;
    ASSERT_EQ(state.size(), 2u) << r.Output;
    ASSERT_EQ(distance.size(), 2u) << r.Output;
    // Armed: the type and the wait; the time still counts from the first sample.
    EXPECT_EQ(type[0], testevent::Label(1050, "Manual"));
    EXPECT_EQ(state[0], testevent::Label(1051, "Waiting for manual trigger"));
    EXPECT_TRUE(distance[0].starts_with(testevent::Label(1054, ""))) << distance[0];
    EXPECT_TRUE(distance[0].ends_with(" s") && distance[0].find("Trigger") == std::string::npos)
        << distance[0];
    // Held at the trigger: the type stays, the wait is over, the cursor stands on the trigger.
    EXPECT_EQ(type[1], testevent::Label(1050, "Manual"));
    EXPECT_EQ(state[1], testevent::Label(1051, ""));
    EXPECT_EQ(distance[1], testevent::Label(1054, "Trigger +0.000 s"));
    for (const std::string& shot : shots) EXPECT_TRUE(fs::exists(shot)) << shot;
}

}  // namespace

namespace {

// F1 in the trigger wizard's pages, the trigger set-up and the trigger info
// opens the help of the page or dialog that has the focus.
TEST_F(TriggerWizardE2E, HelpKeyInTheWizardPagesAndTriggerDialogsOpensTheirHelp) {
    e2e::CWatchdog watchdog(&box_, 300);
    auto help = [](unsigned long context) {
        // Help opens inside the key's handler: once settled, its window is there to close.
        return ";settle;fkey:F1;" + Await(testevent::Help(context)) + ";settle;close-window;settle";
    };
    const std::string actions =
        e2e::ToEngineDataList() + ";" + Await(testevent::DataListSample(5)) + ";key:F4;" +
        Await(testevent::kTriggerWizardPageType) + help(10015) + ";click:Data;settle;click:Next >;" +
        Await(testevent::kTriggerWizardPageData) + help(10017) + ";listrow:Vehicle speed;press:Space;" +
        Await(testevent::kTriggerSetupOpened) + help(10019) +
        ";type:120;settle;click:Rising;settle;click:OK;" + Await(testevent::kTriggerSetupOk) +
        ";settle;click:Next >;" + Await(testevent::kTriggerWizardPagePostSampling) + help(10018) +
        ";type:8;settle;click:Finish;" + Await(testevent::kTriggerWizardFinished) + ";" +
        Await(testevent::kDataListHold) + ";settle;click:Trigger info;" + Await(testevent::kTriggerInfoRow) +
        help(10021) + ";dialog:ok;settle;close";
    const e2e::QuentaRun r = e2e::RunQuenta(actions, {}, 200);
    // The help window's own toolkit messages are not this test's concern.
    const std::string problems = e2e::EndProblems(r);
    for (const char* problem : {"exit code", "AddressSanitizer", "await timed out"})
        EXPECT_EQ(problems.find(problem), std::string::npos) << r.Output;
    std::vector<std::string> opened;
    for (const std::string& line : r.Starting(testevent::kHelp))
        if (line != testevent::kHelpShown) opened.push_back(line);
    EXPECT_EQ(opened, (std::vector<std::string>{testevent::Help(10015), testevent::Help(10017),
                                                testevent::Help(10019), testevent::Help(10018),
                                                testevent::Help(10021)}))
        << r.Output;
}

}  // namespace

// The data list as a technician drives it: function keys without a click,
// the unit key, and a recording of more than 40 s held and reviewed, walked
// from its newest to its oldest sample and back with the keys, the wheel and
// the compare bar's scroll bar, in the table and the graph view.
#include <gtest/gtest.h>

#include <filesystem>

#include "core/items/sample_buffer.h"
#include "core/ui/test_events.h"
#include "tests/support/program_test.h"

using testaction::Await;

namespace fs = std::filesystem;

namespace {

class NavigationE2E : public e2e::ProgramTest {
protected:
    void SetUp() override {
        ProgramTest::SetUp();
        if (!HasFatalFailure()) StartBox();
    }
    static void ExpectCleanEnd(const e2e::QuentaRun& r) { EXPECT_EQ(e2e::EndProblems(r), "") << r.Output; }
    // The first cursor report after the report `after` (searching from `from`), or -2.
    static int CursorAfter(const e2e::QuentaRun& r, const std::string& after, std::size_t& from) {
        for (; from < r.Lines.size(); ++from) {
            if (r.Lines[from] != after) continue;
            for (std::size_t i = from + 1; i < r.Lines.size(); ++i) {
                if (r.Lines[i].starts_with("datalist cursor ")) {
                    from = i;
                    return std::stoi(r.Lines[i].substr(16));
                }
            }
            break;
        }
        return -2;
    }
    // The last cursor report from `from` up to the report `marker` (an action's
    // report follows what it moved), or -2; `from` moves to the marker.
    static int LastCursorBefore(const e2e::QuentaRun& r, const std::string& marker, std::size_t& from) {
        int cursor = -2;
        for (; from < r.Lines.size(); ++from) {
            if (r.Lines[from].starts_with(marker)) return cursor;
            if (r.Lines[from].starts_with("datalist cursor ")) cursor = std::stoi(r.Lines[from].substr(16));
        }
        return -2;
    }
};

// Keys pressed with whatever has the focus: after range set-up ends with F11
// the keys still reach the screen, and F10 switches the units.
TEST_F(NavigationE2E, FunctionKeysWorkWithoutAClickAndF10SwitchesUnits) {
    e2e::CWatchdog watchdog(&box_, 240);
    const e2e::QuentaRun r = e2e::RunQuenta(
        e2e::ToEngineDataList() + ";" + Await(testevent::DataListSample(5)) + ";fkey:F10;" +
        Await(testevent::kUnits) + ";settle;report-keys;fkey:F3;" + Await(testevent::DataListMode(0x14)) +
        ";fkey:F7;" + Await(testevent::DataListMode(0x2014)) + ";settle;fkey:F11;" +
        Await(testevent::DataListMode(0x14)) +
        ";settle;fkey:F2;settle;fkey:F3;settle;report-focus;fkey:F10;" +
        Await(testevent::Units("IDL_RES_FUNCKEY_SI")) + ";settle;report-keys;close");
    ExpectCleanEnd(r);
    EXPECT_TRUE(r.Has(testevent::Units("IDL_RES_FUNCKEY_NONSI"))) << r.Output;
    const std::vector<std::string> captions = r.Starting("captions");
    ASSERT_EQ(captions.size(), 2u) << r.Output;
    EXPECT_NE(captions[0].find("|Non-SI|"), std::string::npos) << captions[0];
    EXPECT_NE(captions[1].find("|SI|"), std::string::npos) << captions[1];
    // Graph, range set-up, back, then F2 holds and F3 shows the table: no key was lost.
    EXPECT_EQ(r.Starting(testevent::kDataListMode),
              (std::vector<std::string>{"datalist mode 14", "datalist mode 2014", "datalist mode 14",
                                        "datalist mode 1014", "datalist mode 1000"}))
        << r.Output;
    EXPECT_TRUE(r.Has("focus 0 wxWindow")) << r.Output;
}

TEST_F(NavigationE2E, FortySecondRecordingReachedAtBothEndsHeldAndReviewed) {
    e2e::CWatchdog watchdog(&box_, 400);
    const std::string pds = (fs::path(e2e::UsePrivateSettingsRoots()) / "forty.pds").string();
    fs::remove(pds);
    const std::string tableShot = Artifact("navigation_table_oldest.png");
    const std::string graphShot = Artifact("navigation_graph_oldest.png");
    const std::string reviewShot = Artifact("navigation_review_oldest.png");
    // Table view: Left, Ctrl+Left, two wheel steps back over the scroll bar,
    // the thumb to the start and to the end; then the same in the graph view;
    // then F9 saves the recording. The run records for 41 s first.
    const std::string walk =
        "press:Left;settle;ctrl:Left;settle;wheel:1046:240;settle;"
        "drag:1046:97:0;settle;report-keys;";
    const std::string back = "drag:1046:3:100;settle;report-focus;";
    const e2e::QuentaRun held =
        e2e::RunQuenta(testaction::AnswerFile(pds + "|JF1GD|forty seconds") + e2e::ToEngineDataList() +
                           ";wait:41000;fkey:F2;" + Await(testevent::kDataListHoldAt) + ";settle;" + walk +
                           "shot:" + tableShot + ";" + back + "fkey:F3;" +
                           Await(testevent::DataListMode(0x1000)) + ";settle;" + walk + "shot:" + graphShot +
                           ";" + back + "fkey:F9;" + Await(testevent::kDataFileSaved) + ";settle;close",
                       {}, 180);
    ExpectCleanEnd(held);
    ASSERT_TRUE(held.Has(testevent::kDataFileSaved)) << held.Output;

    const std::vector<std::string> samples = held.Starting(testevent::kDataListSample);
    ASSERT_FALSE(samples.empty());
    unsigned number = 0, time = 0;
    ASSERT_EQ(std::sscanf(samples.back().c_str(), "datalist sample %u %u", &number, &time), 2);
    EXPECT_GE(time, 40000u) << "the recording is shorter than 40 s";
    const std::vector<std::string> holds = held.Starting(testevent::kDataListHoldAt);
    ASSERT_EQ(holds.size(), 1u) << held.Output;
    const int newest = std::stoi(holds[0].substr(17));
    ASSERT_GT(newest, 100) << held.Output;
    constexpr int kCapacity = static_cast<int>(SAMPLE_CAPACITY);
    const int oldest = newest + 1 > kCapacity ? newest + 1 - kCapacity : 0;

    std::size_t at = 0;
    for (const char* view : {"table", "graph"}) {
        SCOPED_TRACE(view);
        // Left steps one sample back, Ctrl+Left ten, each wheel step over the bar one.
        const int left = CursorAfter(held, "pressed Left", at);
        EXPECT_EQ(left, newest - 1) << held.Output;
        EXPECT_EQ(CursorAfter(held, "pressed Ctrl+Left", at), left - 10) << held.Output;
        EXPECT_EQ(LastCursorBefore(held, "wheel 1046:240", at), left - 12) << held.Output;
        // The thumb at the start reaches the oldest sample, at the end the newest.
        EXPECT_EQ(LastCursorBefore(held, "dragged 1046:97:0", at), oldest) << held.Output;
        EXPECT_EQ(LastCursorBefore(held, "dragged 1046:3:100", at), newest) << held.Output;
    }

    // The saved recording reviewed: the same ends with the scroll bar, the keys on the oldest.
    const e2e::QuentaRun review = e2e::RunQuenta(
        testaction::AnswerFile(pds) + Await(testevent::kMainMenuOpened) + ";click:Load data;" +
            Await(testevent::kDataListOpened) +
            ";settle;drag:1046:3:100;settle;report-focus;drag:1046:97:0;settle;shot:" + reviewShot +
            ";ctrl:Right;settle;press:Left;settle;report-keys;close",
        {}, 120);
    ExpectCleanEnd(review);
    ASSERT_TRUE(review.Has(testevent::kDataFileLoaded)) << review.Output;
    at = 0;
    EXPECT_EQ(LastCursorBefore(review, "dragged 1046:3:100", at), newest) << review.Output;
    EXPECT_EQ(LastCursorBefore(review, "dragged 1046:97:0", at), oldest) << review.Output;
    EXPECT_EQ(CursorAfter(review, "pressed Ctrl+Right", at), oldest + 10) << review.Output;
    EXPECT_EQ(CursorAfter(review, "pressed Left", at), oldest + 9) << review.Output;
    // The review names its file on the data-set button.
    bool named = false;
    for (const std::string& line : review.Starting("data set 0 "))
        named = named || line.find("|forty.pds") != std::string::npos;
    EXPECT_TRUE(named) << review.Output;
    EXPECT_TRUE(fs::exists(reviewShot));
    EXPECT_TRUE(fs::exists(tableShot));
    EXPECT_TRUE(fs::exists(graphShot));
}

}  // namespace

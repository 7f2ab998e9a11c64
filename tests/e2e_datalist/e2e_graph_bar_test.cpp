// The graph view of the real program at the first-start frame size of each
// screen: in the graph view and in its range set-up, whose scale column is
// wide enough for the limit edits, the plot shows whole beside the other
// columns and no horizontal scroll bar appears. A screenshot of the range
// set-up is kept per screen size.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <numeric>
#include <sstream>

#include "core/ui/test_events.h"
#include "tests/support/program_test.h"

using testaction::Await;

namespace fs = std::filesystem;

namespace {

// The plot column's least width in the graph view.
constexpr int kLeastPlotWidth = 200;

struct HEADER_REPORT {
    std::vector<int> widths;
    int left = -1;
    int room = 0;
    bool hBar = true;
};

// "header 150,300,412 left 0 room 900 no-hbar vbar"
HEADER_REPORT ReadHeader(const std::string& line) {
    HEADER_REPORT h;
    std::istringstream in(line.substr(std::string(testevent::kHeader).size()));
    std::string widths, word, bars;
    in >> widths >> word >> h.left >> word >> h.room >> bars;
    std::istringstream list(widths);
    for (std::string w; std::getline(list, w, ',');) h.widths.push_back(std::atoi(w.c_str()));
    h.hBar = bars == "hbar";
    return h;
}

class GraphBarE2E : public e2e::ProgramTest {
protected:
    void SetUp() override {
        ProgramTest::SetUp();
        if (!HasFatalFailure()) StartBox();
    }
    static std::string Tag() {
        const char* tag = std::getenv("QUENTA_SCREEN_TAG");
        return tag ? tag : "1280x1024";
    }
};

TEST_F(GraphBarE2E, RangeSetUpShowsTheWholePlotWithoutAHorizontalBar) {
    e2e::CWatchdog watchdog(&box_, 240);
    const std::string shot = Artifact("graph_bar_" + Tag() + "_range_setup.png");
    // The frame at its first-start size, then as large as the screen.
    std::string screen = Tag();
    std::replace(screen.begin(), screen.end(), 'x', ',');
    const e2e::QuentaRun r =
        e2e::RunQuenta(e2e::ToEngineDataList() + ";" + Await(testevent::DataListSample(3)) + ";fkey:F3;" +
                       Await(testevent::DataListMode(0x14)) + ";settle;report-headers;fkey:F7;" +
                       Await(testevent::DataListMode(0x2014)) + ";settle;shot:" + shot +
                       ";report-headers;frame-size:" + screen + ";settle;report-headers;close");
    e2e::ExpectCleanEnd(r);
    EXPECT_TRUE(fs::exists(shot)) << shot;
    int width = 0, height = 0;
    ASSERT_EQ(std::sscanf(Tag().c_str(), "%dx%d", &width, &height), 2) << Tag();
    EXPECT_TRUE(r.Has(testevent::FrameSize(width, height))) << r.Output;

    const std::vector<std::string> lines = r.Starting(testevent::kHeader);
    ASSERT_EQ(lines.size(), 3u) << "the graph view's header, then the range set-up's at two frame sizes\n"
                                << r.Output;
    for (const std::string& line : lines) {
        SCOPED_TRACE(line);
        const HEADER_REPORT h = ReadHeader(line);
        ASSERT_EQ(h.widths.size(), 3u) << "item, scale and plot columns";
        EXPECT_FALSE(h.hBar) << "the graph shows a horizontal scroll bar";
        EXPECT_EQ(h.left, 0) << "the columns are scrolled";
        EXPECT_LE(std::accumulate(h.widths.begin(), h.widths.end(), 0), h.room) << "the plot is cut";
        EXPECT_GE(h.widths[2], kLeastPlotWidth);
    }
}

}  // namespace

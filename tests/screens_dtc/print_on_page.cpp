#include "tests/screens_dtc/print_on_page.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "controls/datagraph/recording_graph_canvas.h"
#include "screens/dtc/control_print.h"
#include "tests/core_session/a4_printer.h"

namespace {

constexpr int kHeaderLines = 8;
constexpr int kLineHeight = 16;

// "DrawText 'text' l,t,r,b 0xformat" of the recording canvas.
void AddTexts(const CRecordingGraphCanvas& canvas, double scaleX, PRINTED_PAGES& printed) {
    for (const std::string& call : canvas.CallsStartingWith("DrawText '")) {
        const std::size_t open = call.find('\'');
        const std::size_t close = call.rfind('\'');
        PRINTED_TEXT t;
        t.text = call.substr(open + 1, close - open - 1);
        int left = 0, top = 0, right = 0, bottom = 0;
        if (std::sscanf(call.c_str() + close + 1, " %d,%d,%d,%d", &left, &top, &right, &bottom) != 4) {
            ADD_FAILURE() << "unreadable call " << call;
            continue;
        }
        t.right = right * scaleX;
        t.width = right - left;
        t.needed = 8 * static_cast<std::int32_t>(t.text.size());
        printed.texts.push_back(std::move(t));
    }
}

}  // namespace

std::string PRINTED_PAGES::Joined() const {
    std::string all;
    for (const PRINTED_TEXT& t : texts) all += (all.empty() ? "" : " ") + t.text;
    return all;
}

PRINTED_PAGES PrintOnA4(IPrintPageStarts& control, const ControlPrintRun& measure,
                        const ControlPrintRun& draw) {
    PRINTED_PAGES printed;
    PrintLayout& layout = printed.layout;
    layout = ComputePageMapping(A4at600(), 96, 96);
    ComputePageBodies(layout, kLineHeight, kHeaderLines, kLineHeight, 0, kLineHeight);
    CRecordingGraphCanvas measuring({0, 0, layout.PageWidth, layout.PageHeight});
    const ControlPages pages = FitControlPages(layout, control, measuring);
    PRINT_STATE state{};
    state.firstPage = 1;
    state.currentPage = 1;
    measure(&measuring, &state, pages.data());
    printed.pages = static_cast<int>(state.lastPage);
    const double scaleX = MappingOf(layout).scaleX;
    for (int page = 1; page <= printed.pages; ++page) {
        // A printer's context clips at the paper: the whole page in logical units.
        CRecordingGraphCanvas canvas({0, 0, layout.PageWidth, layout.PageHeight});
        state.currentPage = static_cast<std::uint32_t>(page);
        draw(&canvas, &state, pages.data());
        AddTexts(canvas, scaleX, printed);
    }
    return printed;
}

void ExpectWithinThePage(const PRINTED_PAGES& printed) {
    ASSERT_FALSE(printed.texts.empty());
    for (const PRINTED_TEXT& t : printed.texts) {
        EXPECT_LE(t.right, printed.layout.DeviceWidth + 0.5)
            << "'" << t.text << "' passes the page's right edge";
        EXPECT_GE(t.width, t.needed) << "'" << t.text << "' is cut";
    }
}

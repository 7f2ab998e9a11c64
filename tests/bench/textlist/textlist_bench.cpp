// Repainting the DTC list: 200 codes in three groups, each with a description
// that wraps onto two or three lines, in a 1920 x 1080 control, drawn through
// the toolkit's canvas into a memory bitmap as the window paints it. The
// frame figure is the time of one full repaint (target: under 5 ms).
#include <benchmark/benchmark.h>
#include <wx/dcmemory.h>
#include <wx/wx.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "controls/datagraph/wx_graph_canvas.h"
#include "controls/dc_canvas.h"
#include "controls/textlist/text_list_model.h"

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr int kDtcs = 200;

class MeasuringHost : public ITextListHost {
public:
    explicit MeasuringHost(wxDC& dc) : Dc(dc) {}
    std::vector<std::string> WrapText(const std::string& text, std::int32_t width) override {
        std::vector<std::string> lines;
        for (const wxString& line : WrapTextLines(Dc, wxString::FromUTF8(text), width))
            lines.push_back(line.utf8_string());
        return lines;
    }
    std::int32_t TextWidth(const std::string& text) override {
        return Dc.GetTextExtent(wxString::FromUTF8(text)).x;
    }
    wxDC& Dc;
};

struct Fixture {
    Fixture() : bitmap(kWidth, kHeight), dc(bitmap), host(dc) {
        dc.SetFont(wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT));
        const wxSize extent =
            dc.GetTextExtent("0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ");
        model.SetHost(&host);
        model.SetMetrics(extent.x / 62, extent.y);
        model.SetScrollBarMetrics(16, 16);
        const COLUMN_DEF columns[] = {{"Code", 0, -10, LIST_CONTENT_TEXT0},
                                      {"Description", COLUMN_WORDWRAP, -48, LIST_CONTENT_TEXT1}};
        model.Init(2, columns);
        for (int i = 0; i < kDtcs; ++i) {
            char code[16];
            std::snprintf(code, sizeof code, "P%04d%s", 1000 + i, i % 3 == 0 ? "-H" : "");
            codes.emplace_back(code);
            char text[200];
            std::snprintf(text, sizeof text,
                          "Circuit %d of the intake manifold absolute pressure sensor reads above its range "
                          "while the engine runs at idle with the throttle closed and the load low",
                          i);
            descriptions.emplace_back(text);
        }
        const int sizes[] = {90, 70, 40};
        int at = 0;
        for (int g = 0; g < 3; ++g) {
            rows.emplace_back();
            for (int r = 0; r < sizes[g]; ++r, ++at) {
                LIST_ROW_DEF row{};
                row.texts[0] = codes[static_cast<std::size_t>(at)].c_str();
                row.texts[1] = descriptions[static_cast<std::size_t>(at)].c_str();
                rows.back().push_back(row);
            }
        }
        const char* titles[] = {"Current (90)", "Past (70)", "Pending (40)"};
        std::vector<LIST_GROUP> groups;
        for (int g = 0; g < 3; ++g)
            groups.push_back({1u << g, titles[g], sizes[g], rows[static_cast<std::size_t>(g)].data()});
        model.WindowCreated(kWidth, kHeight);
        model.SetRows(3, groups.data());
    }

    wxBitmap bitmap;
    wxMemoryDC dc;
    MeasuringHost host;
    CTextListModel model;
    std::vector<std::string> codes;
    std::vector<std::string> descriptions;
    std::vector<std::vector<LIST_ROW_DEF>> rows;
};

Fixture& Shared() {
    static Fixture fixture;
    return fixture;
}

// One repaint of the first page, as after each changed answer.
void BM_TextListRepaint200Dtcs(benchmark::State& state) {
    Fixture& f = Shared();
    f.model.OnVScroll(6, 0);  // SB_TOP
    for (auto _ : state) {
        CWxGraphCanvas canvas(f.dc);
        f.model.Paint(canvas);
    }
    state.counters["rows"] = static_cast<double>(f.model.Rows().size());
    state.counters["rowHeight"] = f.model.RowHeight(1);
}
BENCHMARK(BM_TextListRepaint200Dtcs)->Unit(benchmark::kMillisecond);

// A repaint scrolled into the middle of the list.
void BM_TextListRepaintScrolled(benchmark::State& state) {
    Fixture& f = Shared();
    f.model.OnVScroll(4, static_cast<std::int32_t>(f.model.RowsHeight(0, 100)));  // SB_THUMBPOSITION
    for (auto _ : state) {
        CWxGraphCanvas canvas(f.dc);
        f.model.Paint(canvas);
    }
}
BENCHMARK(BM_TextListRepaintScrolled)->Unit(benchmark::kMillisecond);

// A new answer: the rows replaced and measured, then one repaint.
void BM_TextListNewAnswerAndRepaint(benchmark::State& state) {
    Fixture& f = Shared();
    std::vector<LIST_GROUP> groups;
    const char* titles[] = {"Current (90)", "Past (70)", "Pending (40)"};
    const int sizes[] = {90, 70, 40};
    for (int g = 0; g < 3; ++g)
        groups.push_back({1u << g, titles[g], sizes[g], f.rows[static_cast<std::size_t>(g)].data()});
    for (auto _ : state) {
        f.model.SetRows(3, groups.data());
        CWxGraphCanvas canvas(f.dc);
        f.model.Paint(canvas);
    }
}
BENCHMARK(BM_TextListNewAnswerAndRepaint)->Unit(benchmark::kMillisecond);

// A repeated answer of a long DTC list: the rows replaced and measured again
// (no repaint). The cost per code stays flat however many codes there are:
// the laid-out cells of the last answer are kept for the next.
void BM_TextListRepeatedAnswer(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    wxBitmap bitmap(kWidth, kHeight);
    wxMemoryDC dc(bitmap);
    dc.SetFont(wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT));
    MeasuringHost host(dc);
    CTextListModel model;
    model.SetHost(&host);
    const wxSize extent = dc.GetTextExtent("0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ");
    model.SetMetrics(extent.x / 62, extent.y);
    model.SetScrollBarMetrics(16, 16);
    const COLUMN_DEF columns[] = {{"Code", 0, -10, LIST_CONTENT_TEXT0},
                                  {"Description", COLUMN_WORDWRAP, -48, LIST_CONTENT_TEXT1}};
    model.Init(2, columns);
    // Every code is its own; the descriptions come from 500 texts, as a
    // maker's codes share their wording.
    std::vector<std::string> codes;
    std::vector<std::string> descriptions;
    for (int i = 0; i < count; ++i) codes.push_back("P" + std::to_string(100000 + i));
    for (int i = 0; i < 500; ++i)
        descriptions.push_back("Circuit " + std::to_string(i) +
                               " of the intake manifold absolute pressure sensor reads above its range while "
                               "the engine runs at idle");
    std::vector<LIST_ROW_DEF> rows(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        rows[static_cast<std::size_t>(i)].texts[0] = codes[static_cast<std::size_t>(i)].c_str();
        rows[static_cast<std::size_t>(i)].texts[1] = descriptions[static_cast<std::size_t>(i % 500)].c_str();
    }
    const LIST_GROUP group{1, "Current", count, rows.data()};
    model.WindowCreated(kWidth, kHeight);
    model.SetRows(1, &group);  // the first answer measures every cell once
    for (auto _ : state) model.SetRows(1, &group);
    state.counters["codes"] = count;
    state.counters["time_per_code"] =
        benchmark::Counter(static_cast<double>(count),
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_TextListRepeatedAnswer)
    ->Arg(200)
    ->Arg(2040)
    ->Arg(2060)
    ->Arg(5000)
    ->Arg(20000)
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // A GUI application object, so that the toolkit opens the display.
    wxApp::SetInstance(new wxApp);
    if (!wxEntryStart(argc, argv)) {
        std::fputs("textlist_bench: no display (run under Xvfb)\n", stderr);
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    wxEntryCleanup();
    return 0;
}

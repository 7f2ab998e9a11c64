// Repainting the graph view: four panes over a full window of 30000 samples
// in a 1920 x 1080 control, into a canvas that only counts its calls.
#include <benchmark/benchmark.h>

#include <vector>

#include "controls/datagraph/data_graph_model.h"
#include "controls/datagraph/graph_canvas.h"
#include "core/items/ctrl_data_list_item.h"
#include "core/items/sample_buffer.h"
#include "core/text/number_text.h"

namespace {

class CountingCanvas : public IGraphCanvas {
public:
    void FillRect(const CTRL_RECT&, CTRL_COLOR) override { ++Calls; }
    void FrameRect(const CTRL_RECT&, CTRL_COLOR) override { ++Calls; }
    void DrawEdge(const CTRL_RECT&, std::uint32_t, std::uint32_t) override { ++Calls; }
    void SetTextColor(CTRL_COLOR) override {}
    void SetBkColor(CTRL_COLOR) override {}
    void DrawText(const std::string&, const CTRL_RECT&, std::uint32_t) override { ++Calls; }
    void DrawStateText(const std::string&, std::int32_t, std::int32_t, bool) override { ++Calls; }
    CTRL_SIZE GetTextExtent(const std::string& text) override {
        return {static_cast<std::int32_t>(text.size()) * 8, 16};
    }
    void SetPen(CTRL_COLOR, int, PenStyle) override {}
    void MoveTo(std::int32_t, std::int32_t) override { ++Points; }
    void LineTo(std::int32_t, std::int32_t) override { ++Points; }
    void DrawPatternLine(bool, std::int32_t, std::int32_t, std::int32_t, std::uint16_t, CTRL_COLOR,
                         CTRL_COLOR) override {
        ++Calls;
    }
    void PushClip(const CTRL_RECT& rect) override { Clips.push_back(rect); }
    void PopClip() override {
        if (Clips.size() > 1) Clips.pop_back();
    }
    CTRL_RECT GetClipBox() override { return Clips.back(); }
    void DrawIcon(int, std::int32_t, std::int32_t, bool) override { ++Calls; }
    CTRL_RECT CalcText(const std::string& text, const CTRL_RECT& rect, std::uint32_t) override {
        CTRL_RECT r = rect;
        r.bottom = r.top + 16 * (1 + static_cast<std::int32_t>(text.size()) * 8 / std::max(rect.Width(), 1));
        return r;
    }
    std::vector<CTRL_RECT> Clips{{0, 0, 1920, 1080}};
    long Calls = 0;
    long Points = 0;
};

std::uint32_t g_tick = 0;
std::uint32_t Tick() {
    return g_tick;
}

class Sink : public IDataGraphSink {
public:
    int OnChildFocus(unsigned) override { return 0; }
    int GetDataSetCount() override { return 1; }
    CSampleCursor* GetCurrentDataSet() override { return Cursor; }
    CSampleCursor* GetDataSet(int) override { return Cursor; }
    int GetCurrentDataSetIndex() override { return 0; }
    void UpdateStatus() override {}
    int GetSampleInfo(int, SAMPLE_INFO*) override { return 1; }
    int GetSampleValue(int, std::uint32_t, std::uint32_t*) override { return 1; }
    int GetItemInfo(std::uint32_t, std::uint32_t, std::uint32_t raw, ITEM_INFO* info) override {
        Text = FormatDecimal(raw * 0.25, 1);
        info->value = raw * 0.25;
        info->valueText = Text.c_str();
        info->unitText = "km/h";
        return 0;
    }
    int ValueToRaw(std::uint32_t, double, std::uint32_t*) override { return 1; }
    void OnItemFlags(std::uint32_t, std::uint32_t) override {}
    int SwapItems(std::uint32_t, std::uint32_t) override { return 1; }
    void OnItemRange(std::uint32_t, std::uint32_t, std::uint32_t) override {}
    void OnTimeRange(int) override {}
    void OnColumnWidth(int, int) override {}
    void OnCursorMoved(std::uint32_t, std::uint32_t, int) override {}
    CSampleCursor* Cursor = nullptr;
    std::string Text;
};

void BM_RepaintFourPanes(benchmark::State& state) {
    // 30000 samples every 20 ms fill the 600-second window.
    std::vector<CCtrlDataListItem> items(4);
    for (std::uint32_t i = 0; i < 4; ++i) {
        items[i].m_nItemId = i + 1;
        items[i].m_nLength = i == 3 ? 4 : 2;
    }
    CSampleBuffer buffer;
    buffer.SetTickSource(&Tick);
    buffer.Init(items, SAMPLE_CAPACITY);
    for (std::uint32_t n = 0; n < SAMPLE_CAPACITY; ++n) {
        g_tick = 100 + n * 20;
        for (std::uint32_t i = 0; i < 4; ++i) {
            const std::uint32_t v = (n * (i + 3) * 7919u) % 4000u;
            for (std::uint32_t b = 0; b < items[i].m_nLength; ++b)
                items[i].m_RawBytes[b] = static_cast<std::uint8_t>(v >> (8 * (items[i].m_nLength - 1 - b)));
        }
        SAMPLE_INFO info;
        info.nFlags = n == 15000 ? SAMPLE_FLAG_TRIGGER : 0;
        buffer.Append(items, info);
    }
    CSampleCursor cursor(&buffer);
    cursor.SetIndex(SAMPLE_NEWEST);
    Sink sink;
    sink.Cursor = &cursor;

    CDataGraphModel model;
    model.SetMetrics(8, 16);
    const COLUMN_DEF table[] = {{"Item", 0, 150, 1}};
    const COLUMN_DEF graph[] = {
        {"Item", 0, 150, 1}, {"Scale", 2, 60, 0}, {"Graph", 0, 1920 - 178 - 72 - 12 - 16, 0}};
    const TIME_RANGE_DEF ranges[] = {{600000, 1000, "%.1f s", "%.1f"}};
    model.Init(1, table, graph, 1, ranges);
    model.SetSink(0, &sink);
    std::vector<GRAPH_ITEM_DEF> defs(4);
    for (std::uint32_t i = 0; i < 4; ++i) {
        defs[i] = GRAPH_ITEM_DEF{};
        defs[i].nId = i + 1;
        defs[i].pszName = "Vehicle speed";
        defs[i].format.nHighestRaw = 4000;
        defs[i].format.nTopRaw = 4000;
    }
    defs[0].nFlags = 0x100;
    model.SetItems(0, 4, defs.data());
    model.WindowCreated(1920, 1080);
    model.SetMode(DGM_GRAPH | DGM_HOLD | 4);
    model.SetTimeRange(0, 0);

    long points = 0;
    for (auto _ : state) {
        CountingCanvas canvas;
        model.Paint(canvas);
        points = canvas.Points;
        benchmark::DoNotOptimize(canvas.Calls);
    }
    state.counters["panes"] = model.VisiblePaneCount();
    state.counters["line_points"] = static_cast<double>(points);
}
BENCHMARK(BM_RepaintFourPanes)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

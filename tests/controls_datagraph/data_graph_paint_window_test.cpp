// The graph view drawn on a real display context (run under Xvfb): what a
// live sample repaints, drawn over the picture before it, gives the same
// pixels as drawing the whole window again, whether the parts are drawn
// under one clip of their box or each alone; and grids copied from kept
// pictures give the pixels of grids drawn line by line.
#include <gtest/gtest.h>
#include <wx/dcmemory.h>
#include <wx/image.h>
#include <wx/wx.h>

#include <algorithm>
#include <functional>

#include "controls/datagraph/wx_graph_canvas.h"
#include "tests/controls_datagraph/graph_test_support.h"

namespace {

constexpr int kWidth = 800;
constexpr int kHeight = 600;

// The window's picture in a bitmap: all of it, or only `parts` drawn over
// what is there, under the box of their region or each part alone.
// With `grids` and `widths`, grids are copied from the pictures kept there
// and text widths kept, as the window does.
struct Kept {
    CPlotGridCache* grids = nullptr;
    CTextWidthCache* widths = nullptr;
    wxFont font = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
};

void Paint(CDataGraphModel& model, wxBitmap& bitmap, const std::vector<CTRL_RECT>* parts, bool alone = false,
           const Kept& kept = {}) {
    wxMemoryDC dc(bitmap);
    dc.SetFont(kept.font);
    if (parts != nullptr && alone) {
        for (const CTRL_RECT& p : *parts) {
            CWxGraphCanvas canvas(dc, p);
            canvas.KeepGridsIn(kept.grids);
            canvas.KeepWidthsIn(kept.widths);
            model.Paint(canvas);
        }
        return;
    }
    if (parts == nullptr) {
        CWxGraphCanvas canvas(dc);
        canvas.KeepGridsIn(kept.grids);
        canvas.KeepWidthsIn(kept.widths);
        model.Paint(canvas);
        return;
    }
    // As the window's repaint sees them: one update region, its box as the clip.
    wxRegion update;
    for (const CTRL_RECT& p : *parts) update.Union(p.left, p.top, p.Width(), p.Height());
    dc.SetDeviceClippingRegion(update);
    CWxGraphCanvas canvas(dc);
    canvas.KeepGridsIn(kept.grids);
    canvas.KeepWidthsIn(kept.widths);
    model.Paint(canvas);
}

bool SamePixels(const wxBitmap& a, const wxBitmap& b, std::string& where) {
    const wxImage ia = a.ConvertToImage();
    const wxImage ib = b.ConvertToImage();
    if (ia.GetWidth() != ib.GetWidth() || ia.GetHeight() != ib.GetHeight()) {
        where = "the size";
        return false;
    }
    const unsigned char* const pa = ia.GetData();
    const unsigned char* const end = pa + static_cast<std::size_t>(ia.GetWidth()) * ia.GetHeight() * 3;
    const unsigned char* const differs = std::mismatch(pa, end, ib.GetData()).first;
    if (differs == end) return true;
    const auto pixel = static_cast<int>((differs - pa) / 3);
    where = std::to_string(pixel % ia.GetWidth()) + "," + std::to_string(pixel / ia.GetWidth());
    return false;
}

struct LiveCase {
    const char* name;
    int panes;           // the graph view's panes
    std::uint32_t step;  // ms between samples
    bool trigger;        // a trigger level line on the first item
};

class LiveRepaint : public ::testing::TestWithParam<LiveCase> {};

TEST_P(LiveRepaint, PartsOfASampleDrawnOverThePictureBeforeEqualAWholeRepaint) {
    const LiveCase& c = GetParam();
    GraphFixture f(kWidth, kHeight);
    FakeRecording live({1, 2, 3});
    live.Cursor.m_crColour = 0x0000FF;
    f.Sink.Sets = {&live.Cursor};
    f.Sink.Current = 0;
    f.SetItems(0,
               {NumericItem(1, "Engine speed with a name that wraps", 0, 0, 100, 0, 100),
                NumericItem(2, "Coolant", 0, 0, 100, 0, 100), NumericItem(3, "Throttle", 0, 0, 100, 0, 100)});
    if (c.trigger) f.Model.SetItemTrigger(1, GRAPH_TRIGGER_DEF{1, 40, 0, 0});
    ASSERT_EQ(f.Model.SetMode(DGM_GRAPH | DGM_LIVE | static_cast<std::uint32_t>(c.panes)), 0u);
    CPlotGridCache grids;
    CTextWidthCache widths;
    const Kept kept{&grids, &widths};
    wxBitmap incremental(kWidth, kHeight, 24);
    wxBitmap partwise(kWidth, kHeight, 24);
    wxBitmap whole(kWidth, kHeight, 24);
    // Enough samples that the window scrolls, each value on another height.
    for (std::uint32_t n = 0; n < 80; ++n) {
        const std::uint32_t time = n * c.step;
        live.Append(time, (n * 37) % 100);
        f.Sink.Values = {{1, (n * 37) % 100}, {2, (n * 11) % 100}, {3, (n * 53) % 100}};
        SAMPLE_INFO info{};
        info.nSample = n;
        info.nTime = time;
        f.Sink.SampleInfos[static_cast<int>(n)] = info;
        ASSERT_EQ(f.Model.Refresh(static_cast<int>(n)), 0u);
        if (n == 0) {
            Paint(f.Model, incremental, nullptr);
            Paint(f.Model, partwise, nullptr);
            continue;
        }
        const std::vector<CTRL_RECT> parts = f.Model.LiveParts();
        Paint(f.Model, incremental, &parts, false, kept);
        Paint(f.Model, partwise, &parts, true, kept);
        Paint(f.Model, whole, nullptr);
        std::string where;
        ASSERT_TRUE(SamePixels(incremental, whole, where)) << "sample " << n << " differs at " << where;
        ASSERT_TRUE(SamePixels(partwise, whole, where))
            << "sample " << n << " drawn part by part differs at " << where;
    }
}

INSTANTIATE_TEST_SUITE_P(Views, LiveRepaint,
                         ::testing::Values(LiveCase{"OnePaneFastPolling", 1, 40, false},
                                           LiveCase{"ThreePanesKLineRate", 3, 189, false},
                                           LiveCase{"TwoPanesWithTrigger", 2, 189, true}),
                         [](const ::testing::TestParamInfo<LiveCase>& param) {
                             return std::string(param.param.name);
                         });

// One cache through panes that move, change size and change scale: each
// copied grid has the pixels of the grid drawn line by line.
TEST(PlotGridCache, CopiedGridsEqualGridsDrawnLineByLine) {
    static const char* const kGears[] = {"P", "R", "N", "D"};
    GraphFixture f(kWidth, kHeight);
    FakeRecording live({1, 2, 3});
    f.Sink.Sets = {&live.Cursor};
    f.Sink.Current = 0;
    f.SetItems(
        0, {NumericItem(1, "Engine speed", 0, 0, 100, 0, 100), StateItem(2, "Gear", 0, {0, 1, 2, 3}, kGears),
            NumericItem(3, "Throttle", 0, 0, 100, 0, 100)});
    for (std::uint32_t n = 0; n < 20; ++n) {
        live.Append(n * 189, n % 4);
        SAMPLE_INFO info{};
        info.nSample = n;
        info.nTime = n * 189;
        f.Sink.SampleInfos[static_cast<int>(n)] = info;
        f.Sink.Values = {{1, n % 4}, {2, n % 4}, {3, n % 4}};
        ASSERT_EQ(f.Model.Refresh(static_cast<int>(n)), 0u);
    }
    const GRAPH_ITEM_DEF narrowGears = StateItem(2, "Gear", 0, {1, 2}, kGears);
    struct Step {
        const char* what;
        std::function<void()> change;
    };
    const std::vector<Step> steps = {
        {"three panes", [&] { ASSERT_EQ(f.Model.SetMode(DGM_GRAPH | DGM_LIVE | 3u), 0u); }},
        {"one pane, larger", [&] { ASSERT_EQ(f.Model.SetMode(DGM_GRAPH | DGM_LIVE | 1u), 0u); }},
        {"two panes", [&] { ASSERT_EQ(f.Model.SetMode(DGM_GRAPH | DGM_LIVE | 2u), 0u); }},
        {"another scale", [&] { ASSERT_EQ(f.Model.SetItemFormat(2, narrowGears.format), 0u); }},
        {"three panes again", [&] { ASSERT_EQ(f.Model.SetMode(DGM_GRAPH | DGM_LIVE | 3u), 0u); }},
    };
    CPlotGridCache grids;
    for (const Step& step : steps) {
        step.change();
        wxBitmap copied(kWidth, kHeight, 24);
        wxBitmap drawn(kWidth, kHeight, 24);
        Paint(f.Model, copied, nullptr, false, {&grids});
        Paint(f.Model, drawn, nullptr);
        std::string where;
        EXPECT_TRUE(SamePixels(copied, drawn, where)) << step.what << ": differs at " << where;
    }
    EXPECT_GT(grids.Size(), 0u);
}

// Widths kept in one font are not taken for another: after the font
// changes, names wrap and values shorten as measured in the new font.
TEST(TextWidthCache, AnotherFontIsMeasuredAnew) {
    GraphFixture f(kWidth, kHeight);
    FakeRecording live({1, 2});
    f.Sink.Sets = {&live.Cursor};
    f.Sink.Current = 0;
    f.SetItems(
        0, {NumericItem(1, "Engine speed with a long name that wraps in a larger font", 0, 0, 100, 0, 100),
            NumericItem(2, "Coolant temperature", 0, 0, 100, 0, 100)});
    live.Append(0, 50);
    f.Sink.Values = {{1, 50}, {2, 50}};
    f.Sink.SampleInfos[0] = SAMPLE_INFO{};
    ASSERT_EQ(f.Model.Refresh(0), 0u);
    ASSERT_EQ(f.Model.SetMode(DGM_GRAPH | DGM_LIVE | 2u), 0u);
    CTextWidthCache widths;
    const wxFont normal = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
    const wxFont large = normal.Scaled(1.8f);
    wxBitmap first(kWidth, kHeight, 24);
    Paint(f.Model, first, nullptr, false, {nullptr, &widths, normal});
    wxBitmap kept(kWidth, kHeight, 24);
    wxBitmap measured(kWidth, kHeight, 24);
    Paint(f.Model, kept, nullptr, false, {nullptr, &widths, large});
    Paint(f.Model, measured, nullptr, false, {nullptr, nullptr, large});
    std::string where;
    EXPECT_TRUE(SamePixels(kept, measured, where)) << "differs at " << where;
}

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    wxApp::SetInstance(new wxApp);
    if (!wxEntryStart(argc, argv) || !wxTheApp->CallOnInit()) return 2;
    wxInitAllImageHandlers();
    const int result = RUN_ALL_TESTS();
    wxTheApp->OnExit();
    wxEntryCleanup();
    return result;
}

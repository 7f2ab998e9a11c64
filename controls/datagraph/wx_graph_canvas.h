// The graph canvas over a wxWidgets device context: the screen's paint
// context or a printer's.
#ifndef QUENTA_CONTROLS_DATAGRAPH_WX_GRAPH_CANVAS_H
#define QUENTA_CONTROLS_DATAGRAPH_WX_GRAPH_CANVAS_H

#include <wx/bitmap.h>
#include <wx/dc.h>
#include <wx/graphics.h>

#include <cstddef>
#include <vector>

#include "controls/datagraph/graph_canvas.h"
#include "controls/dc_canvas.h"

// Plot backgrounds drawn once into bitmaps and then copied at each repaint:
// the dashed grid is the costliest part of a live sample. A grid is kept as
// drawn at the origin, so a pane that moves reuses it and a pane of another
// size, scale or colour gets its own.
class CPlotGridCache {
public:
    static constexpr std::size_t kMaxEntries = 16;

    // The picture of `grid` moved to the origin, drawn on first use.
    const wxGraphicsBitmap& Picture(const PLOT_GRID& grid, wxGraphicsRenderer& renderer);
    std::size_t Size() const { return m_Entries.size(); }

private:
    struct Entry {
        PLOT_GRID grid;
        wxColour line;
        wxColour back;
        wxGraphicsBitmap picture;
    };
    std::vector<Entry> m_Entries;
};

class CWxGraphCanvas : public CDcCanvas, public IGraphCanvas {
public:
    explicit CWxGraphCanvas(wxDC& dc);
    // Draws only inside `area`, as if the context's clip were that rectangle.
    CWxGraphCanvas(wxDC& dc, const CTRL_RECT& area);
    ~CWxGraphCanvas() override;
    CWxGraphCanvas(const CWxGraphCanvas&) = delete;
    CWxGraphCanvas& operator=(const CWxGraphCanvas&) = delete;

    void FillRect(const CTRL_RECT& rect, CTRL_COLOR color) override;
    void FrameRect(const CTRL_RECT& rect, CTRL_COLOR color) override;
    void DrawEdge(const CTRL_RECT& rect, std::uint32_t edge, std::uint32_t sides) override;
    void DrawText(const std::string& text, const CTRL_RECT& rect, std::uint32_t format) override;
    void DrawStateText(const std::string& text, std::int32_t x, std::int32_t y, bool disabled) override;

    void SetPen(CTRL_COLOR color, int width, PenStyle style) override;
    void MoveTo(std::int32_t x, std::int32_t y) override;
    void LineTo(std::int32_t x, std::int32_t y) override;
    void DrawPatternLine(bool vertical, std::int32_t from, std::int32_t to, std::int32_t fixed,
                         std::uint16_t pattern, CTRL_COLOR fg, CTRL_COLOR bg) override;
    void PushClip(const CTRL_RECT& rect) override;
    void PopClip() override;
    CTRL_RECT GetClipBox() override;
    void DrawIcon(int index, std::int32_t x, std::int32_t y, bool blended) override;
    CTRL_RECT CalcText(const std::string& text, const CTRL_RECT& rect, std::uint32_t format) override;
    void DrawPlotGrid(const PLOT_GRID& grid) override;

    // Grids are copied from `cache` (kept by the caller) instead of drawn;
    // null draws them line by line.
    void KeepGridsIn(CPlotGridCache* cache) { m_pGrids = cache; }

private:
    void ApplyClip();
    // Draws the pending connected lines as one polyline: one stroke per
    // trace instead of one per segment keeps a repaint cheap.
    void FlushPath();
    // Draws the pending pattern lines: their backgrounds as one fill, then their runs as one.
    void FlushPatterns();
    // Both pending kinds of drawing, before anything else is drawn.
    void Flush();

    // Pattern lines waiting to be drawn: parallel, in one pair of colours,
    // none on another's pixels, so that drawing them together gives the
    // pixels of drawing them one by one.
    struct PendingPattern {
        std::int32_t lo;
        std::int32_t hi;
        std::int32_t fixed;
        std::vector<PATTERN_RUN> runs;
    };
    std::vector<PendingPattern> m_Patterns;
    bool m_bPatternsVertical = false;
    CTRL_COLOR m_PatternFg;
    CTRL_COLOR m_PatternBg;

    std::vector<CTRL_RECT> m_Clips;
    CPlotGridCache* m_pGrids = nullptr;
    bool m_bOwnArea = false;
    wxPoint m_Pos;
    std::vector<wxPoint> m_Path;
};

#endif

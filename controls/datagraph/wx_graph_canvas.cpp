/*
 * Draws graphs on a wxWidgets device context, holding back connected lines and pattern lines so
 * that they reach it in few strokes and fills. LineTo collects points and DrawPatternLine collects
 * dashed lines; each first draws what the other has pending, so at most one kind waits and the
 * drawing order is kept. The other drawing calls, pen and clip changes and the destructor flush
 * both. The clip stack lives here, and the context's region is set anew from its top entry. Plot
 * grids may come from a cache, which draws a missing one through a second canvas on a bitmap.
 */
#include "controls/datagraph/wx_graph_canvas.h"

#include <wx/brush.h>
#include <wx/dcmemory.h>
#include <wx/graphics.h>
#include <wx/pen.h>

#include <algorithm>

#include "controls/control_column.h"

CWxGraphCanvas::CWxGraphCanvas(wxDC& dc) : CDcCanvas(dc) {
    wxCoord x = 0, y = 0, w = 0, h = 0;
    m_Dc.GetClippingBox(&x, &y, &w, &h);
    // An empty clipping box is replaced by the whole context, so that the base clip has an area to
    // intersect with.
    if (w <= 0 || h <= 0) {
        const wxSize size = m_Dc.GetSize();
        x = 0;
        y = 0;
        w = size.x;
        h = size.y;
    }
    m_Clips.push_back({x, y, x + w, y + h});
}

// With m_bOwnArea set, ApplyClip puts even the base clip on the context, and the destructor takes
// it off again.
CWxGraphCanvas::CWxGraphCanvas(wxDC& dc, const CTRL_RECT& area) : CDcCanvas(dc), m_bOwnArea(true) {
    m_Clips.push_back(area);
    ApplyClip();
}

CWxGraphCanvas::~CWxGraphCanvas() {
    // Lines still pending are drawn here, before the region goes, so that they are clipped like
    // the rest. The context must outlive the canvas.
    Flush();
    if (m_bOwnArea) m_Dc.DestroyClippingRegion();
}

void CWxGraphCanvas::FlushPath() {
    // The polyline takes the pen the context has at this moment, which is why SetPen flushes
    // before it changes the pen.
    if (m_Path.size() >= 2) m_Dc.DrawLines(static_cast<int>(m_Path.size()), m_Path.data());
    m_Path.clear();
}

void CWxGraphCanvas::Flush() {
    FlushPatterns();
    FlushPath();
}

void CWxGraphCanvas::FillRect(const CTRL_RECT& rect, CTRL_COLOR color) {
    // The base class sets a transparent pen and leaves it set: pending lines must be drawn before
    // it, and lines drawn after a fill need a new SetPen.
    Flush();
    CDcCanvas::FillRect(rect, color);
}

void CWxGraphCanvas::FrameRect(const CTRL_RECT& rect, CTRL_COLOR color) {
    Flush();
    CDcCanvas::FrameRect(rect, color);
}

void CWxGraphCanvas::DrawEdge(const CTRL_RECT& rect, std::uint32_t edge, std::uint32_t sides) {
    Flush();
    CDcCanvas::DrawEdge(rect, edge, sides);
}

void CWxGraphCanvas::DrawText(const std::string& text, const CTRL_RECT& rect, std::uint32_t format) {
    Flush();
    CDcCanvas::DrawText(text, rect, format);
}

void CWxGraphCanvas::DrawStateText(const std::string& text, std::int32_t x, std::int32_t y, bool disabled) {
    Flush();
    CDcCanvas::DrawStateText(text, x, y, disabled);
}

void CWxGraphCanvas::SetPen(CTRL_COLOR color, int width, PenStyle style) {
    Flush();
    m_Dc.SetPen(wxPen(ToColour(color), std::max(width, 1),
                      style == PenStyle::kDash ? wxPENSTYLE_SHORT_DASH : wxPENSTYLE_SOLID));
}

void CWxGraphCanvas::MoveTo(std::int32_t x, std::int32_t y) {
    // Ends the current polyline; without this the next LineTo would join the old trace to the new
    // one.
    Flush();
    m_Pos = wxPoint(x, y);
}

void CWxGraphCanvas::LineTo(std::int32_t x, std::int32_t y) {
    FlushPatterns();
    // A new path starts at the current position: MoveTo 10,20 and LineTo 30,40 give two points,
    // and each further LineTo adds one.
    if (m_Path.empty()) m_Path.push_back(m_Pos);
    m_Pos = wxPoint(x, y);
    m_Path.push_back(m_Pos);
}

void CWxGraphCanvas::DrawPatternLine(bool vertical, std::int32_t from, std::int32_t to, std::int32_t fixed,
                                     std::uint16_t pattern, CTRL_COLOR fg, CTRL_COLOR bg) {
    FlushPath();
    // The background needs just the span, so its ends are sorted; the runs are made from the ends
    // in the caller's order.
    const std::int32_t lo = std::min(from, to);
    const std::int32_t hi = std::max(from, to);
    std::vector<PATTERN_RUN> runs = PatternRuns(from, to, pattern);
    if (m_Dc.GetGraphicsContext() != nullptr) {
        // A 1-pixel line is a row of pixel boxes; parallel lines in the same
        // colours are drawn together, two fills for a whole grid.
        const bool joins = !m_Patterns.empty() && m_bPatternsVertical == vertical && m_PatternFg == fg &&
                           m_PatternBg == bg &&
                           std::none_of(m_Patterns.begin(), m_Patterns.end(),
                                        [fixed](const PendingPattern& p) { return p.fixed == fixed; });
        // A line of another direction or colour pair, or on a coordinate already waiting, starts a
        // new batch. Within a batch all backgrounds are filled before all runs, so of two lines at
        // 50 the first one's dashes would show through the second one's background.
        if (!joins) FlushPatterns();
        m_bPatternsVertical = vertical;
        m_PatternFg = fg;
        m_PatternBg = bg;
        m_Patterns.push_back({lo, hi, fixed, std::move(runs)});
        return;
    }
    // The pen is put back at the end, so that a pattern line leaves the pen chosen by SetPen in
    // force for later lines.
    const wxPen saved = m_Dc.GetPen();
    auto line = [&](std::int32_t a, std::int32_t b) {
        if (vertical)
            m_Dc.DrawLine(fixed, a, fixed, b);
        else
            m_Dc.DrawLine(a, fixed, b, fixed);
    };
    m_Dc.SetPen(wxPen(ToColour(bg), 1, wxPENSTYLE_SOLID));
    line(lo, hi);
    m_Dc.SetPen(wxPen(ToColour(fg), 1, wxPENSTYLE_SOLID));
    for (const PATTERN_RUN& run : runs) line(run.begin, run.end);
    m_Dc.SetPen(saved);
}

void CWxGraphCanvas::FlushPatterns() {
    if (m_Patterns.empty()) return;
    wxGraphicsContext* gc = m_Dc.GetGraphicsContext();
    if (gc == nullptr) {
        m_Patterns.clear();
        return;
    }
    const bool vertical = m_bPatternsVertical;
    // The end is exclusive: a vertical run 10..14 at 5 becomes a box at 5,10 that is 1 wide and 4
    // high.
    auto box = [vertical](wxGraphicsPath& path, std::int32_t fixed, std::int32_t b, std::int32_t e) {
        if (vertical)
            path.AddRectangle(fixed, b, 1, e - b);
        else
            path.AddRectangle(b, fixed, e - b, 1);
    };
    const wxPen savedPen = m_Dc.GetPen();
    const wxBrush savedBrush = m_Dc.GetBrush();
    gc->SetPen(*wxTRANSPARENT_PEN);
    wxGraphicsPath back = gc->CreatePath();
    wxGraphicsPath dashes = gc->CreatePath();
    bool anyBack = false;
    bool anyDash = false;
    for (const PendingPattern& p : m_Patterns) {
        if (p.hi > p.lo) {
            box(back, p.fixed, p.lo, p.hi);
            anyBack = true;
        }
        for (const PATTERN_RUN& run : p.runs) {
            box(dashes, p.fixed, run.begin, run.end);
            anyDash = true;
        }
    }
    // The background goes first, since the dashes lie on top of it.
    if (anyBack) {
        gc->SetBrush(wxBrush(ToColour(m_PatternBg)));
        gc->FillPath(back);
    }
    if (anyDash) {
        gc->SetBrush(wxBrush(ToColour(m_PatternFg)));
        gc->FillPath(dashes);
    }
    // Both: the context keeps what was set on it, the DC what it was given.
    gc->SetPen(savedPen);
    gc->SetBrush(savedBrush);
    m_Dc.SetPen(savedPen);
    m_Dc.SetBrush(savedBrush);
    m_Patterns.clear();
}

void CWxGraphCanvas::ApplyClip() {
    // Pending lines belong to the old clip and are drawn before it changes.
    Flush();
    // wxDC intersects a new region with the one in force, so the old one must go first or a popped
    // clip could not grow back.
    m_Dc.DestroyClippingRegion();
    // A canvas without its own area sets no region when just the base clip is left.
    if (m_Clips.size() > 1 || m_bOwnArea) {
        const CTRL_RECT& r = m_Clips.back();
        m_Dc.SetClippingRegion(r.left, r.top, std::max(r.Width(), 0), std::max(r.Height(), 0));
    }
}

void CWxGraphCanvas::PushClip(const CTRL_RECT& rect) {
    const CTRL_RECT& c = m_Clips.back();
    CTRL_RECT r{std::max(c.left, rect.left), std::max(c.top, rect.top), std::min(c.right, rect.right),
                std::min(c.bottom, rect.bottom)};
    // Rectangles that do not overlap give an empty clip at the larger left and top.
    r.right = std::max(r.right, r.left);
    r.bottom = std::max(r.bottom, r.top);
    m_Clips.push_back(r);
    ApplyClip();
}

void CWxGraphCanvas::PopClip() {
    // The base clip stays even when there are more pops than pushes.
    if (m_Clips.size() > 1) m_Clips.pop_back();
    ApplyClip();
}

CTRL_RECT CWxGraphCanvas::GetClipBox() {
    return m_Clips.back();
}

void CWxGraphCanvas::DrawIcon(int index, std::int32_t x, std::int32_t y, bool blended) {
    Flush();
    // The four icons: empty box, checked box, a "T" box and a red check box.
    const wxPen saved = m_Dc.GetPen();
    const wxBrush savedBrush = m_Dc.GetBrush();
    const wxColour frame = blended ? wxColour(0, 0, 128) : wxColour(64, 64, 64);
    m_Dc.SetPen(wxPen(frame, 1));
    m_Dc.SetBrush(*wxWHITE_BRUSH);
    // The box is inset by 2 pixels: an icon at 0,0 covers 2..14 both ways. An index other than 1,
    // 2 or 3 leaves it empty.
    m_Dc.DrawRectangle(x + 2, y + 2, 12, 12);
    if (index == 1 || index == 3) {
        m_Dc.SetPen(wxPen(index == 3 ? wxColour(220, 0, 0) : wxColour(0, 0, 0), 2));
        m_Dc.DrawLine(x + 4, y + 8, x + 7, y + 11);
        m_Dc.DrawLine(x + 7, y + 11, x + 12, y + 4);
    } else if (index == 2) {
        m_Dc.SetPen(wxPen(wxColour(0, 0, 0), 2));
        m_Dc.DrawLine(x + 5, y + 5, x + 11, y + 5);
        m_Dc.DrawLine(x + 8, y + 5, x + 8, y + 12);
    }
    m_Dc.SetPen(saved);
    m_Dc.SetBrush(savedBrush);
}

CTRL_RECT CWxGraphCanvas::CalcText(const std::string& text, const CTRL_RECT& rect, std::uint32_t format) {
    const wxString all = wxString::FromUTF8(text);
    const wxCoord lineHeight = LineHeight();
    CTRL_RECT r = rect;
    if ((format & win::DT_WORDBREAK) == 0 || (format & win::DT_SINGLELINE) != 0) {
        r.right = std::min(rect.left + LineWidth(all), rect.right);
        r.bottom = rect.top + lineHeight;
        return r;
    }
    // Greedy wrapping at spaces, as the text is drawn.
    const int width = std::max(rect.Width(), 1);
    int lines = 0;
    wxString line;
    for (const wxString& word : wxSplit(all, ' ')) {
        const wxString candidate = line.empty() ? word : line + " " + word;
        // A word wider than the rectangle is not split but takes a line of its own. At width 40,
        // words of 20, 15 and 30 with a space of 5 give 20 + 5 + 15 = 40, which fits, then a
        // second line.
        if (!line.empty() && LineWidth(candidate) > width) {
            ++lines;
            line = word;
        } else {
            line = candidate;
        }
    }
    // Counts the line still being filled, so empty text is one line high.
    ++lines;
    r.bottom = rect.top + lines * lineHeight;
    return r;
}

void CWxGraphCanvas::DrawPlotGrid(const PLOT_GRID& grid) {
    wxGraphicsContext* gc = m_Dc.GetGraphicsContext();
    const CTRL_RECT& r = grid.rect;
    // Without a cache, a graphics context or an area to fill, the base class draws the grid
    // through this canvas's own calls.
    if (m_pGrids == nullptr || gc == nullptr || r.Width() <= 0 || r.Height() <= 0) {
        IGraphCanvas::DrawPlotGrid(grid);
        return;
    }
    Flush();
    const wxGraphicsBitmap& picture = m_pGrids->Picture(grid, *gc->GetRenderer());
    gc->DrawBitmap(picture, r.left, r.top, r.Width(), r.Height());
}

// The returned reference points into m_Entries, so it holds only until a later call adds or drops
// an entry.
const wxGraphicsBitmap& CPlotGridCache::Picture(const PLOT_GRID& grid, wxGraphicsRenderer& renderer) {
    PLOT_GRID at = grid;
    const std::int32_t dx = grid.rect.left;
    const std::int32_t dy = grid.rect.top;
    at.rect = {0, 0, grid.rect.Width(), grid.rect.Height()};
    // Rows and columns move with the rectangle: with its left at 100, a column at 130 becomes 30,
    // and the same grid elsewhere matches this entry.
    for (std::int32_t& y : at.rows) y -= dy;
    for (std::int32_t& x : at.columns) x -= dx;
    // System colours are looked up again: a theme change draws the grid anew.
    const wxColour line = CDcCanvas::ToColour(at.line);
    const wxColour back = CDcCanvas::ToColour(at.back);
    for (const Entry& e : m_Entries)
        if (e.grid == at && e.line == line && e.back == back) return e.picture;

    wxBitmap bitmap(at.rect.Width(), at.rect.Height(), 24);
    {
        // The inner scope matters: the canvas goes first and flushes its pending lines, then the
        // memory context lets go of the bitmap, and only then is the bitmap converted. This canvas
        // has no cache, so it draws the grid instead of asking for a picture again.
        wxMemoryDC dc(bitmap);
        CWxGraphCanvas canvas(dc);
        canvas.DrawPlotGrid(at);
    }
    // The entry added first is dropped; a hit does not move an entry back in the queue.
    if (m_Entries.size() >= kMaxEntries) m_Entries.erase(m_Entries.begin());
    m_Entries.push_back({std::move(at), line, back, renderer.CreateBitmap(bitmap)});
    return m_Entries.back().picture;
}

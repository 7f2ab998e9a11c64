/*
 * Provides a splitter window that arranges child windows in a grid with draggable gaps, and a text
 * window with margins. A mouse press on a gap starts tracking, and the release turns its position
 * into a new ideal size and lays the panes out again. The sizes come from the functions in
 * pane_layout; this code applies them to windows. Setting a pane or a size does not move anything
 * until RecalcLayout runs, directly or through a size event.
 */
#include "screens/activecontrol/pane_splitter_wnd.h"

#include <wx/dcbuffer.h>
#include <wx/settings.h>

// The grid's dimensions are fixed here, and the size setters and SetPane rely on them. A grid
// without rows or columns is refused before a window is made.
bool CPaneSplitterWnd::CreateStatic(wxWindow* parent, int rows, int columns, wxWindowID id) {
    if (rows < 1 || columns < 1) return false;
    if (!wxWindow::Create(parent, id, wxDefaultPosition, parent->GetClientSize(),
                          wxCLIP_CHILDREN | wxBORDER_NONE))
        return false;
    // wxAutoBufferedPaintDC, used in OnPaint, requires this background style.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    m_Rows.assign(static_cast<std::size_t>(rows), PANE_SIZE{});
    m_Columns.assign(static_cast<std::size_t>(columns), PANE_SIZE{});
    // Cells are stored row by row: in a grid of 2 columns, row 1 column 0 is index 2.
    m_Panes.assign(static_cast<std::size_t>(rows * columns), nullptr);
    Bind(wxEVT_SIZE, &CPaneSplitterWnd::OnSize, this);
    Bind(wxEVT_PAINT, &CPaneSplitterWnd::OnPaint, this);
    Bind(wxEVT_LEFT_DOWN, &CPaneSplitterWnd::OnLeftDown, this);
    Bind(wxEVT_LEFT_UP, &CPaneSplitterWnd::OnLeftUp, this);
    Bind(wxEVT_MOTION, &CPaneSplitterWnd::OnMotion, this);
    Bind(wxEVT_MOUSE_CAPTURE_LOST, &CPaneSplitterWnd::OnCaptureLost, this);
    Bind(wxEVT_KEY_DOWN, &CPaneSplitterWnd::OnKeyDown, this);
    return true;
}

// A pane with another parent is moved under this window, because its rectangle is set in this
// window's coordinates.
void CPaneSplitterWnd::SetPane(int row, int column, wxWindow* pane) {
    const std::size_t index =
        static_cast<std::size_t>(row) * m_Columns.size() + static_cast<std::size_t>(column);
    if (index >= m_Panes.size()) return;
    if (pane && pane->GetParent() != this) pane->Reparent(this);
    m_Panes[index] = pane;
}

wxWindow* CPaneSplitterWnd::GetPane(int row, int column) const {
    const std::size_t index =
        static_cast<std::size_t>(row) * m_Columns.size() + static_cast<std::size_t>(column);
    return index < m_Panes.size() ? m_Panes[index] : nullptr;
}

void CPaneSplitterWnd::SetColumnInfo(int column, int ideal, int minimum) {
    // at() throws for a column outside the grid, unlike SetPane, which ignores a bad index.
    PANE_SIZE& c = m_Columns.at(static_cast<std::size_t>(column));
    c.nIdeal = ideal;
    c.nMin = minimum;
}

void CPaneSplitterWnd::SetRowInfo(int row, int ideal, int minimum) {
    PANE_SIZE& r = m_Rows.at(static_cast<std::size_t>(row));
    r.nIdeal = ideal;
    r.nMin = minimum;
}

void CPaneSplitterWnd::RecalcLayout() {
    const wxSize client = GetClientSize();
    DistributePaneSizes(m_Columns, client.x, kColumnGap, m_bKeepLastColumn);
    DistributePaneSizes(m_Rows, client.y, kRowGap, m_bKeepLastRow);
    int x = 0;
    for (std::size_t c = 0; c < m_Columns.size(); ++c) {
        int y = 0;
        for (std::size_t r = 0; r < m_Rows.size(); ++r) {
            wxWindow* pane = m_Panes[r * m_Columns.size() + c];
            const wxRect rect(x, y, m_Columns[c].nCurrent, m_Rows[r].nCurrent);
            // Panes whose rectangle is unchanged are not resized, which spares them needless size
            // events.
            if (pane && pane->GetRect() != rect) pane->SetSize(rect);
            y += m_Rows[r].nCurrent + kRowGap;
        }
        x += m_Columns[c].nCurrent + kColumnGap;
    }
    Refresh(false);
}

// Finds the gap under a point and gives the index of the column or row before it. If the first
// column is 676 wide, its bar starts at x 676 and spans kColumnGap pixels. Column bars are tested
// first, so they win where two bars cross. The last column and row have no bar after them.
bool CPaneSplitterWnd::HitBar(const wxPoint& at, bool* vertical, int* index) const {
    int x = 0;
    for (std::size_t c = 0; c + 1 < m_Columns.size(); ++c) {
        x += m_Columns[c].nCurrent;
        if (at.x >= x && at.x < x + kColumnGap) {
            *vertical = true;
            *index = static_cast<int>(c);
            return true;
        }
        x += kColumnGap;
    }
    int y = 0;
    for (std::size_t r = 0; r + 1 < m_Rows.size(); ++r) {
        y += m_Rows[r].nCurrent;
        if (at.y >= y && at.y < y + kRowGap) {
            *vertical = false;
            *index = static_cast<int>(r);
            return true;
        }
        y += kRowGap;
    }
    return false;
}

void CPaneSplitterWnd::OnSize(wxSizeEvent& event) {
    RecalcLayout();
    event.Skip();
}

// Only the gaps and empty cells show this colour, as wxCLIP_CHILDREN keeps the painting off the
// panes.
void CPaneSplitterWnd::OnPaint(wxPaintEvent&) {
    wxAutoBufferedPaintDC dc(this);
    dc.SetBackground(wxBrush(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE)));
    dc.Clear();
}

void CPaneSplitterWnd::OnLeftDown(wxMouseEvent& event) {
    bool vertical = false;
    int index = -1;
    if (!HitBar(event.GetPosition(), &vertical, &index)) return;
    m_bTracking = true;
    m_bTrackVertical = vertical;
    m_nTrackIndex = index;
    // The focus is needed for OnKeyDown to receive Escape during the drag.
    SetFocus();
    // Capturing the mouse lets the release arrive here even when the pointer is over a pane or
    // outside the window.
    CaptureMouse();
}

// Ends a drag, and with apply false leaves the sizes as they were. Panes do not move during the
// drag; the new size is used only here.
void CPaneSplitterWnd::EndTracking(bool apply, const wxPoint& at) {
    if (!m_bTracking) return;
    m_bTracking = false;
    if (HasCapture()) ReleaseMouse();
    if (!apply) return;
    const std::size_t i = static_cast<std::size_t>(m_nTrackIndex);
    // The position in the coordinates of the pane before the bar.
    int start = 0;
    if (m_bTrackVertical) {
        // For the bar after column 1, start is the width of column 0 plus one gap, and the rest of
        // x is the new width measured from column 1's left edge.
        for (std::size_t c = 0; c < i; ++c) start += m_Columns[c].nCurrent + kColumnGap;
        TrackPaneSize(m_Columns, i, at.x - start, m_bKeepLastColumn);
    } else {
        for (std::size_t r = 0; r < i; ++r) start += m_Rows[r].nCurrent + kRowGap;
        TrackPaneSize(m_Rows, i, at.y - start, m_bKeepLastRow);
    }
    RecalcLayout();
}

void CPaneSplitterWnd::OnLeftUp(wxMouseEvent& event) {
    EndTracking(true, event.GetPosition());
}

void CPaneSplitterWnd::OnMotion(wxMouseEvent& event) {
    bool vertical = m_bTrackVertical;
    int index = -1;
    // While dragging, HitBar is not called, so the cursor keeps the direction of the dragged bar
    // even away from it.
    if (m_bTracking || HitBar(event.GetPosition(), &vertical, &index)) {
        SetCursor(wxCursor(vertical ? wxCURSOR_SIZEWE : wxCURSOR_SIZENS));
    } else {
        SetCursor(wxNullCursor);
    }
    event.Skip();
}

void CPaneSplitterWnd::OnCaptureLost(wxMouseCaptureLostEvent&) {
    // The capture is already gone, so only the flag is cleared: there is nothing to release, and
    // the sizes stay unchanged.
    m_bTracking = false;
}

void CPaneSplitterWnd::OnKeyDown(wxKeyEvent& event) {
    // Keys belong to the splitter only while a bar is being dragged.
    if (m_bTracking && event.GetKeyCode() == WXK_ESCAPE) {
        EndTracking(false, wxPoint());
        return;
    }
    event.Skip();
}

bool CMarginWnd::Create(wxWindow* parent, wxWindowID id, const wxString& text) {
    if (!wxWindow::Create(parent, id, wxDefaultPosition, wxDefaultSize, wxBORDER_NONE)) return false;
    SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE));
    // Kept apart from the label because Place needs the text without the line breaks that wrapping
    // adds.
    m_strText = text;
    m_pText = new wxStaticText(this, wxID_ANY, text, wxDefaultPosition, wxDefaultSize, wxST_NO_AUTORESIZE);
    Bind(wxEVT_SIZE, &CMarginWnd::OnSize, this);
    return true;
}

void CMarginWnd::SetTextFont(const wxFont& font) {
    SetFont(font);
    if (m_pText) m_pText->SetFont(font);
    Place();
}

// The client area less the four margins. Width and height stop at 0 when the margins are larger
// than the window.
wxRect CMarginWnd::GetTextRect() const {
    const wxSize size = GetClientSize();
    return wxRect(m_nLeft, m_nTop, std::max(size.x - m_nLeft - m_nRight, 0),
                  std::max(size.y - m_nTop - m_nBottom, 0));
}

void CMarginWnd::Place() {
    if (!m_pText) return;
    const wxRect rect = GetTextRect();
    m_pText->SetSize(rect);
    // Wrap writes line breaks into the label itself, so the original text is restored before each
    // wrapping; otherwise breaks from a narrower width would remain after widening.
    m_pText->SetLabel(m_strText);
    // A negative width would turn wrapping off in wxWidgets, and a width of 0 leaves no room for
    // text, so both are skipped.
    if (rect.width > 0) m_pText->Wrap(rect.width);
}

void CMarginWnd::OnSize(wxSizeEvent& event) {
    Place();
    event.Skip();
}

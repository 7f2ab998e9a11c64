// The pane splitter (a grid of panes whose bars the user drags; the kept
// last row or column holds its size while the first takes up the change) and
// the margin window (a text pane with an inner margin in the dialog colour).
#ifndef QUENTA_SCREENS_ACTIVECONTROL_PANE_SPLITTER_WND_H
#define QUENTA_SCREENS_ACTIVECONTROL_PANE_SPLITTER_WND_H

#include <wx/stattext.h>
#include <wx/window.h>

#include <vector>

#include "screens/activecontrol/pane_layout.h"

class CPaneSplitterWnd : public wxWindow {
public:
    static constexpr int kColumnGap = 5;
    static constexpr int kRowGap = 6;

    CPaneSplitterWnd() = default;
    bool CreateStatic(wxWindow* parent, int rows, int columns, wxWindowID id);

    // Makes `pane` the window of a cell (it becomes this splitter's child).
    void SetPane(int row, int column, wxWindow* pane);
    wxWindow* GetPane(int row, int column) const;
    void SetColumnInfo(int column, int ideal, int minimum);
    void SetRowInfo(int row, int ideal, int minimum);
    const PANE_SIZE& GetColumnInfo(int column) const {
        return m_Columns.at(static_cast<std::size_t>(column));
    }
    const PANE_SIZE& GetRowInfo(int row) const { return m_Rows.at(static_cast<std::size_t>(row)); }
    void SetKeepLastRow(bool keep) { m_bKeepLastRow = keep; }
    void SetKeepLastColumn(bool keep) { m_bKeepLastColumn = keep; }
    void RecalcLayout();

private:
    // The bar under a point: column bar index, or row bar index; -1 for none.
    bool HitBar(const wxPoint& at, bool* vertical, int* index) const;
    void OnSize(wxSizeEvent& event);
    void OnPaint(wxPaintEvent& event);
    void OnLeftDown(wxMouseEvent& event);
    void OnLeftUp(wxMouseEvent& event);
    void OnMotion(wxMouseEvent& event);
    void OnCaptureLost(wxMouseCaptureLostEvent& event);
    void OnKeyDown(wxKeyEvent& event);
    void EndTracking(bool apply, const wxPoint& at);

    std::vector<PANE_SIZE> m_Rows;
    std::vector<PANE_SIZE> m_Columns;
    std::vector<wxWindow*> m_Panes;  // row-major
    bool m_bKeepLastRow = false;
    bool m_bKeepLastColumn = false;
    bool m_bTracking = false;
    bool m_bTrackVertical = false;
    int m_nTrackIndex = -1;
};

class CMarginWnd : public wxWindow {
public:
    CMarginWnd() = default;
    bool Create(wxWindow* parent, wxWindowID id, const wxString& text);
    void SetTextFont(const wxFont& font);
    // The text's area: the window less the four margins.
    wxRect GetTextRect() const;

    int m_nLeft = 0;
    int m_nTop = 0;
    int m_nRight = 0;
    int m_nBottom = 0;

private:
    void OnSize(wxSizeEvent& event);
    void Place();

    wxStaticText* m_pText = nullptr;
    wxString m_strText;
};

#endif

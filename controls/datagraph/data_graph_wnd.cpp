#include "controls/datagraph/data_graph_wnd.h"

#include <wx/dcbuffer.h>
#include <wx/menu.h>
#include <wx/spinbutt.h>

#include <utility>

#include "controls/control_factory.h"
#include "controls/datagraph/data_graph_bridge.h"
#include "controls/datagraph/data_graph_factory.h"
#include "controls/datagraph/header_columns.h"
#include "controls/datagraph/wx_graph_canvas.h"
#include "controls/dc_canvas.h"
#include "controls/small_controls.h"
#include "core/session/command_ids.h"
#include "core/text/dictionary.h"
#include "core/text/text_format.h"

class CDataGraphView : public CListControlView<CDataGraphView, CDataGraphWnd, CDataGraphModel> {
public:
    explicit CDataGraphView(CDataGraphWnd* owner) : CListControlView(owner) {}

    bool Create(wxWindow* parent, unsigned id, const CTRL_RECT& rect, std::uint32_t style);
    void PlaceChildren();
    void FocusChild(int id, bool selectAll);
    int FocusedChild() const;
    bool ContainsFocus() const;
    std::int32_t EditWidthFor(const std::string& text) const;
    void Refresh(bool eraseBackground = true, const wxRect* rect = nullptr) override;

private:
    void RebuildHeader();
    void OnPaint(wxPaintEvent& event);
    void OnMouseDown(wxMouseEvent& event);
    void OnRightUp(wxMouseEvent& event);
    void OnKeyDown(wxKeyEvent& event);
    void OnSetFocus(wxFocusEvent& event);
    void OnKillFocus(wxFocusEvent& event);
    void OnMenu(wxCommandEvent& event);
    void OnUpdateMinMax(wxUpdateUIEvent& event);
    void OnTimeRange(wxCommandEvent& event);
    void OnEditText(wxCommandEvent& event);
    void OnEditKillFocus(wxFocusEvent& event);
    void OnSpin(wxSpinEvent& event);

    CTabComboBox* m_pBox = nullptr;
    std::array<CNumEdit*, DG_RANGE_EDITS> m_Edits{};
    std::array<wxSpinButton*, DG_RANGE_EDITS> m_Spins{};
    // What was invalidated since the last paint. GTK 3 paints the bounding
    // box of all invalidated rectangles, which for a live sample takes in
    // the scale column between the values and the plots.
    std::vector<wxRect> m_PendingParts;
    bool m_bPendingAll = false;
    CPlotGridCache m_Grids;
    CTextWidthCache m_Widths;
};

// ---- control object ----------------------------------------------------------

IControl* NewDataGraphControl() {
    return NewControl<CDataGraphWnd>();
}

CDataGraphWnd::CDataGraphWnd() {
    m_Model.SetHost(this);
}

CDataGraphWnd::~CDataGraphWnd() = default;

std::uint32_t CDataGraphWnd::Init(const VIEW_FONT& font, std::uint32_t, int tableColumnCount,
                                  const COLUMN_DEF* tableColumns, const COLUMN_DEF* graphColumns,
                                  int rangeCount, const TIME_RANGE_DEF* ranges) {
    if (!TakeFont(MakeDataGraphFont(font))) return CTRL_REFUSED;
    return m_Model.Init(tableColumnCount, tableColumns, graphColumns, rangeCount, ranges);
}

std::uint32_t CDataGraphWnd::Create(std::uint32_t style, const CTRL_RECT& rect, wxWindow* parent, unsigned id,
                                    wxWindow** ppWnd) {
    return CreateView(style, rect, parent, id, ppWnd) ? CTRL_OK : win::E_FAIL;
}

wxWindow* CDataGraphWnd::GetWindow() const {
    return m_pView;
}

void CDataGraphWnd::Invalidate() {
    RepaintView();
}

void CDataGraphWnd::InvalidateParts(const std::vector<CTRL_RECT>& parts) {
    if (!m_pView || m_Model.IsClosing()) return;
    for (const CTRL_RECT& r : parts) m_pView->RefreshRect(ToWxRect(r), false);
}

void CDataGraphWnd::ChildrenChanged() {
    PlaceViewChildren();
}

void CDataGraphWnd::FocusChild(int id, bool selectAll) {
    if (m_pView && !m_Model.IsClosing()) m_pView->FocusChild(id, selectAll);
}

void CDataGraphWnd::RoutePaneCommand(bool next) {
    if (!m_pView) return;
    wxWindow* top = wxGetTopLevelParent(m_pView);
    if (!top) return;
    wxCommandEvent command(wxEVT_MENU, next ? ID_NEXT_PANE : ID_PREV_PANE);
    command.SetEventObject(m_pView);
    top->GetEventHandler()->ProcessEvent(command);
}

void CDataGraphWnd::RouteCursorBarCommand(std::uint32_t code) {
    if (!m_pView) return;
    wxWindow* top = wxGetTopLevelParent(m_pView);
    if (!top) return;
    wxCommandEvent command(wxEVT_MENU, static_cast<int>(DG_CURSOR_BAR_ID));
    command.SetInt(static_cast<int>(code));
    command.SetEventObject(m_pView);
    top->GetEventHandler()->ProcessEvent(command);
}

void CDataGraphWnd::ShowContextMenu(int x, int y, bool up, bool down) {
    if (!m_pView) return;
    auto entry = [](const char* first, const char* second) {
        return wxString::FromUTF8(FormatText("%s\t%s", "%s\t%s", {LookupText(first), LookupText(second)}));
    };
    wxMenu menu;
    menu.Append(static_cast<int>(DG_CMD_MOVE_UP), entry("IDL_RES_ITEM_UP1", "IDL_RES_ITEM_UP2"));
    menu.Append(static_cast<int>(DG_CMD_MOVE_DOWN), entry("IDL_RES_ITEM_DOWN1", "IDL_RES_ITEM_DOWN2"));
    menu.Enable(static_cast<int>(DG_CMD_MOVE_UP), up);
    menu.Enable(static_cast<int>(DG_CMD_MOVE_DOWN), down);
    m_pView->PopupMenu(&menu, x, y);
}

bool CDataGraphWnd::HasFocus() {
    return m_pView && m_pView->ContainsFocus();
}

std::int32_t CDataGraphWnd::EditWidthFor(const std::string& text) {
    return m_pView ? m_pView->EditWidthFor(text) : 0;
}

// ---- window ------------------------------------------------------------------

bool CDataGraphView::Create(wxWindow* parent, unsigned id, const CTRL_RECT& rect, std::uint32_t style) {
    if (!CreateWindow(parent, id, rect, style)) return false;

    m_pBox = new CTabComboBox;
    m_pBox->Create(this, DG_ID_TIMERANGE, wxDefaultPosition, wxDefaultSize, wxCB_READONLY);
    for (const CTimeRange& range : Model().Ranges()) m_pBox->Append(wxString::FromUTF8(range.Title()));
    m_pBox->Hide();
    for (int n = 0; n < DG_RANGE_EDITS; ++n) {
        auto* edit = new CNumEdit;
        edit->Create(this, DG_ID_EDIT_FIRST + n, wxString(), wxDefaultPosition, wxDefaultSize,
                     wxTE_RIGHT | wxTE_PROCESS_ENTER);
        edit->Hide();
        edit->Bind(wxEVT_KILL_FOCUS, &CDataGraphView::OnEditKillFocus, this);
        m_Edits[static_cast<std::size_t>(n)] = edit;
        auto* spin =
            new wxSpinButton(this, DG_ID_SPIN_FIRST + n, wxDefaultPosition, wxDefaultSize, wxSP_VERTICAL);
        spin->SetRange(-1000, 1000);
        spin->SetValue(0);
        spin->Hide();
        m_Spins[static_cast<std::size_t>(n)] = spin;
    }
    CreateBarsAndHeader(DG_ID_VSCROLL, DG_ID_HSCROLL, DG_ID_HEADER);
    // The range children are never squeezed below what the toolkit draws them at.
    const wxSize spinBest = m_Spins[0]->GetBestSize();
    Model().SetChildMinSizes(spinBest.x, std::max(m_Edits[0]->GetBestSize().y, spinBest.y),
                             m_pBox->GetBestSize().y);

    Bind(wxEVT_PAINT, &CDataGraphView::OnPaint, this);
    Bind(wxEVT_SIZE, &CDataGraphView::OnSize, this);
    Bind(wxEVT_LEFT_DOWN, &CDataGraphView::OnMouseDown, this);
    Bind(wxEVT_LEFT_DCLICK, &CDataGraphView::OnMouseDown, this);
    Bind(wxEVT_RIGHT_UP, &CDataGraphView::OnRightUp, this);
    Bind(wxEVT_KEY_DOWN, &CDataGraphView::OnKeyDown, this);
    Bind(wxEVT_SET_FOCUS, &CDataGraphView::OnSetFocus, this);
    Bind(wxEVT_KILL_FOCUS, &CDataGraphView::OnKillFocus, this);
    BindScrollRequests<CListControlView>(this, &CDataGraphView::OnScroll);
    Bind(wxEVT_MENU, &CDataGraphView::OnMenu, this);
    Bind(wxEVT_UPDATE_UI, &CDataGraphView::OnUpdateMinMax, this, static_cast<int>(DG_CMD_MINMAX));
    Bind(wxEVT_HEADER_END_RESIZE, &CDataGraphView::OnHeaderResized, this);
    Bind(wxEVT_COMBOBOX, &CDataGraphView::OnTimeRange, this, DG_ID_TIMERANGE);
    Bind(wxEVT_TEXT, &CDataGraphView::OnEditText, this, DG_ID_EDIT_FIRST,
         DG_ID_EDIT_FIRST + DG_RANGE_EDITS - 1);
    Bind(wxEVT_SPIN_UP, &CDataGraphView::OnSpin, this, DG_ID_SPIN_FIRST,
         DG_ID_SPIN_FIRST + DG_RANGE_EDITS - 1);
    Bind(wxEVT_SPIN_DOWN, &CDataGraphView::OnSpin, this, DG_ID_SPIN_FIRST,
         DG_ID_SPIN_FIRST + DG_RANGE_EDITS - 1);
    return true;
}

void CDataGraphView::RebuildHeader() {
    FillHeaderColumns(m_pHeader, Model().CurrentColumns(), Model().HeaderWidths(), m_HeaderShown);
}

void CDataGraphView::PlaceChildren() {
    if (m_bPlacing) return;
    m_bPlacing = true;
    wxWindow* focused = wxWindow::FindFocus();
    const bool childFocused = focused != nullptr && focused != this && focused->GetParent() == this;
    CDataGraphModel& model = Model();
    RebuildHeader();
    PlaceHeaderAndBars();
    for (int n = 0; n < DG_RANGE_EDITS; ++n) {
        const DG_EDIT& e = model.Edit(n);
        CNumEdit* edit = m_Edits[static_cast<std::size_t>(n)];
        if (e.visible) {
            edit->SetSize(ToWxRect(e.rect));
            if (!e.modified) edit->ChangeValue(wxString::FromUTF8(e.text));
        }
        edit->Show(e.visible);
        const DG_SPIN& s = model.Spin(n);
        wxSpinButton* spin = m_Spins[static_cast<std::size_t>(n)];
        if (s.visible) spin->SetSize(ToWxRect(s.rect));
        spin->Show(s.visible);
    }
    const DG_COMBO& box = model.TimeRangeBox();
    if (box.visible) {
        m_pBox->SetSize(ToWxRect(box.rect));
        if (box.selection >= 0 && static_cast<unsigned>(box.selection) < m_pBox->GetCount())
            m_pBox->SetSelection(box.selection);
    }
    m_pBox->Show(box.visible);
    // A range box or edit that had the focus and is now hidden hands it to the
    // control, so that the keys keep working when range set-up ends.
    if (childFocused && !focused->IsShown()) SetFocus();
    m_bPlacing = false;
}

void CDataGraphView::FocusChild(int id, bool selectAll) {
    if (id == 0) {
        SetFocus();
        return;
    }
    if (id == DG_ID_TIMERANGE) {
        m_pBox->SetFocus();
        return;
    }
    const int n = id - DG_ID_EDIT_FIRST;
    if (n < 0 || n >= DG_RANGE_EDITS) return;
    CNumEdit* edit = m_Edits[static_cast<std::size_t>(n)];
    edit->SetFocus();
    if (selectAll) {
        edit->SelectAll();
        edit->ShowPosition(edit->GetLastPosition());
    }
}

int CDataGraphView::FocusedChild() const {
    const wxWindow* focus = wxWindow::FindFocus();
    if (focus == m_pBox) return DG_ID_TIMERANGE;
    for (int n = 0; n < DG_RANGE_EDITS; ++n)
        if (focus == m_Edits[static_cast<std::size_t>(n)]) return DG_ID_EDIT_FIRST + n;
    return 0;
}

std::int32_t CDataGraphView::EditWidthFor(const std::string& text) const {
    const CNumEdit* edit = m_Edits[0];
    if (edit == nullptr) return 0;
    // The edit's own font, frame and padding; a little room for the caret.
    return edit->GetSizeFromTextSize(edit->GetTextExtent(wxString::FromUTF8(text)).x + 2).x;
}

bool CDataGraphView::ContainsFocus() const {
    for (const wxWindow* w = wxWindow::FindFocus(); w; w = w->GetParent())
        if (w == this) return true;
    return false;
}

void CDataGraphView::Refresh(bool eraseBackground, const wxRect* rect) {
    constexpr std::size_t kMaxParts = 16;
    if (rect == nullptr || m_PendingParts.size() >= kMaxParts)
        m_bPendingAll = true;
    else
        m_PendingParts.push_back(*rect);
    wxWindow::Refresh(eraseBackground, rect);
}

void CDataGraphView::OnPaint(wxPaintEvent&) {
    wxAutoBufferedPaintDC dc(this);
    std::vector<wxRect> parts;
    parts.swap(m_PendingParts);
    const bool all = std::exchange(m_bPendingAll, false);
    if (!m_pOwner) return;
    dc.SetFont(GetFont());
    // Only parts this window asked for, and nothing the system exposed
    // beyond them: each part is painted alone.
    wxRect box;
    for (const wxRect& r : parts) box.Union(r);
    if (!all && parts.size() > 1 && box.Intersect(GetClientRect()) == GetUpdateRegion().GetBox()) {
        for (const wxRect& r : parts) {
            CWxGraphCanvas canvas(dc, {r.x, r.y, r.GetRight() + 1, r.GetBottom() + 1});
            canvas.KeepGridsIn(&m_Grids);
            canvas.KeepWidthsIn(&m_Widths);
            Model().Paint(canvas);
        }
        return;
    }
    CWxGraphCanvas canvas(dc);
    canvas.KeepGridsIn(&m_Grids);
    canvas.KeepWidthsIn(&m_Widths);
    Model().Paint(canvas);
}

void CDataGraphView::OnMouseDown(wxMouseEvent& event) {
    SetFocus();
    if (m_pOwner) Model().OnLButtonDown(event.GetX(), event.GetY());
    event.Skip();
}

void CDataGraphView::OnRightUp(wxMouseEvent& event) {
    if (m_pOwner) Model().OnRButtonUp(event.GetX(), event.GetY());
}

void CDataGraphView::OnKeyDown(wxKeyEvent& event) {
    if (!m_pOwner || Model().IsClosing()) return;
    const unsigned vk = DataGraphKeyOf(event);
    if (vk == 0 || !Model().OnKeyDown(vk, event.ShiftDown(), event.ControlDown(), FocusedChild()))
        event.Skip();
}

void CDataGraphView::OnSetFocus(wxFocusEvent& event) {
    if (m_pOwner) Model().OnSetFocus(wxGetKeyState(WXK_SHIFT), event.GetWindow() == m_pBox);
    event.Skip();
}

void CDataGraphView::OnKillFocus(wxFocusEvent& event) {
    if (m_pOwner) Model().OnKillFocus();
    event.Skip();
}

void CDataGraphView::OnMenu(wxCommandEvent& event) {
    if (!m_pOwner || !Model().OnCommand(static_cast<std::uint32_t>(event.GetId()),
                                        static_cast<std::uint32_t>(event.GetInt())))
        event.Skip();
}

void CDataGraphView::OnUpdateMinMax(wxUpdateUIEvent& event) {
    if (!m_pOwner) return;
    event.Enable(Model().IsMinMaxEnabled());
    event.Check(Model().IsMinMaxChecked());
}

void CDataGraphView::OnTimeRange(wxCommandEvent& event) {
    if (m_pOwner) Model().OnTimeRangeSelected(event.GetSelection());
}

void CDataGraphView::OnEditText(wxCommandEvent& event) {
    if (m_pOwner && !m_bPlacing) Model().OnEditChanged(event.GetId(), event.GetString().utf8_string());
}

void CDataGraphView::OnEditKillFocus(wxFocusEvent& event) {
    if (m_pOwner && !Model().IsClosing()) {
        auto* edit = dynamic_cast<wxWindow*>(event.GetEventObject());
        if (edit) Model().CommitEdit(edit->GetId());
    }
    event.Skip();
}

void CDataGraphView::OnSpin(wxSpinEvent& event) {
    if (m_pOwner) Model().OnSpin(event.GetId(), event.GetEventType() == wxEVT_SPIN_UP ? 1 : -1);
    // The spin keeps no position of its own: the bound is the model's.
    event.Veto();
}

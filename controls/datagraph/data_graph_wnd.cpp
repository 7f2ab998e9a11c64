#include "controls/datagraph/data_graph_wnd.h"

#include <wx/dcbuffer.h>
#include <wx/headerctrl.h>
#include <wx/menu.h>
#include <wx/scrolbar.h>
#include <wx/settings.h>
#include <wx/spinbutt.h>

#include "controls/control_factory.h"
#include "controls/datagraph/data_graph_bridge.h"
#include "controls/datagraph/data_graph_factory.h"
#include "controls/datagraph/header_columns.h"
#include "controls/datagraph/wx_graph_canvas.h"
#include "controls/dc_canvas.h"
#include "controls/small_controls.h"
#include "core/text/dictionary.h"
#include "core/text/text_format.h"
#include "core/ui/command_ids.h"

namespace {
const char kMeasureText[] = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";

wxRect ToRect(const CTRL_RECT& r) {
    return wxRect(r.left, r.top, std::max(r.Width(), 0), std::max(r.Height(), 0));
}
}  // namespace

class CDataGraphView : public wxWindow {
public:
    explicit CDataGraphView(CDataGraphWnd* owner) : Owner(owner) {}
    ~CDataGraphView() override {
        if (Owner) Owner->OnWindowGone();
    }

    bool Create(wxWindow* parent, unsigned id, const CTRL_RECT& rect, std::uint32_t style);
    void Detach() { Owner = nullptr; }
    void PlaceChildren();
    void FocusChild(int id, bool selectAll);
    int FocusedChild() const;
    bool ContainsFocus() const;

private:
    CDataGraphModel& Model() { return Owner->GetModel(); }
    void RebuildHeader();
    void OnPaint(wxPaintEvent& event);
    void OnSize(wxSizeEvent& event);
    void OnMouseDown(wxMouseEvent& event);
    void OnRightUp(wxMouseEvent& event);
    void OnKeyDown(wxKeyEvent& event);
    void OnSetFocus(wxFocusEvent& event);
    void OnKillFocus(wxFocusEvent& event);
    void OnScroll(wxScrollEvent& event);
    void OnMenu(wxCommandEvent& event);
    void OnUpdateMinMax(wxUpdateUIEvent& event);
    void OnHeaderResized(wxHeaderCtrlEvent& event);
    void OnTimeRange(wxCommandEvent& event);
    void OnEditText(wxCommandEvent& event);
    void OnEditKillFocus(wxFocusEvent& event);
    void OnSpin(wxSpinEvent& event);

    CDataGraphWnd* Owner;
    wxHeaderCtrlSimple* Header = nullptr;
    wxScrollBar* VBar = nullptr;
    wxScrollBar* HBar = nullptr;
    CTabComboBox* Box = nullptr;
    std::array<CNumEdit*, DG_RANGE_EDITS> Edits{};
    std::array<wxSpinButton*, DG_RANGE_EDITS> Spins{};
    std::vector<std::int32_t> HeaderShown;
    bool Placing = false;
};

// ---- control object ----------------------------------------------------------

IControl* NewDataGraphControl() {
    return NewControl<CDataGraphWnd>();
}

CDataGraphWnd::CDataGraphWnd() {
    Model.SetHost(this);
}

CDataGraphWnd::~CDataGraphWnd() {
    Model.SetClosing();
    Model.SetHost(nullptr);
    if (View) {
        CDataGraphView* view = View;
        View = nullptr;
        view->Detach();
        view->Destroy();
    }
}

std::uint32_t CDataGraphWnd::Release() {
    const std::uint32_t count = Count.Release();
    if (count == 0) delete this;
    return count;
}

std::uint32_t CDataGraphWnd::Init(const VIEW_FONT& font, std::uint32_t, int tableColumnCount,
                                  const COLUMN_DEF* tableColumns, const COLUMN_DEF* graphColumns,
                                  int rangeCount, const TIME_RANGE_DEF* ranges) {
    wxFont made = MakeDataGraphFont(font);
    if (!made.IsOk()) return CTRL_REFUSED;
    Font = made;
    return Model.Init(tableColumnCount, tableColumns, graphColumns, rangeCount, ranges);
}

std::uint32_t CDataGraphWnd::Create(std::uint32_t style, const CTRL_RECT& rect, wxWindow* parent, unsigned id,
                                    wxWindow** ppWnd) {
    if (!View && parent) {
        Model.SetControlId(id);
        auto* view = new CDataGraphView(this);
        if (view->Create(parent, id, rect, style)) {
            View = view;
            const wxSize client = view->GetClientSize();
            Model.WindowCreated(client.x, client.y);
        } else {
            view->Detach();
            delete view;
        }
    }
    if (ppWnd) *ppWnd = View;
    return View ? CTRL_OK : win::E_FAIL;
}

wxWindow* CDataGraphWnd::GetWindow() const {
    return View;
}

void CDataGraphWnd::OnWindowGone() {
    Model.SetClosing();
    View = nullptr;
}

void CDataGraphWnd::Invalidate() {
    if (View && !Model.IsClosing()) View->Refresh(false);
}

void CDataGraphWnd::InvalidateParts(const std::vector<CTRL_RECT>& parts) {
    if (!View || Model.IsClosing()) return;
    for (const CTRL_RECT& r : parts) View->RefreshRect(ToRect(r), false);
}

void CDataGraphWnd::ChildrenChanged() {
    if (View && !Model.IsClosing()) View->PlaceChildren();
}

void CDataGraphWnd::FocusChild(int id, bool selectAll) {
    if (View && !Model.IsClosing()) View->FocusChild(id, selectAll);
}

void CDataGraphWnd::RoutePaneCommand(bool next) {
    if (!View) return;
    wxWindow* top = wxGetTopLevelParent(View);
    if (!top) return;
    wxCommandEvent command(wxEVT_MENU, next ? ID_NEXT_PANE : ID_PREV_PANE);
    command.SetEventObject(View);
    top->GetEventHandler()->ProcessEvent(command);
}

void CDataGraphWnd::RouteCursorBarCommand(std::uint32_t code) {
    if (!View) return;
    wxWindow* top = wxGetTopLevelParent(View);
    if (!top) return;
    wxCommandEvent command(wxEVT_MENU, static_cast<int>(DG_CURSOR_BAR_ID));
    command.SetInt(static_cast<int>(code));
    command.SetEventObject(View);
    top->GetEventHandler()->ProcessEvent(command);
}

void CDataGraphWnd::ShowContextMenu(int x, int y, bool up, bool down) {
    if (!View) return;
    auto entry = [](const char* first, const char* second) {
        return wxString::FromUTF8(FormatText("%s\t%s", "%s\t%s", {LookupText(first), LookupText(second)}));
    };
    wxMenu menu;
    menu.Append(static_cast<int>(DG_CMD_MOVE_UP), entry("IDL_RES_ITEM_UP1", "IDL_RES_ITEM_UP2"));
    menu.Append(static_cast<int>(DG_CMD_MOVE_DOWN), entry("IDL_RES_ITEM_DOWN1", "IDL_RES_ITEM_DOWN2"));
    menu.Enable(static_cast<int>(DG_CMD_MOVE_UP), up);
    menu.Enable(static_cast<int>(DG_CMD_MOVE_DOWN), down);
    View->PopupMenu(&menu, x, y);
}

bool CDataGraphWnd::HasFocus() {
    return View && View->ContainsFocus();
}

// ---- window ------------------------------------------------------------------

bool CDataGraphView::Create(wxWindow* parent, unsigned id, const CTRL_RECT& rect, std::uint32_t style) {
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    if (!wxWindow::Create(parent, static_cast<wxWindowID>(id), wxPoint(rect.left, rect.top),
                          wxSize(rect.Width(), rect.Height()),
                          wxWANTS_CHARS | wxCLIP_CHILDREN | wxBORDER_NONE | wxFULL_REPAINT_ON_RESIZE))
        return false;
    if (!(style & win::WS_VISIBLE)) Hide();
    if (Owner->GetFont().IsOk()) SetFont(Owner->GetFont());
    const wxSize extent = GetTextExtent(kMeasureText);
    Model().SetMetrics(extent.x / 62, extent.y);
    Model().SetScrollBarMetrics(wxSystemSettings::GetMetric(wxSYS_VSCROLL_X, this),
                                wxSystemSettings::GetMetric(wxSYS_HSCROLL_Y, this));

    Box = new CTabComboBox;
    Box->Create(this, DG_ID_TIMERANGE, wxDefaultPosition, wxDefaultSize, wxCB_READONLY);
    for (const CTimeRange& range : Model().Ranges()) Box->Append(wxString::FromUTF8(range.Title()));
    Box->Hide();
    for (int n = 0; n < DG_RANGE_EDITS; ++n) {
        auto* edit = new CNumEdit;
        edit->Create(this, DG_ID_EDIT_FIRST + n, wxString(), wxDefaultPosition, wxDefaultSize,
                     wxTE_RIGHT | wxTE_PROCESS_ENTER);
        edit->Hide();
        edit->Bind(wxEVT_KILL_FOCUS, &CDataGraphView::OnEditKillFocus, this);
        Edits[static_cast<std::size_t>(n)] = edit;
        auto* spin =
            new wxSpinButton(this, DG_ID_SPIN_FIRST + n, wxDefaultPosition, wxDefaultSize, wxSP_VERTICAL);
        spin->SetRange(-1000, 1000);
        spin->SetValue(0);
        spin->Hide();
        Spins[static_cast<std::size_t>(n)] = spin;
    }
    VBar = new wxScrollBar(this, DG_ID_VSCROLL, wxDefaultPosition, wxDefaultSize, wxSB_VERTICAL);
    HBar = new wxScrollBar(this, DG_ID_HSCROLL, wxDefaultPosition, wxDefaultSize, wxSB_HORIZONTAL);
    VBar->Hide();
    HBar->Hide();
    Header = new wxHeaderCtrlSimple(this, DG_ID_HEADER);
    // The range children are never squeezed below what the toolkit draws them at.
    const wxSize spinBest = Spins[0]->GetBestSize();
    Model().SetChildMinSizes(spinBest.x, std::max(Edits[0]->GetBestSize().y, spinBest.y),
                             Box->GetBestSize().y);

    Bind(wxEVT_PAINT, &CDataGraphView::OnPaint, this);
    Bind(wxEVT_SIZE, &CDataGraphView::OnSize, this);
    Bind(wxEVT_LEFT_DOWN, &CDataGraphView::OnMouseDown, this);
    Bind(wxEVT_LEFT_DCLICK, &CDataGraphView::OnMouseDown, this);
    Bind(wxEVT_RIGHT_UP, &CDataGraphView::OnRightUp, this);
    Bind(wxEVT_KEY_DOWN, &CDataGraphView::OnKeyDown, this);
    Bind(wxEVT_SET_FOCUS, &CDataGraphView::OnSetFocus, this);
    Bind(wxEVT_KILL_FOCUS, &CDataGraphView::OnKillFocus, this);
    BindScrollRequests(this, &CDataGraphView::OnScroll);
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
    FillHeaderColumns(Header, Model().CurrentColumns(), Model().HeaderWidths(), HeaderShown);
}

void CDataGraphView::PlaceChildren() {
    if (Placing) return;
    Placing = true;
    wxWindow* focused = wxWindow::FindFocus();
    const bool childFocused = focused != nullptr && focused != this && focused->GetParent() == this;
    CDataGraphModel& model = Model();
    RebuildHeader();
    const DG_CHILD& header = model.HeaderChild();
    Header->SetSize(ToRect(header.rect));
    const DG_SCROLL& v = model.VScroll();
    const DG_SCROLL& h = model.HScroll();
    VBar->Show(v.visible);
    HBar->Show(h.visible);
    if (v.visible) {
        VBar->SetSize(ToRect(v.rect));
        VBar->SetScrollbar(v.pos, v.page, v.range + 1, v.page);
    }
    if (h.visible) {
        HBar->SetSize(ToRect(h.rect));
        HBar->SetScrollbar(h.pos, h.page, h.range + 1, h.page);
    }
    for (int n = 0; n < DG_RANGE_EDITS; ++n) {
        const DG_EDIT& e = model.Edit(n);
        CNumEdit* edit = Edits[static_cast<std::size_t>(n)];
        if (e.visible) {
            edit->SetSize(ToRect(e.rect));
            if (!e.modified) edit->ChangeValue(wxString::FromUTF8(e.text));
        }
        edit->Show(e.visible);
        const DG_SPIN& s = model.Spin(n);
        wxSpinButton* spin = Spins[static_cast<std::size_t>(n)];
        if (s.visible) spin->SetSize(ToRect(s.rect));
        spin->Show(s.visible);
    }
    const DG_COMBO& box = model.TimeRangeBox();
    if (box.visible) {
        Box->SetSize(ToRect(box.rect));
        if (box.selection >= 0 && static_cast<unsigned>(box.selection) < Box->GetCount())
            Box->SetSelection(box.selection);
    }
    Box->Show(box.visible);
    // A range box or edit that had the focus and is now hidden hands it to the
    // control, so that the keys keep working when range set-up ends.
    if (childFocused && !focused->IsShown()) SetFocus();
    Placing = false;
}

void CDataGraphView::FocusChild(int id, bool selectAll) {
    if (id == 0) {
        SetFocus();
        return;
    }
    if (id == DG_ID_TIMERANGE) {
        Box->SetFocus();
        return;
    }
    const int n = id - DG_ID_EDIT_FIRST;
    if (n < 0 || n >= DG_RANGE_EDITS) return;
    CNumEdit* edit = Edits[static_cast<std::size_t>(n)];
    edit->SetFocus();
    if (selectAll) {
        edit->SelectAll();
        edit->ShowPosition(edit->GetLastPosition());
    }
}

int CDataGraphView::FocusedChild() const {
    const wxWindow* focus = wxWindow::FindFocus();
    if (focus == Box) return DG_ID_TIMERANGE;
    for (int n = 0; n < DG_RANGE_EDITS; ++n)
        if (focus == Edits[static_cast<std::size_t>(n)]) return DG_ID_EDIT_FIRST + n;
    return 0;
}

bool CDataGraphView::ContainsFocus() const {
    for (const wxWindow* w = wxWindow::FindFocus(); w; w = w->GetParent())
        if (w == this) return true;
    return false;
}

void CDataGraphView::OnPaint(wxPaintEvent&) {
    wxAutoBufferedPaintDC dc(this);
    if (!Owner) return;
    dc.SetFont(GetFont());
    CWxGraphCanvas canvas(dc);
    Model().Paint(canvas);
}

void CDataGraphView::OnSize(wxSizeEvent& event) {
    if (Owner) {
        const wxSize client = GetClientSize();
        Model().Resize(client.x, client.y);
    }
    event.Skip();
}

void CDataGraphView::OnMouseDown(wxMouseEvent& event) {
    SetFocus();
    if (Owner) Model().OnLButtonDown(event.GetX(), event.GetY());
    event.Skip();
}

void CDataGraphView::OnRightUp(wxMouseEvent& event) {
    if (Owner) Model().OnRButtonUp(event.GetX(), event.GetY());
}

void CDataGraphView::OnKeyDown(wxKeyEvent& event) {
    if (!Owner || Model().IsClosing()) return;
    const unsigned vk = DataGraphKeyOf(event);
    if (vk == 0 || !Model().OnKeyDown(vk, event.ShiftDown(), event.ControlDown(), FocusedChild()))
        event.Skip();
}

void CDataGraphView::OnSetFocus(wxFocusEvent& event) {
    if (Owner) Model().OnSetFocus(wxGetKeyState(WXK_SHIFT), event.GetWindow() == Box);
    event.Skip();
}

void CDataGraphView::OnKillFocus(wxFocusEvent& event) {
    if (Owner) Model().OnKillFocus();
    event.Skip();
}

void CDataGraphView::OnScroll(wxScrollEvent& event) {
    const int code = ScrollRequestOf(event);
    if (!Owner || code < 0) return;
    if (event.GetEventObject() == VBar)
        Model().OnVScroll(code, event.GetPosition());
    else if (event.GetEventObject() == HBar)
        Model().OnHScroll(code, event.GetPosition());
}

void CDataGraphView::OnMenu(wxCommandEvent& event) {
    if (!Owner || !Model().OnCommand(static_cast<std::uint32_t>(event.GetId()),
                                     static_cast<std::uint32_t>(event.GetInt())))
        event.Skip();
}

void CDataGraphView::OnUpdateMinMax(wxUpdateUIEvent& event) {
    if (!Owner) return;
    event.Enable(Model().IsMinMaxEnabled());
    event.Check(Model().IsMinMaxChecked());
}

void CDataGraphView::OnHeaderResized(wxHeaderCtrlEvent& event) {
    if (!Owner) return;
    Model().OnHeaderEndTrack(static_cast<int>(event.GetColumn()), event.GetWidth());
    HeaderShown.clear();
    PlaceChildren();
}

void CDataGraphView::OnTimeRange(wxCommandEvent& event) {
    if (Owner) Model().OnTimeRangeSelected(event.GetSelection());
}

void CDataGraphView::OnEditText(wxCommandEvent& event) {
    if (Owner && !Placing) Model().OnEditChanged(event.GetId(), event.GetString().utf8_string());
}

void CDataGraphView::OnEditKillFocus(wxFocusEvent& event) {
    if (Owner && !Model().IsClosing()) {
        auto* edit = dynamic_cast<wxWindow*>(event.GetEventObject());
        if (edit) Model().CommitEdit(edit->GetId());
    }
    event.Skip();
}

void CDataGraphView::OnSpin(wxSpinEvent& event) {
    if (Owner) Model().OnSpin(event.GetId(), event.GetEventType() == wxEVT_SPIN_UP ? 1 : -1);
    // The spin keeps no position of its own: the bound is the model's.
    event.Veto();
}

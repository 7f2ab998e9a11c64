#include "controls/actuator_panel_wnd.h"

#include <wx/dcbuffer.h>
#include <wx/dcclient.h>
#include <wx/settings.h>

#include <algorithm>

#include "controls/dc_canvas.h"
#include "core/items/item_text.h"
#include "core/session/command_ids.h"

// ---- control object ----------------------------------------------------------

CActuatorPanelWnd::~CActuatorPanelWnd() {
    m_Model.SetClosing();
    if (m_pView) {
        CActuatorPanelView* view = m_pView;
        m_pView = nullptr;
        view->Detach();
        view->Destroy();
    }
}

std::uint32_t CActuatorPanelWnd::Release() {
    const std::uint32_t count = m_Count.Release();
    if (count == 0) delete this;
    return count;
}

std::uint32_t CActuatorPanelWnd::SetFont(const VIEW_FONT& font) {
    wxFont made = MakeControlFont(font);
    if (!made.IsOk()) return CTRL_REFUSED;
    m_Font = made;
    return CTRL_OK;
}

std::uint32_t CActuatorPanelWnd::Create(std::uint32_t style, const CTRL_RECT& rect, wxWindow* parent,
                                        unsigned id, wxWindow** ppWnd) {
    if (!m_pView && parent) {
        m_Model.SetControlId(id);
        auto* view = new CActuatorPanelView(this);
        if (view->Create(parent, id, rect, style))
            m_pView = view;
        else
            delete view;
    }
    if (ppWnd) *ppWnd = m_pView;
    return CTRL_OK;
}

std::uint32_t CActuatorPanelWnd::SetItem(const PANEL_ITEM& item) {
    m_Model.SetItem(item);
    if (m_pView) m_pView->BuildValueControls();
    return CTRL_OK;
}

std::uint32_t CActuatorPanelWnd::AddOption(const char* text) {
    m_Model.AddOption(text);
    return CTRL_OK;
}

std::uint32_t CActuatorPanelWnd::Enable(bool enable) {
    m_Model.Enable(enable);
    if (m_pView) m_pView->EnableChildren(enable);
    return CTRL_OK;
}

std::uint32_t CActuatorPanelWnd::EndEdit(bool commit) {
    m_Model.EndEdit(commit);
    return CTRL_OK;
}

void CActuatorPanelWnd::OnWindowGone() {
    m_Model.SetClosing();
    m_Model.SetView(nullptr);
    m_pView = nullptr;
}

// ---- panel window ----------------------------------------------------------------

CActuatorPanelView::~CActuatorPanelView() {
    // Set before the children go, so that their focus changes send nothing.
    m_Model.SetClosing();
    m_Model.SetView(nullptr);
    if (m_pOwner) m_pOwner->OnWindowGone();
}

bool CActuatorPanelView::Create(wxWindow* parent, unsigned id, const CTRL_RECT& rect, std::uint32_t style) {
    if (!wxWindow::Create(parent, static_cast<wxWindowID>(id), wxPoint(rect.left, rect.top),
                          wxSize(rect.Width(), rect.Height()),
                          wxCLIP_CHILDREN | wxWANTS_CHARS | wxBORDER_NONE | wxFULL_REPAINT_ON_RESIZE))
        return false;
    if (!(style & win::WS_VISIBLE)) Hide();
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    if (m_pOwner->GetFont().IsOk()) wxWindow::SetFont(m_pOwner->GetFont());
    m_strSubtitle = ItemText("IDL_RES_AC_SUBTITLE");
    Measure();
    Bind(wxEVT_PAINT, &CActuatorPanelView::OnPaint, this);
    Bind(wxEVT_SET_FOCUS, &CActuatorPanelView::OnSetFocus, this);
    Bind(wxEVT_KILL_FOCUS, &CActuatorPanelView::OnKillFocus, this);
    Bind(wxEVT_LEFT_DOWN, &CActuatorPanelView::OnLeftDown, this);
    Bind(wxEVT_KEY_DOWN, &CActuatorPanelView::OnKeyDown, this);
    m_Model.SetView(this);
    if (m_Model.HasItem()) BuildValueControls();
    return true;
}

void CActuatorPanelView::Measure() {
    wxClientDC dc(this);
    dc.SetFont(GetFont());
    CDcCanvas canvas(dc);
    const CTRL_SIZE cell =
        canvas.GetTextExtent("0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ");
    m_nCharWidth = std::max(1, cell.cx / 62);
    m_nTextHeight = std::max(1, cell.cy);
    m_SubtitleSize = canvas.GetTextExtent(m_strSubtitle);
}

void CActuatorPanelView::BuildValueControls() {
    if (m_bBuilt) return;
    m_bBuilt = true;
    std::vector<CTRL_SIZE> captions;
    if (m_Model.IsChoice()) {
        for (int i = 0; i < m_Model.GetOptionCount(); ++i) {
            // The model outlives the buttons: the control object owns it.
            auto* button = new CPanelButton(m_Model.GetOption(i), *this);
            button->Create(this, i, wxRect());
            button->SetFont(GetFont());
            m_Buttons.push_back(button);
            const wxSize extent = button->GetTextExtent();
            captions.push_back({extent.x, extent.y});
            button->SetTextMargins(20, 10);
        }
        m_Model.UpdateButtonFlags();
    }
    const ACTUATOR_PANEL_LAYOUT layout =
        m_Model.ComputeLayout(m_SubtitleSize, m_nCharWidth, m_nTextHeight, captions);
    for (std::size_t i = 0; i < m_Buttons.size(); ++i) {
        const CTRL_RECT& r = layout.buttons[i];
        m_Buttons[i]->SetSize(r.left, r.top, r.Width(), r.Height());
    }
    if (m_Model.IsNumeric()) {
        const CTRL_RECT& r = layout.edit;
        m_pEdit = new CNumEdit;
        m_pEdit->Create(this, CActuatorPanelModel::kEditId, wxString(), wxPoint(r.left, r.top),
                        wxSize(r.Width(), r.Height()), wxTE_RIGHT);
        m_pEdit->SetFont(GetFont());
        m_pEdit->Bind(wxEVT_KEY_DOWN, &CActuatorPanelView::OnEditKey, this);
        m_pEdit->Bind(wxEVT_SET_FOCUS, &CActuatorPanelView::OnEditFocus, this);
        m_pEdit->Bind(wxEVT_KILL_FOCUS, &CActuatorPanelView::OnEditKillFocus, this);
        m_pSpin = new wxSpinButton(this, CActuatorPanelModel::kSpinId, wxPoint(r.right, r.top), wxDefaultSize,
                                   wxSP_VERTICAL | wxSP_ARROW_KEYS);
        // Never below the toolkit's own minimum height: GTK warns about every smaller size.
        m_pSpin->SetSize(-1, std::max(r.Height(), m_pSpin->GetBestSize().y));
        // The spin keeps its middle position: every click is a step of the model's.
        m_pSpin->SetRange(0, 2);
        m_pSpin->SetValue(1);
        m_pSpin->Bind(wxEVT_SPIN_UP, &CActuatorPanelView::OnSpin, this);
        m_pSpin->Bind(wxEVT_SPIN_DOWN, &CActuatorPanelView::OnSpin, this);
        ShowEditText(m_Model.ValueText(m_Model.GetCurrent()));
    }
    EnableChildren(m_Model.IsEnabled());
    Refresh(false);
}

void CActuatorPanelView::EnableChildren(bool enable) {
    for (CPanelButton* b : m_Buttons) b->Enable(enable);
    if (m_pEdit) m_pEdit->Enable(enable);
    if (m_pSpin) m_pSpin->Enable(enable);
}

void CActuatorPanelView::ShowEditText(const std::string& text) {
    if (!m_pEdit) return;
    m_pEdit->ChangeValue(wxString::FromUTF8(text));
    m_pEdit->DiscardEdits();
}

void CActuatorPanelView::RedrawButtons() {
    for (CPanelButton* b : m_Buttons) {
        b->Refresh(false);
        b->Update();
    }
}

void CActuatorPanelView::FocusButton(int index) {
    if (index >= 0 && index < static_cast<int>(m_Buttons.size()) && m_Buttons[index]->IsEnabled())
        m_Buttons[static_cast<std::size_t>(index)]->SetFocus();
}

void CActuatorPanelView::PaneCommand(bool previous) {
    wxWindow* top = wxGetTopLevelParent(this);
    if (!top) return;
    wxCommandEvent pane(wxEVT_MENU, previous ? ID_PREV_PANE : ID_NEXT_PANE);
    pane.SetEventObject(this);
    top->GetEventHandler()->ProcessEvent(pane);
}

void CActuatorPanelView::OnButtonKey(int, wxKeyEvent& event) {
    OnKeyDown(event);
}

void CActuatorPanelView::CommitEditIfModified() {
    if (!m_pEdit || !m_pEdit->IsModified() || m_Model.IsClosing()) return;
    m_pEdit->DiscardEdits();
    m_Model.CommitEdit(m_pEdit->GetValue().ToStdString(wxConvUTF8));
}

void CActuatorPanelView::OnKeyDown(wxKeyEvent& event) {
    if (m_Model.IsClosing()) return;
    const unsigned vk = VirtualKeyOf(event);
    if (vk == win::VK_RETURN && m_Model.IsNumeric()) {
        CommitEditIfModified();
        return;
    }
    if (!m_Model.OnKeyDown(vk, event.ShiftDown())) event.Skip();
}

void CActuatorPanelView::OnEditKey(wxKeyEvent& event) {
    const unsigned vk = VirtualKeyOf(event);
    if (vk == win::VK_UP || vk == win::VK_DOWN) {
        wxString text = m_pEdit->GetValue();
        const std::string typed = text.ToStdString(wxConvUTF8);
        const bool modified = m_pEdit->IsModified();
        m_Model.OnSpin(vk == win::VK_UP ? 1 : -1, modified ? &typed : nullptr);
        return;
    }
    event.Skip();
}

void CActuatorPanelView::OnEditFocus(wxFocusEvent& event) {
    Refresh(false);
    if (!m_Model.IsClosing() && m_Model.GetSink())
        m_Model.GetSink()->OnChildFocus(static_cast<unsigned>(GetId()));
    event.Skip();
}

void CActuatorPanelView::OnEditKillFocus(wxFocusEvent& event) {
    CommitEditIfModified();
    if (!m_Model.IsClosing()) Refresh(false);
    event.Skip();
}

void CActuatorPanelView::OnSpin(wxSpinEvent& event) {
    event.Veto();
    if (!m_pEdit || m_Model.IsClosing()) return;
    const std::string typed = m_pEdit->GetValue().ToStdString(wxConvUTF8);
    m_Model.OnSpin(event.GetEventType() == wxEVT_SPIN_UP ? 1 : -1, m_pEdit->IsModified() ? &typed : nullptr);
    m_pSpin->SetValue(1);
}

void CActuatorPanelView::OnSetFocus(wxFocusEvent& event) {
    const int target = m_Model.OnPanelSetFocus();
    if (target == CActuatorPanelModel::kEditId && m_pEdit) {
        m_pEdit->SetFocus();
    } else if (target >= 0) {
        FocusButton(target);
    }
    event.Skip();
}

void CActuatorPanelView::OnKillFocus(wxFocusEvent& event) {
    if (!m_Model.IsClosing()) Refresh(false);
    event.Skip();
}

void CActuatorPanelView::OnLeftDown(wxMouseEvent& event) {
    SetFocus();
    event.Skip();
}

bool CActuatorPanelView::HasFocusInside() const {
    for (wxWindow* w = wxWindow::FindFocus(); w; w = w->GetParent()) {
        if (w == this) return true;
    }
    return false;
}

void CActuatorPanelView::OnPaint(wxPaintEvent&) {
    wxAutoBufferedPaintDC dc(this);
    dc.SetFont(GetFont());
    CDcCanvas canvas(dc);
    const wxSize client = GetClientSize();
    CTRL_RECT spin{};
    if (m_pSpin) {
        const wxRect r = m_pSpin->GetRect();
        spin = {r.x, r.y, r.x + r.width, r.y + r.height};
    }
    m_Model.Draw(canvas, {client.x, client.y}, HasFocusInside(), m_strSubtitle, m_SubtitleSize, m_nCharWidth,
                 m_nTextHeight, spin);
}

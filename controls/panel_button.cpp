#include "controls/panel_button.h"

#include <wx/dcclient.h>

#include "controls/dc_canvas.h"

bool CPanelButton::Create(wxWindow* parent, int id, const wxRect& rect) {
    m_nIndex = id;
    if (!wxWindow::Create(parent, wxID_ANY, rect.GetPosition(), rect.GetSize(),
                          wxWANTS_CHARS | wxFULL_REPAINT_ON_RESIZE | wxBORDER_NONE))
        return false;
    SetLabel(wxString::FromUTF8(m_State.GetCaption()));
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_PAINT, &CPanelButton::OnPaint, this);
    Bind(wxEVT_LEFT_DOWN, &CPanelButton::OnLeftDown, this);
    Bind(wxEVT_LEFT_DCLICK, &CPanelButton::OnLeftDown, this);
    Bind(wxEVT_LEFT_UP, &CPanelButton::OnLeftUp, this);
    Bind(wxEVT_MOTION, &CPanelButton::OnMotion, this);
    Bind(wxEVT_MOUSE_CAPTURE_LOST, &CPanelButton::OnCaptureLost, this);
    Bind(wxEVT_KEY_DOWN, &CPanelButton::OnKeyDown, this);
    Bind(wxEVT_KEY_UP, &CPanelButton::OnKeyUp, this);
    Bind(wxEVT_SET_FOCUS, &CPanelButton::OnSetFocus, this);
    Bind(wxEVT_KILL_FOCUS, &CPanelButton::OnKillFocus, this);
    return true;
}

void CPanelButton::SetFlags(std::uint32_t flags, bool redraw) {
    m_State.SetFlags(flags);
    if (redraw) {
        Refresh(false);
        Update();
    }
}

wxSize CPanelButton::GetTextExtent() const {
    wxClientDC dc(const_cast<CPanelButton*>(this));
    dc.SetFont(GetFont());
    return dc.GetTextExtent(wxString::FromUTF8(m_State.GetCaption()));
}

void CPanelButton::OnPaint(wxPaintEvent&) {
    wxPaintDC dc(this);
    dc.SetFont(GetFont());
    CDcCanvas canvas(dc);
    std::uint32_t itemState = 0;
    if (m_bHeld) itemState |= ODS_SELECTED;
    if (!IsEnabled()) itemState |= ODS_DISABLED;
    if (HasFocus()) itemState |= ODS_FOCUS;
    const wxSize size = GetClientSize();
    m_State.Draw(canvas, {0, 0, size.x, size.y}, itemState);
}

void CPanelButton::SetHeld(bool held) {
    if (held == m_bHeld) return;
    m_bHeld = held;
    Refresh(false);
}

void CPanelButton::OnLeftDown(wxMouseEvent&) {
    if (!HasFocus()) SetFocus();
    m_bMouseDown = true;
    if (!HasCapture()) CaptureMouse();
    SetHeld(true);
}

void CPanelButton::OnMotion(wxMouseEvent& event) {
    if (m_bMouseDown) SetHeld(GetClientRect().Contains(event.GetPosition()));
    event.Skip();
}

void CPanelButton::OnLeftUp(wxMouseEvent& event) {
    if (!m_bMouseDown) return;
    m_bMouseDown = false;
    if (HasCapture()) ReleaseMouse();
    const bool inside = GetClientRect().Contains(event.GetPosition());
    SetHeld(false);
    if (inside) m_Owner.OnButtonClicked(m_nIndex);
}

void CPanelButton::OnCaptureLost(wxMouseCaptureLostEvent&) {
    m_bMouseDown = false;
    SetHeld(false);
}

void CPanelButton::OnKeyDown(wxKeyEvent& event) {
    if (event.GetKeyCode() == WXK_SPACE) {
        m_bSpaceDown = true;
        SetHeld(true);
        return;
    }
    m_Owner.OnButtonKey(m_nIndex, event);
}

void CPanelButton::OnKeyUp(wxKeyEvent& event) {
    if (event.GetKeyCode() != WXK_SPACE || !m_bSpaceDown) {
        event.Skip();
        return;
    }
    m_bSpaceDown = false;
    SetHeld(false);
    m_Owner.OnButtonClicked(m_nIndex);
}

void CPanelButton::OnSetFocus(wxFocusEvent& event) {
    Refresh(false);
    m_Owner.OnButtonSetFocus(m_nIndex);
    event.Skip();
}

void CPanelButton::OnKillFocus(wxFocusEvent& event) {
    m_bSpaceDown = false;
    if (m_bMouseDown && HasCapture()) ReleaseMouse();
    m_bMouseDown = false;
    m_bHeld = false;
    Refresh(false);
    m_Owner.OnButtonKillFocus(m_nIndex);
    event.Skip();
}

#include "launcher/icon_button.h"

#include <wx/artprov.h>
#include <wx/dcbuffer.h>
#include <wx/renderer.h>
#include <wx/settings.h>

namespace {

bool g_themesEnabled = true;

wxRect ToWx(const LayoutRect& r) {
    return wxRect(r.x, r.y, r.width, r.height);
}

void DrawBevel(wxDC& dc, const wxRect& r, bool pushed) {
    const wxColour face = wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE);
    const wxColour light = wxSystemSettings::GetColour(wxSYS_COLOUR_BTNHIGHLIGHT);
    const wxColour shadow = wxSystemSettings::GetColour(wxSYS_COLOUR_BTNSHADOW);
    const wxColour dark = wxSystemSettings::GetColour(wxSYS_COLOUR_3DDKSHADOW);
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(face));
    dc.DrawRectangle(r);
    const int l = r.x, t = r.y, rt = r.x + r.width - 1, b = r.y + r.height - 1;
    if (pushed) {
        dc.SetPen(wxPen(dark));
        dc.DrawLine(l, b, l, t);
        dc.DrawLine(l, t, rt, t);
        dc.SetPen(wxPen(shadow));
        dc.DrawLine(l + 1, b - 1, l + 1, t + 1);
        dc.DrawLine(l + 1, t + 1, rt - 1, t + 1);
        return;
    }
    dc.SetPen(wxPen(light));
    dc.DrawLine(l, b - 1, l, t);
    dc.DrawLine(l, t, rt, t);
    dc.SetPen(wxPen(dark));
    dc.DrawLine(l, b, rt, b);
    dc.DrawLine(rt, b, rt, t - 1);
    dc.SetPen(wxPen(shadow));
    dc.DrawLine(l + 1, b - 1, rt - 1, b - 1);
    dc.DrawLine(rt - 1, b - 1, rt - 1, t);
}

}  // namespace

bool CVisualStyle::Open() {
    Close();
    wxRendererNative& native = wxRendererNative::Get();
    if (g_themesEnabled && &native != &wxRendererNative::GetGeneric()) m_pRenderer = &native;
    return IsThemed();
}

bool CVisualStyle::Close() {
    m_pRenderer = nullptr;
    return true;
}

void CVisualStyle::SetThemesEnabled(bool enabled) {
    g_themesEnabled = enabled;
}

bool CVisualStyle::ThemesEnabled() {
    return g_themesEnabled;
}

void CVisualStyle::DrawPartBackground(wxWindow* window, wxDC& dc, int part, IconButtonState state,
                                      const wxRect& rect) {
    if (m_pRenderer) {
        int flags = 0;
        if (state == IconButtonState::Pressed) flags |= wxCONTROL_PRESSED;
        if (state == IconButtonState::Disabled) flags |= wxCONTROL_DISABLED;
        if (state == IconButtonState::Hot) flags |= wxCONTROL_CURRENT;
        if (state == IconButtonState::Default) flags |= wxCONTROL_ISDEFAULT;
        dc.SetBrush(wxBrush(window->GetParent()->GetBackgroundColour()));
        dc.SetPen(*wxTRANSPARENT_PEN);
        dc.DrawRectangle(rect);
        m_pRenderer->DrawPushButton(window, dc, rect, flags);
        return;
    }
    DrawBevel(dc, rect, part == kPushButtonPart && state == IconButtonState::Pressed);
}

wxRect CVisualStyle::GetPartContentRect(int, IconButtonState, const wxRect& bounds) const {
    wxRect content = bounds;
    return content.Deflate(m_pRenderer ? 4 : 3);
}

wxSize CVisualStyle::GetPartTextExtent(wxDC& dc, const wxString& text) const {
    wxCoord w = 0, h = 0;
    dc.GetTextExtent(text.empty() ? wxString("Ag") : text, &w, &h);
    return wxSize(text.empty() ? 0 : w, h);
}

void CVisualStyle::DrawPartText(wxDC& dc, int part, IconButtonState state, const wxString& text,
                                const wxRect& rect) {
    const wxColour old = dc.GetTextForeground();
    dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
    wxRect r = rect;
    if (!m_pRenderer && part == kPushButtonPart && state == IconButtonState::Pressed) r.Offset(1, 1);
    if (state == IconButtonState::Disabled) {
        if (!m_pRenderer) {
            dc.SetTextForeground(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNHIGHLIGHT));
            wxRect embossed = r;
            embossed.Offset(1, 1);
            dc.DrawLabel(text, embossed, wxALIGN_CENTRE);
        }
        dc.SetTextForeground(wxSystemSettings::GetColour(wxSYS_COLOUR_GRAYTEXT));
    } else {
        dc.SetTextForeground(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNTEXT));
    }
    dc.DrawLabel(text, r, wxALIGN_CENTRE);
    dc.SetTextForeground(old);
}

void CVisualStyle::DrawPartIcon(wxDC& dc, int part, IconButtonState state, const wxRect& rect,
                                const wxBitmap& icon) {
    if (!icon.IsOk()) return;
    wxRect r = rect;
    if (!m_pRenderer && part == kPushButtonPart && state == IconButtonState::Pressed) r.Offset(1, 1);
    const wxBitmap shown = state == IconButtonState::Disabled ? icon.ConvertToDisabled() : icon;
    dc.DrawBitmap(shown, r.x, r.y, true);
}

CIconButton::CIconButton(wxWindow* parent, wxWindowID id, const wxString& label)
    : wxControl(parent, id, wxDefaultPosition, wxDefaultSize, wxBORDER_NONE | wxWANTS_CHARS) {
    SetLabel(label);
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    m_Style.Open();
    Bind(wxEVT_PAINT, &CIconButton::OnPaint, this);
    for (const auto type :
         {wxEVT_ENTER_WINDOW, wxEVT_LEAVE_WINDOW, wxEVT_LEFT_DOWN, wxEVT_LEFT_UP, wxEVT_LEFT_DCLICK})
        Bind(type, &CIconButton::OnMouse, this);
    Bind(wxEVT_MOUSE_CAPTURE_LOST, [this](wxMouseCaptureLostEvent&) {
        m_bPressed = false;
        Refresh();
    });
    Bind(wxEVT_KEY_DOWN, &CIconButton::OnKey, this);
    Bind(wxEVT_SET_FOCUS, &CIconButton::OnFocus, this);
    Bind(wxEVT_KILL_FOCUS, &CIconButton::OnFocus, this);
    Bind(wxEVT_SYS_COLOUR_CHANGED, [this](wxSysColourChangedEvent& event) {
        ThemeChanged();
        event.Skip();
    });
}

bool CIconButton::SetIconId(const wxString& artId) {
    m_nIconWidth = wxSystemSettings::GetMetric(wxSYS_ICON_X, this);
    m_nIconHeight = wxSystemSettings::GetMetric(wxSYS_ICON_Y, this);
    if (m_nIconWidth <= 0) m_nIconWidth = 32;
    if (m_nIconHeight <= 0) m_nIconHeight = 32;
    m_Icon = wxArtProvider::GetBitmap(artId, wxART_BUTTON, wxSize(m_nIconWidth, m_nIconHeight));
    if (m_Icon.IsOk() && (m_Icon.GetWidth() != m_nIconWidth || m_Icon.GetHeight() != m_nIconHeight)) {
        wxImage image = m_Icon.ConvertToImage();
        m_Icon = wxBitmap(image.Rescale(m_nIconWidth, m_nIconHeight, wxIMAGE_QUALITY_HIGH));
    }
    Refresh();
    return m_Icon.IsOk();
}

void CIconButton::ThemeChanged() {
    m_Style.Close();
    m_Style.Open();
    Refresh();
}

void CIconButton::Click() {
    if (!IsEnabled()) return;
    wxCommandEvent event(wxEVT_BUTTON, GetId());
    event.SetEventObject(this);
    ProcessWindowEvent(event);
}

wxSize CIconButton::DoGetBestSize() const {
    wxClientDC dc(const_cast<CIconButton*>(this));
    dc.SetFont(GetFont());
    const wxSize text = m_Style.GetPartTextExtent(dc, GetLabel());
    return wxSize(text.x + m_nIconWidth + 30, std::max(text.y, m_nIconHeight) + 12);
}

void CIconButton::OnPaint(wxPaintEvent&) {
    wxAutoBufferedPaintDC dc(this);
    dc.SetFont(GetFont());
    const wxRect item(wxPoint(0, 0), GetClientSize());
    const IconButtonState state = ChooseIconButtonState(m_bPressed && m_bHot, !IsEnabled(), m_bHot);
    m_Style.DrawPartBackground(this, dc, CVisualStyle::kPushButtonPart, state, item);
    const wxRect content = m_Style.GetPartContentRect(CVisualStyle::kPushButtonPart, state, item);
    const wxString text = GetLabel();
    const wxSize extent = m_Style.GetPartTextExtent(dc, text);
    const IconButtonLayout layout = LayoutIconButton({content.x, content.y, content.width, content.height},
                                                     extent.x, extent.y, m_nIconWidth, m_nIconHeight);
    m_Style.DrawPartIcon(dc, CVisualStyle::kPushButtonPart, state, ToWx(layout.icon), m_Icon);
    m_Style.DrawPartText(dc, CVisualStyle::kPushButtonPart, state, text, ToWx(layout.text));
    if (HasFocus() && IsEnabled()) wxRendererNative::Get().DrawFocusRect(this, dc, content);
}

void CIconButton::OnMouse(wxMouseEvent& event) {
    const wxEventType type = event.GetEventType();
    if (type == wxEVT_ENTER_WINDOW) {
        m_bHot = true;
    } else if (type == wxEVT_LEAVE_WINDOW) {
        m_bHot = false;
    } else if ((type == wxEVT_LEFT_DOWN || type == wxEVT_LEFT_DCLICK) && IsEnabled()) {
        m_bPressed = true;
        m_bHot = true;
        SetFocus();
        if (!HasCapture()) CaptureMouse();
    } else if (type == wxEVT_LEFT_UP && m_bPressed) {
        m_bPressed = false;
        if (HasCapture()) ReleaseMouse();
        const bool inside = wxRect(wxPoint(0, 0), GetClientSize()).Contains(event.GetPosition());
        Refresh();
        if (inside) Click();
    }
    Refresh();
    event.Skip();
}

void CIconButton::OnKey(wxKeyEvent& event) {
    const int key = event.GetKeyCode();
    if (key == WXK_SPACE || key == WXK_RETURN || key == WXK_NUMPAD_ENTER) {
        Click();
        return;
    }
    if (key == WXK_TAB) {
        Navigate(event.ShiftDown() ? wxNavigationKeyEvent::IsBackward : wxNavigationKeyEvent::IsForward);
        return;
    }
    event.Skip();
}

void CIconButton::OnFocus(wxFocusEvent& event) {
    Refresh();
    event.Skip();
}

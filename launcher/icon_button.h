// The launcher's push button: an icon left of the caption, both centred
// together, drawn through the toolkit's native renderer (normal, hot,
// pressed, disabled, with its focus rectangle), or in the classic bevelled
// look when no native renderer is there or themes are switched off.
#ifndef QUENTA_LAUNCHER_ICON_BUTTON_H
#define QUENTA_LAUNCHER_ICON_BUTTON_H

#include <wx/bitmap.h>
#include <wx/control.h>
#include <wx/dc.h>

#include "launcher/launcher_layout.h"

class wxRendererNative;

// One drawing interface, themed or classic: the button's drawing code is
// the same in both looks.
class CVisualStyle {
public:
    virtual ~CVisualStyle() { Close(); }
    // Themed when the toolkit has a native renderer and themes are enabled;
    // returns whether it is themed.
    bool Open();
    bool Close();
    bool IsThemed() const { return m_pRenderer != nullptr; }

    // Process-wide switch, as the desktop's visual-style setting.
    static void SetThemesEnabled(bool enabled);
    static bool ThemesEnabled();

    static constexpr int kPushButtonPart = 1;

    void DrawPartBackground(wxWindow* window, wxDC& dc, int part, IconButtonState state, const wxRect& rect);
    wxRect GetPartContentRect(int part, IconButtonState state, const wxRect& bounds) const;
    wxSize GetPartTextExtent(wxDC& dc, const wxString& text) const;
    void DrawPartText(wxDC& dc, int part, IconButtonState state, const wxString& text, const wxRect& rect);
    void DrawPartIcon(wxDC& dc, int part, IconButtonState state, const wxRect& rect, const wxBitmap& icon);

private:
    wxRendererNative* m_pRenderer = nullptr;
};

class CIconButton : public wxControl {
public:
    CIconButton(wxWindow* parent, wxWindowID id, const wxString& label);

    // The system's large-icon size; false (no icon, text only, still
    // shifted) when the art cannot be found.
    bool SetIconId(const wxString& artId);
    bool IsHot() const { return m_bHot; }
    bool IsThemed() const { return m_Style.IsThemed(); }
    // Themes switched on or off: open the style again and redraw.
    void ThemeChanged();
    // A click as the mouse or the keyboard gives it.
    void Click();

protected:
    wxSize DoGetBestSize() const override;
    bool AcceptsFocus() const override { return true; }

private:
    void OnPaint(wxPaintEvent& event);
    void OnMouse(wxMouseEvent& event);
    void OnKey(wxKeyEvent& event);
    void OnFocus(wxFocusEvent& event);

    int m_nIconWidth = 0;
    int m_nIconHeight = 0;
    wxBitmap m_Icon;
    CVisualStyle m_Style;
    bool m_bHot = false;
    bool m_bPressed = false;
};

#endif

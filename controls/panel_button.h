// The owner-drawn push button of the button menu and the actuator panel. Its
// state and drawing are a CPanelButtonModel owned by the owner; the window
// reports clicks, focus changes and every key but Space to the owner.
#ifndef QUENTA_CONTROLS_PANEL_BUTTON_H
#define QUENTA_CONTROLS_PANEL_BUTTON_H

#include <wx/window.h>

#include "controls/panel_button_model.h"

class IPanelButtonOwner {
public:
    virtual void OnButtonClicked(int id) = 0;
    virtual void OnButtonSetFocus(int id) = 0;
    virtual void OnButtonKillFocus(int id) = 0;
    // A key other than Space pressed on the button.
    virtual void OnButtonKey(int id, wxKeyEvent& event) = 0;
    virtual ~IPanelButtonOwner() = default;
};

class CPanelButton : public wxWindow {
public:
    CPanelButton(CPanelButtonModel& state, IPanelButtonOwner& owner) : m_State(state), m_Owner(owner) {}

    // Makes the window with the stored caption as its label. `id` is what the button reports to
    // its owner; the window itself takes an id of its own, so that no command id of the frame
    // (function keys 4-15) reaches it through update events.
    bool Create(wxWindow* parent, int id, const wxRect& rect);
    int GetIndex() const { return m_nIndex; }

    std::uint32_t GetFlags() const { return m_State.GetFlags(); }
    // With redraw the button is repainted at once.
    void SetFlags(std::uint32_t flags, bool redraw);
    void SetTextMargins(int x, int y) { m_State.SetTextMargins(x, y); }
    // The caption's size in the button's current font.
    wxSize GetTextExtent() const;
    bool AcceptsFocus() const override { return IsShown() && IsEnabled(); }
    bool IsHeld() const { return m_bHeld; }

private:
    void OnPaint(wxPaintEvent& event);
    void OnLeftDown(wxMouseEvent& event);
    void OnLeftUp(wxMouseEvent& event);
    void OnMotion(wxMouseEvent& event);
    void OnCaptureLost(wxMouseCaptureLostEvent& event);
    void OnKeyDown(wxKeyEvent& event);
    void OnKeyUp(wxKeyEvent& event);
    void OnSetFocus(wxFocusEvent& event);
    void OnKillFocus(wxFocusEvent& event);
    void SetHeld(bool held);

    CPanelButtonModel& m_State;
    IPanelButtonOwner& m_Owner;
    bool m_bHeld = false;
    bool m_bMouseDown = false;
    bool m_bSpaceDown = false;
    int m_nIndex = 0;
};

#endif

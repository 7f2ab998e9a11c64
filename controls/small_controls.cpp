#include "controls/small_controls.h"

#include "controls/dc_canvas.h"

void ForwardKeyToParent(wxWindow* window, const wxKeyEvent& event) {
    wxWindow* parent = window ? window->GetParent() : nullptr;
    if (!parent) return;
    wxKeyEvent copy(event);
    copy.SetEventType(wxEVT_KEY_DOWN);
    copy.SetEventObject(parent);
    copy.SetId(parent->GetId());
    parent->GetEventHandler()->ProcessEvent(copy);
}

// ---- CEnterButton ---------------------------------------------------------------

bool CEnterButton::Create(wxWindow* parent, wxWindowID id, const wxString& label, const wxPoint& pos,
                          const wxSize& size, long style) {
    if (!wxButton::Create(parent, id, label, pos, size, style | wxWANTS_CHARS)) return false;
    Bind(wxEVT_KEY_DOWN, &CEnterButton::OnKeyDown, this);
    Bind(wxEVT_KEY_UP, &CEnterButton::OnKeyUp, this);
    Bind(wxEVT_CHAR_HOOK, &CEnterButton::OnCharHook, this);
    return true;
}

CEnterButton* CEnterButton::Replace(wxButton* existing) {
    if (!existing || !existing->GetParent()) return nullptr;
    auto* button = new CEnterButton;
    const wxRect rect = existing->GetRect();
    if (!button->Create(existing->GetParent(), existing->GetId(), existing->GetLabel(), rect.GetPosition(),
                        rect.GetSize())) {
        delete button;
        return nullptr;
    }
    button->MoveAfterInTabOrder(existing);
    existing->Destroy();
    return button;
}

void CEnterButton::OnCharHook(wxKeyEvent& event) {
    // Enter on this button is its own press, never the dialog's default action.
    if (EnterButtonKey(VirtualKeyOf(event)) == win::VK_SPACE && event.GetKeyCode() != WXK_SPACE) {
        OnKeyDown(event);
        return;
    }
    event.Skip();
}

void CEnterButton::OnKeyDown(wxKeyEvent& event) {
    if (VirtualKeyOf(event) == win::VK_RETURN) {
        m_bEnterDown = true;
        return;
    }
    event.Skip();
}

void CEnterButton::OnKeyUp(wxKeyEvent& event) {
    if (VirtualKeyOf(event) == win::VK_RETURN && m_bEnterDown) {
        m_bEnterDown = false;
        wxCommandEvent click(wxEVT_BUTTON, GetId());
        click.SetEventObject(this);
        ProcessWindowEvent(click);
        return;
    }
    event.Skip();
}

// ---- CNumEdit -------------------------------------------------------------------

bool CNumEdit::Create(wxWindow* parent, wxWindowID id, const wxString& value, const wxPoint& pos,
                      const wxSize& size, long style) {
    // A sunken client edge, and Enter and Tab delivered as keys.
    if (!wxTextCtrl::Create(parent, id, value, pos, size,
                            style | wxBORDER_SUNKEN | wxTE_PROCESS_ENTER | wxTE_PROCESS_TAB))
        return false;
    Bind(wxEVT_CHAR, &CNumEdit::OnChar, this);
    Bind(wxEVT_KEY_DOWN, &CNumEdit::OnKeyDown, this);
    return true;
}

void CNumEdit::OnChar(wxKeyEvent& event) {
    const int code = event.GetKeyCode();
    // Navigation and editing keys arrive as chars above 127 or below 32.
    if (code >= WXK_START || NumEditAcceptsChar(event.GetUnicodeKey() != WXK_NONE
                                                    ? static_cast<std::uint32_t>(event.GetUnicodeKey())
                                                    : static_cast<std::uint32_t>(code)))
        event.Skip();
}

void CNumEdit::OnKeyDown(wxKeyEvent& event) {
    if (NumEditForwardsKey(VirtualKeyOf(event))) {
        ForwardKeyToParent(this, event);
        return;
    }
    event.Skip();
}

// ---- CTabComboBox ---------------------------------------------------------------

bool CTabComboBox::Create(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size,
                          long style) {
    if (!wxComboBox::Create(parent, id, wxString(), pos, size, 0, nullptr, style | wxTE_PROCESS_TAB))
        return false;
    Bind(wxEVT_KEY_DOWN, &CTabComboBox::OnKeyDown, this);
    return true;
}

void CTabComboBox::OnKeyDown(wxKeyEvent& event) {
    if (TabComboForwardsKey(VirtualKeyOf(event))) {
        ForwardKeyToParent(this, event);
        return;
    }
    event.Skip();
}

// ---- CKeyForwardWnd -------------------------------------------------------------

bool CKeyForwardWnd::Create(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size,
                            long style) {
    // Every key reaches the window, Tab and Enter included.
    if (!wxWindow::Create(parent, id, pos, size, style | wxWANTS_CHARS)) return false;
    Bind(wxEVT_KEY_DOWN, &CKeyForwardWnd::OnKeyDown, this);
    return true;
}

void CKeyForwardWnd::OnKeyDown(wxKeyEvent& event) {
    if (m_Keys.Forwards(VirtualKeyOf(event))) {
        ForwardKeyToParent(this, event);
        return;
    }
    event.Skip();
}

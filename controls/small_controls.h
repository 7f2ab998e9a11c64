// Four small window classes that pass keys where the owner needs them.
#ifndef QUENTA_CONTROLS_SMALL_CONTROLS_H
#define QUENTA_CONTROLS_SMALL_CONTROLS_H

#include <wx/button.h>
#include <wx/combobox.h>
#include <wx/textctrl.h>
#include <wx/window.h>

#include "controls/small_controls_model.h"

// Sends a key-down event to the window's parent as if pressed there.
void ForwardKeyToParent(wxWindow* window, const wxKeyEvent& event);

// A push button on which Enter acts like Space, and that never acts as a
// dialog's default button.
class CEnterButton : public wxButton {
public:
    CEnterButton() = default;
    bool Create(wxWindow* parent, wxWindowID id, const wxString& label,
                const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize, long style = 0);
    // Takes the place of an existing button of a bar (its label, place and id).
    static CEnterButton* Replace(wxButton* existing);

private:
    void OnKeyDown(wxKeyEvent& event);
    void OnKeyUp(wxKeyEvent& event);
    void OnCharHook(wxKeyEvent& event);
    bool m_bEnterDown = false;
};

// An edit box for numbers: only digits, signs and separators get in; Enter
// and Tab go to the parent.
class CNumEdit : public wxTextCtrl {
public:
    CNumEdit() = default;
    bool Create(wxWindow* parent, wxWindowID id, const wxString& value = wxString(),
                const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize, long style = 0);
    // Free for the owner's use.
    std::uint32_t m_nOwnerWord = 0;

private:
    void OnChar(wxKeyEvent& event);
    void OnKeyDown(wxKeyEvent& event);
};

// A combo box whose Tab goes to the parent.
class CTabComboBox : public wxComboBox {
public:
    CTabComboBox() = default;
    bool Create(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
                const wxSize& size = wxDefaultSize, long style = wxCB_READONLY);

private:
    void OnKeyDown(wxKeyEvent& event);
};

// A child window that hands a chosen set of keys to its parent.
class CKeyForwardWnd : public wxWindow {
public:
    CKeyForwardWnd() = default;
    bool Create(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
                const wxSize& size = wxDefaultSize, long style = 0);
    void AddKey(unsigned vk) { m_Keys.AddKey(vk); }

private:
    void OnKeyDown(wxKeyEvent& event);
    CKeyForwardList m_Keys;
};

#endif

// The menu screen: one menu record shown as a button menu; choosing a button
// opens its form. Screen type 1, for every form id from 1 to 0xFFFF.
#ifndef QUENTA_SCREENS_MENU_CTRL_MENU_H
#define QUENTA_SCREENS_MENU_CTRL_MENU_H

#include "controls/button_menu.h"
#include "core/ui/func_wnd.h"
#include "screens/menu/ctrl_menu_model.h"
#include "screens/menu/menu_forms.h"

class CCtrlMenu : public CFuncWnd, public IButtonMenuSink {
public:
    explicit CCtrlMenu(std::uint32_t formId) : CFuncWnd(kTypeMenu, formId) {}
    ~CCtrlMenu() override;

    // Builds the menu; false (no window kept) when the manager has no record
    // for the form id or offers no menu records at all.
    bool Create(const wxRect& rect, CCtrlManager* parent, wxWindowID id = wxID_ANY) override;
    void OnActivateForm(int reason) override;
    bool Destroy() override;

    // IButtonMenuSink
    int OnChildFocus(unsigned) override { return 0; }
    int OnItemChosen(int index) override;

    const CCtrlMenuModel& GetModel() const { return m_Model; }
    wxWindow* GetControlWindow() const { return m_pControlWnd; }

private:
    void OnSetFocus(wxFocusEvent& event);
    void OnSize(wxSizeEvent& event);

    CCtrlMenuModel m_Model;
    IButtonMenu* m_pButtonMenu = nullptr;
    wxWindow* m_pControlWnd = nullptr;
    bool m_bDestroying = false;
};

#endif

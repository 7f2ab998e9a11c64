// The two trigger set-up dialogs opened by the trigger wizard's data page:
// level, slope and combination of a numeric item, state, state edge and
// combination of a state item. Both write only the item's edited trigger.
#ifndef QUENTA_SCREENS_TRIGGER_TRG_SETUP_DLG_H
#define QUENTA_SCREENS_TRIGGER_TRG_SETUP_DLG_H

#include <wx/spinbutt.h>
#include <wx/wx.h>

#include <string>
#include <vector>

#include "screens/trigger/trigger_logic.h"

// A modal dialog with the dictionary's OK and Cancel texts and a help context.
class CTriggerDialogBase : public wxDialog {
public:
    CTriggerDialogBase(wxWindow* parent, const char* captionKey, std::uint32_t helpContext);

protected:
    // The radio group `keys` under the label `labelKey`; the first button starts the group.
    wxStaticBoxSizer* AddRadios(const char* labelKey, std::initializer_list<std::pair<int, const char*>> keys,
                                std::vector<wxRadioButton*>& radios);
    static int Chosen(const std::vector<wxRadioButton*>& radios);
    static void Choose(std::vector<wxRadioButton*>& radios, int index);
    // The source row: label and the read-only item name.
    void AddSource(wxSizer* sizer, const char* name);
    void FinishLayout(wxSizer* sizer);

private:
    void OnHelp(wxHelpEvent& event);
    std::uint32_t m_nHelpContext;
};

class CDataTrgSetupDlg : public CTriggerDialogBase {
public:
    CDataTrgSetupDlg(CCtrlDataListItem& item, wxWindow* parent);

private:
    bool TransferDataFromWindow() override;
    void AcceptTypedLevel();
    void ShowLevel();
    void OnKillFocus(wxFocusEvent& event);
    void OnSpin(wxSpinEvent& event);
    void OnOk(wxCommandEvent& event);

    wxTextCtrl* m_pLevelEdit = nullptr;
    wxSpinButton* m_pLevelSpin = nullptr;
    wxStaticText* m_pUnit = nullptr;
    std::vector<wxRadioButton*> m_Combination;
    std::vector<wxRadioButton*> m_Slope;
    CCtrlDataListItem* m_pItem;
    CTriggerRecord m_Trigger;
    CLevelSetup m_Level;
};

class CSwitchTrgSetupDlg : public CTriggerDialogBase {
public:
    CSwitchTrgSetupDlg(CCtrlDataListItem& item, wxWindow* parent);

private:
    void OnOk(wxCommandEvent& event);

    wxChoice* m_pState = nullptr;
    std::vector<wxRadioButton*> m_Combination;
    std::vector<wxRadioButton*> m_Edge;
    CCtrlDataListItem* m_pItem;
    CTriggerRecord m_Trigger;
    std::vector<DISPLAY_STATE> m_States;
};

// The edit's text when it was changed since it was last taken (the change is then taken).
bool TakeTypedText(wxTextCtrl* edit, std::string& text);
// +1 for a step up, -1 for a step down; the spin button stays where it was,
// since it serves only to step.
int TakeSpinStep(wxSpinEvent& event);

// Opens the set-up dialog that suits the item; true when it wrote the edited trigger.
bool RunTriggerSetup(CCtrlDataListItem& item, wxWindow* parent);

#endif

#include "screens/trigger/trg_setup_dlg.h"

#include "core/items/item_text.h"
#include "core/ui/dialog_buttons.h"
#include "core/ui/quenta_app.h"
#include "core/ui/test_events.h"
#include "core/ui/test_hook.h"

namespace {

wxString Text(const char* key) {
    return wxString::FromUTF8(ItemText(key));
}

}  // namespace

CTriggerDialogBase::CTriggerDialogBase(wxWindow* parent, const char* captionKey, std::uint32_t helpContext)
    : wxDialog(parent, wxID_ANY, Text(captionKey)), m_nHelpContext(helpContext) {
    Bind(wxEVT_HELP, &CTriggerDialogBase::OnHelp, this);
}

void CTriggerDialogBase::OnHelp(wxHelpEvent&) {
    wxGetApp().WinHelp(m_nHelpContext, HH_HELP_CONTEXT);
}

wxStaticBoxSizer* CTriggerDialogBase::AddRadios(const char* labelKey,
                                                std::initializer_list<std::pair<int, const char*>> keys,
                                                std::vector<wxRadioButton*>& radios) {
    auto* box = new wxStaticBoxSizer(wxHORIZONTAL, this, Text(labelKey));
    bool first = true;
    for (const auto& [id, key] : keys) {
        auto* r = new wxRadioButton(box->GetStaticBox(), id, Text(key), wxDefaultPosition, wxDefaultSize,
                                    first ? wxRB_GROUP : 0);
        box->Add(r, 0, wxALL, 4);
        radios.push_back(r);
        first = false;
    }
    return box;
}

int CTriggerDialogBase::Chosen(const std::vector<wxRadioButton*>& radios) {
    for (std::size_t i = 0; i < radios.size(); ++i)
        if (radios[i]->GetValue()) return static_cast<int>(i);
    return -1;
}

void CTriggerDialogBase::Choose(std::vector<wxRadioButton*>& radios, int index) {
    if (index >= 0 && static_cast<std::size_t>(index) < radios.size())
        radios[static_cast<std::size_t>(index)]->SetValue(true);
}

void CTriggerDialogBase::AddSource(wxSizer* sizer, const char* name) {
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(new wxStaticText(this, 1112, Text("IDL_RES_TRG_SOURCE")), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT,
             8);
    auto* source =
        new wxTextCtrl(this, 1032, wxString::FromUTF8(name), wxDefaultPosition, wxDefaultSize, wxTE_READONLY);
    source->SetMinSize(wxSize(GetCharWidth() * 32, -1));
    row->Add(source, 1, wxEXPAND);
    sizer->Add(row, 0, wxEXPAND | wxALL, 8);
}

void CTriggerDialogBase::FinishLayout(wxSizer* sizer) {
    AddOkCancelRow(this, sizer, Text("IDL_RES_OK"), Text("IDL_RES_CANCEL"));
    CentreOnParent();
}

// --- Numeric items ------------------------------------------------------

CDataTrgSetupDlg::CDataTrgSetupDlg(CCtrlDataListItem& item, wxWindow* parent)
    : CTriggerDialogBase(parent, "IDL_RES_SETUP_DATATRG_TITLE", kHelpDataTrgSetup),
      m_pItem(&item),
      m_Trigger(item.m_EditTrigger),
      m_Level(item, item.m_EditTrigger) {
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    AddSource(sizer, item.m_szName);
    auto* level = new wxBoxSizer(wxHORIZONTAL);
    level->Add(new wxStaticText(this, 1113, Text("IDL_RES_LEVEL")), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 8);
    m_pLevelEdit = new wxTextCtrl(this, 1033, wxEmptyString, wxDefaultPosition, wxDefaultSize, wxTE_RIGHT);
    m_pLevelEdit->SetMinSize(wxSize(GetCharWidth() * 16, -1));
    level->Add(m_pLevelEdit, 1, wxALIGN_CENTER_VERTICAL);
    m_pLevelSpin =
        new wxSpinButton(this, 1034, wxDefaultPosition, wxDefaultSize, wxSP_VERTICAL | wxSP_ARROW_KEYS);
    // The spin reports steps only: the level's own range can be 32 bits wide.
    m_pLevelSpin->SetRange(-1000, 1000);
    m_pLevelSpin->SetValue(0);
    level->Add(m_pLevelSpin, 0, wxALIGN_CENTER_VERTICAL | wxLEFT, 2);
    m_pUnit = new wxStaticText(this, 1043, wxEmptyString);
    m_pUnit->SetMinSize(wxSize(GetCharWidth() * 8, -1));
    level->Add(m_pUnit, 0, wxALIGN_CENTER_VERTICAL | wxLEFT, 8);
    sizer->Add(level, 0, wxEXPAND | wxLEFT | wxRIGHT, 8);
    sizer->Add(
        AddRadios("IDL_RES_SLOPE_CONDITION",
                  {{1035, "IDL_RES_UPWARD"}, {1036, "IDL_RES_DOWNWARD"}, {1037, "IDL_RES_BOTH"}}, m_Slope),
        0, wxEXPAND | wxALL, 8);
    sizer->Add(AddRadios("IDL_RES_COMBINATION", {{1038, "IDL_RES_OR"}, {1039, "IDL_RES_AND"}}, m_Combination),
               0, wxEXPAND | wxLEFT | wxRIGHT, 8);
    FinishLayout(sizer);
    Choose(m_Slope, TriggerChoice(m_Trigger.m_nSlope, 3));
    Choose(m_Combination, TriggerChoice(m_Trigger.m_nCombination, 2));
    ShowLevel();
    m_pLevelEdit->Bind(wxEVT_KILL_FOCUS, &CDataTrgSetupDlg::OnKillFocus, this);
    m_pLevelSpin->Bind(wxEVT_SPIN_UP, &CDataTrgSetupDlg::OnSpin, this);
    m_pLevelSpin->Bind(wxEVT_SPIN_DOWN, &CDataTrgSetupDlg::OnSpin, this);
    Bind(wxEVT_BUTTON, &CDataTrgSetupDlg::OnOk, this, wxID_OK);
    // The technician comes here to type a level.
    m_pLevelEdit->SetFocus();
    m_pLevelEdit->SelectAll();
}

void CDataTrgSetupDlg::ShowLevel() {
    m_pLevelEdit->ChangeValue(wxString::FromUTF8(m_Level.LevelText()));
    m_pUnit->SetLabel(wxString::FromUTF8(m_Level.UnitText()));
}

void CDataTrgSetupDlg::AcceptTypedLevel() {
    std::string text;
    if (!TakeTypedText(m_pLevelEdit, text)) return;
    m_Level.TypeLevel(text);
    // A refused text gives way to the level it left unchanged.
    ShowLevel();
}

void CDataTrgSetupDlg::OnKillFocus(wxFocusEvent& event) {
    event.Skip();
    AcceptTypedLevel();
}

void CDataTrgSetupDlg::OnSpin(wxSpinEvent& event) {
    AcceptTypedLevel();
    m_Level.Spin(TakeSpinStep(event));
    ShowLevel();
}

bool CDataTrgSetupDlg::TransferDataFromWindow() {
    AcceptTypedLevel();
    return true;
}

void CDataTrgSetupDlg::OnOk(wxCommandEvent&) {
    AcceptTypedLevel();
    WriteEditedTrigger(*m_pItem, m_Level.Level(), Chosen(m_Slope), Chosen(m_Combination));
    testhook::Report(testevent::TriggerSetupOkLevel(m_Level.Level()));
    EndModal(wxID_OK);
}

// --- State items --------------------------------------------------------

CSwitchTrgSetupDlg::CSwitchTrgSetupDlg(CCtrlDataListItem& item, wxWindow* parent)
    : CTriggerDialogBase(parent, "IDL_RES_SETUP_DATATRG_TITLE", kHelpSwitchTrgSetup),
      m_pItem(&item),
      m_Trigger(item.m_EditTrigger),
      m_States(DisplayStates(item)) {
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    AddSource(sizer, item.m_szName);
    auto* level = new wxBoxSizer(wxHORIZONTAL);
    level->Add(new wxStaticText(this, 1113, Text("IDL_RES_LEVEL")), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 8);
    wxArrayString texts;
    for (const DISPLAY_STATE& s : m_States) texts.Add(wxString::FromUTF8(s.text));
    m_pState = new wxChoice(this, 1042, wxDefaultPosition, wxDefaultSize, texts);
    level->Add(m_pState, 1, wxEXPAND);
    sizer->Add(level, 0, wxEXPAND | wxLEFT | wxRIGHT, 8);
    sizer->Add(AddRadios("IDL_RES_SLOPE_CONDITION", {{1040, "IDL_RES_ON"}, {1041, "IDL_RES_OFF"}}, m_Edge), 0,
               wxEXPAND | wxALL, 8);
    sizer->Add(AddRadios("IDL_RES_COMBINATION", {{1038, "IDL_RES_OR"}, {1039, "IDL_RES_AND"}}, m_Combination),
               0, wxEXPAND | wxLEFT | wxRIGHT, 8);
    FinishLayout(sizer);
    const int row = DisplayStateRow(m_States, m_Trigger.m_nLevel);
    if (row >= 0) m_pState->SetSelection(row);
    Choose(m_Edge, TriggerChoice(m_Trigger.m_nSlope, 2));
    Choose(m_Combination, TriggerChoice(m_Trigger.m_nCombination, 2));
    Bind(wxEVT_BUTTON, &CSwitchTrgSetupDlg::OnOk, this, wxID_OK);
    m_pState->SetFocus();
}

void CSwitchTrgSetupDlg::OnOk(wxCommandEvent&) {
    const int row = m_pState->GetSelection();
    // No state chosen: nothing is written and the dialog stays.
    if (row < 0 || static_cast<std::size_t>(row) >= m_States.size()) return;
    WriteEditedTrigger(*m_pItem, static_cast<std::uint32_t>(m_States[static_cast<std::size_t>(row)].level),
                       Chosen(m_Edge), Chosen(m_Combination));
    testhook::Report(testevent::TriggerSetupOkState(m_States[static_cast<std::size_t>(row)].text));
    EndModal(wxID_OK);
}

bool TakeTypedText(wxTextCtrl* edit, std::string& text) {
    if (!edit->IsModified()) return false;
    edit->DiscardEdits();
    text = edit->GetValue().utf8_string();
    return true;
}

int TakeSpinStep(wxSpinEvent& event) {
    if (auto* spin = dynamic_cast<wxSpinButton*>(event.GetEventObject())) spin->SetValue(0);
    event.Veto();
    return event.GetEventType() == wxEVT_SPIN_UP ? 1 : -1;
}

bool RunTriggerSetup(CCtrlDataListItem& item, wxWindow* parent) {
    testhook::Report(testevent::TriggerSetupOpened(item.m_szName));
    if (item.m_nValueClass == VALUE_CLASS_NUMERIC) {
        CDataTrgSetupDlg dialog(item, parent);
        return dialog.ShowModal() == wxID_OK;
    }
    CSwitchTrgSetupDlg dialog(item, parent);
    return dialog.ShowModal() == wxID_OK;
}

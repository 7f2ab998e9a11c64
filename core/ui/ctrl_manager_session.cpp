// The manager's ECU session: the identified ECU's database, its system, the
// identification pick, the lamp, units.
#include "core/comm/result_code.h"
#include "core/db/diag_system_table.h"
#include "core/db/vehicle_db_catalog.h"
#include "core/text/dictionary.h"
#include "core/ui/cid_list_dlg.h"
#include "core/ui/ctrl_manager.h"
#include "core/ui/ctrl_manager_catalog.h"
#include "core/ui/lamp_status_bar.h"
#include "core/ui/test_events.h"
#include "core/ui/test_hook.h"

CVehicleDbCatalog* CCtrlManager::GetCatalog() {
    return m_pCatalog ? &m_pCatalog->Catalog : nullptr;
}

std::uint32_t CCtrlManager::GetAvailableItems() {
    return m_pSettingsData ? m_pSettingsData->m_nAvailableItems : 0;
}

const DB_ECU* CCtrlManager::LoadDatabase(const std::uint8_t ident1[16], const std::uint8_t ident2[16]) {
    const DB_ECU* ecu = nullptr;
    if (CVehicleDbCatalog* catalog = GetCatalog()) m_Bridge.LoadDatabase(*catalog, ident1, ident2, &ecu);
    return ecu;
}

bool CCtrlManager::OpenEcu(const std::uint8_t ident1[16], const std::uint8_t ident2[16],
                           std::uint32_t popFlags) {
    const bool opened = m_Bridge.OpenEcu(*this, ident1, ident2, popFlags);
    testhook::Report(opened ? testevent::kEcuOpened : testevent::kEcuNotOpened);
    return opened;
}

void CCtrlManager::ShowError(std::uint32_t code) {
    BeginModal();
    ShowErrorBox(code, 0);
    EndModal();
}

bool CCtrlManager::PickEcuIdent(std::string& chosen) {
    CCidListDlg dlg(m_pFrame);
    std::vector<std::string> ids;
    if (CVehicleDbCatalog* catalog = GetCatalog()) catalog->ListIdents(0x10000u | m_Bridge.EcuAddress(), ids);
    for (const std::string& id : ids) dlg.AddId(id);
    BeginModal();
    const int result = dlg.ShowModal();
    EndModal();
    if (result != wxID_OK) return false;
    chosen = dlg.GetChoice();
    return true;
}

void CCtrlManager::SetSessionActive(bool active) {
    m_Bridge.SetSessionActive(active);
}

void CCtrlManager::BuildSystemMenu() {
    CVehicleDbCatalog* catalog = GetCatalog();
    m_Bridge.BuildSystemMenu([catalog](std::uint32_t id) { return catalog && catalog->HasSystem(id); });
}

bool CCtrlManager::SelectSystem(std::uint32_t linkId, std::uint32_t& firstFormId) {
    if (m_pSettingsData) {
        m_Bridge.SetUnits(m_pSettingsData->m_Units, m_pSettingsData->m_nSIUnit);
    }
    if (!m_Bridge.SelectSystem(linkId)) return false;
    firstFormId = m_Bridge.GetEcuLink()->firstFormId;
    if (m_pFrame) m_pFrame->SetTitle(wxString::FromUTF8(LookupText("IDL_RES_MAINFRAME")));
    testhook::Report(testevent::SystemSelected(linkId));
    return true;
}

bool CCtrlManager::ApplyUnits(bool save) {
    if (save && m_pSettingsData && !m_pSettingsData->SaveSettings()) return false;
    if (m_pSettingsData) {
        m_Bridge.SetUnits(m_pSettingsData->m_Units, m_pSettingsData->m_nSIUnit);
    }
    m_Bridge.ApplyUnitsToItems();
    for (IForm* form : m_Forms.Stack()) form->OnUnitsChanged();
    return true;
}

void CCtrlManager::ToggleSIUnit() {
    if (m_pSettingsData) {
        m_pSettingsData->m_nSIUnit = 1 - m_pSettingsData->m_nSIUnit;
        for (auto& row : m_pSettingsData->m_Units) row.bSI = m_pSettingsData->m_nSIUnit;
    }
    ApplyUnits(false);
    testhook::Report(testevent::Units(GetSIKeyName()));
}

const char* CCtrlManager::GetSIKeyName() const {
    return m_pSettingsData && m_pSettingsData->m_nSIUnit == 1 ? "IDL_RES_FUNCKEY_NONSI"
                                                              : "IDL_RES_FUNCKEY_SI";
}

bool CCtrlManager::IsGenericObdSession() {
    return m_Bridge.SystemId() == SYSTEM_ID_OBD;
}

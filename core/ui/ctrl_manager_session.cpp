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
    return Catalog ? &Catalog->Catalog : nullptr;
}

std::uint32_t CCtrlManager::GetAvailableItems() {
    return SettingsData ? SettingsData->AvailableItems : 0;
}

const DB_ECU* CCtrlManager::LoadDatabase(const std::uint8_t ident1[16], const std::uint8_t ident2[16]) {
    const DB_ECU* ecu = nullptr;
    if (CVehicleDbCatalog* catalog = GetCatalog()) Bridge.LoadDatabase(*catalog, ident1, ident2, &ecu);
    return ecu;
}

bool CCtrlManager::OpenEcu(const std::uint8_t ident1[16], const std::uint8_t ident2[16],
                           std::uint32_t popFlags) {
    const bool opened = Bridge.OpenEcu(*this, ident1, ident2, popFlags);
    testhook::Report(opened ? testevent::kEcuOpened : testevent::kEcuNotOpened);
    return opened;
}

void CCtrlManager::ShowError(std::uint32_t code) {
    BeginModal();
    ShowErrorBox(code, 0);
    EndModal();
}

bool CCtrlManager::PickEcuIdent(std::string& chosen) {
    CCidListDlg dlg(Frame);
    std::vector<std::string> ids;
    if (CVehicleDbCatalog* catalog = GetCatalog()) catalog->ListIdents(0x10000u | Bridge.EcuAddress(), ids);
    for (const std::string& id : ids) dlg.AddId(id);
    BeginModal();
    const int result = dlg.ShowModal();
    EndModal();
    if (result != wxID_OK) return false;
    chosen = dlg.GetChoice();
    return true;
}

void CCtrlManager::SetSessionActive(bool active) {
    Bridge.SetSessionActive(active);
}

void CCtrlManager::BuildSystemMenu() {
    CVehicleDbCatalog* catalog = GetCatalog();
    Bridge.BuildSystemMenu([catalog](std::uint32_t id) { return catalog && catalog->HasSystem(id); });
}

bool CCtrlManager::SelectSystem(std::uint32_t linkId, std::uint32_t& firstFormId) {
    if (SettingsData) {
        Bridge.SetUnits(SettingsData->Units, SettingsData->SIUnit);
    }
    if (!Bridge.SelectSystem(linkId)) return false;
    firstFormId = Bridge.GetEcuLink()->firstFormId;
    if (Frame) Frame->SetTitle(wxString::FromUTF8(LookupText("IDL_RES_MAINFRAME")));
    testhook::Report(testevent::SystemSelected(linkId));
    return true;
}

bool CCtrlManager::ApplyUnits(bool save) {
    if (save && SettingsData && !SettingsData->SaveSettings()) return false;
    if (SettingsData) {
        Bridge.SetUnits(SettingsData->Units, SettingsData->SIUnit);
    }
    Bridge.ApplyUnitsToItems();
    for (IForm* form : Forms.Stack()) form->OnUnitsChanged();
    return true;
}

void CCtrlManager::ToggleSIUnit() {
    if (SettingsData) {
        SettingsData->SIUnit = 1 - SettingsData->SIUnit;
        for (auto& row : SettingsData->Units) row.bSI = SettingsData->SIUnit;
    }
    ApplyUnits(false);
    testhook::Report(testevent::Units(GetSIKeyName()));
}

const char* CCtrlManager::GetSIKeyName() const {
    return SettingsData && SettingsData->SIUnit == 1 ? "IDL_RES_FUNCKEY_NONSI" : "IDL_RES_FUNCKEY_SI";
}

bool CCtrlManager::IsGenericObdSession() {
    return Bridge.SystemId() == SYSTEM_ID_OBD;
}

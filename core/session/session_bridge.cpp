#include "core/session/session_bridge.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/db/diag_system_table.h"
#include "core/db/vehicle_db.h"
#include "core/db/vehicle_db_catalog.h"
#include "core/session/form_base.h"

namespace {

DB_MENU MakeMainMenu() {
    DB_MENU m{};
    m.id = kMainMenuId;
    m.helpContextId = 10025;
    m.title = "IDL_RES_MENUTITLE_MAIN_MENU";
    const struct {
        const char* label;
        std::uint32_t display;
        std::uint32_t action;
    } items[] = {{"IDL_RES_MENUITEM_STARTDIAG", 0, kStartDiagFormId},
                 {"IDL_RES_MENUITEM_LOAD", 1, 0xF0000},
                 {"IDL_MENU_VMQ_OPE_MANUAL", 0, 0xF0001},
                 {"IDL_MENU_VMQ_MODELLIST", 0, 0xF0002},
                 {"IDL_RES_MENUITEM_QUIT", 1, 0}};
    int i = 0;
    for (const auto& it : items) {
        m.items[i].displayFlags = it.display;
        m.items[i].label = it.label;
        m.items[i].action = it.action;
        ++i;
    }
    return m;
}

}  // namespace

const DB_MENU& MainMenuRecord() {
    static const DB_MENU menu = MakeMainMenu();
    return menu;
}

const char* DtcSuffix(std::uint8_t status) {
    if (status & 0x01) return "-H";
    if (status & 0x02) return "-L";
    return "";
}

std::string DtcCodeText(std::uint16_t code) {
    char text[8];
    std::snprintf(text, sizeof text, "%c%04X", "PCBU"[code >> 14], static_cast<unsigned>(code & 0x3FFF));
    return text;
}

CSessionBridge::CSessionBridge(Poster poster, TextLookup lookup)
    : PostToThread(std::move(poster)), Lookup(std::move(lookup)) {}

CSessionBridge::~CSessionBridge() {
    // Items may point into the module's records, so they go first.
    DataItems.clear();
    FreezeFrameItems.clear();
    DtcDefs.clear();
    ControlItems.clear();
    EcuLink = nullptr;
}

void CSessionBridge::Post(std::uint32_t message, void* request, CFormBase* form) {
    Waiters.Push(form, message, request);
    // Refused: no reply will come, so the screen does not wait for one.
    if (!PostToThread || !PostToThread(message, request)) Waiters.DropNewest();
}

void CSessionBridge::PostConnect(PT_CONNECT* request, CFormBase* form) {
    ProtocolId = 0;
    Post(WM_PT_CONNECT, request, form);
}
void CSessionBridge::PostDisconnect(CFormBase* form) {
    Post(WM_PT_DISCONNECT, nullptr, form);
}
void CSessionBridge::PostTransaction(PT_TRANSACTION* request, CFormBase* form) {
    Post(WM_PT_TRANSACT, request, form);
}
void CSessionBridge::PostFastInit(PT_FASTINIT* request, CFormBase* form) {
    TesterAddress = 0;
    EcuAddress = 0;
    HeaderFlags = 0;
    Post(WM_PT_FASTINIT, request, form);
}
void CSessionBridge::PostFiveBaudInit(PT_FIVEBAUD* request, CFormBase* form) {
    TesterAddress = 0;
    EcuAddress = 0;
    HeaderFlags = 0;
    Post(WM_PT_FIVEBAUDINIT, request, form);
}
void CSessionBridge::PostSetConfig(SCONFIG_LIST* request, CFormBase* form) {
    Post(WM_PT_SETCONFIG, request, form);
}

void CSessionBridge::SetSessionActive(bool active) {
    SessionActive = active;
    // A session set again (a new initialisation) gets its keep-alive from its own first answer.
    if (!active && KeepAliveStarted && KeepAlive) KeepAlive(nullptr);
    KeepAliveStarted = false;
    if (Lamp) Lamp(active);
}

bool CSessionBridge::Dispatch(std::uint32_t reply, void* request, std::uint32_t result) {
    // CAN ECUs keep no session that could time out.
    const bool needsKeepAlive = !(SystemId == SYSTEM_ID_OBD && ProtocolId == ISO15765);
    if (reply == WM_PT_TRANSACT_DONE && result == 0 && request && SessionActive && !KeepAliveStarted &&
        KeepAlive && needsKeepAlive &&
        !HoldsStopCommunication(*static_cast<const PT_TRANSACTION*>(request))) {
        PASSTHRU_MSG testerPresent;
        std::memset(&testerPresent, 0, sizeof testerPresent);
        // Generic OBD-II knows no testerPresent: any request keeps the ECUs awake.
        const std::uint8_t supportedPids = 0x00;
        if (SystemId == SYSTEM_ID_OBD)
            BuildRequest(&testerPresent, REQ_OBD_CURRENT_DATA, &supportedPids, 0, 0, 0, GetRequestSession());
        else
            BuildRequest(&testerPresent, REQ_TESTER_PRESENT, nullptr, 0, 0, 0, GetRequestSession());
        KeepAlive(&testerPresent);
        KeepAliveStarted = true;
    }
    // The connection state follows these replies even without a waiter.
    if (reply == WM_PT_CONNECT_DONE && result == 0 && request) {
        Connected = true;
        ProtocolId = static_cast<PT_CONNECT*>(request)->ProtocolID;
    }
    if (reply == WM_PT_DISCONNECT_DONE) {
        Connected = false;
        ProtocolId = 0;
    }
    CFormBase* form = nullptr;
    if (!Waiters.Take(reply, request, form)) return false;
    if ((reply == WM_PT_READMSGS_DONE || reply == WM_PT_TRANSACT_DONE) && Lamp) Lamp(true);
    if (!form) return true;
    switch (reply) {
        case WM_PT_CONNECT_DONE:
            form->OnConnectDone(static_cast<PT_CONNECT*>(request), result);
            break;
        case WM_PT_DISCONNECT_DONE:
            form->OnDisconnectDone(result);
            break;
        case WM_PT_WRITEMSGS_DONE:
            form->OnWriteMsgsDone(static_cast<PT_MSGS*>(request), result);
            break;
        case WM_PT_READMSGS_DONE:
            form->OnReadMsgsDone(static_cast<PT_MSGS*>(request), result);
            break;
        case WM_PT_TRANSACT_DONE:
            form->OnTransactionDone(static_cast<PT_TRANSACTION*>(request), result);
            break;
        case WM_PT_FASTINIT_DONE:
            form->OnFastInitDone(static_cast<PT_FASTINIT*>(request), result);
            break;
        case WM_PT_FIVEBAUDINIT_DONE:
            form->OnFiveBaudInitDone(static_cast<PT_FIVEBAUD*>(request), result);
            break;
        case WM_PT_SETCONFIG_DONE:
            form->OnSetConfigDone(static_cast<SCONFIG_LIST*>(request), result);
            break;
        case WM_PT_READVERSION_DONE:
            form->OnReadVersionDone(static_cast<PT_VERSION*>(request), result);
            break;
        case WM_PT_NOP_DONE:
            form->OnNopDone(request, result);
            break;
        default:
            break;
    }
    return true;
}

void CSessionBridge::GetEcuIdents(std::uint8_t ident1[16], std::uint8_t ident2[16]) const {
    std::memcpy(ident1, Ident1, 16);
    std::memcpy(ident2, Ident2, 16);
}

bool CSessionBridge::LoadDatabase(CVehicleDbCatalog& catalog, const std::uint8_t ident1[16],
                                  const std::uint8_t ident2[16], const DB_ECU** ecu) {
    if (ecu) *ecu = nullptr;
    // The link and the items point into the old module's records.
    EcuLink = nullptr;
    DataItems.clear();
    FreezeFrameItems.clear();
    DtcDefs.clear();
    ControlItems.clear();
    // Screens created under the old database keep it loaded through their pins.
    Database.reset();
    std::unique_ptr<CVehicleDb> db = catalog.CreateDb(SystemId, ident1);
    if (!db) return false;
    Database = std::move(db);
    if (ecu) *ecu = Database->GetEcuRecord();
    std::memcpy(Ident1, ident1, 16);
    std::memcpy(Ident2, ident2, 16);
    return ecu ? *ecu != nullptr : Database->GetEcuRecord() != nullptr;
}

bool CSessionBridge::KnowsEcuLink(std::uint32_t linkId) const {
    return Database && Database->GetEcuLink(linkId) != nullptr;
}

void CSessionBridge::Pin(std::uint64_t formSerial) {
    if (Database) Pins[formSerial] = Database;
}

void CSessionBridge::Unpin(std::uint64_t formSerial) {
    Pins.erase(formSerial);
}

std::size_t CSessionBridge::LoadedDatabaseCount() const {
    std::vector<const CVehicleDb*> seen;
    if (Database) seen.push_back(Database.get());
    for (const auto& [serial, db] : Pins)
        if (std::find(seen.begin(), seen.end(), db.get()) == seen.end()) seen.push_back(db.get());
    return seen.size();
}

bool CSessionBridge::SelectSystem(std::uint32_t linkId) {
    const std::uint32_t id = linkId & 0x0FFFFFFF;
    if (id < 0x320000 || id > 0x32FFFF) return false;
    DataItems.clear();
    FreezeFrameItems.clear();
    DtcDefs.clear();
    ControlItems.clear();
    EcuLink = Database ? Database->GetEcuLink(linkId) : nullptr;
    if (!EcuLink) return false;
    if (!Database->GetOptionBytes(EcuLink->optionBytesId, OptionBytes)) {
        EcuLink = nullptr;
        return false;
    }
    if (LoadSystemSettings) LoadSystemSettings(linkId);
    // A list that fails to load stays empty; the system is selected all the same.
    Database->LoadDtcDefs(linkId, DtcDefs);
    Database->LoadDataItems(linkId, DataItems);
    if (SystemId == SYSTEM_ID_OBD) KeepSupportedObdItems(DataItems, ObdSupportedPids);
    for (auto& item : DataItems) item.ApplyUnits(Units.data(), 4);
    if (SystemId == SYSTEM_ID_OBD)
        MergeObdFreezeFrameItems(FreezeFrameItems, DataItems);
    else
        Database->LoadFreezeFrameItems(linkId, FreezeFrameItems);
    for (auto& item : FreezeFrameItems) item.ApplyUnits(Units.data(), 4);
    Database->LoadControlItems(linkId, ControlItems);
    for (auto& item : ControlItems) item.ApplyUnits(Units.data(), 4);
    return true;
}

const DB_MENU* CSessionBridge::GetMenuRecord(std::uint32_t menuId) const {
    const std::uint32_t id = menuId & 0x0FFFFFFF;
    if (id == kMainMenuId) return &MainMenuRecord();
    if (id == kSystemMenuId) return SystemMenuBuilt ? &SystemMenu : nullptr;
    if (id < 0x8000 || !Database) return nullptr;
    return Database->GetMenuRecord(LinkId(), menuId);
}

const DB_FUNC_DATALIST* CSessionBridge::GetDataListFunc(std::uint32_t id) const {
    return Database ? Database->GetDataListFunc(LinkId(), id) : nullptr;
}
const DB_FUNC_DTC* CSessionBridge::GetDtcFunc(std::uint32_t id) const {
    return Database ? Database->GetDtcFunc(LinkId(), id) : nullptr;
}
const DB_FUNC_CLEARDTC* CSessionBridge::GetClearDtcFunc(std::uint32_t id) const {
    return Database ? Database->GetClearDtcFunc(LinkId(), id) : nullptr;
}
const DB_FUNC_FREEZEFRAME* CSessionBridge::GetFreezeFrameFunc(std::uint32_t id) const {
    return Database ? Database->GetFreezeFrameFunc(LinkId(), id) : nullptr;
}
const DB_CONTROL_DESC* CSessionBridge::GetControlDesc(std::uint32_t id) const {
    return Database ? Database->GetControlDesc(LinkId(), id) : nullptr;
}
const DB_ACTIVE_TEST* CSessionBridge::GetActiveTest(std::uint32_t id) const {
    return Database ? Database->GetActiveTest(LinkId(), id) : nullptr;
}

std::vector<PRINT_HEADER_LINE> CSessionBridge::VehicleInfo(const HeaderLookup& lookup) const {
    if (SystemId != SYSTEM_ID_OBD) return {};
    return VehicleInfoLines(ObdVin, ObdCalibrationIds, ObdCvns, lookup);
}

DTC_TEXT CSessionBridge::GetDtcText(std::uint16_t code, std::uint8_t status) const {
    DTC_TEXT t;
    t.Suffix = DtcSuffix(status);
    t.Code = DtcCodeText(code);
    const auto it = std::find_if(DtcDefs.begin(), DtcDefs.end(), [&](const CCtrlDtcRecord& d) {
        return d.m_wDtcCode == code && (status & d.m_nStatusMask) == d.m_nStatusValue;
    });
    if (it != DtcDefs.end())
        t.Description.assign(it->m_szText, strnlen(it->m_szText, sizeof it->m_szText));
    else
        t.Description = Lookup ? Lookup(SystemId == SYSTEM_ID_OBD ? "IDL_OBD_DTC_NO_DESCRIPTION"
                                                                  : "IDL_RES_DTC_UNDEFINED")
                               : std::string();
    return t;
}

bool CSessionBridge::TestOption(std::uint8_t index, std::uint8_t mask) const {
    return mask == 0 || (OptionBytes[index] & mask) != 0;
}

bool CSessionBridge::GetSystemName(std::string& name) const {
    const DIAG_SYSTEM* row = FindDiagSystem(SystemId);
    if (!row) return false;
    name = Lookup ? Lookup(row->pszName) : std::string(row->pszName);
    return true;
}

void CSessionBridge::BuildSystemMenu(const std::function<bool(std::uint32_t)>& hasSystem) {
    SystemMenu = DB_MENU{};
    SystemMenu.id = kSystemMenuId;
    SystemMenu.helpContextId = 10002;
    SystemMenu.title = "IDL_RES_MENUTYTLE_SELSYS";
    int n = 0;
    // The systems with a module first; those without follow, greyed, so the
    // technician sees why they cannot be chosen.
    for (const bool withModule : {true, false}) {
        for (std::uint32_t i = 0; n < 31; ++i) {
            const DIAG_SYSTEM* row = GetDiagSystemRow(i);
            if (!row) break;
            if ((hasSystem && hasSystem(row->nSystemId)) != withModule) continue;
            SystemMenu.items[n].displayFlags = withModule ? 2 : 2 | kSystemNoModule;
            SystemMenu.items[n].label = row->pszName;
            SystemMenu.items[n].action = row->nSystemId;
            ++n;
        }
    }
    SystemMenu.items[n].displayFlags = 1;
    SystemMenu.items[n].label = "IDL_RES_MENUITEM_QUIT";
    SystemMenu.items[n].action = 0;
    SystemMenuBuilt = true;
}

bool CSessionBridge::EnableSystemMenuItem(std::uint32_t systemId) {
    for (int i = 0; i < 31 && SystemMenu.items[i].label; ++i) {
        if (SystemMenu.items[i].action == systemId && !(SystemMenu.items[i].displayFlags & kSystemNoModule)) {
            SystemMenu.items[i].displayFlags &= ~2u;
            return true;
        }
    }
    return false;
}

void CSessionBridge::ApplyUnitsToItems() {
    for (auto& item : DataItems) item.ApplyUnits(Units.data(), 4);
    for (auto& item : FreezeFrameItems) item.ApplyUnits(Units.data(), 4);
    for (auto& item : ControlItems) item.ApplyUnits(Units.data(), 4);
}

void CSessionBridge::ToggleSIUnit() {
    SIUnit = 1 - SIUnit;
    for (auto& row : Units) row.bSI = SIUnit;
    ApplyUnitsToItems();
}

std::string CSessionBridge::GetSIKeyText() const {
    const char* key = SIUnit == 1 ? "IDL_RES_FUNCKEY_NONSI" : "IDL_RES_FUNCKEY_SI";
    return Lookup ? Lookup(key) : std::string(key);
}

void KeepSupportedObdItems(std::vector<CCtrlDataListItem>& items, const std::bitset<256>& supported) {
    std::erase_if(items, [&](const CCtrlDataListItem& item) {
        return item.m_Request.code == REQ_OBD_CURRENT_DATA && !supported.test(item.m_Request.params[0]);
    });
}

/*
 * Holds the state that the screens of a diagnostic session share and carries their requests to the
 * communication thread and the replies back. A Post call queues the screen as a waiter and hands
 * the request over; Dispatch later matches the reply, updates connection and keep-alive state, and
 * then calls the waiting screen. LoadDatabase has to supply a database before SelectSystem can
 * fill the item lists, and both read the system id, so that must be set first. The record lookups
 * then work within the selected link. Pins share ownership of a database, so replacing the current
 * one does not unload it under a screen.
 */
#include "core/session/session_bridge.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/db/diag_system_table.h"
#include "core/db/vehicle_db.h"
#include "core/db/vehicle_db_catalog.h"
#include "core/items/obd_ecu_items.h"
#include "core/session/form_base.h"

namespace {

DB_MENU MakeMainMenu() {
    // Value initialisation leaves the unused item slots with null labels; the loop in
    // EnableSystemMenuItem relies on the same convention to find a menu's end.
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
    // Built on the first call and kept until the program ends, so callers may hold the reference
    // or its address.
    static const DB_MENU menu = MakeMainMenu();
    return menu;
}

// Bit 0 is tested first and wins: status 0x03 gives "-H", 0x02 gives "-L" and 0x04 gives an empty
// suffix.
const char* DtcSuffix(std::uint8_t status) {
    if (status & 0x01) return "-H";
    if (status & 0x02) return "-L";
    return "";
}

// The top two bits pick the letter and the other fourteen print as four hex digits. For 0xC100 the
// index is 3, so the letter is U, and the rest is 0x0100, giving "U0100". The result has five
// characters, which fit the buffer with their terminator.
std::string DtcCodeText(std::uint16_t code) {
    char text[8];
    std::snprintf(text, sizeof text, "%c%04X", "PCBU"[code >> 14], static_cast<unsigned>(code & 0x3FFF));
    return text;
}

CSessionBridge::CSessionBridge(Poster poster, TextLookup lookup)
    : m_fnPostToThread(std::move(poster)), m_fnLookup(std::move(lookup)) {}

CSessionBridge::~CSessionBridge() {
    // Items may point into the module's records, so they go first.
    ClearItems();
    m_pEcuLink = nullptr;
}

void CSessionBridge::ClearItems() {
    m_DataItems.clear();
    m_FreezeFrameItems.clear();
    m_DtcDefs.clear();
    m_ControlItems.clear();
}

// The waiter is queued before the request is handed over, so a reply that arrives during the call
// already finds it. DropNewest relies on this entry still being the last one when the poster
// returns. A bridge without a poster treats each request as refused.
void CSessionBridge::Post(const CThreadRequest& request, CFormBase* form) {
    m_Waiters.Push(form, request);
    // Refused: no reply will come, so the screen does not wait for one.
    if (!m_fnPostToThread || !m_fnPostToThread(request.Message(), request.Address())) m_Waiters.DropNewest();
}

void CSessionBridge::PostConnect(PT_CONNECT* request, CFormBase* form) {
    // The old protocol must not outlive the attempt: it stays 0 unless Dispatch sees a successful
    // connect reply, which sets it from the request's record.
    m_nProtocolId = 0;
    Post(CThreadRequest::Connect(request), form);
}
void CSessionBridge::PostDisconnect(CFormBase* form) {
    Post(CThreadRequest::Disconnect(), form);
}
void CSessionBridge::PostTransaction(PT_TRANSACTION* request, CFormBase* form) {
    Post(CThreadRequest::Transaction(request), form);
}
void CSessionBridge::PostFastInit(PT_FASTINIT* request, CFormBase* form) {
    // Addresses and header flags belong to the previous initialisation. They stay 0 in
    // GetRequestSession until the setters store new ones; the protocol id is kept, since the
    // connection itself does not change.
    m_nTesterAddress = 0;
    m_nEcuAddress = 0;
    m_nHeaderFlags = 0;
    Post(CThreadRequest::FastInit(request), form);
}
void CSessionBridge::PostFiveBaudInit(PT_FIVEBAUD* request, CFormBase* form) {
    m_nTesterAddress = 0;
    m_nEcuAddress = 0;
    m_nHeaderFlags = 0;
    Post(CThreadRequest::FiveBaudInit(request), form);
}
void CSessionBridge::PostSetConfig(SCONFIG_LIST* request, CFormBase* form) {
    Post(CThreadRequest::SetConfig(request), form);
}

// Only stores the values. The bSI fields of the table are taken as given and not aligned with
// siUnit, so the caller must pass a matching pair.
void CSessionBridge::SetUnits(const std::array<UNIT_SETTING, 4>& units, std::uint32_t siUnit) {
    m_Units = units;
    m_nSIUnit = siUnit;
}

// Clears the identification texts only; the supported PIDs and the review item ids stay as they
// are.
void CSessionBridge::ClearObdInfo() {
    m_strObdVin.clear();
    m_ObdCalibrationIds.clear();
    m_ObdCvns.clear();
}

bool CSessionBridge::OpenEcu(IOpenEcuHost& host, const std::uint8_t ident1[16], const std::uint8_t ident2[16],
                             std::uint32_t popFlags) {
    // The leading :: is needed, because inside the class the plain name would find this member
    // instead of the free function.
    return ::OpenEcu(host, m_bPickInProgress, ident1, ident2, popFlags);
}

void CSessionBridge::SetSessionActive(bool active) {
    m_bSessionActive = active;
    // A session set again (a new initialisation) gets its keep-alive from its own first answer.
    if (!active && m_bKeepAliveStarted && m_fnKeepAlive) m_fnKeepAlive(nullptr);
    // Cleared on activation as well, so the next successful transaction can start a fresh
    // keep-alive with the new session's addresses.
    m_bKeepAliveStarted = false;
    if (m_fnLamp) m_fnLamp(active);
}

bool CSessionBridge::Dispatch(std::uint32_t reply, void* request, std::uint32_t result) {
    CFormBase* form = nullptr;
    CThreadRequest posted;
    // Take also removes the entry, so a handler called below can post again without its new
    // request being confused with the one just answered.
    const bool waited = m_Waiters.Take(reply, request, form, posted);
    // The session's state follows these replies even without a waiter: the record is then the
    // one the reply's number names.
    const CThreadRequest answered = waited ? posted : CThreadRequest::OfReply(reply, request);
    // CAN ECUs keep no session that could time out.
    const bool needsKeepAlive = !(m_nSystemId == SYSTEM_ID_OBD && m_nProtocolId == ISO15765);
    const PT_TRANSACTION* transaction = answered.Get<PT_TRANSACTION>();
    // Starts the keep-alive at most once per activation, as m_bKeepAliveStarted blocks repeats
    // until SetSessionActive clears it. A failed transaction does not start it, and neither does
    // one that holds a stop-communication request, which would otherwise be followed by messages
    // meant to keep the session open.
    if (reply == WM_PT_TRANSACT_DONE && result == 0 && transaction && m_bSessionActive &&
        !m_bKeepAliveStarted && m_fnKeepAlive && needsKeepAlive && !HoldsStopCommunication(*transaction)) {
        PASSTHRU_MSG testerPresent;
        std::memset(&testerPresent, 0, sizeof testerPresent);
        // Generic OBD-II knows no testerPresent: any request keeps the ECUs awake.
        const std::uint8_t supportedPids = 0x00;
        if (m_nSystemId == SYSTEM_ID_OBD)
            BuildRequest(&testerPresent, REQ_OBD_CURRENT_DATA, &supportedPids, 0, 0, 0, GetRequestSession());
        else
            BuildRequest(&testerPresent, REQ_TESTER_PRESENT, nullptr, 0, 0, 0, GetRequestSession());
        // The message is a local variable, so the pointer is valid only during this call; a
        // receiver that needs it longer has to copy it.
        m_fnKeepAlive(&testerPresent);
        m_bKeepAliveStarted = true;
    }
    const PT_CONNECT* connect = answered.Get<PT_CONNECT>();
    if (reply == WM_PT_CONNECT_DONE && result == 0 && connect) {
        m_bConnected = true;
        m_nProtocolId = connect->ProtocolID;
    }
    // The result is not consulted: after a failed disconnect the bridge also counts as
    // unconnected.
    if (reply == WM_PT_DISCONNECT_DONE) {
        m_bConnected = false;
        m_nProtocolId = 0;
    }
    if (!waited) return false;
    if ((reply == WM_PT_READMSGS_DONE || reply == WM_PT_TRANSACT_DONE) && m_fnLamp) m_fnLamp(true);
    // A null form means the screen was destroyed after posting. The reply still counts as taken,
    // and the state changes above have been made.
    if (form) posted.Deliver(*form, result);
    return true;
}

// Gives the identifications of the last database that was created; a failed LoadDatabase leaves
// the earlier ones in place.
void CSessionBridge::GetEcuIdents(std::uint8_t ident1[16], std::uint8_t ident2[16]) const {
    std::memcpy(ident1, m_Ident1, 16);
    std::memcpy(ident2, m_Ident2, 16);
}

bool CSessionBridge::LoadDatabase(CVehicleDbCatalog& catalog, const std::uint8_t ident1[16],
                                  const std::uint8_t ident2[16], const DB_ECU** ecu) {
    if (ecu) *ecu = nullptr;
    // The link and the items point into the old module's records.
    m_pEcuLink = nullptr;
    ClearItems();
    // Screens created under the old database keep it loaded through their pins.
    m_pDatabase.reset();
    // The old database has already been given up here, so a failure leaves the bridge with no
    // current database, link or items. Only the first identification chooses the module; the
    // second is just stored.
    std::unique_ptr<CVehicleDb> db = catalog.CreateDb(m_nSystemId, ident1);
    if (!db) return false;
    m_pDatabase = std::move(db);
    if (ecu) *ecu = m_pDatabase->GetEcuRecord();
    std::memcpy(m_Ident1, ident1, 16);
    std::memcpy(m_Ident2, ident2, 16);
    // False can also mean that the database was loaded but has no ECU record; it then stays
    // current.
    return ecu ? *ecu != nullptr : m_pDatabase->GetEcuRecord() != nullptr;
}

bool CSessionBridge::KnowsEcuLink(std::uint32_t linkId) const {
    return m_pDatabase && m_pDatabase->GetEcuLink(linkId) != nullptr;
}

void CSessionBridge::Pin(std::uint64_t formSerial) {
    // Copying the shared pointer is what keeps the database alive. Pinning the same serial again
    // replaces its earlier pin, and without a current database nothing is stored.
    if (m_pDatabase) m_Pins[formSerial] = m_pDatabase;
}

void CSessionBridge::Unpin(std::uint64_t formSerial) {
    m_Pins.erase(formSerial);
}

// Counts distinct databases, not pins: with A current and pinned by two screens, and an older B
// pinned by one, the result is 2.
std::size_t CSessionBridge::LoadedDatabaseCount() const {
    std::vector<const CVehicleDb*> seen;
    if (m_pDatabase) seen.push_back(m_pDatabase.get());
    for (const auto& [serial, db] : m_Pins)
        if (std::find(seen.begin(), seen.end(), db.get()) == seen.end()) seen.push_back(db.get());
    return seen.size();
}

bool CSessionBridge::SelectSystem(std::uint32_t linkId) {
    // The top four bits are ignored for the range check only; the lookups get the full id.
    // 0x10320005 is checked as 0x320005 and passes. An id outside the range returns before
    // anything is cleared, so the previous selection survives.
    const std::uint32_t id = linkId & 0x0FFFFFFF;
    if (id < 0x320000 || id > 0x32FFFF) return false;
    ClearItems();
    m_pEcuLink = m_pDatabase ? m_pDatabase->GetEcuLink(linkId) : nullptr;
    if (!m_pEcuLink) return false;
    // The link is withdrawn when its option bytes cannot be read, so a failed selection never
    // leaves a link without them.
    if (!m_pDatabase->GetOptionBytes(m_pEcuLink->optionBytesId, m_OptionBytes)) {
        m_pEcuLink = nullptr;
        return false;
    }
    if (m_fnLoadSystemSettings) m_fnLoadSystemSettings(linkId);
    const bool obd = m_nSystemId == SYSTEM_ID_OBD;
    std::vector<CCtrlDataListItem> ecuSettings;
    // Has to run between the settings loader, which may have filled m_DataItems, and
    // LoadDataItems, which adds the system's own items. The settings are handed back when the
    // items are spread over the ECUs.
    if (obd) ecuSettings = TakeObdEcuSettings(m_DataItems);
    // A list that fails to load stays empty; the system is selected all the same.
    m_pDatabase->LoadDtcDefs(linkId, m_DtcDefs);
    m_pDatabase->LoadDataItems(linkId, m_DataItems);
    OBD_RECORDED_PIDS offered{m_ObdSupportedPids, m_ObdEcuPids};
    // A recording replaces both the PID set and the ECU list, so a review does not mix in what the
    // live session found.
    if (obd && m_ReviewItemIds) offered = ObdPidsOfRecording(m_DataItems, *m_ReviewItemIds);
    if (obd) KeepSupportedObdItems(m_DataItems, offered.Pids);
    for (auto& item : m_DataItems) item.ApplyUnits(m_Units.data(), 4);
    if (obd) {
        // The frame is read from each ECU apart on its own screen: its items stay one per PID.
        MergeObdFreezeFrameItems(m_FreezeFrameItems, m_DataItems);
        SpreadObdItemsOverEcus(m_DataItems, offered.Ecus, ecuSettings);
    } else {
        m_pDatabase->LoadFreezeFrameItems(linkId, m_FreezeFrameItems);
    }
    for (auto& item : m_FreezeFrameItems) item.ApplyUnits(m_Units.data(), 4);
    m_pDatabase->LoadControlItems(linkId, m_ControlItems);
    for (auto& item : m_ControlItems) item.ApplyUnits(m_Units.data(), 4);
    return true;
}

// The built-in ids are compared without their top four bits, so 0x10000001 also gives the main
// menu. Other ids below 0x8000 have no record, and the system menu has none until BuildSystemMenu
// has run.
const DB_MENU* CSessionBridge::GetMenuRecord(std::uint32_t menuId) const {
    const std::uint32_t id = menuId & 0x0FFFFFFF;
    if (id == kMainMenuId) return &MainMenuRecord();
    if (id == kSystemMenuId) return m_bSystemMenuBuilt ? &m_SystemMenu : nullptr;
    if (id < 0x8000 || !m_pDatabase) return nullptr;
    return m_pDatabase->GetMenuRecord(LinkId(), menuId);
}

// Like the lookups that follow, this searches under the current link, or under link id 0 when none
// is selected, and gives nullptr without a database.
const DB_FUNC_DATALIST* CSessionBridge::GetDataListFunc(std::uint32_t id) const {
    return m_pDatabase ? m_pDatabase->GetDataListFunc(LinkId(), id) : nullptr;
}
const DB_FUNC_DTC* CSessionBridge::GetDtcFunc(std::uint32_t id) const {
    return m_pDatabase ? m_pDatabase->GetDtcFunc(LinkId(), id) : nullptr;
}
const DB_FUNC_CLEARDTC* CSessionBridge::GetClearDtcFunc(std::uint32_t id) const {
    return m_pDatabase ? m_pDatabase->GetClearDtcFunc(LinkId(), id) : nullptr;
}
const DB_FUNC_FREEZEFRAME* CSessionBridge::GetFreezeFrameFunc(std::uint32_t id) const {
    return m_pDatabase ? m_pDatabase->GetFreezeFrameFunc(LinkId(), id) : nullptr;
}
const DB_CONTROL_DESC* CSessionBridge::GetControlDesc(std::uint32_t id) const {
    return m_pDatabase ? m_pDatabase->GetControlDesc(LinkId(), id) : nullptr;
}
const DB_ACTIVE_TEST* CSessionBridge::GetActiveTest(std::uint32_t id) const {
    return m_pDatabase ? m_pDatabase->GetActiveTest(LinkId(), id) : nullptr;
}

std::vector<PRINT_HEADER_LINE> CSessionBridge::VehicleInfo(const HeaderLookup& lookup) const {
    if (m_nSystemId != SYSTEM_ID_OBD) return {};
    return VehicleInfoLines(m_strObdVin, m_ObdCalibrationIds, m_ObdCvns, lookup);
}

DTC_TEXT CSessionBridge::GetDtcText(std::uint16_t code, std::uint8_t status) const {
    DTC_TEXT t;
    t.Suffix = DtcSuffix(status);
    t.Code = DtcCodeText(code);
    // The first definition that fits wins, so the list order matters. Only the masked status bits
    // are compared: with mask 0x0F and value 0x01, status 0x21 fits because 0x21 & 0x0F is 0x01.
    const auto it = std::find_if(m_DtcDefs.begin(), m_DtcDefs.end(), [&](const CCtrlDtcRecord& d) {
        return d.m_wDtcCode == code && (status & d.m_nStatusMask) == d.m_nStatusValue;
    });
    if (it != m_DtcDefs.end())
        t.Description.assign(it->m_szText, strnlen(it->m_szText, sizeof it->m_szText));
    else
        t.Description = m_fnLookup ? m_fnLookup(m_nSystemId == SYSTEM_ID_OBD ? "IDL_OBD_DTC_NO_DESCRIPTION"
                                                                             : "IDL_RES_DTC_UNDEFINED")
                                   : std::string();
    return t;
}

bool CSessionBridge::TestOption(std::uint8_t index, std::uint8_t mask) const {
    // A zero mask means no condition and passes. With a wider mask one set bit is enough. The
    // index needs no range check, since its type cannot exceed the 256 bytes.
    return mask == 0 || (m_OptionBytes[index] & mask) != 0;
}

bool CSessionBridge::GetSystemName(std::string& name) const {
    const DIAG_SYSTEM* row = FindDiagSystem(m_nSystemId);
    // On failure the caller's string is left untouched.
    if (!row) return false;
    name = m_fnLookup ? m_fnLookup(row->pszName) : std::string(row->pszName);
    return true;
}

void CSessionBridge::BuildSystemMenu(const std::function<bool(std::uint32_t)>& hasSystem) {
    m_SystemMenu = DB_MENU{};
    m_SystemMenu.id = kSystemMenuId;
    m_SystemMenu.helpContextId = 10002;
    m_SystemMenu.title = "IDL_RES_MENUTYTLE_SELSYS";
    int n = 0;
    // The systems with a module first; those without follow, greyed, so the
    // technician sees why they cannot be chosen.
    for (const bool withModule : {true, false}) {
        // Both passes share n, and the limit of 31 keeps a slot for the quit entry, which lands at
        // index 31 at the latest. Without a hasSystem function each system counts as having no
        // module.
        for (std::uint32_t i = 0; n < 31; ++i) {
            const DIAG_SYSTEM* row = GetDiagSystemRow(i);
            if (!row) break;
            if ((hasSystem && hasSystem(row->nSystemId)) != withModule) continue;
            // The | binds tighter than the conditional, so the flag is added only to systems
            // without a module; both kinds start with the 2 that EnableSystemMenuItem later
            // clears.
            m_SystemMenu.items[n].displayFlags = withModule ? 2 : 2 | kSystemNoModule;
            m_SystemMenu.items[n].label = row->pszName;
            m_SystemMenu.items[n].action = row->nSystemId;
            ++n;
        }
    }
    m_SystemMenu.items[n].displayFlags = 1;
    m_SystemMenu.items[n].label = "IDL_RES_MENUITEM_QUIT";
    m_SystemMenu.items[n].action = 0;
    m_bSystemMenuBuilt = true;
}

bool CSessionBridge::EnableSystemMenuItem(std::uint32_t systemId) {
    // Stops at the first empty slot. A system flagged kSystemNoModule is passed over, so it stays
    // greyed and the call returns false.
    for (int i = 0; i < 31 && m_SystemMenu.items[i].label; ++i) {
        if (m_SystemMenu.items[i].action == systemId &&
            !(m_SystemMenu.items[i].displayFlags & kSystemNoModule)) {
            m_SystemMenu.items[i].displayFlags &= ~2u;
            return true;
        }
    }
    return false;
}

void CSessionBridge::ApplyUnitsToItems() {
    for (auto& item : m_DataItems) item.ApplyUnits(m_Units.data(), 4);
    for (auto& item : m_FreezeFrameItems) item.ApplyUnits(m_Units.data(), 4);
    for (auto& item : m_ControlItems) item.ApplyUnits(m_Units.data(), 4);
}

void CSessionBridge::ToggleSIUnit() {
    // Flips between 0 and 1 and works only for those two values. The new value then overwrites
    // each row of the table, so rows that differed before become uniform.
    m_nSIUnit = 1 - m_nSIUnit;
    for (auto& row : m_Units) row.bSI = m_nSIUnit;
    ApplyUnitsToItems();
}

std::string CSessionBridge::GetSIKeyText() const {
    // The text names what pressing the key switches to, not the units now in use.
    const char* key = m_nSIUnit == 1 ? "IDL_RES_FUNCKEY_NONSI" : "IDL_RES_FUNCKEY_SI";
    return m_fnLookup ? m_fnLookup(key) : std::string(key);
}

void KeepSupportedObdItems(std::vector<CCtrlDataListItem>& items, const std::bitset<256>& supported) {
    // The first request parameter is the PID and serves as the bit index: an item for PID 0x0C
    // goes when bit 12 is clear. Items with other request codes are kept whatever the bitmap says.
    std::erase_if(items, [&](const CCtrlDataListItem& item) {
        return item.m_Request.code == REQ_OBD_CURRENT_DATA && !supported.test(item.m_Request.params[0]);
    });
}

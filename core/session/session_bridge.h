// The window-free half of the screen manager's bridge between the screens and
// what they share: requests to the communication thread and the routing of
// their replies, the ECU session (connection, addresses, header flags,
// identifications, option bytes, last error), the vehicle database of the
// identified ECU and its current link, the menus, DTC texts and units.
// Error rule: the thread, the bridge and the screens pass result codes (core/comm/result_code.h).
#ifndef QUENTA_CORE_SESSION_SESSION_BRIDGE_H
#define QUENTA_CORE_SESSION_SESSION_BRIDGE_H

#include <array>
#include <bitset>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/comm/obd_messages.h"
#include "core/comm/pass_thru_requests.h"
#include "core/comm/request_builder.h"
#include "core/items/ctrl_ac_item.h"
#include "core/items/ctrl_data_list_item.h"
#include "core/items/ctrl_item.h"
#include "core/session/menu_source.h"
#include "core/session/open_ecu.h"
#include "core/session/print_header.h"
#include "core/session/request_waiters.h"
#include "core/session/thread_request.h"
#include "dbmodule/db_records.h"

class CFormBase;
class CVehicleDb;
class CVehicleDbCatalog;

// Menu ids of the two built-in menus.
constexpr std::uint32_t kMainMenuId = 1;
constexpr std::uint32_t kSystemMenuId = 2;
// Form id of the main menu's entry that finds the ECU.
constexpr std::uint32_t kStartDiagFormId = 0xF0003;
// AvailableItems bit 4: the technician confirms the identification by hand.
constexpr std::uint32_t kAvailPickIdent = 0x10;

// The built-in main menu.
const DB_MENU& MainMenuRecord();

struct DTC_TEXT {
    std::string Code;
    std::string Suffix;
    std::string Description;
};
// "-H" / "-L" / "" from the lowest of bits 0..3 of a DTC status.
const char* DtcSuffix(std::uint8_t status);
// The SAE J2012 form of a code: P, C, B or U and four hex digits.
std::string DtcCodeText(std::uint16_t code);

class CSessionBridge {
public:
    // Hands a request to the communication thread; false when refused.
    using Poster = std::function<bool(std::uint32_t message, void* request)>;
    using TextLookup = std::function<std::string(const std::string& key)>;

    CSessionBridge(Poster poster, TextLookup lookup);
    ~CSessionBridge();
    CSessionBridge(const CSessionBridge&) = delete;
    CSessionBridge& operator=(const CSessionBridge&) = delete;

    // Requests: each makes the screen the newest waiter for that request.
    void PostConnect(PT_CONNECT* request, CFormBase* form);
    void PostDisconnect(CFormBase* form);
    void PostTransaction(PT_TRANSACTION* request, CFormBase* form);
    void PostFastInit(PT_FASTINIT* request, CFormBase* form);
    void PostFiveBaudInit(PT_FIVEBAUD* request, CFormBase* form);
    void PostSetConfig(SCONFIG_LIST* request, CFormBase* form);
    bool IsWaiting(const CFormBase* form) const { return m_Waiters.IsWaiting(form); }
    // A screen that is being destroyed: its outstanding replies are dropped.
    void Forget(const CFormBase* form) { m_Waiters.Forget(form); }
    std::size_t WaiterCount() const { return m_Waiters.Size(); }

    // A reply of the thread (not open or close): updates the connection state
    // and calls the handler of the screen that posted the request. Returns
    // whether a waiter took it. A read or transaction reply that a waiter
    // takes blinks the lamp before its handler runs, so a handler that ends
    // the session leaves the lamp idle.
    bool Dispatch(std::uint32_t reply, void* request, std::uint32_t result);

    // The communication lamp: called with true for activity and with the
    // session state whenever it is set.
    void SetLamp(std::function<void(bool active)> lamp) { m_fnLamp = std::move(lamp); }
    // The communication thread's keep-alive: started with the session's testerPresent once the
    // session's first transaction has been answered (its addresses are known then), stopped
    // (null) when the session ends.
    void SetKeepAlive(std::function<void(const PASSTHRU_MSG* testerPresent)> keepAlive) {
        m_fnKeepAlive = std::move(keepAlive);
    }
    void SetSessionActive(bool active);
    bool IsSessionActive() const { return m_bSessionActive; }

    // Session state.
    bool IsConnected() const { return m_bConnected; }
    std::uint32_t GetProtocolId() const { return m_nProtocolId; }
    std::uint32_t SystemId() const { return m_nSystemId; }
    void SetSystemId(std::uint32_t systemId) { m_nSystemId = systemId; }
    std::uint8_t TesterAddress() const { return m_nTesterAddress; }
    void SetTesterAddress(std::uint8_t address) { m_nTesterAddress = address; }
    std::uint8_t EcuAddress() const { return m_nEcuAddress; }
    void SetEcuAddress(std::uint8_t address) { m_nEcuAddress = address; }
    std::uint16_t HeaderFlags() const { return m_nHeaderFlags; }
    void SetHeaderFlags(std::uint16_t flags) { m_nHeaderFlags = flags; }
    // The code of the session's last failure, 0 for none.
    std::uint32_t LastError() const { return m_nLastError; }
    void SetLastError(std::uint32_t code) { m_nLastError = code; }
    REQUEST_SESSION GetRequestSession() const {
        return {m_nTesterAddress, m_nEcuAddress, m_nHeaderFlags, m_nProtocolId};
    }
    void GetEcuIdents(std::uint8_t ident1[16], std::uint8_t ident2[16]) const;
    // Opens the identified ECU's system (open_ecu.h); the bridge keeps whether the technician is
    // picking the identification by hand.
    bool OpenEcu(IOpenEcuHost& host, const std::uint8_t ident1[16], const std::uint8_t ident2[16],
                 std::uint32_t popFlags);

    // Database. LoadDatabase replaces the current database; the previous one
    // stays loaded while a screen created under it still exists (see Pin).
    bool LoadDatabase(CVehicleDbCatalog& catalog, const std::uint8_t ident1[16],
                      const std::uint8_t ident2[16], const DB_ECU** ecu);
    bool SelectSystem(std::uint32_t linkId);
    // Ties the current database to a screen (by its serial) until Unpin.
    void Pin(std::uint64_t formSerial);
    void Unpin(std::uint64_t formSerial);
    bool HasDatabase() const { return static_cast<bool>(m_pDatabase); }
    std::size_t LoadedDatabaseCount() const;
    const DB_ECU_LINK* GetEcuLink() const { return m_pEcuLink; }
    // Whether the current database has an ECU link record of that id.
    bool KnowsEcuLink(std::uint32_t linkId) const;
    // Called by SelectSystem with the link id after the option bytes and
    // before the item lists are loaded, so a system's saved item settings
    // can be put into the (empty) arrays that the loaders then merge into.
    void SetSystemSettingsLoader(std::function<void(std::uint32_t linkId)> loader) {
        m_fnLoadSystemSettings = std::move(loader);
    }
    void ClearEcuLink() { m_pEcuLink = nullptr; }

    // Records and texts.
    const DB_MENU* GetMenuRecord(std::uint32_t menuId) const;
    const DB_FUNC_DATALIST* GetDataListFunc(std::uint32_t id) const;
    const DB_FUNC_DTC* GetDtcFunc(std::uint32_t id) const;
    const DB_FUNC_CLEARDTC* GetClearDtcFunc(std::uint32_t id) const;
    const DB_FUNC_FREEZEFRAME* GetFreezeFrameFunc(std::uint32_t id) const;
    const DB_CONTROL_DESC* GetControlDesc(std::uint32_t id) const;
    const DB_ACTIVE_TEST* GetActiveTest(std::uint32_t id) const;
    DTC_TEXT GetDtcText(std::uint16_t code, std::uint8_t status) const;
    bool TestOption(std::uint8_t index, std::uint8_t mask) const;
    bool GetSystemName(std::string& name) const;

    // The select-system menu: one disabled button per system with a module,
    // then one per system without, flagged kSystemNoModule.
    void BuildSystemMenu(const std::function<bool(std::uint32_t systemId)>& hasSystem);
    bool EnableSystemMenuItem(std::uint32_t systemId);

    // Units: the table handed to every item.
    const std::array<UNIT_SETTING, 4>& Units() const { return m_Units; }
    std::uint32_t SIUnit() const { return m_nSIUnit; }
    // Takes the installation's table; the items get it at the next ApplyUnitsToItems or SelectSystem.
    void SetUnits(const std::array<UNIT_SETTING, 4>& units, std::uint32_t siUnit);
    void ApplyUnitsToItems();
    void ToggleSIUnit();
    std::string GetSIKeyText() const;

    // The selected system's items; the screens work on them in place.
    std::vector<CCtrlDataListItem>& DataItems() { return m_DataItems; }
    const std::vector<CCtrlDataListItem>& DataItems() const { return m_DataItems; }
    std::vector<CCtrlFreezeFrameItem>& FreezeFrameItems() { return m_FreezeFrameItems; }
    const std::vector<CCtrlFreezeFrameItem>& FreezeFrameItems() const { return m_FreezeFrameItems; }
    std::vector<CCtrlDtcRecord>& DtcDefs() { return m_DtcDefs; }
    const std::vector<CCtrlDtcRecord>& DtcDefs() const { return m_DtcDefs; }
    std::vector<CCtrlAcItem>& ControlItems() { return m_ControlItems; }
    const std::vector<CCtrlAcItem>& ControlItems() const { return m_ControlItems; }

    // Generic OBD-II: the PIDs the vehicle's ECUs named in their bitmaps; SelectSystem offers
    // only their items.
    const std::bitset<256>& ObdSupportedPids() const { return m_ObdSupportedPids; }
    void SetObdSupportedPids(const std::bitset<256>& pids) { m_ObdSupportedPids = pids; }
    // Each answering ECU's own supported PIDs; with several, SelectSystem gives each its own items.
    const std::vector<OBD_ECU_PIDS>& ObdEcuPids() const { return m_ObdEcuPids; }
    void SetObdEcuPids(const std::vector<OBD_ECU_PIDS>& ecus) { m_ObdEcuPids = ecus; }
    // The item ids of a recording under review: while set, SelectSystem takes generic OBD-II
    // items from them instead of the session's bitmaps (a review may have no session at all).
    void SetReviewItemIds(const std::optional<std::vector<std::uint32_t>>& ids) { m_ReviewItemIds = ids; }
    // Generic OBD-II vehicle information of the session: the VIN, and per ECU "<address>: <value>".
    const std::string& ObdVin() const { return m_strObdVin; }
    const std::vector<std::string>& ObdCalibrationIds() const { return m_ObdCalibrationIds; }
    const std::vector<std::string>& ObdCvns() const { return m_ObdCvns; }
    void ClearObdInfo();
    void SetObdVin(const std::string& vin) { m_strObdVin = vin; }
    void AddObdCalibrationId(const std::string& text) { m_ObdCalibrationIds.push_back(text); }
    void AddObdCvn(const std::string& text) { m_ObdCvns.push_back(text); }
    // The identification lines of printouts and recordings (none outside generic OBD-II).
    std::vector<PRINT_HEADER_LINE> VehicleInfo(const HeaderLookup& lookup) const;

private:
    void Post(const CThreadRequest& request, CFormBase* form);
    std::uint32_t LinkId() const { return m_pEcuLink ? m_pEcuLink->id : 0; }
    void ClearItems();

    Poster m_fnPostToThread;
    TextLookup m_fnLookup;
    CRequestWaiters m_Waiters;
    std::function<void(bool active)> m_fnLamp;
    std::function<void(const PASSTHRU_MSG* testerPresent)> m_fnKeepAlive;
    std::function<void(std::uint32_t linkId)> m_fnLoadSystemSettings;
    bool m_bConnected = false;
    bool m_bKeepAliveStarted = false;
    std::uint32_t m_nProtocolId = 0;
    std::uint32_t m_nSystemId = 0;
    std::uint8_t m_nTesterAddress = 0;
    std::uint8_t m_nEcuAddress = 0;
    std::uint16_t m_nHeaderFlags = 0;
    bool m_bSessionActive = false;
    std::uint32_t m_nLastError = 0;
    bool m_bPickInProgress = false;
    std::shared_ptr<CVehicleDb> m_pDatabase;
    // Screen serial -> the database current when the screen was created.
    std::map<std::uint64_t, std::shared_ptr<CVehicleDb>> m_Pins;
    const DB_ECU_LINK* m_pEcuLink = nullptr;
    DB_MENU m_SystemMenu{};
    bool m_bSystemMenuBuilt = false;
    std::array<UNIT_SETTING, 4> m_Units{{{1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {4, 0, 0}}};
    std::uint32_t m_nSIUnit = 0;
    std::uint8_t m_Ident1[16] = {};
    std::uint8_t m_Ident2[16] = {};
    std::uint8_t m_OptionBytes[256] = {};
    std::vector<CCtrlDataListItem> m_DataItems;
    std::vector<CCtrlFreezeFrameItem> m_FreezeFrameItems;
    std::vector<CCtrlDtcRecord> m_DtcDefs;
    std::vector<CCtrlAcItem> m_ControlItems;
    std::bitset<256> m_ObdSupportedPids;
    std::optional<std::vector<std::uint32_t>> m_ReviewItemIds;
    std::vector<OBD_ECU_PIDS> m_ObdEcuPids;
    std::string m_strObdVin;
    std::vector<std::string> m_ObdCalibrationIds;
    std::vector<std::string> m_ObdCvns;
};

// Drops the current-data items of PIDs that no ECU supports.
void KeepSupportedObdItems(std::vector<CCtrlDataListItem>& items, const std::bitset<256>& supported);

#endif

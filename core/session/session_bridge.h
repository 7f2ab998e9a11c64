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
#include <string>
#include <vector>

#include "core/comm/pass_thru_requests.h"
#include "core/comm/request_builder.h"
#include "core/items/ctrl_ac_item.h"
#include "core/items/ctrl_data_list_item.h"
#include "core/items/ctrl_item.h"
#include "core/session/menu_source.h"
#include "core/session/print_header.h"
#include "core/session/request_waiters.h"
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
    bool IsWaiting(const CFormBase* form) const { return Waiters.IsWaiting(form); }
    // A screen that is being destroyed: its outstanding replies are dropped.
    void Forget(const CFormBase* form) { Waiters.Forget(form); }
    std::size_t WaiterCount() const { return Waiters.Size(); }

    // A reply of the thread (not open or close): updates the connection state
    // and calls the handler of the screen that posted the request. Returns
    // whether a waiter took it. A read or transaction reply that a waiter
    // takes blinks the lamp before its handler runs, so a handler that ends
    // the session leaves the lamp idle.
    bool Dispatch(std::uint32_t reply, void* request, std::uint32_t result);

    // The communication lamp: called with true for activity and with the
    // session state whenever it is set.
    std::function<void(bool active)> Lamp;
    // The communication thread's keep-alive: started with the session's testerPresent once the
    // session's first transaction has been answered (its addresses are known then), stopped
    // (null) when the session ends.
    std::function<void(const PASSTHRU_MSG* testerPresent)> KeepAlive;
    void SetSessionActive(bool active);

    // Session state.
    bool IsConnected() const { return Connected; }
    std::uint32_t GetProtocolId() const { return ProtocolId; }
    std::uint32_t SystemId = 0;
    std::uint8_t TesterAddress = 0;
    std::uint8_t EcuAddress = 0;
    std::uint16_t HeaderFlags = 0;
    bool SessionActive = false;
    std::uint32_t LastError = 0;
    bool PickInProgress = false;
    REQUEST_SESSION GetRequestSession() const { return {TesterAddress, EcuAddress, HeaderFlags, ProtocolId}; }
    void GetEcuIdents(std::uint8_t ident1[16], std::uint8_t ident2[16]) const;

    // Database. LoadDatabase replaces the current database; the previous one
    // stays loaded while a screen created under it still exists (see Pin).
    bool LoadDatabase(CVehicleDbCatalog& catalog, const std::uint8_t ident1[16],
                      const std::uint8_t ident2[16], const DB_ECU** ecu);
    bool SelectSystem(std::uint32_t linkId);
    // Ties the current database to a screen (by its serial) until Unpin.
    void Pin(std::uint64_t formSerial);
    void Unpin(std::uint64_t formSerial);
    bool HasDatabase() const { return static_cast<bool>(Database); }
    std::size_t LoadedDatabaseCount() const;
    const DB_ECU_LINK* GetEcuLink() const { return EcuLink; }
    // Whether the current database has an ECU link record of that id.
    bool KnowsEcuLink(std::uint32_t linkId) const;
    // Called by SelectSystem with the link id after the option bytes and
    // before the item lists are loaded, so a system's saved item settings
    // can be put into the (empty) arrays that the loaders then merge into.
    std::function<void(std::uint32_t linkId)> LoadSystemSettings;
    void ClearEcuLink() { EcuLink = nullptr; }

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
    std::array<UNIT_SETTING, 4> Units{{{1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {4, 0, 0}}};
    std::uint32_t SIUnit = 0;
    void ApplyUnitsToItems();
    void ToggleSIUnit();
    std::string GetSIKeyText() const;

    std::uint8_t Ident1[16] = {};
    std::uint8_t Ident2[16] = {};
    std::uint8_t OptionBytes[256] = {};
    std::vector<CCtrlDataListItem> DataItems;
    std::vector<CCtrlFreezeFrameItem> FreezeFrameItems;
    std::vector<CCtrlDtcRecord> DtcDefs;
    std::vector<CCtrlAcItem> ControlItems;
    // Generic OBD-II: the PIDs the vehicle's ECUs named in their bitmaps; SelectSystem offers
    // only their items.
    std::bitset<256> ObdSupportedPids;
    // Generic OBD-II vehicle information of the session: the VIN, and per ECU "<address>: <value>".
    std::string ObdVin;
    std::vector<std::string> ObdCalibrationIds;
    std::vector<std::string> ObdCvns;
    // The identification lines of printouts and recordings (none outside generic OBD-II).
    std::vector<PRINT_HEADER_LINE> VehicleInfo(const HeaderLookup& lookup) const;

private:
    void Post(std::uint32_t message, void* request, CFormBase* form);
    std::uint32_t LinkId() const { return EcuLink ? EcuLink->id : 0; }

    Poster PostToThread;
    TextLookup Lookup;
    CRequestWaiters Waiters;
    bool Connected = false;
    bool KeepAliveStarted = false;
    std::uint32_t ProtocolId = 0;
    std::shared_ptr<CVehicleDb> Database;
    // Screen serial -> the database current when the screen was created.
    std::map<std::uint64_t, std::shared_ptr<CVehicleDb>> Pins;
    const DB_ECU_LINK* EcuLink = nullptr;
    DB_MENU SystemMenu{};
    bool SystemMenuBuilt = false;
};

// Drops the current-data items of PIDs that no ECU supports.
void KeepSupportedObdItems(std::vector<CCtrlDataListItem>& items, const std::bitset<256>& supported);

#endif

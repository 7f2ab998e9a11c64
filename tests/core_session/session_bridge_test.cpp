// Reply routing, session state, menus, DTC texts, options, units and the
// lifetime of the database behind the records.
#include "core/session/session_bridge.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bitset>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "core/db/diag_system_table.h"
#include "core/db/vehicle_db.h"
#include "core/db/vehicle_db_catalog.h"
#include "core/session/form_base.h"
#include "core/session/lamp_state.h"

namespace {

struct Posted {
    std::uint32_t Message;
    void* Request;
};

class RecordingForm : public CFormBase {
public:
    explicit RecordingForm(const char* name) : CFormBase(2, 0x10012), Name(name) {}
    void ShowForm(bool) override {}
    void EnableForm(bool) override {}
    void FocusForm() override {}
    bool IsTransparent() const override { return false; }
    void OnConnectDone(PT_CONNECT* r, std::uint32_t code) override { Log.push_back({"connect", r, code}); }
    void OnDisconnectDone(std::uint32_t code) override { Log.push_back({"disconnect", nullptr, code}); }
    void OnTransactionDone(PT_TRANSACTION* r, std::uint32_t code) override {
        Log.push_back({"transaction", r, code});
    }
    void OnFastInitDone(PT_FASTINIT* r, std::uint32_t code) override {
        Log.push_back({"fast init", r, code});
    }
    void OnFiveBaudInitDone(PT_FIVEBAUD* r, std::uint32_t code) override {
        Log.push_back({"five-baud init", r, code});
    }
    void OnSetConfigDone(SCONFIG_LIST* r, std::uint32_t code) override {
        Log.push_back({"set config", r, code});
    }
    struct Call {
        std::string What;
        void* Request;
        std::uint32_t Code;
    };
    std::string Name;
    std::vector<Call> Log;
};

std::string Lookup(const std::string& key) {
    return "<" + key + ">";
}

class BridgeTest : public ::testing::Test {
protected:
    std::vector<Posted> posts;
    bool refuse = false;
    CSessionBridge bridge{[this](std::uint32_t m, void* r) {
                              if (refuse) return false;
                              posts.push_back({m, r});
                              return true;
                          },
                          Lookup};
};

TEST_F(BridgeTest, InterleavedPostsOfTwoScreensAreAnsweredInPostingOrder) {
    RecordingForm a("a"), b("b");
    PT_TRANSACTION ta1, tb1, ta2, tb2;
    bridge.PostTransaction(&ta1, &a);
    bridge.PostTransaction(&tb1, &b);
    bridge.PostTransaction(&ta2, &a);
    bridge.PostTransaction(&tb2, &b);
    ASSERT_EQ(posts.size(), 4u);
    EXPECT_EQ(posts[0].Message, WM_PT_TRANSACT);
    EXPECT_TRUE(bridge.IsWaiting(&a));
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(bridge.Dispatch(WM_PT_TRANSACT_DONE, posts[i].Request, i));
    ASSERT_EQ(a.Log.size(), 2u);
    ASSERT_EQ(b.Log.size(), 2u);
    EXPECT_EQ(a.Log[0].Request, &ta1);
    EXPECT_EQ(a.Log[0].Code, 0u);
    EXPECT_EQ(a.Log[1].Request, &ta2);
    EXPECT_EQ(b.Log[0].Request, &tb1);
    EXPECT_EQ(b.Log[1].Request, &tb2);
    EXPECT_FALSE(bridge.IsWaiting(&a));
    EXPECT_EQ(bridge.WaiterCount(), 0u);
}

// Each kind of request goes to the thread with its own message and its record, and its reply
// reaches the handler of that kind with the record it was posted with.
TEST_F(BridgeTest, EachRequestReachesTheThreadAndItsHandlerWithItsOwnRecord) {
    RecordingForm a("a");
    PT_CONNECT connect{};
    PT_TRANSACTION transaction;
    PT_FASTINIT fastInit{};
    PT_FIVEBAUD fiveBaud;
    SCONFIG_LIST config{};
    struct Case {
        const char* What;
        std::function<void()> Post;
        std::uint32_t Message;
        void* Record;
    } cases[] = {
        {"connect", [&] { bridge.PostConnect(&connect, &a); }, WM_PT_CONNECT, &connect},
        {"disconnect", [&] { bridge.PostDisconnect(&a); }, WM_PT_DISCONNECT, nullptr},
        {"transaction", [&] { bridge.PostTransaction(&transaction, &a); }, WM_PT_TRANSACT, &transaction},
        {"fast init", [&] { bridge.PostFastInit(&fastInit, &a); }, WM_PT_FASTINIT, &fastInit},
        {"five-baud init", [&] { bridge.PostFiveBaudInit(&fiveBaud, &a); }, WM_PT_FIVEBAUDINIT, &fiveBaud},
        {"set config", [&] { bridge.PostSetConfig(&config, &a); }, WM_PT_SETCONFIG, &config},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        posts.clear();
        a.Log.clear();
        c.Post();
        ASSERT_EQ(posts.size(), 1u);
        EXPECT_EQ(posts[0].Message, c.Message);
        EXPECT_EQ(posts[0].Request, c.Record);
        EXPECT_TRUE(bridge.Dispatch(WM_PT_DONE + (c.Message - WM_PT_OPEN), posts[0].Request, 5));
        ASSERT_EQ(a.Log.size(), 1u);
        EXPECT_EQ(a.Log[0].What, c.What);
        EXPECT_EQ(a.Log[0].Request, c.Record);
        EXPECT_EQ(a.Log[0].Code, 5u);
    }
    EXPECT_EQ(bridge.WaiterCount(), 0u);
}

TEST_F(BridgeTest, RepliesWithoutTheirWaiterAreDropped) {
    RecordingForm a("a");
    PT_TRANSACTION mine, stranger;
    // Nobody waits at all.
    EXPECT_FALSE(bridge.Dispatch(WM_PT_TRANSACT_DONE, &mine, 0));
    // A reply for a request nobody posted does not reach the screen that waits for another.
    bridge.PostTransaction(&mine, &a);
    EXPECT_FALSE(bridge.Dispatch(WM_PT_TRANSACT_DONE, &stranger, 0));
    EXPECT_FALSE(bridge.Dispatch(WM_PT_FASTINIT_DONE, &mine, 0));
    EXPECT_TRUE(a.Log.empty());
    EXPECT_TRUE(bridge.IsWaiting(&a));
    EXPECT_TRUE(bridge.Dispatch(WM_PT_TRANSACT_DONE, &mine, 0));
    EXPECT_EQ(a.Log.size(), 1u);
}

TEST_F(BridgeTest, ALateReplyOfADestroyedScreenIsDroppedAndLeavesNoEntry) {
    auto gone = std::make_unique<RecordingForm>("gone");
    RecordingForm next("next");
    PT_TRANSACTION t1, t2;
    bridge.PostTransaction(&t1, gone.get());
    bridge.PostTransaction(&t2, &next);
    bridge.Forget(gone.get());
    gone.reset();
    EXPECT_TRUE(bridge.Dispatch(WM_PT_TRANSACT_DONE, &t1, 0));  // taken, nobody called
    EXPECT_TRUE(next.Log.empty());
    EXPECT_TRUE(bridge.Dispatch(WM_PT_TRANSACT_DONE, &t2, 7));
    ASSERT_EQ(next.Log.size(), 1u);
    EXPECT_EQ(next.Log[0].Code, 7u);
    EXPECT_EQ(bridge.WaiterCount(), 0u);
}

TEST_F(BridgeTest, ARefusedPostLeavesTheScreenNotWaiting) {
    RecordingForm a("a");
    PT_TRANSACTION t;
    refuse = true;
    bridge.PostTransaction(&t, &a);
    EXPECT_FALSE(bridge.IsWaiting(&a));
}

TEST_F(BridgeTest, ConnectionStateFollowsTheRepliesWithOrWithoutWaiter) {
    RecordingForm a("a");
    PT_CONNECT c{4, 0};
    bridge.PostConnect(&c, &a);
    EXPECT_EQ(bridge.GetProtocolId(), 0u);
    bridge.Dispatch(WM_PT_CONNECT_DONE, &c, 0);
    EXPECT_TRUE(bridge.IsConnected());
    EXPECT_EQ(bridge.GetProtocolId(), 4u);
    // A failed disconnect still leaves the channel marked as not connected, without a waiter too.
    bridge.Dispatch(WM_PT_DISCONNECT_DONE, nullptr, 0x10);
    EXPECT_FALSE(bridge.IsConnected());
    EXPECT_EQ(bridge.GetProtocolId(), 0u);
    PT_CONNECT failing{4, 0};
    bridge.PostConnect(&failing, &a);
    bridge.Dispatch(WM_PT_CONNECT_DONE, &failing, 8);
    EXPECT_FALSE(bridge.IsConnected());
    ASSERT_EQ(a.Log.size(), 2u);
    EXPECT_EQ(a.Log[1].Code, 8u);
}

// A screen that ends the session in its reply handler when the reply is a
// failure, as the initialisation screens do when they give up or stop.
class SessionEndingForm : public RecordingForm {
public:
    SessionEndingForm(CSessionBridge& bridge, std::vector<std::string>& seen)
        : RecordingForm("ending"), Bridge(bridge), Seen(seen) {}
    void OnTransactionDone(PT_TRANSACTION* r, std::uint32_t code) override {
        RecordingForm::OnTransactionDone(r, code);
        Seen.push_back("handler");
        if (code != 0) Bridge.SetSessionActive(false);
    }
    CSessionBridge& Bridge;
    std::vector<std::string>& Seen;
};

// The first answered transaction of a session starts the keep-alive: testerPresent for the maker's
// systems, 01 00 for generic OBD-II on the K-line, nothing on CAN, where no session times out.
TEST_F(BridgeTest, KeepAliveStartsOnTheKLineButNotForGenericObdOnCan) {
    const struct {
        std::uint32_t nSystem;
        std::uint32_t nProtocol;
        bool bKeptAlive;
    } kCases[] = {{SYSTEM_ID_ENGINE, ISO14230, true},
                  {SYSTEM_ID_OBD, ISO14230, true},
                  {SYSTEM_ID_OBD, ISO9141, true},
                  {SYSTEM_ID_OBD, ISO15765, false}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.nProtocol);
        bool started = false;
        bridge.SetKeepAlive([&started](const PASSTHRU_MSG* msg) { started = started || msg != nullptr; });
        PT_CONNECT connect{c.nProtocol, 0};
        bridge.Dispatch(WM_PT_CONNECT_DONE, &connect, 0);
        bridge.SetSystemId(c.nSystem);
        bridge.SetSessionActive(true);
        PASSTHRU_MSG request{};
        PASSTHRU_MSG response{};
        PT_TRANSACTION transaction{0, 1, 1000, 1000, 0, &request, &response};
        bridge.Dispatch(WM_PT_TRANSACT_DONE, &transaction, 0);
        EXPECT_EQ(started, c.bKeptAlive);
        bridge.SetSessionActive(false);
        bridge.Dispatch(WM_PT_DISCONNECT_DONE, nullptr, 0);
    }
}

TEST_F(BridgeTest, TheLampBlinksBeforeTheHandlerAndFollowsTheSessionAfterAFailure) {
    CLampState lamp;
    std::vector<std::string> seen;
    bridge.SetLamp([&](bool active) {
        lamp.SetActive(active);
        seen.push_back(active ? "lamp on" : "lamp off");
    });
    SessionEndingForm form(bridge, seen);
    bridge.SetSessionActive(true);
    EXPECT_TRUE(bridge.IsSessionActive());
    EXPECT_TRUE(lamp.LampActive);
    EXPECT_EQ(lamp.LampImage, 0);

    // Each answered transaction alternates the two active images.
    PT_TRANSACTION t1, t2, failing, resumed;
    bridge.PostTransaction(&t1, &form);
    bridge.Dispatch(WM_PT_TRANSACT_DONE, &t1, 0);
    EXPECT_EQ(lamp.LampImage, 1);
    bridge.PostTransaction(&t2, &form);
    bridge.Dispatch(WM_PT_TRANSACT_DONE, &t2, 0);
    EXPECT_EQ(lamp.LampImage, 0);

    // A failure that ends the session in its handler leaves the lamp idle.
    seen.clear();
    bridge.PostTransaction(&failing, &form);
    bridge.Dispatch(WM_PT_TRANSACT_DONE, &failing, ERR_DEVICE_NOT_CONNECTED);
    EXPECT_EQ(seen, (std::vector<std::string>{"lamp on", "handler", "lamp off"}));
    EXPECT_FALSE(bridge.IsSessionActive());
    EXPECT_FALSE(lamp.LampActive);
    EXPECT_EQ(lamp.LampImage, CLampState::kIdleImage);

    // Replies without activity (disconnect) and replies nobody waits for leave it idle.
    bridge.Dispatch(WM_PT_DISCONNECT_DONE, nullptr, 0);
    PT_TRANSACTION stray;
    EXPECT_FALSE(bridge.Dispatch(WM_PT_TRANSACT_DONE, &stray, 0));
    EXPECT_EQ(lamp.LampImage, CLampState::kIdleImage);

    // Communication resumes with a new session: the lamp lights and blinks again.
    bridge.SetSessionActive(true);
    bridge.PostTransaction(&resumed, &form);
    bridge.Dispatch(WM_PT_TRANSACT_DONE, &resumed, 0);
    EXPECT_TRUE(lamp.LampActive);
    EXPECT_EQ(lamp.LampImage, 1);
}

TEST_F(BridgeTest, AnInitialisationClearsTheAddressesAndHeaderFlags) {
    RecordingForm a("a");
    PT_FASTINIT f;
    PT_FIVEBAUD five;
    for (int kind = 0; kind < 2; ++kind) {
        bridge.SetTesterAddress(0xF1);
        bridge.SetEcuAddress(0x12);
        bridge.SetHeaderFlags(0x8FE9);
        if (kind == 0)
            bridge.PostFastInit(&f, &a);
        else
            bridge.PostFiveBaudInit(&five, &a);
        const REQUEST_SESSION s = bridge.GetRequestSession();
        EXPECT_EQ(s.TesterAddress, 0);
        EXPECT_EQ(s.EcuAddress, 0);
        EXPECT_EQ(s.HeaderFlags, 0);
    }
}

TEST_F(BridgeTest, BuiltInMenus) {
    const DB_MENU* main = bridge.GetMenuRecord(1);
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(main->helpContextId, 10025u);
    EXPECT_STREQ(main->title, "IDL_RES_MENUTITLE_MAIN_MENU");
    const std::uint32_t actions[] = {0xF0003, 0xF0000, 0xF0001, 0xF0002, 0};
    const std::uint32_t flags[] = {0, 1, 0, 0, 1};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(main->items[i].action, actions[i]);
        EXPECT_EQ(main->items[i].displayFlags, flags[i]);
        EXPECT_EQ(main->items[i].availFlags, 0u);
    }
    EXPECT_STREQ(main->items[4].label, "IDL_RES_MENUITEM_QUIT");
    EXPECT_EQ(main->items[5].label, nullptr);
    EXPECT_EQ(bridge.GetMenuRecord(0x10000001), main);  // high bits ignored

    EXPECT_EQ(bridge.GetMenuRecord(2), nullptr);  // not built yet
    EXPECT_EQ(bridge.GetMenuRecord(0x7FFF), nullptr);
    EXPECT_EQ(bridge.GetMenuRecord(0x8000), nullptr);  // no database

    bridge.BuildSystemMenu([](std::uint32_t id) { return id == SYSTEM_ID_ENGINE || id == SYSTEM_ID_ABS; });
    const DB_MENU* sys = bridge.GetMenuRecord(2);
    ASSERT_NE(sys, nullptr);
    EXPECT_EQ(sys->id, 2u);
    EXPECT_EQ(sys->helpContextId, 10002u);
    EXPECT_STREQ(sys->title, "IDL_RES_MENUTYTLE_SELSYS");
    EXPECT_EQ(sys->items[0].action, SYSTEM_ID_ENGINE);
    EXPECT_EQ(sys->items[0].displayFlags, 2u);
    EXPECT_EQ(sys->items[1].action, SYSTEM_ID_ABS);
    // The systems without a module follow, greyed and flagged so the menu says why.
    int n = 2;
    std::vector<std::uint32_t> missing;
    while (n < 31 && sys->items[n].action != 0) {
        EXPECT_EQ(sys->items[n].displayFlags, 2u | kSystemNoModule);
        missing.push_back(sys->items[n].action);
        ++n;
    }
    EXPECT_EQ(missing, (std::vector<std::uint32_t>{SYSTEM_ID_TRANSMISSION, SYSTEM_ID_EPI_AT, SYSTEM_ID_EPS,
                                                   SYSTEM_ID_EV, SYSTEM_ID_OBD}));
    EXPECT_EQ(sys->items[n].action, 0u);
    EXPECT_EQ(sys->items[n].displayFlags, 1u);
    EXPECT_STREQ(sys->items[n].label, "IDL_RES_MENUITEM_QUIT");
    EXPECT_EQ(sys->items[n + 1].label, nullptr);

    EXPECT_TRUE(bridge.EnableSystemMenuItem(SYSTEM_ID_ABS));
    EXPECT_EQ(sys->items[1].displayFlags, 0u);
    EXPECT_EQ(sys->items[0].displayFlags, 2u);
    EXPECT_FALSE(bridge.EnableSystemMenuItem(SYSTEM_ID_EPS));  // no module: stays greyed
    EXPECT_EQ(sys->items[4].displayFlags, 2u | kSystemNoModule);
}

TEST_F(BridgeTest, DtcTexts) {
    CCtrlDtcRecord def;
    def.m_wDtcCode = 0x0105;
    def.m_nStatusMask = 0x01;
    def.m_nStatusValue = 0x01;
    std::strcpy(def.m_szText, "MAP sensor high");
    bridge.DtcDefs().push_back(def);
    struct Case {
        std::uint16_t code;
        std::uint8_t status;
        const char* text;
        const char* suffix;
        const char* description;
    } cases[] = {
        {0x0105, 0x01, "P0105", "-H", "MAP sensor high"},
        {0x0105, 0x02, "P0105", "-L", "<IDL_RES_DTC_UNDEFINED>"},  // status mask does not match
        {0xC123, 0x0C, "U0123", "", "<IDL_RES_DTC_UNDEFINED>"},
        {0x4ABC, 0x03, "C0ABC", "-H", "<IDL_RES_DTC_UNDEFINED>"},
        {0x8001, 0x00, "B0001", "", "<IDL_RES_DTC_UNDEFINED>"},
    };
    for (const Case& c : cases) {
        const DTC_TEXT t = bridge.GetDtcText(c.code, c.status);
        EXPECT_EQ(t.Code, c.text);
        EXPECT_EQ(t.Suffix, c.suffix);
        EXPECT_EQ(t.Description, c.description);
    }
}

TEST_F(BridgeTest, OptionsAndUnits) {
    EXPECT_TRUE(bridge.TestOption(0xE0, 0));  // mask 0: always
    EXPECT_FALSE(bridge.TestOption(0xE0, 0x04));

    EXPECT_EQ(bridge.GetSIKeyText(), "<IDL_RES_FUNCKEY_SI>");
    bridge.ToggleSIUnit();
    EXPECT_EQ(bridge.SIUnit(), 1u);
    for (const auto& row : bridge.Units()) EXPECT_EQ(row.bSI, 1u);
    EXPECT_EQ(bridge.GetSIKeyText(), "<IDL_RES_FUNCKEY_NONSI>");
    bridge.ToggleSIUnit();
    for (const auto& row : bridge.Units()) EXPECT_EQ(row.bSI, 0u);
    EXPECT_EQ(bridge.Units()[2].nCategory, 3u);
}

std::array<std::uint8_t, 16> Ident(const char* text) {
    std::array<std::uint8_t, 16> id{};
    std::memcpy(id.data(), text, std::strlen(text));
    return id;
}

// The delivered modules, with a count of the modules loaded at the moment.
class BridgeDbTest : public BridgeTest {
protected:
    static inline int live = 0;
    struct CountedModule : CDbModule {
        explicit CountedModule(std::unique_ptr<CDbModule> m) : inner(std::move(m)) { ++live; }
        ~CountedModule() override { --live; }
        PFN_GetDbTable GetDbTable() const override { return inner->GetDbTable(); }
        std::unique_ptr<CDbModule> inner;
    };
    void SetUp() override {
        const char* bin = std::getenv("QUENTA_BIN_DIR");
        ASSERT_NE(bin, nullptr);
        catalog =
            std::make_unique<CVehicleDbCatalog>(std::string(bin) + "/Database", [](const std::string& p) {
                auto m = LoadSharedDbModule(p);
                return m ? std::unique_ptr<CDbModule>(new CountedModule(std::move(m))) : nullptr;
            });
        catalog->BuildCatalog();
        ASSERT_TRUE(catalog->HasSystem(SYSTEM_ID_ENGINE));
        bridge.SetSystemId(SYSTEM_ID_ENGINE);
    }
    // Opens the generic OBD-II module; its ECU record, nullptr when that fails.
    const DB_ECU* OpenObdModule() {
        bridge.SetSystemId(SYSTEM_ID_OBD);
        std::array<std::uint8_t, 16> key{};
        std::memcpy(key.data(), kObdIdentKey, sizeof kObdIdentKey);
        const DB_ECU* ecu = nullptr;
        return bridge.LoadDatabase(*catalog, key.data(), key.data(), &ecu) ? ecu : nullptr;
    }
    // Two ECUs' own bitmaps as the init leaves them, with their union.
    void SetObdEcus(std::uint32_t first, const std::bitset<256>& firstPids, std::uint32_t second,
                    const std::bitset<256>& secondPids) {
        OBD_ECU_PIDS a, b;
        a.nEcu = first;
        a.Pids = firstPids;
        b.nEcu = second;
        b.Pids = secondPids;
        bridge.SetObdSupportedPids(firstPids | secondPids);
        bridge.SetObdEcuPids({a, b});
    }

    std::unique_ptr<CVehicleDbCatalog> catalog;
};

// Generic OBD-II offers the items of the PIDs the vehicle's bitmaps name, and only those.
TEST_F(BridgeDbTest, TheObdSystemOffersOnlyTheSupportedPids) {
    ASSERT_TRUE(catalog->HasSystem(SYSTEM_ID_OBD));
    const DB_ECU* ecu = OpenObdModule();
    ASSERT_NE(ecu, nullptr);
    std::bitset<256> supported;
    for (const unsigned pid : {0x0C, 0x14, 0x5C}) supported.set(pid);
    bridge.SetObdSupportedPids(supported);
    ASSERT_TRUE(bridge.SelectSystem(ecu->ecuLinkId));
    std::vector<unsigned> pids;
    for (const CCtrlDataListItem& item : bridge.DataItems()) {
        EXPECT_EQ(item.m_Request.code, REQ_OBD_CURRENT_DATA);
        pids.push_back(item.m_Request.params[0]);
    }
    // The O2 sensor's PID gives two items.
    EXPECT_EQ(pids, (std::vector<unsigned>{0x0C, 0x14, 0x14, 0x5C}));

    bridge.SetObdSupportedPids({});
    ASSERT_TRUE(bridge.SelectSystem(ecu->ecuLinkId));
    EXPECT_TRUE(bridge.DataItems().empty());
}

// Two ECUs: each gets the items of the PIDs its own bitmaps name, named with its address and
// keeping the settings saved with them; the freeze frame keeps one item per PID.
TEST_F(BridgeDbTest, EachObdEcuGetsItsOwnItems) {
    const DB_ECU* ecu = OpenObdModule();
    ASSERT_NE(ecu, nullptr);
    SetObdEcus(0x7E8, std::bitset<256>().set(0x0C).set(0x0D), 0x7E9, std::bitset<256>().set(0x0D));
    // The settings file restores the gearbox's speed item with its graph in pane 2.
    bridge.SetSystemSettingsLoader([this](std::uint32_t) {
        CCtrlDataListItem saved;
        saved.m_nItemId = 0x47E9000D;
        saved.m_nGraphMax = 100;
        saved.m_nGraphFlags = 2;
        bridge.DataItems().push_back(saved);
    });
    ASSERT_TRUE(bridge.SelectSystem(ecu->ecuLinkId));
    std::vector<std::pair<std::uint32_t, std::string>> items;
    for (const CCtrlDataListItem& item : bridge.DataItems())
        items.emplace_back(item.m_nItemId, item.m_szName);
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0].first, 0x47E8000Cu);
    EXPECT_TRUE(items[0].second.ends_with(" (7E8)")) << items[0].second;
    EXPECT_EQ(items[1].first, 0x47E8000Du);
    EXPECT_EQ(items[2].first, 0x47E9000Du);
    EXPECT_TRUE(items[2].second.ends_with(" (7E9)")) << items[2].second;
    EXPECT_EQ(bridge.DataItems()[2].m_nGraphFlags, 2u);
    EXPECT_EQ(bridge.DataItems()[2].m_nGraphMax, 100u);
    EXPECT_EQ(bridge.DataItems()[1].m_nGraphFlags & 0xFu, 0u);
    std::vector<std::uint32_t> frame;
    for (const CCtrlFreezeFrameItem& item : bridge.FreezeFrameItems()) frame.push_back(item.m_nItemId);
    EXPECT_EQ(frame, (std::vector<std::uint32_t>{0x10000C, 0x10000D}));
}

// A recording reviewed in a program that never read the vehicle's bitmaps: the items are the
// ones it names, an ECU's ids made again from the module's items with the ECU's address, in the
// live list's order; closing the review gives the session's own choice back.
TEST_F(BridgeDbTest, AReviewedObdRecordingGetsTheItemsItNames) {
    const DB_ECU* ecu = OpenObdModule();
    ASSERT_NE(ecu, nullptr);
    // The module's items of engine and vehicle speed, as a one-ECU session offers them.
    bridge.SetObdSupportedPids(std::bitset<256>().set(0x0C).set(0x0D));
    ASSERT_TRUE(bridge.SelectSystem(ecu->ecuLinkId));
    ASSERT_EQ(bridge.DataItems().size(), 2u);
    const CCtrlDataListItem rpm = bridge.DataItems()[0];
    const CCtrlDataListItem speed = bridge.DataItems()[1];
    const auto ecuId = [](const CCtrlDataListItem& item, std::uint32_t address) {
        return 0x40000000u | (address << 16) | (item.m_nItemId & 0xFFFFu);
    };
    const auto named = [](const CCtrlDataListItem& item, const char* suffix) {
        return std::string(item.m_szName) + suffix;
    };
    struct Case {
        const char* what;
        std::vector<std::uint32_t> recorded;
        std::vector<std::pair<std::uint32_t, std::string>> items;
    };
    const Case cases[] = {
        {"one ECU",
         {speed.m_nItemId, rpm.m_nItemId},
         {{rpm.m_nItemId, rpm.m_szName}, {speed.m_nItemId, speed.m_szName}}},
        {"two ECUs",
         {ecuId(speed, 0x19), ecuId(rpm, 0x12), ecuId(speed, 0x12)},
         {{ecuId(rpm, 0x12), named(rpm, " (12)")},
          {ecuId(speed, 0x12), named(speed, " (12)")},
          {ecuId(speed, 0x19), named(speed, " (19)")}}},
        // Ids the module has no item for are left out.
        {"unknown ids", {0x4012FFF0, 0x3FFF0}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        bridge.SetObdSupportedPids({});
        bridge.SetObdEcuPids({});
        bridge.SetReviewItemIds(c.recorded);
        ASSERT_TRUE(bridge.SelectSystem(ecu->ecuLinkId));
        std::vector<std::pair<std::uint32_t, std::string>> items;
        for (const CCtrlDataListItem& item : bridge.DataItems())
            items.emplace_back(item.m_nItemId, item.m_szName);
        EXPECT_EQ(items, c.items);
    }

    // An ECU's item reads its raw values as the module's item does.
    bridge.SetReviewItemIds(std::vector<std::uint32_t>{ecuId(rpm, 0x19)});
    ASSERT_TRUE(bridge.SelectSystem(ecu->ecuLinkId));
    ASSERT_EQ(bridge.DataItems().size(), 1u);
    CCtrlDataListItem& spread = bridge.DataItems().front();
    CCtrlDataListItem base = rpm;
    EXPECT_EQ(spread.m_Request.code, base.m_Request.code);
    EXPECT_EQ(spread.m_Request.params[0], 0x0C);
    ASSERT_TRUE(spread.Convert(CONVERT_VALUE | CONVERT_TEXT, 3000));
    ASSERT_TRUE(base.Convert(CONVERT_VALUE | CONVERT_TEXT, 3000));
    EXPECT_EQ(spread.m_dLastValue, base.m_dLastValue);
    EXPECT_STREQ(spread.m_szLastValue, base.m_szLastValue);
    EXPECT_STREQ(spread.m_szLastUnit, base.m_szLastUnit);
    EXPECT_EQ(spread.m_dLastValue, 750.0);

    // The review closed: the live session's bitmaps choose again.
    bridge.SetReviewItemIds(std::nullopt);
    bridge.SetObdSupportedPids(std::bitset<256>().set(0x05));
    ASSERT_TRUE(bridge.SelectSystem(ecu->ecuLinkId));
    ASSERT_EQ(bridge.DataItems().size(), 1u);
    EXPECT_EQ(bridge.DataItems().front().m_Request.params[0], 0x05);
}

// An ECU's item id keeps only the module item's low 16 bits: they must tell every item of the
// module apart, or two rows of one ECU would share an id in recordings and settings.
TEST_F(BridgeDbTest, EveryObdEcuItemHasAnIdOfItsOwn) {
    const DB_ECU* ecu = OpenObdModule();
    ASSERT_NE(ecu, nullptr);
    SetObdEcus(0x10, std::bitset<256>().set(), 0x18, std::bitset<256>().set());
    ASSERT_TRUE(bridge.SelectSystem(ecu->ecuLinkId));
    std::set<std::uint32_t> ids;
    for (const CCtrlDataListItem& item : bridge.DataItems()) ids.insert(item.m_nItemId);
    EXPECT_GT(ids.size(), 60u);
    EXPECT_EQ(ids.size(), bridge.DataItems().size());
}

// The maker's systems keep every item whatever an earlier OBD session found, and a review of
// their recordings trims its items itself, as it always did.
TEST_F(BridgeDbTest, TheMakersItemsIgnoreTheObdBitmaps) {
    bridge.SetObdSupportedPids({});
    ASSERT_TRUE(
        bridge.LoadDatabase(*catalog, Ident("23710-00A0").data(), Ident("23710-00P00").data(), nullptr));
    ASSERT_TRUE(bridge.SelectSystem(0x320001));
    const std::size_t all = bridge.DataItems().size();
    EXPECT_GT(all, 20u);
    bridge.SetReviewItemIds(std::vector<std::uint32_t>{bridge.DataItems().front().m_nItemId});
    ASSERT_TRUE(bridge.SelectSystem(0x320001));
    EXPECT_EQ(bridge.DataItems().size(), all);
}

TEST_F(BridgeDbTest, LoadSelectAndReadTheIdentifiedEcusRecords) {
    const auto id1 = Ident("23710-00A0");
    const auto id2 = Ident("23710-00P00");
    const DB_ECU* ecu = nullptr;
    ASSERT_TRUE(bridge.LoadDatabase(*catalog, id1.data(), id2.data(), &ecu));
    ASSERT_NE(ecu, nullptr);
    EXPECT_EQ(ecu->ecuLinkId, 0x320001u);
    std::uint8_t a[16], b[16];
    bridge.GetEcuIdents(a, b);
    EXPECT_EQ(0, std::memcmp(a, id1.data(), 16));
    EXPECT_EQ(0, std::memcmp(b, id2.data(), 16));

    EXPECT_FALSE(bridge.SelectSystem(0x310001));  // not a link id
    EXPECT_FALSE(bridge.SelectSystem(0x32FFFF));  // no such link
    EXPECT_TRUE(bridge.DataItems().empty());
    ASSERT_TRUE(bridge.SelectSystem(0x320001));
    ASSERT_NE(bridge.GetEcuLink(), nullptr);
    EXPECT_FALSE(bridge.DataItems().empty());
    const DB_MENU* menu = bridge.GetMenuRecord(bridge.GetEcuLink()->firstFormId);
    ASSERT_NE(menu, nullptr);
    EXPECT_NE(menu->items[0].label, nullptr);
    std::string name;
    EXPECT_TRUE(bridge.GetSystemName(name));
    EXPECT_FALSE(name.empty());

    // An unknown identification leaves no database behind.
    const auto unknown = Ident("00000-00XX");
    EXPECT_FALSE(bridge.LoadDatabase(*catalog, unknown.data(), id2.data(), &ecu));
    EXPECT_EQ(ecu, nullptr);
    EXPECT_FALSE(bridge.HasDatabase());
    EXPECT_EQ(bridge.GetMenuRecord(0x8000), nullptr);
    EXPECT_EQ(bridge.GetEcuLink(), nullptr);
    EXPECT_TRUE(bridge.DataItems().empty());
    EXPECT_EQ(live, 0);
}

// The options a screen tests are the option bytes of the selected system's link.
TEST_F(BridgeDbTest, OptionsAreTheSelectedSystemsOptionBytes) {
    const auto id1 = Ident("23710-00A0");
    ASSERT_TRUE(bridge.LoadDatabase(*catalog, id1.data(), Ident("23710-00P00").data(), nullptr));
    ASSERT_TRUE(bridge.SelectSystem(0x320001));
    std::unique_ptr<CVehicleDb> db = catalog->CreateDb(SYSTEM_ID_ENGINE, id1.data());
    ASSERT_NE(db, nullptr);
    const DB_ECU_LINK* link = db->GetEcuLink(0x320001);
    ASSERT_NE(link, nullptr);
    std::uint8_t bytes[256] = {};
    ASSERT_TRUE(db->GetOptionBytes(link->optionBytesId, bytes));
    int set = 0;
    for (int index = 0; index < 256; ++index) {
        for (int bit = 0; bit < 8; ++bit) {
            const auto mask = static_cast<std::uint8_t>(1u << bit);
            const bool want = (bytes[index] & mask) != 0;
            set += want ? 1 : 0;
            EXPECT_EQ(bridge.TestOption(static_cast<std::uint8_t>(index), mask), want)
                << index << " bit " << bit;
        }
    }
    EXPECT_GT(set, 0) << "the demo engine has options set";
}

TEST_F(BridgeDbTest, SavedSystemSettingsComeBeforeTheItemLoadersAndKeepTheirOrder) {
    const auto id1 = Ident("23710-00A0");
    const auto id2 = Ident("23710-00P00");
    ASSERT_TRUE(bridge.LoadDatabase(*catalog, id1.data(), id2.data(), nullptr));
    EXPECT_TRUE(bridge.KnowsEcuLink(0x320001));
    EXPECT_FALSE(bridge.KnowsEcuLink(0x32FFFF));
    ASSERT_TRUE(bridge.SelectSystem(0x320001));
    ASSERT_GE(bridge.DataItems().size(), 2u);
    const std::size_t count = bridge.DataItems().size();
    // An item whose id the list holds once (a restored id stands for all its records).
    std::uint32_t last = 0;
    for (auto it = bridge.DataItems().rbegin(); it != bridge.DataItems().rend() && last == 0; ++it) {
        const auto same =
            std::count_if(bridge.DataItems().begin(), bridge.DataItems().end(),
                          [&](const CCtrlDataListItem& i) { return i.m_nItemId == it->m_nItemId; });
        if (same == 1) last = it->m_nItemId;
    }
    ASSERT_NE(last, 0u);

    std::uint32_t asked = 0;
    bridge.SetSystemSettingsLoader([&](std::uint32_t linkId) {
        asked = linkId;
        EXPECT_TRUE(bridge.DataItems().empty());  // the arrays were emptied first
        bridge.DataItems().emplace_back();
        bridge.DataItems().back().m_nItemId = last;
    });
    ASSERT_TRUE(bridge.SelectSystem(0x320001));
    EXPECT_EQ(asked, 0x320001u);
    // The restored entry is merged with its record, never added a second time.
    EXPECT_LE(bridge.DataItems().size(), count);
    EXPECT_EQ(std::count_if(bridge.DataItems().begin(), bridge.DataItems().end(),
                            [&](const CCtrlDataListItem& i) { return i.m_nItemId == last; }),
              bridge.DataItems().size() == count ? 1 : 0);

    bridge.LoadDatabase(*catalog, Ident("00000-00XX").data(), id2.data(), nullptr);
    EXPECT_FALSE(bridge.KnowsEcuLink(0x320001));  // no database
}

TEST_F(BridgeDbTest, AModuleStaysLoadedWhileAScreenCreatedUnderItExists) {
    const auto id1 = Ident("23710-00A0");
    const auto id2 = Ident("23710-00P00");
    ASSERT_TRUE(bridge.LoadDatabase(*catalog, id1.data(), id2.data(), nullptr));
    ASSERT_TRUE(bridge.SelectSystem(0x320001));
    const DB_MENU* menu = bridge.GetMenuRecord(0x8000);
    ASSERT_NE(menu, nullptr);
    bridge.Pin(42);  // a menu screen showing that record
    const auto other = Ident("23710-00A1");
    ASSERT_TRUE(bridge.LoadDatabase(*catalog, other.data(), id2.data(), nullptr));
    EXPECT_EQ(live, 2);
    EXPECT_EQ(bridge.LoadedDatabaseCount(), 2u);
    EXPECT_NE(menu->title, nullptr);  // still readable (ASan would object otherwise)
    EXPECT_GT(std::strlen(menu->title), 0u);
    bridge.Unpin(42);
    EXPECT_EQ(live, 1);
    EXPECT_EQ(bridge.LoadedDatabaseCount(), 1u);
}

}  // namespace

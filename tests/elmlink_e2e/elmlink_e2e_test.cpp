// The J2534 functions of libelmlink.so through a pseudo-terminal (or TCP) and elmsim to the
// simulated ECUs: the dialogue with each adapter profile, initiation, requests, periodic messages,
// the configuration and what an ELM cannot do.
#include <chrono>
#include <thread>

#include "elmlink/elmlink_vendor.h"
#include "tests/elmlink_e2e/elmlink_fixture.h"

namespace elmtest {
namespace {

using ElmLinkE2E = ElmLinkTest;

TEST_F(ElmLinkE2E, EveryAdapterProfileRunsADiagnosisSession) {
    struct Case {
        const char* Profile;
        const char* Firmware;
        bool Atfi;  // the fast initiation goes through ATFI, else through the first request
    };
    for (const Case& c :
         {Case{"v1.4b", "ELM327 v1.4b", true}, Case{"v1.5-clone", "ELM327 v1.5", false},
          Case{"v2.1", "ELM327 v2.1", true}, Case{"stn", "ELM327 v1.4b / STN1110 v4.2.1", true}}) {
        SCOPED_TRACE(c.Profile);
        StartAdapter({"--profile", c.Profile});
        auto watchdog = Watchdog();
        ConnectAndWake();
        EXPECT_EQ(adapter.CountLog({"PC>ELM ATFI"}), c.Atfi ? 1u : 1u);
        EXPECT_EQ(adapter.CountLog({"KLINE> ", "(fast init)"}), 1u) << "one wake-up pattern only";

        const std::vector<uint8_t> ident = Transact({0x1A, ecu.identOption});
        size_t h = 0, l = 0;
        ASSERT_TRUE(SplitMessage(ident, &h, &l));
        std::vector<uint8_t> expected = {0x5A, ecu.identOption};
        expected.insert(expected.end(), ecu.identBytes.begin(), ecu.identBytes.end());
        EXPECT_EQ(std::vector<uint8_t>(ident.begin() + h, ident.begin() + h + l), expected);
        for (int i = 0; i < 3; ++i) ExpectRecordAnswer(Transact({0x21, ecu.localId}));
        // The header is set once for all requests of the same form.
        EXPECT_EQ(adapter.CountLog({"PC>ELM ATSH821"}), 1u);

        char firmware[80] = {}, dll[80] = {}, apiVersion[80] = {};
        EXPECT_EQ(api.ReadVersion(firmware, dll, apiVersion), STATUS_NOERROR);
        EXPECT_STREQ(firmware, c.Firmware);
        EXPECT_STREQ(apiVersion, "02.02");
        EXPECT_EQ(api.Disconnect(channel), STATUS_NOERROR);
        connected = false;
        adapter.Stop();
    }
}

TEST_F(ElmLinkE2E, WiFiAdapterOverTcp) {
    StartAdapter({}, true);
    auto watchdog = Watchdog();
    ConnectAndWake();
    ExpectRecordAnswer(Transact({0x21, ecu.localId}));
}

TEST_F(ElmLinkE2E, SerialRateFoundByTrying) {
    StartAdapter();
    ASSERT_TRUE(e2e::SetElmPort(adapter.PortPath(), 0));
    auto watchdog = Watchdog();
    ConnectAndWake();
    ExpectRecordAnswer(Transact({0x21, ecu.localId}));
}

TEST_F(ElmLinkE2E, AnswersPendingAndMultiFrameDtcsComeThroughWhole) {
    StartAdapter({"--ecu-rule", "21,pending=2,count=1"});
    auto watchdog = Watchdog();
    ConnectAndWake();
    ASSERT_EQ(Write(Request({0x21, ecu.localId})), STATUS_NOERROR);
    std::vector<uint8_t> answer;
    for (int i = 0; i < 2; ++i) {
        ASSERT_EQ(Read(&answer), STATUS_NOERROR);
        EXPECT_EQ(std::vector<uint8_t>(answer.begin() + 3, answer.begin() + 6),
                  (std::vector<uint8_t>{0x7F, 0x21, 0x78}));
    }
    ASSERT_EQ(Read(&answer), STATUS_NOERROR);
    ExpectRecordAnswer(answer);
    // A DTC read waits for every frame the ECU sends.
    ASSERT_EQ(Write(Request({0x18, 0x00, 0xFF, 0x00})), STATUS_NOERROR);
    ASSERT_EQ(Read(&answer), STATUS_NOERROR);
    EXPECT_EQ(answer[3], 0x58) << e2e::Hex(answer);
    EXPECT_EQ(adapter.CountLog({"PC>ELM 1800FF00"}), 1u) << "no answer count on a DTC read";
}

TEST_F(ElmLinkE2E, SilenceIsAnEmptyBufferNotAFailedWrite) {
    StartAdapter();
    auto watchdog = Watchdog();
    ConnectAndWake();
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(Write(Request({0x21, ecu.localId}, 0x7A)), STATUS_NOERROR);
    std::vector<uint8_t> answer;
    EXPECT_EQ(Read(&answer, 100), ERR_BUFFER_EMPTY);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
    ExpectRecordAnswer(Transact({0x21, ecu.localId}));
}

TEST_F(ElmLinkE2E, FiveBaudInitWithAndWithoutIia) {
    struct Case {
        const char* Profile;
        uint8_t Address;
        long Result;
    };
    for (const Case& c : {Case{"v1.4b", 0x12, STATUS_NOERROR},
                          Case{"v1.4b", 0x77, static_cast<long>(ERR_ORG_ECU_INIT_FAILED)},
                          Case{"v1.5-clone", 0x12, ERR_NOT_SUPPORTED}}) {
        SCOPED_TRACE(std::string(c.Profile) + " " + std::to_string(c.Address));
        StartAdapter({"--profile", c.Profile});
        auto watchdog = Watchdog();
        Connect();
        unsigned char address = c.Address;
        unsigned char keys[2] = {};
        SBYTE_ARRAY in{1, &address};
        SBYTE_ARRAY out{2, keys};
        ASSERT_EQ(Ioctl(FIVE_BAUD_INIT, &in, &out), c.Result);
        if (c.Result == STATUS_NOERROR) {
            EXPECT_EQ(keys[0], ecu.key1);
            EXPECT_EQ(keys[1], ecu.key2);
            EXPECT_EQ(adapter.CountLog({"PC>ELM ATSP4"}), 1u);
            ExpectRecordAnswer(Transact({0x21, ecu.localId}));
        }
        EXPECT_EQ(api.Disconnect(channel), STATUS_NOERROR);
        connected = false;
        adapter.Stop();
    }
}

TEST_F(ElmLinkE2E, Iso9141ChannelWakesWithFiveBaudOnProtocol3) {
    StartAdapter();
    auto watchdog = Watchdog();
    Connect(ISO9141);
    EXPECT_EQ(adapter.CountLog({"PC>ELM ATSP3"}), 1u);
    unsigned char address = ecu.address;
    unsigned char keys[2] = {};
    SBYTE_ARRAY in{1, &address};
    SBYTE_ARRAY out{2, keys};
    ASSERT_EQ(Ioctl(FIVE_BAUD_INIT, &in, &out), STATUS_NOERROR);
    EXPECT_EQ(keys[0], ecu.key1);
    EXPECT_EQ(keys[1], ecu.key2);
    PASSTHRU_MSG request = Request({0x21, ecu.localId});
    request.ProtocolID = ISO9141;
    ASSERT_EQ(Write(request), STATUS_NOERROR);
    std::vector<uint8_t> answer;
    ASSERT_EQ(Read(&answer), STATUS_NOERROR);
    ExpectRecordAnswer(answer);
    std::vector<uint8_t> ignored;
    EXPECT_EQ(Wake(&ignored), ERR_INVALID_IOCTL_ID) << "fast initiation belongs to ISO 14230";
}

TEST_F(ElmLinkE2E, PeriodicTesterPresentIsTimedByTheLibrary) {
    StartAdapter();
    auto watchdog = Watchdog();
    ConnectAndWake();
    PASSTHRU_MSG present = Request({0x3E});
    unsigned long id = 0;
    ASSERT_EQ(api.StartPeriodicMsg(channel, &present, &id, 100), STATUS_NOERROR);
    const std::string onLine = "KLINE> " + e2e::Hex(e2e::Bytes(present));
    EXPECT_TRUE(adapter.WaitForLog({onLine}, 4, 3000));
    // The adapter's own keep-alive is off while the library keeps the session.
    EXPECT_TRUE(adapter.WaitForLog({"PC>ELM ATSW00"}, 1, 2000));
    // Requests go out between the periodic messages, never inside one.
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(Write(Request({0x21, ecu.localId})), STATUS_NOERROR);
        std::vector<uint8_t> answer;
        do {
            ASSERT_EQ(Read(&answer), STATUS_NOERROR);
        } while (answer.size() > 3 && answer[3] == 0x7E);
        ExpectRecordAnswer(answer);
    }
    ASSERT_EQ(api.StopPeriodicMsg(channel, id), STATUS_NOERROR);
    EXPECT_EQ(api.StopPeriodicMsg(channel, id), ERR_INVALID_MSG_ID);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const size_t sent = adapter.CountLog({onLine});
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    EXPECT_EQ(adapter.CountLog({onLine}), sent);
    EXPECT_TRUE(adapter.WaitForLog({"PC>ELM ATSW92"}, 1, 2000)) << "the adapter's keep-alive is back";
    EXPECT_EQ(api.StartPeriodicMsg(channel, &present, &id, 4), ERR_INVALID_TIME_INTERVAL);
}

TEST_F(ElmLinkE2E, ConfigurationIsKeptAndTimeoutsGoToAtst) {
    StartAdapter({"--battery-mv", "13800"});
    auto watchdog = Watchdog();
    Connect();
    SCONFIG params[] = {{P2_MAX, 200}, {P3_MIN, 40}, {LOOPBACK, 1}};
    SCONFIG_LIST list{3, params};
    ASSERT_EQ(Ioctl(SET_CONFIG, &list, nullptr), STATUS_NOERROR);
    // 100 ms and a quarter more, in 4 ms steps.
    EXPECT_EQ(adapter.CountLog({"PC>ELM ATST20"}), 1u);
    SCONFIG read[] = {{P2_MAX, 0}, {P3_MIN, 0}, {DATA_RATE, 0}, {LOOPBACK, 0}};
    SCONFIG_LIST readList{4, read};
    ASSERT_EQ(Ioctl(GET_CONFIG, &readList, nullptr), STATUS_NOERROR);
    EXPECT_EQ(read[0].Value, 200u);
    EXPECT_EQ(read[1].Value, 40u) << "what the adapter cannot set is kept and reported";
    EXPECT_EQ(read[2].Value, 10400u);
    EXPECT_EQ(read[3].Value, 1u);
    // A list with one value the adapter cannot follow changes nothing.
    SCONFIG refused[] = {{P3_MIN, 60}, {DATA_RATE, 9600}};
    SCONFIG_LIST refusedList{2, refused};
    EXPECT_EQ(Ioctl(SET_CONFIG, &refusedList, nullptr), ERR_NOT_SUPPORTED);
    ASSERT_EQ(Ioctl(GET_CONFIG, &readList, nullptr), STATUS_NOERROR);
    EXPECT_EQ(read[1].Value, 40u);
    SCONFIG unknown[] = {{0x7777, 1}};
    SCONFIG_LIST unknownList{1, unknown};
    EXPECT_EQ(Ioctl(GET_CONFIG, &unknownList, nullptr), ERR_NOT_SUPPORTED);

    unsigned long vbatt = 0;
    EXPECT_EQ(Ioctl(READ_VBATT, nullptr, &vbatt), STATUS_NOERROR);
    EXPECT_EQ(vbatt, 13800u);

    // With loopback on, the request comes back first, marked as the tester's own.
    std::vector<uint8_t> answer;
    ASSERT_EQ(Wake(&answer), STATUS_NOERROR);
    const PASSTHRU_MSG request = Request({0x21, ecu.localId});
    ASSERT_EQ(Write(request), STATUS_NOERROR);
    PASSTHRU_MSG echo;
    unsigned long n = 1;
    ASSERT_EQ(api.ReadMsgs(channel, &echo, &n, 1000), STATUS_NOERROR);
    EXPECT_EQ(echo.RxStatus & TX_MSG_TYPE, static_cast<unsigned long>(TX_MSG_TYPE));
    EXPECT_EQ(e2e::Bytes(echo), e2e::Bytes(request));
    ASSERT_EQ(Read(&answer), STATUS_NOERROR);
    ExpectRecordAnswer(answer);
}

TEST_F(ElmLinkE2E, WhatAnElmCannotDoIsRefusedNeverFaked) {
    StartAdapter();
    auto watchdog = Watchdog();
    unsigned long other = 0;
    EXPECT_EQ(api.Connect(CAN, 0, &other), ERR_NOT_SUPPORTED);
    // CAN with 29-bit ids is another protocol of the adapter than ISO 15765-4's 11-bit one.
    EXPECT_EQ(api.Connect(ISO15765, CAN_29BIT_ID, &other), ERR_NOT_SUPPORTED);
    EXPECT_EQ(api.Connect(ISO15765, CAN_ID_BOTH, &other), ERR_NOT_SUPPORTED);
    EXPECT_EQ(api.Connect(99, 0, &other), ERR_INVALID_PROTOCOL_ID);
    Connect();
    EXPECT_EQ(api.Connect(ISO14230, 0, &other), ERR_CHANNEL_IN_USE);
    EXPECT_EQ(api.SetProgrammingVoltage(15, 12000), ERR_NOT_SUPPORTED);
    EXPECT_EQ(Ioctl(SET_PIN_USE, nullptr, nullptr), ERR_NOT_SUPPORTED);
    EXPECT_EQ(Ioctl(READ_PROG_VOLTAGE, nullptr, nullptr), ERR_NOT_SUPPORTED);
    EXPECT_EQ(Ioctl(0x4242, nullptr, nullptr), ERR_INVALID_IOCTL_ID);
    EXPECT_EQ(Ioctl(CLEAR_TX_BUFFER, nullptr, nullptr), STATUS_NOERROR);
    EXPECT_EQ(Ioctl(CLEAR_RX_BUFFER, nullptr, nullptr), STATUS_NOERROR);
    EXPECT_EQ(api.Disconnect(channel + 1), ERR_INVALID_CHANNEL_ID);

    std::vector<uint8_t> answer;
    ASSERT_EQ(Wake(&answer), STATUS_NOERROR);
    // A header with a length byte, and more data than one adapter line carries.
    PASSTHRU_MSG lengthByte = e2e::KMessage({0x80, ecu.address, kTester, 0x02, 0x21, ecu.localId});
    EXPECT_EQ(Write(lengthByte), ERR_INVALID_MSG);
    EXPECT_EQ(Write(Request({0xA5, 1, 2, 3, 4, 5, 6, 7, 8})), ERR_INVALID_MSG);
    PASSTHRU_MSG otherProtocol = Request({0x21, ecu.localId});
    otherProtocol.ProtocolID = ISO9141;
    EXPECT_EQ(Write(otherProtocol), ERR_MSG_PROTOCOL_ID);
    // Received answers pass the filters the caller set.
    PASSTHRU_MSG mask = e2e::KMessage({0x00, 0x00, 0x00, 0xFF});
    PASSTHRU_MSG pattern = e2e::KMessage({0x00, 0x00, 0x00, 0x7E});
    mask.DataSize = pattern.DataSize = 4;
    unsigned long filter = 0;
    ASSERT_EQ(api.StartMsgFilter(channel, BLOCK_FILTER, &mask, &pattern, nullptr, &filter), STATUS_NOERROR);
    ASSERT_EQ(Write(Request({0x3E})), STATUS_NOERROR);
    EXPECT_EQ(Read(&answer, 200), ERR_BUFFER_EMPTY) << "the testerPresent answer is blocked";
    ExpectRecordAnswer(Transact({0x21, ecu.localId}));
    EXPECT_EQ(api.StopMsgFilter(channel, filter), STATUS_NOERROR);
}

TEST_F(ElmLinkE2E, SetUpPageTestReportsTheAdapter) {
    StartAdapter({"--profile", "stn", "--battery-mv", "12300"});
    auto watchdog = Watchdog();
    platform::CDynamicLibrary library;
    ASSERT_TRUE(library.Load(e2e::BinDir() + "/libelmlink.so"));
    auto fill = library.Function<PTSETUPFILL>("QuentaSetupDeviceFill");
    auto test = library.Function<PTSETUPTEST>("QuentaSetupDeviceTest");
    ASSERT_TRUE(fill && test);
    ZEPH32_SETUP_PAGE page;
    ASSERT_EQ(fill(&page), 0);
    ASSERT_GE(page.SelectedPort, 0);
    EXPECT_EQ(std::string(page.PortNames[page.SelectedPort]), adapter.PortPath());
    char text[512] = {};
    ASSERT_EQ(test(&page, text, sizeof text), 0) << text;
    const std::string report = text;
    EXPECT_NE(report.find("ELM327 v1.4b"), std::string::npos) << report;
    EXPECT_NE(report.find("STN1110 v4.2.1"), std::string::npos) << report;
    EXPECT_NE(report.find("12.3V"), std::string::npos) << report;
    // Not while a channel holds the adapter.
    Connect();
    EXPECT_EQ(test(&page, text, sizeof text), ERR_CHANNEL_IN_USE);
}

}  // namespace
}  // namespace elmtest

namespace elmtest {
namespace {

// ISO 9141-2's OBD-II request header (68 6A F1) is functional: every OBD-II ECU answers it, and the
// adapter must wait for all of them, not stop after the first.
TEST_F(ElmLinkE2E, Iso9141FunctionalRequestBringsEveryEcusAnswer) {
    StartAdapter();
    auto watchdog = Watchdog();
    Connect(ISO9141);
    unsigned char address = 0x33;
    unsigned char keys[2] = {};
    SBYTE_ARRAY in{1, &address};
    SBYTE_ARRAY out{2, keys};
    ASSERT_EQ(Ioctl(FIVE_BAUD_INIT, &in, &out), STATUS_NOERROR);
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        PASSTHRU_MSG request = e2e::KMessage({0x68, 0x6A, kTester, 0x01, 0x0D});
        request.ProtocolID = ISO9141;
        ASSERT_EQ(Write(request), STATUS_NOERROR);
        std::vector<uint8_t> sources;
        std::vector<uint8_t> answer;
        while (Read(&answer, 300) == STATUS_NOERROR) {
            ASSERT_GE(answer.size(), 6u) << e2e::Hex(answer);
            EXPECT_EQ(answer[3], 0x41) << e2e::Hex(answer);
            sources.push_back(answer[2]);
        }
        std::sort(sources.begin(), sources.end());
        EXPECT_EQ(sources, (std::vector<uint8_t>{0x12, 0x19})) << "engine and transmission both have PID 0D";
    }
}

}  // namespace
}  // namespace elmtest

namespace elmtest {
namespace {

// A port the technician typed: the host puts it into an entry of its own and selects it; the test
// reaches the adapter there, the save keeps it, the next fill offers it as the port; a typed text
// that is no port is refused with the stored port kept.
TEST_F(ElmLinkE2E, SetUpPageTakesAPortTypedByHand) {
    StartAdapter();
    auto watchdog = Watchdog();
    ASSERT_TRUE(e2e::SetElmPort("/dev/ttyUSB7", 38400));
    platform::CDynamicLibrary library;
    ASSERT_TRUE(library.Load(e2e::BinDir() + "/libelmlink.so"));
    auto fill = library.Function<PTSETUPFILL>("QuentaSetupDeviceFill");
    auto save = library.Function<PTSETUPSAVE>("QuentaSetupDeviceSave");
    auto command = library.Function<PTSETUPCOMMAND>("QuentaSetupDeviceCommand");
    auto test = library.Function<PTSETUPTEST>("QuentaSetupDeviceTest");
    ASSERT_TRUE(fill && save && command && test);
    auto typed = [](ZEPH32_SETUP_PAGE& page, const std::string& text) {
        const unsigned long entry =
            page.PortCount < ZEPH32_SETUP_MAX_PORTS ? page.PortCount++ : page.PortCount - 1;
        std::snprintf(page.PortNames[entry], ZEPH32_SETUP_PORT_NAME, "%s", text.c_str());
        page.PortIndex[entry] = ZEPH32_SETUP_PATH_ENTRY;
        page.SelectedPort = static_cast<long>(entry);
    };

    ZEPH32_SETUP_PAGE page;
    ASSERT_EQ(fill(&page), 0);
    EXPECT_EQ(std::string(page.PortNames[page.SelectedPort]), "/dev/ttyUSB7");
    typed(page, adapter.PortPath());
    EXPECT_EQ(command(&page, ZEPH32_SETUP_IDC_COMPORT, ZEPH32_SETUP_CBN_SELENDOK), 0);
    EXPECT_TRUE(page.BaudEnabled) << "a tty has a serial rate";
    char text[512] = {};
    EXPECT_EQ(test(&page, text, sizeof text), 0) << text;
    EXPECT_NE(std::string(text).find("ELM327"), std::string::npos) << text;
    ASSERT_EQ(command(&page, ZEPH32_SETUP_IDOK, 0), 0);
    ASSERT_EQ(fill(&page), 0);
    EXPECT_EQ(std::string(page.PortNames[page.SelectedPort]), adapter.PortPath());
    // The typed port is what the channel opens.
    Connect();
    EXPECT_EQ(api.Disconnect(channel), STATUS_NOERROR);
    connected = false;

    typed(page, "127.0.0.1:35000");
    EXPECT_EQ(command(&page, ZEPH32_SETUP_IDC_COMPORT, ZEPH32_SETUP_CBN_SELENDOK), 0);
    EXPECT_FALSE(page.BaudEnabled) << "a WiFi adapter has no serial rate";

    typed(page, "COM7 please");
    EXPECT_EQ(save(&page), ERR_FAILED);
    EXPECT_EQ(test(&page, text, sizeof text), ERR_FAILED);
    ASSERT_EQ(fill(&page), 0);
    EXPECT_EQ(std::string(page.PortNames[page.SelectedPort]), adapter.PortPath()) << "the stored port kept";
}

}  // namespace
}  // namespace elmtest

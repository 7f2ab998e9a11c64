// libzeph32.so as a careless or hostile J2534 client calls it: bad pointers, ids, sizes, protocols,
// filters, periodic messages and ioctl values, and calls that run beside a disconnect, a dead box
// and an unload. Every call must end with its status code, never with a crash or a hang.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "passthru/zeph32_vendor.h"
#include "platform/child_process.h"
#include "platform/dynamic_library.h"
#include "tests/support/e2e_harness.h"

namespace {

constexpr int kWatchdogSeconds = 90;
constexpr unsigned long kNoLimit = 0xFFFFFFFFul;

class AdversarialJ2534 : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(e2e::LoadZeph32(api, error)) << error;
        ASSERT_TRUE(box.Start({}, error)) << error;
        unsigned char on = 1;
        SBYTE_ARRAY in{1, &on};
        ASSERT_EQ(api.Ioctl(0, IOCTL_EXTENDED_ERRORS, &in, nullptr), STATUS_NOERROR);
        ASSERT_EQ(api.Connect(ISO14230, 0, &channel), STATUS_NOERROR);
        connected = true;
    }
    void TearDown() override {
        if (connected) api.Disconnect(channel);
    }

    std::string LastError() {
        char text[80] = {};
        EXPECT_EQ(api.GetLastError(text), STATUS_NOERROR);
        return text;
    }
    long Write(PASSTHRU_MSG msg, unsigned long timeout = 1000, unsigned long* sent = nullptr) {
        unsigned long n = 1;
        long rc = api.WriteMsgs(channel, &msg, &n, timeout);
        if (sent != nullptr) *sent = n;
        return rc;
    }
    // A request to the engine ECU with its checksum, as the main program builds it.
    static PASSTHRU_MSG Request(std::vector<uint8_t> data, unsigned long txFlags = 0x10000) {
        std::vector<uint8_t> m = {static_cast<uint8_t>(0x80 | data.size()), 0x12, 0xF1};
        m.insert(m.end(), data.begin(), data.end());
        return e2e::KMessage(m, txFlags);
    }
    static PASSTHRU_MSG Raw(std::vector<uint8_t> data, unsigned long protocol = ISO14230) {
        PASSTHRU_MSG m;
        std::memset(&m, 0, sizeof m);
        m.ProtocolID = protocol;
        m.DataSize = data.size();
        if (!data.empty()) std::memcpy(m.Data, data.data(), data.size());
        return m;
    }
    // Runs call on another thread and waits up to ms for its result.
    static std::future<long> Async(std::function<long()> call) {
        return std::async(std::launch::async, std::move(call));
    }

    e2e::J2534Api api;
    e2e::CBoxProcess box;
    unsigned long channel = 0;
    bool connected = false;
};

struct Case {
    const char* what;
    std::function<long(const e2e::J2534Api&)> call;
    long status;
};

TEST_F(AdversarialJ2534, EveryFunctionRefusesBadArguments) {
    e2e::CWatchdog watchdog(&box, kWatchdogSeconds);
    PASSTHRU_MSG good = Request({0x21, 0x01});
    PASSTHRU_MSG msg = good;
    unsigned long n = 1, id = 0;
    const unsigned long bad = channel + 100;
    const std::vector<Case> cases = {
        // Pointers and ids.
        {"read: null messages", [&](const e2e::J2534Api& a) { return a.ReadMsgs(channel, nullptr, &n, 0); },
         ERR_NULL_PARAMETER},
        {"read: null count", [&](const e2e::J2534Api& a) { return a.ReadMsgs(channel, &msg, nullptr, 0); },
         ERR_NULL_PARAMETER},
        {"read: bad channel", [&](const e2e::J2534Api& a) { return a.ReadMsgs(bad, &msg, &n, 0); },
         ERR_INVALID_CHANNEL_ID},
        {"write: null messages", [&](const e2e::J2534Api& a) { return a.WriteMsgs(channel, nullptr, &n, 0); },
         ERR_NULL_PARAMETER},
        {"write: null count", [&](const e2e::J2534Api& a) { return a.WriteMsgs(channel, &msg, nullptr, 0); },
         ERR_NULL_PARAMETER},
        {"write: bad channel", [&](const e2e::J2534Api& a) { return a.WriteMsgs(bad, &msg, &n, 0); },
         ERR_INVALID_CHANNEL_ID},
        {"periodic: null message",
         [&](const e2e::J2534Api& a) { return a.StartPeriodicMsg(channel, nullptr, &id, 100); },
         ERR_NULL_PARAMETER},
        {"periodic: null id",
         [&](const e2e::J2534Api& a) { return a.StartPeriodicMsg(channel, &msg, nullptr, 100); },
         ERR_NULL_PARAMETER},
        {"periodic: bad channel",
         [&](const e2e::J2534Api& a) { return a.StartPeriodicMsg(bad, &msg, &id, 100); },
         ERR_INVALID_CHANNEL_ID},
        {"stop periodic: id 0", [&](const e2e::J2534Api& a) { return a.StopPeriodicMsg(channel, 0); },
         ERR_INVALID_MSG_ID},
        {"stop periodic: id 11", [&](const e2e::J2534Api& a) { return a.StopPeriodicMsg(channel, 11); },
         ERR_INVALID_MSG_ID},
        {"stop periodic: unused id", [&](const e2e::J2534Api& a) { return a.StopPeriodicMsg(channel, 4); },
         ERR_INVALID_MSG_ID},
        {"filter: null mask",
         [&](const e2e::J2534Api& a) {
             return a.StartMsgFilter(channel, PASS_FILTER, nullptr, &msg, nullptr, &id);
         },
         ERR_NULL_PARAMETER},
        {"filter: null id",
         [&](const e2e::J2534Api& a) {
             return a.StartMsgFilter(channel, PASS_FILTER, &msg, &msg, nullptr, nullptr);
         },
         ERR_NULL_PARAMETER},
        {"filter: unknown type",
         [&](const e2e::J2534Api& a) { return a.StartMsgFilter(channel, 9, &msg, &msg, nullptr, &id); },
         ERR_NOT_SUPPORTED},
        {"stop filter: id 0", [&](const e2e::J2534Api& a) { return a.StopMsgFilter(channel, 0); },
         ERR_INVALID_MSG_ID},
        {"stop filter: id 11", [&](const e2e::J2534Api& a) { return a.StopMsgFilter(channel, 11); },
         ERR_INVALID_MSG_ID},
        {"disconnect: bad channel", [&](const e2e::J2534Api& a) { return a.Disconnect(bad); },
         ERR_INVALID_CHANNEL_ID},
        {"connect: second channel", [&](const e2e::J2534Api& a) { return a.Connect(ISO14230, 0, &id); },
         ERR_CHANNEL_IN_USE},
        {"voltage: out of range", [&](const e2e::J2534Api& a) { return a.SetProgrammingVoltage(15, 4999); },
         ERR_NOT_SUPPORTED},
        {"version: null text",
         [&](const e2e::J2534Api& a) {
             char text[80];
             return a.ReadVersion(nullptr, text, text);
         },
         ERR_NULL_PARAMETER},
        {"last error: null text", [&](const e2e::J2534Api& a) { return a.GetLastError(nullptr); },
         ERR_NULL_PARAMETER},
        {"ioctl: bad channel", [&](const e2e::J2534Api& a) { return a.Ioctl(bad, READ_VBATT, nullptr, &n); },
         ERR_INVALID_CHANNEL_ID},
    };
    for (const Case& c : cases) {
        msg = good;
        EXPECT_EQ(c.call(api), c.status) << c.what;
    }
    // None of it harmed the channel.
    ASSERT_EQ(Write(good), STATUS_NOERROR);
}

TEST_F(AdversarialJ2534, MessagesThatCanNeverBeSentAreRefusedAtTheCall) {
    e2e::CWatchdog watchdog(&box, kWatchdogSeconds);
    PASSTHRU_MSG big = Raw({0x80, 0x12, 0xF1});
    big.DataSize = 489;
    struct MsgCase {
        const char* what;
        PASSTHRU_MSG msg;
        long status;
    };
    const std::vector<MsgCase> cases = {
        {"another protocol", Raw({0x81, 0x12, 0xF1, 0x3E, 0xC2}, ISO9141), ERR_MSG_PROTOCOL_ID},
        {"no data", Raw({}), ERR_INVALID_MSG},
        {"more than one frame", big, ERR_INVALID_MSG},
        {"header length above the data", Raw({0x83, 0x12, 0xF1, 0x21, 0x01}), ERR_INVALID_MSG},
        {"header length below the data", Raw({0x81, 0x12, 0xF1, 0x21, 0x01, 0x02, 0xAA}), ERR_INVALID_MSG},
        {"length byte above the data", Raw({0x80, 0x12, 0xF1, 0x09, 0x21}), ERR_INVALID_MSG},
        {"header cut short", Raw({0x80, 0x12}), ERR_INVALID_MSG},
    };
    for (const MsgCase& c : cases) {
        for (unsigned long flags : {0x10000ul, 0ul}) {
            PASSTHRU_MSG m = c.msg;
            m.TxFlags = flags;
            unsigned long sent = 9;
            EXPECT_EQ(Write(m, 500, &sent), c.status) << c.what << " flags " << flags;
            EXPECT_EQ(sent, 0u) << c.what;
        }
    }
    // A good message behind a bad one: nothing of the call goes out.
    PASSTHRU_MSG pair[2] = {Request({0x3E}), Raw({})};
    unsigned long count = 2;
    EXPECT_EQ(api.WriteMsgs(channel, pair, &count, 500), ERR_INVALID_MSG);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(box.CountLog({"EXEC 03"}), 0u);
    // Messages with and without their checksum, and without addresses, still go.
    EXPECT_EQ(Write(Request({0x3E})), STATUS_NOERROR);
    EXPECT_EQ(Write(Raw({0x81, 0x12, 0xF1, 0x3E})), STATUS_NOERROR);
    EXPECT_EQ(Write(Raw({0x02, 0x21, 0x01})), STATUS_NOERROR);
    EXPECT_EQ(Write(Raw({0x00, 0x02, 0x21, 0x01, 0x24})), STATUS_NOERROR);
    EXPECT_TRUE(box.WaitForLog({"EXEC 03"}, 4, 3000));
}

TEST_F(AdversarialJ2534, PeriodicMessagesAndFiltersAreChecked) {
    e2e::CWatchdog watchdog(&box, kWatchdogSeconds);
    PASSTHRU_MSG thirteen = Raw(std::vector<uint8_t>(13, 0x11));
    PASSTHRU_MSG twelve = Raw({0x81, 0x12, 0xF1, 0x3E, 0xC2});
    unsigned long id = 0;
    struct PeriodicCase {
        const char* what;
        PASSTHRU_MSG msg;
        unsigned long interval;
        long status;
    };
    const std::vector<PeriodicCase> periodic = {
        {"no data", Raw({}), 100, ERR_INVALID_MSG},
        {"13 bytes", thirteen, 100, ERR_INVALID_MSG},
        {"another protocol", Raw({0x81, 0x12, 0xF1, 0x3E, 0xC2}, ISO9141), 100, ERR_MSG_PROTOCOL_ID},
        {"4 ms", twelve, 4, ERR_INVALID_TIME_INTERVAL},
        {"65536 ms", twelve, 65536, ERR_INVALID_TIME_INTERVAL},
    };
    for (const PeriodicCase& c : periodic) {
        PASSTHRU_MSG m = c.msg;
        EXPECT_EQ(api.StartPeriodicMsg(channel, &m, &id, c.interval), c.status) << c.what;
    }
    ASSERT_EQ(api.StartPeriodicMsg(channel, &twelve, &id, 65535), STATUS_NOERROR);
    EXPECT_EQ(api.StopPeriodicMsg(channel, id), STATUS_NOERROR);

    PASSTHRU_MSG mask = Raw({0xFF, 0x00, 0x00, 0xFF});
    PASSTHRU_MSG pattern = Raw({0x80, 0x00, 0x00, 0x61});
    PASSTHRU_MSG shorter = Raw({0x80, 0x00, 0x00});
    PASSTHRU_MSG flagged = pattern;
    flagged.TxFlags = 0x40;
    PASSTHRU_MSG other = pattern;
    other.ProtocolID = ISO9141;
    PASSTHRU_MSG empty = Raw({});
    struct FilterCase {
        const char* what;
        PASSTHRU_MSG* mask;
        PASSTHRU_MSG* pattern;
        PASSTHRU_MSG* flow;
        long status;
    };
    const std::vector<FilterCase> filters = {
        {"lengths differ", &mask, &shorter, nullptr, ERR_INVALID_MSG},
        {"TxFlags differ", &mask, &flagged, nullptr, ERR_INVALID_MSG},
        {"13 bytes", &thirteen, &thirteen, nullptr, ERR_INVALID_MSG},
        {"empty", &empty, &empty, nullptr, ERR_INVALID_MSG},
        {"flow control on a pass filter", &mask, &pattern, &pattern, ERR_INVALID_MSG},
        {"another protocol", &other, &other, nullptr, ERR_MSG_PROTOCOL_ID},
    };
    for (const FilterCase& c : filters) {
        EXPECT_EQ(api.StartMsgFilter(channel, PASS_FILTER, c.mask, c.pattern, c.flow, &id), c.status)
            << c.what;
    }
    for (unsigned long k = 1; k <= 10; ++k) {
        ASSERT_EQ(api.StartMsgFilter(channel, BLOCK_FILTER, &mask, &pattern, nullptr, &id), STATUS_NOERROR);
        EXPECT_EQ(id, k);
    }
    EXPECT_EQ(api.StartMsgFilter(channel, BLOCK_FILTER, &mask, &pattern, nullptr, &id), ERR_EXCEEDED_LIMIT);
    const std::string text = LastError();
    EXPECT_NE(text.find("filter"), std::string::npos) << text;
    EXPECT_EQ(text.find("periodic"), std::string::npos) << text;
}

TEST_F(AdversarialJ2534, IoctlValuesAreChecked) {
    e2e::CWatchdog watchdog(&box, kWatchdogSeconds);
    SCONFIG zeroP1{P1_MAX, 0};
    SCONFIG twoLoop{LOOPBACK, 2};
    SCONFIG noRate{DATA_RATE, 0};
    SCONFIG p3{P3_MIN, 0x10000};
    unsigned char one = 1, keys[2] = {};
    SBYTE_ARRAY oneByte{1, &one}, noBytes{0, &one}, nullBytes{1, nullptr}, twoKeys{2, keys}, oneKey{1, keys};
    PASSTHRU_MSG response;
    unsigned long value = 0;
    struct IoctlCase {
        const char* what;
        unsigned long id;
        void* in;
        void* out;
        long status;
    };
    SCONFIG_LIST zeroList{1, &zeroP1}, loopList{1, &twoLoop}, rateList{1, &noRate}, p3List{1, &p3};
    SCONFIG_LIST nullList{1, nullptr};
    PASSTHRU_MSG wakeEmpty = Raw({});
    PASSTHRU_MSG wakeOther = Raw({0x81, 0x12, 0xF1, 0x81, 0x05}, ISO9141);
    PASSTHRU_MSG wakeBadHeader = Raw({0x82, 0x12, 0xF1, 0x81});
    const std::vector<IoctlCase> cases = {
        {"get config: null list", GET_CONFIG, nullptr, nullptr, ERR_NULL_PARAMETER},
        {"get config: null array", GET_CONFIG, &nullList, nullptr, ERR_NULL_PARAMETER},
        {"set config: P1_MAX 0", SET_CONFIG, &zeroList, nullptr, ERR_INVALID_IOCTL_VALUE},
        {"set config: LOOPBACK 2", SET_CONFIG, &loopList, nullptr, ERR_INVALID_IOCTL_VALUE},
        {"set config: DATA_RATE 0", SET_CONFIG, &rateList, nullptr, ERR_INVALID_IOCTL_VALUE},
        {"set config: P3_MIN 65536", SET_CONFIG, &p3List, nullptr, ERR_INVALID_IOCTL_VALUE},
        {"read vbatt: null output", READ_VBATT, nullptr, nullptr, ERR_NULL_PARAMETER},
        {"five baud: no byte", FIVE_BAUD_INIT, &noBytes, &twoKeys, ERR_INVALID_IOCTL_VALUE},
        {"five baud: null bytes", FIVE_BAUD_INIT, &nullBytes, &twoKeys, ERR_NULL_PARAMETER},
        {"five baud: room for one key", FIVE_BAUD_INIT, &oneByte, &oneKey, ERR_INVALID_IOCTL_VALUE},
        {"fast init: null output", FAST_INIT, &wakeEmpty, nullptr, ERR_NULL_PARAMETER},
        {"fast init: no data", FAST_INIT, &wakeEmpty, &response, ERR_INVALID_MSG},
        {"fast init: another protocol", FAST_INIT, &wakeOther, &response, ERR_MSG_PROTOCOL_ID},
        {"fast init: header length wrong", FAST_INIT, &wakeBadHeader, &response, ERR_INVALID_MSG},
        {"funct table: null array", ADD_TO_FUNCT_MSG_LOOKUP_TABLE, nullptr, nullptr, ERR_NULL_PARAMETER},
        {"funct table: null bytes", DELETE_FROM_FUNCT_MSG_LOOKUP_TABLE, &nullBytes, nullptr,
         ERR_NULL_PARAMETER},
        {"rx status mask: short", IOCTL_SET_RXSTATUS_MASK, &oneByte, nullptr, ERR_INVALID_IOCTL_VALUE},
        {"ioctl id 6", 6, nullptr, nullptr, ERR_INVALID_IOCTL_ID},
        {"ioctl id 14", 14, nullptr, nullptr, ERR_INVALID_IOCTL_ID},
        {"unknown ioctl id", 0x7777, nullptr, nullptr, ERR_INVALID_IOCTL_ID},
        {"vendor ioctl: null records", IOCTL_BOX_COMMAND_21, nullptr, nullptr, ERR_NULL_PARAMETER},
        {"unsupported vendor id", 0x20028, nullptr, nullptr, ERR_NOT_SUPPORTED},
    };
    for (const IoctlCase& c : cases) {
        EXPECT_EQ(api.Ioctl(channel, c.id, c.in, c.out), c.status) << c.what;
    }
    // Refused values never reached the box: the parameters keep their values.
    SCONFIG read[] = {{P1_MAX, 0}, {LOOPBACK, 9}, {DATA_RATE, 0}, {P3_MIN, 0}};
    SCONFIG_LIST readList{4, read};
    ASSERT_EQ(api.Ioctl(channel, GET_CONFIG, &readList, nullptr), STATUS_NOERROR);
    EXPECT_EQ(read[0].Value, 40u);
    EXPECT_EQ(read[1].Value, 0u);
    EXPECT_EQ(read[2].Value, 10400u);
    EXPECT_EQ(read[3].Value, 110u);
    EXPECT_EQ(box.CountLog({"EXEC 06"}), 0u);
    (void)value;
    // The box tells adding from deleting a functional address (it refuses a frame it cannot read).
    unsigned char functional = 0x33;
    SBYTE_ARRAY table{1, &functional};
    EXPECT_EQ(api.Ioctl(channel, ADD_TO_FUNCT_MSG_LOOKUP_TABLE, &table, nullptr), STATUS_NOERROR);
    EXPECT_EQ(api.Ioctl(channel, DELETE_FROM_FUNCT_MSG_LOOKUP_TABLE, &table, nullptr), STATUS_NOERROR);
    EXPECT_EQ(box.CountLog({"EXEC 0A"}), 2u);
}

TEST(AdversarialJ2534Connect, ReservedFlagBitsAreRefusedAndLeaveNoChannel) {
    e2e::J2534Api api;
    std::string error;
    ASSERT_TRUE(e2e::LoadZeph32(api, error)) << error;
    e2e::CBoxProcess box;
    ASSERT_TRUE(box.Start({}, error)) << error;
    e2e::CWatchdog watchdog(&box, kWatchdogSeconds);
    unsigned long channel = 0;
    for (unsigned long flags : {0x1ul, 0x80ul, 0x400ul, 0x2000ul, 0x80000000ul}) {
        EXPECT_EQ(api.Connect(ISO14230, flags, &channel), ERR_INVALID_FLAGS) << flags;
    }
    EXPECT_EQ(box.CountLog({"EXEC 01"}), 0u);
    ASSERT_EQ(api.Connect(ISO14230, ISO9141_NO_CHECKSUM, &channel), STATUS_NOERROR);
    EXPECT_EQ(api.Disconnect(channel), STATUS_NOERROR);
}

// Calls beside a disconnect: each ends with an error, none touches the closed channel.
TEST_F(AdversarialJ2534, CallsInFlightDuringDisconnectEndWithAnError) {
    e2e::CWatchdog watchdog(&box, kWatchdogSeconds);
    for (int round = 0; round < 5; ++round) {
        SCOPED_TRACE(round);
        if (!connected) {
            ASSERT_EQ(api.Connect(ISO14230, 0, &channel), STATUS_NOERROR);
            connected = true;
        }
        const unsigned long ch = channel;
        std::future<long> reader = Async([this, ch] {
            PASSTHRU_MSG msg;
            unsigned long n = 1;
            return api.ReadMsgs(ch, &msg, &n, kNoLimit);
        });
        std::atomic<bool> stop{false};
        std::future<long> filters = Async([this, ch, &stop] {
            PASSTHRU_MSG mask = Raw({0xFF}), pattern = Raw({0x83});
            long rc = STATUS_NOERROR;
            while (!stop && rc == STATUS_NOERROR) {
                unsigned long id = 0;
                rc = api.StartMsgFilter(ch, PASS_FILTER, &mask, &pattern, nullptr, &id);
                if (rc == STATUS_NOERROR) rc = api.StopMsgFilter(ch, id);
            }
            return rc;
        });
        std::future<long> periodic = Async([this, ch, &stop] {
            PASSTHRU_MSG present = Request({0x3E}, 0);
            long rc = STATUS_NOERROR;
            while (!stop && rc == STATUS_NOERROR) {
                unsigned long id = 0;
                rc = api.StartPeriodicMsg(ch, &present, &id, 5);
                if (rc == STATUS_NOERROR) rc = api.StopPeriodicMsg(ch, id);
            }
            return rc;
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        ASSERT_EQ(api.Disconnect(ch), STATUS_NOERROR);
        connected = false;
        ASSERT_EQ(reader.wait_for(std::chrono::seconds(5)), std::future_status::ready);
        EXPECT_EQ(reader.get(), ERR_DEVICE_NOT_CONNECTED);
        ASSERT_EQ(filters.wait_for(std::chrono::seconds(5)), std::future_status::ready);
        ASSERT_EQ(periodic.wait_for(std::chrono::seconds(5)), std::future_status::ready);
        stop = true;
        // A call that lost the race to the disconnect sees a closed or unknown channel.
        for (long rc : {filters.get(), periodic.get()}) {
            EXPECT_TRUE(rc == ERR_DEVICE_NOT_CONNECTED || rc == ERR_INVALID_CHANNEL_ID) << rc;
        }
    }
}

TEST_F(AdversarialJ2534, ReaderDuringBoxSessionCloseEndsWithAnError) {
    e2e::CWatchdog watchdog(&box, kWatchdogSeconds);
    ASSERT_EQ(api.Disconnect(channel), STATUS_NOERROR);
    connected = false;
    uint32_t opened[2] = {7, 0};
    uint32_t flags = 0;
    ASSERT_EQ(api.Ioctl(0, IOCTL_OPEN_BOX_SESSION, &flags, opened), STATUS_NOERROR);
    const unsigned long session = opened[1];
    std::future<long> reader = Async([this, session] {
        PASSTHRU_MSG msg;
        unsigned long n = 1;
        return api.ReadMsgs(session, &msg, &n, kNoLimit);
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    uint32_t a = 0, closed = 9;
    ASSERT_EQ(api.Ioctl(session, IOCTL_CLOSE_BOX_SESSION, &a, &closed), STATUS_NOERROR);
    ASSERT_EQ(reader.wait_for(std::chrono::seconds(5)), std::future_status::ready);
    EXPECT_EQ(reader.get(), ERR_DEVICE_NOT_CONNECTED);
}

TEST_F(AdversarialJ2534, KilledBoxEndsAReadAndLaterWritesAreNotQueued) {
    e2e::CWatchdog watchdog(nullptr, kWatchdogSeconds);
    std::future<long> reader = Async([this] {
        PASSTHRU_MSG msg;
        unsigned long n = 1;
        return api.ReadMsgs(channel, &msg, &n, kNoLimit);
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    box.Kill();
    ASSERT_EQ(reader.wait_for(std::chrono::seconds(5)), std::future_status::ready);
    EXPECT_EQ(reader.get(), ERR_DEVICE_NOT_CONNECTED);
    for (unsigned long flags : {0x10000ul, 0ul}) {
        unsigned long sent = 9;
        EXPECT_EQ(Write(Request({0x3E}, flags), 1000, &sent), ERR_DEVICE_NOT_CONNECTED) << flags;
        EXPECT_EQ(sent, 0u);
    }
    EXPECT_EQ(api.Disconnect(channel), STATUS_NOERROR);
    connected = false;
}

TEST_F(AdversarialJ2534, KilledBoxEndsABlockingWrite) {
    // A box that no longer answers transmissions, killed while a write waits for it.
    api.Disconnect(channel);
    connected = false;
    e2e::CBoxProcess silent;
    std::string error;
    ASSERT_TRUE(silent.Start({"--fault", "silent,pc,1,cmd=03"}, error)) << error;
    e2e::CWatchdog watchdog(nullptr, kWatchdogSeconds);
    ASSERT_EQ(api.Connect(ISO14230, 0, &channel), STATUS_NOERROR);
    connected = true;
    std::future<long> writer = Async([this] { return Write(Request({0x3E}), kNoLimit); });
    ASSERT_TRUE(silent.WaitForLog({"PC>BOX 03"}, 1, 3000));
    silent.Kill();
    ASSERT_EQ(writer.wait_for(std::chrono::seconds(5)), std::future_status::ready);
    EXPECT_EQ(writer.get(), ERR_DEVICE_NOT_CONNECTED);
    unsigned long sent = 9;
    EXPECT_EQ(Write(Request({0x3E}, 0), 0, &sent), ERR_DEVICE_NOT_CONNECTED);
    EXPECT_EQ(sent, 0u);
}

// A second copy of the library is its own load, so it can be unloaded while this process keeps
// the shared one.
TEST_F(AdversarialJ2534, UnloadWithAnOpenChannelAndAReaderInFlight) {
    e2e::CWatchdog watchdog(&box, kWatchdogSeconds);
    ASSERT_EQ(api.Disconnect(channel), STATUS_NOERROR);
    connected = false;
    const std::string copy = platform::MakeTempFolder("zeph32-unload-") + "/libzeph32.so";
    std::filesystem::copy_file(e2e::BinDir() + "/libzeph32.so", copy);
    for (bool withReader : {false, true}) {
        SCOPED_TRACE(withReader);
        platform::CDynamicLibrary library;
        ASSERT_TRUE(library.Load(copy)) << library.LastError();
        auto connect = library.Function<PTCONNECT>("PassThruConnect");
        auto read = library.Function<PTREADMSGS>("PassThruReadMsgs");
        ASSERT_TRUE(connect && read);
        unsigned long ch = 0;
        ASSERT_EQ(connect(ISO14230, 0, &ch), STATUS_NOERROR);
        std::future<long> reader;
        if (withReader) {
            reader = Async([read, ch] {
                PASSTHRU_MSG msg;
                unsigned long n = 1;
                return read(ch, &msg, &n, kNoLimit);
            });
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        library.Unload();
        if (withReader) {
            ASSERT_EQ(reader.wait_for(std::chrono::seconds(5)), std::future_status::ready);
            EXPECT_EQ(reader.get(), ERR_DEVICE_NOT_CONNECTED);
        }
    }
    std::filesystem::remove_all(std::filesystem::path(copy).parent_path());
    // The box was left by the unloaded library and serves the next connect.
    ASSERT_EQ(api.Connect(ISO14230, 0, &channel), STATUS_NOERROR);
    connected = true;
}

}  // namespace

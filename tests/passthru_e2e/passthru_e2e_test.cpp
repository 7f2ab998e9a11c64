// The whole path from the J2534 functions through the real libzeph32.so, a pseudo-terminal and
// boxsim to the simulated ECUs, with faults injected by the box.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <thread>

#include "passthru/zeph32_vendor.h"
#include "tests/support/e2e_harness.h"
#include "tools/ecusim/vehicle_sim.h"

namespace {

constexpr uint8_t kTester = 0xF1;
constexpr int kWatchdogSeconds = 60;

// What the tests expect of the one ECU they talk to, copied from the vehicle model in SetUp.
// Address 0 means that no suitable ECU has been found yet.
struct EcuUnderTest {
    uint8_t address = 0;
    uint8_t key1 = 0;
    uint8_t key2 = 0;
    uint8_t identOption = 0;
    std::vector<uint8_t> identBytes;
    uint8_t localId = 0;
    uint32_t recordSize = 0;
};

// Header length and data length of a K-line message with address bytes.
bool SplitMessage(const std::vector<uint8_t>& m, size_t* header, size_t* length) {
    // Four bytes are the least that can be examined: the three header bytes and m[3], which is
    // either the first data byte or a separate length byte.
    if (m.size() < 4) return false;
    // The low six bits of the format byte hold the length; zero means that it stands in a fourth
    // header byte. 82 F1 12 61 01 plus checksum gives header 3 and length 2, and 3 + 2 + 1 matches
    // the six bytes received. The final 1 is the checksum.
    const size_t l = m[0] & 0x3F;
    *header = l ? 3 : 4;
    *length = l ? l : m[3];
    return m.size() == *header + *length + 1;
}

// Shared path of the tests: SetUp loads the library and picks the ECU, then a test starts a box,
// connects, wakes the ECU and exchanges messages over the shared channel. A test that disconnects
// by itself must clear the connected flag, or TearDown would disconnect a second time.
class PassThruE2E : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(e2e::LoadZeph32(api, error)) << error;
        std::unique_ptr<ecusim::VehicleSim> sim = ecusim::VehicleSim::Load(
            e2e::SourceDir() + "/data/vehicles/demo.vehicle", e2e::SourceDir() + "/data/vehicles", error);
        ASSERT_TRUE(sim) << error;
        for (const ecusim::EcuModel& e : sim->Model().ecus) {
            if (e.identifications.empty() || e.records.empty()) continue;
            // The first ECU with both identification and records is taken, but 0x12 replaces it if
            // it qualifies too. With candidates 29, 12 and 40 in that order, 29 is chosen first,
            // 12 replaces it and 40 is skipped.
            if (ecu.address != 0 && e.address != 0x12) continue;
            ecu.address = e.address;
            ecu.key1 = e.keyByte1;
            ecu.key2 = e.keyByte2;
            ecu.identOption = e.identifications[0].option;
            ecu.identBytes = e.identifications[0].bytes;
            ecu.localId = e.records[0].localId;
            ecu.recordSize = e.records[0].size;
        }
        ASSERT_NE(ecu.address, 0) << "the demo vehicle has no ECU with records and identification";
    }

    void TearDown() override {
        if (connected) api.Disconnect(channel);
    }

    void StartBox(const std::vector<std::string>& args = {}, bool socket = false) {
        std::string error;
        ASSERT_TRUE(box.Start(args, error, socket)) << error;
    }

    long Ioctl(unsigned long id, void* in, void* out) { return api.Ioctl(channel, id, in, out); }

    // Sent on channel 0 because no channel exists yet; both Connect and the box session test call
    // it before they open anything.
    void ExtendedCodes() {
        unsigned char on = 1;
        SBYTE_ARRAY in{1, &on};
        ASSERT_EQ(api.Ioctl(0, IOCTL_EXTENDED_ERRORS, &in, nullptr), STATUS_NOERROR);
    }

    void Connect() {
        ExtendedCodes();
        ASSERT_EQ(api.Connect(ISO14230, 0, &channel), STATUS_NOERROR);
        // Reached only after a successful connect, since a failed ASSERT returns from the helper.
        // TearDown therefore does not disconnect a channel that was never opened.
        connected = true;
    }

    // Fast initialisation of the ECU; returns its answer.
    std::vector<uint8_t> Wake() {
        PASSTHRU_MSG in = e2e::KMessage({0x81, ecu.address, kTester, 0x81});
        PASSTHRU_MSG out;
        // Cleared first, so that a failed initialisation does not hand leftover stack bytes to the
        // caller.
        std::memset(&out, 0, sizeof out);
        EXPECT_EQ(Ioctl(FAST_INIT, &in, &out), STATUS_NOERROR);
        return e2e::Bytes(out);
    }

    void ConnectAndWake() {
        Connect();
        const std::vector<uint8_t> answer = Wake();
        // Guards the access to answer[3]. Six bytes are the three header bytes, 0xC1 and the two
        // key bytes.
        ASSERT_GE(answer.size(), 6u);
        ASSERT_EQ(answer[3], 0xC1) << e2e::Hex(answer);
    }

    // A woken session whose box closes the line after the first read request; returns once boxsim
    // has ended.
    std::unique_ptr<e2e::CWatchdog> CloseLineMidSession() {
        // The rule acts on the first 03 frame coming from the PC, which is the write below; the
        // connect and the initialisation go through untouched.
        StartBox({"--fault", "close,pc,1,cmd=03"});
        auto watchdog = std::make_unique<e2e::CWatchdog>(&box, kWatchdogSeconds);
        ConnectAndWake();
        // The result is ignored on purpose: the line closes around this very write, and callers
        // only need the state afterwards.
        Write(Request({0x21, ecu.localId}));
        // Waiting for the process to end guarantees that later calls meet a line that is already
        // gone, not one about to close.
        EXPECT_EQ(box.WaitExit(3000), 0);
        // Handed to the caller so that the time limit covers the rest of the test and not just
        // this helper.
        return watchdog;
    }

    PASSTHRU_MSG Request(std::vector<uint8_t> data) {
        // Format byte with address mode and the data length, then target and source: {21, 01} for
        // ECU 12 becomes 82 12 F1 21 01. The length has six bits, so the data must stay between 1
        // and 63 bytes; 64 would spill into the mode bits.
        std::vector<uint8_t> m = {static_cast<uint8_t>(0x80 | data.size()), ecu.address, kTester};
        m.insert(m.end(), data.begin(), data.end());
        return e2e::KMessage(m);
    }

    long Write(PASSTHRU_MSG msg, unsigned long timeout = 1000) {
        unsigned long n = 1;
        return api.WriteMsgs(channel, &msg, &n, timeout);
    }

    // One answer that is not an echo of the tester's message.
    long Read(std::vector<uint8_t>* answer, unsigned long timeout = 1000) {
        for (;;) {
            PASSTHRU_MSG msg;
            std::memset(&msg, 0, sizeof msg);
            unsigned long n = 1;
            const long rc = api.ReadMsgs(channel, &msg, &n, timeout);
            // On an error the caller's answer is left as it was, so it may still hold an earlier
            // message.
            if (rc != STATUS_NOERROR) return rc;
            // Echoes are marked with TX_MSG_TYPE and skipped. Each further read starts with the
            // full timeout again, so the total wait can exceed the value passed in.
            if (n == 1 && (msg.RxStatus & TX_MSG_TYPE)) continue;
            *answer = e2e::Bytes(msg);
            // A success that delivered no message is reported as an empty buffer, so callers can
            // rely on a filled answer when they get STATUS_NOERROR.
            return n == 1 ? STATUS_NOERROR : ERR_BUFFER_EMPTY;
        }
    }

    // Writes the request and reads its answer; checks the answer's service byte.
    std::vector<uint8_t> Transact(const std::vector<uint8_t>& data) {
        // EXPECT is used because a fatal ASSERT cannot stand in a function that returns a value;
        // the steps below run even after a failure.
        EXPECT_EQ(Write(Request(data)), STATUS_NOERROR);
        std::vector<uint8_t> answer;
        EXPECT_EQ(Read(&answer), STATUS_NOERROR);
        size_t h = 0, l = 0;
        EXPECT_TRUE(SplitMessage(answer, &h, &l)) << e2e::Hex(answer);
        // Keeps the index in range when the read failed and the answer is empty. A positive answer
        // repeats the service with 0x40 added, 21 to 61 or 1A to 5A, so a negative 7F answer fails
        // here.
        if (answer.size() > h) {
            EXPECT_EQ(answer[h], data[0] | 0x40) << e2e::Hex(answer);
        }
        return answer;
    }

    void ExpectRecordAnswer(const std::vector<uint8_t>& answer) {
        size_t h = 0, l = 0;
        ASSERT_TRUE(SplitMessage(answer, &h, &l)) << e2e::Hex(answer);
        EXPECT_EQ(answer[1], kTester);
        EXPECT_EQ(answer[2], ecu.address);
        EXPECT_EQ(answer[h], 0x61);
        EXPECT_EQ(answer[h + 1], ecu.localId);
        // The length covers the service byte and the echoed identifier besides the record: a
        // record of 10 bytes gives 12.
        EXPECT_EQ(l, 2 + ecu.recordSize);
    }

    // The request as boxsim logs it on the vehicle side. Counting it shows how often the ECU was
    // really asked, whatever was repeated between PC and box.
    std::string ReadLocalOnKLine() const {
        const std::vector<uint8_t> m = {0x82, ecu.address, kTester, 0x21, ecu.localId};
        return "KLINE> " + e2e::Hex(m);
    }

    e2e::J2534Api api;
    e2e::CBoxProcess box;
    EcuUnderTest ecu;
    unsigned long channel = 0;
    bool connected = false;
};

TEST_F(PassThruE2E, DiagnosisSessionFromConnectToDisconnect) {
    StartBox();
    e2e::CWatchdog watchdog(&box, kWatchdogSeconds);
    Connect();
    // Connect makes the box carry out 01 and 02 exactly once each, so neither command was executed
    // twice.
    EXPECT_EQ(box.CountLog({"EXEC 01"}), 1u);
    EXPECT_EQ(box.CountLog({"EXEC 02"}), 1u);

    SCONFIG params[] = {{P3_MIN, 40}, {LOOPBACK, 0}};
    SCONFIG_LIST list{2, params};
    ASSERT_EQ(Ioctl(SET_CONFIG, &list, nullptr), STATUS_NOERROR);
    // P3_MIN must come back as the 40 just set, while DATA_RATE was not set here and shows the
    // rate chosen at connect. Both start at 0, so an untouched entry would be noticed.
    SCONFIG read[] = {{P3_MIN, 0}, {DATA_RATE, 0}};
    SCONFIG_LIST readList{2, read};
    ASSERT_EQ(Ioctl(GET_CONFIG, &readList, nullptr), STATUS_NOERROR);
    EXPECT_EQ(read[0].Value, 40u);
    EXPECT_EQ(read[1].Value, 10400u);
    unsigned long vbatt = 0;
    EXPECT_EQ(Ioctl(READ_VBATT, nullptr, &vbatt), STATUS_NOERROR);
    EXPECT_EQ(vbatt, 12600u);

    const std::vector<uint8_t> init = Wake();
    // One byte more than the answer's contents: three header bytes, 0xC1, two key bytes and the
    // checksum.
    ASSERT_GE(init.size(), 7u);
    EXPECT_EQ(init[3], 0xC1);

    const std::vector<uint8_t> ident = Transact({0x1A, ecu.identOption});
    size_t h = 0, l = 0;
    ASSERT_TRUE(SplitMessage(ident, &h, &l));
    std::vector<uint8_t> expected = {0x5A, ecu.identOption};
    expected.insert(expected.end(), ecu.identBytes.begin(), ecu.identBytes.end());
    // Takes l bytes after the header, which leaves out the header and the checksum before
    // comparing with the model's bytes.
    EXPECT_EQ(std::vector<uint8_t>(ident.begin() + h, ident.begin() + h + l), expected);

    ExpectRecordAnswer(Transact({0x21, ecu.localId}));
    EXPECT_EQ(box.CountLog({ReadLocalOnKLine()}), 1u);
    // The ECU's positive answer, not a "61" in a log line's time stamp.
    EXPECT_EQ(box.CountLog({"KLINE< ", " " + e2e::Hex({kTester, ecu.address, 0x61}) + " "}), 1u);

    char firmware[80] = {}, dll[80] = {}, apiVersion[80] = {};
    EXPECT_EQ(api.ReadVersion(firmware, dll, apiVersion), STATUS_NOERROR);
    EXPECT_STREQ(firmware, "BOXSIM 01.00");
    EXPECT_STREQ(apiVersion, "02.02");

    EXPECT_EQ(api.Disconnect(channel), STATUS_NOERROR);
    connected = false;
    // The box logs from its own process, so the entry may appear slightly after Disconnect
    // returns; hence a wait and not a plain count.
    EXPECT_TRUE(box.WaitForLog({"EXEC 3F"}, 1, 2000));
    // No command of the whole session needed a second sending.
    EXPECT_EQ(box.CountLog({"REPEAT"}), 0u);
}

TEST_F(PassThruE2E, FiveBaudInitAndTheBoxCheckedOperations) {
    StartBox();
    e2e::CWatchdog watchdog(&box, kWatchdogSeconds);
    Connect();
    struct Case {
        uint8_t address;
        long result;
    };
    // The ECU's own address must answer with its key bytes, and 0x77 must end in
    // ERR_ORG_ECU_INIT_FAILED. The order also leaves a failed attempt between the wake-up and the
    // record request below.
    for (const Case& c :
         {Case{ecu.address, STATUS_NOERROR}, Case{0x77, static_cast<long>(ERR_ORG_ECU_INIT_FAILED)}}) {
        SCOPED_TRACE(c.address);
        unsigned char address = c.address;
        unsigned char keys[2] = {};
        SBYTE_ARRAY in{1, &address};
        SBYTE_ARRAY out{2, keys};
        ASSERT_EQ(Ioctl(FIVE_BAUD_INIT, &in, &out), c.result);
        if (c.result == STATUS_NOERROR) {
            EXPECT_EQ(keys[0], ecu.key1);
            EXPECT_EQ(keys[1], ecu.key2);
            // NumOfBytes goes in as the room available, 2, and must come back as the number of key
            // bytes delivered.
            EXPECT_EQ(out.NumOfBytes, 2u);
        }
    }
    // Both addresses went out on the line, so the failure for 0x77 was found by trying and not by
    // an early refusal.
    EXPECT_EQ(box.CountLog({"KLINE> 5-baud address"}), 2u);
    // The woken ECU answers without a fast initialisation.
    ExpectRecordAnswer(Transact({0x21, ecu.localId}));

    EXPECT_EQ(api.SetProgrammingVoltage(15, 12000), STATUS_NOERROR);
    EXPECT_EQ(api.SetProgrammingVoltage(7, 12000), ERR_PIN_INVALID);
    // The box carried out 04 for the refused pin as well, so ERR_PIN_INVALID is its verdict and
    // not a check made before sending.
    EXPECT_EQ(box.CountLog({"EXEC 04"}), 2u);
}

TEST_F(PassThruE2E, PeriodicMessageRunsUntilStopped) {
    StartBox();
    e2e::CWatchdog watchdog(&box, kWatchdogSeconds);
    ConnectAndWake();
    PASSTHRU_MSG present = Request({0x3E});
    present.TxFlags = 0;
    unsigned long id = 0;
    ASSERT_EQ(api.StartPeriodicMsg(channel, &present, &id, 100), STATUS_NOERROR);
    const std::string onLine = "KLINE> " + e2e::Hex(e2e::Bytes(present));
    // At an interval of 100 ms four messages take well under a second; 3000 ms leaves room for a
    // slow machine.
    EXPECT_TRUE(box.WaitForLog({onLine}, 4, 3000));
    ASSERT_EQ(api.StopPeriodicMsg(channel, id), STATUS_NOERROR);
    // Longer than one interval, so a message already on its way at the stop is logged before the
    // baseline is counted. The 400 ms afterwards would hold about four more messages if the
    // sending went on.
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    const size_t sent = box.CountLog({onLine});
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    EXPECT_EQ(box.CountLog({onLine}), sent);
    EXPECT_EQ(api.StopPeriodicMsg(channel, id), ERR_INVALID_MSG_ID);
}

TEST_F(PassThruE2E, FiltersPassAndBlockReceivedMessages) {
    StartBox();
    e2e::CWatchdog watchdog(&box, kWatchdogSeconds);
    ConnectAndWake();
    // Pass only positive readDataByLocalIdentifier answers (service byte after a 3-byte header).
    PASSTHRU_MSG mask = e2e::KMessage({0x00, 0x00, 0x00});
    PASSTHRU_MSG pattern = e2e::KMessage({0x00, 0x00, 0x00});
    // Four bytes are compared: the three zero mask bytes accept any header, and the fourth demands
    // service 0x61. This position is right only for answers with a 3-byte header, as a separate
    // length byte would move the service to index 4.
    mask.DataSize = pattern.DataSize = 4;
    mask.Data[3] = 0xFF;
    pattern.Data[3] = 0x61;
    unsigned long filter = 0;
    ASSERT_EQ(api.StartMsgFilter(channel, PASS_FILTER, &mask, &pattern, nullptr, &filter), STATUS_NOERROR);

    ASSERT_EQ(Write(Request({0x1A, ecu.identOption})), STATUS_NOERROR);
    // Waits until the ECU's answer is on the line, so the empty read that follows proves the
    // filter's work and not a late answer.
    ASSERT_TRUE(box.WaitForLog({"KLINE< ", " 5A "}, 1, 2000));
    std::vector<uint8_t> answer;
    EXPECT_EQ(Read(&answer, 300), ERR_BUFFER_EMPTY);
    ASSERT_EQ(Write(Request({0x21, ecu.localId})), STATUS_NOERROR);
    ASSERT_EQ(Read(&answer), STATUS_NOERROR);
    ExpectRecordAnswer(answer);

    ASSERT_EQ(api.StopMsgFilter(channel, filter), STATUS_NOERROR);
    // Same mask and pattern with the opposite effect. The pass filter is stopped first, so the
    // block filter alone decides about the 61 answer.
    ASSERT_EQ(api.StartMsgFilter(channel, BLOCK_FILTER, &mask, &pattern, nullptr, &filter), STATUS_NOERROR);
    ASSERT_EQ(Write(Request({0x21, ecu.localId})), STATUS_NOERROR);
    EXPECT_EQ(Read(&answer, 300), ERR_BUFFER_EMPTY);
    // With no filter left the same answer arrives again, which shows that the blocking ended with
    // the filter.
    ASSERT_EQ(Ioctl(CLEAR_MSG_FILTERS, nullptr, nullptr), STATUS_NOERROR);
    ExpectRecordAnswer(Transact({0x21, ecu.localId}));
}

// ECU-level rules given to the box on its command line: each request of a case gets exactly the
// answers listed (data bytes after the header, compared as a prefix; none = silence).
TEST_F(PassThruE2E, EcuRulesFromTheCommandLineScriptTheAnswers) {
    using Answers = std::vector<std::vector<uint8_t>>;
    // Answers are expected in the listed order; an empty list means that the request must stay
    // unanswered.
    struct Step {
        std::vector<uint8_t> request;
        Answers answers;
    };
    struct Case {
        const char* name;
        std::vector<std::string> rules;
        std::vector<Step> steps;
    };
    const uint8_t lid = ecu.localId;
    const uint8_t option = ecu.identOption;
    const std::vector<uint8_t> positive = {0x61, lid};
    // In these rules count limits how many requests are affected: count=2 refuses two and lets the
    // third through, count=0 has no limit, and without a count the rule acts once. A refusal reads
    // 7F, service, code, so 21,neg=22 gives 7F 21 22; pending=3 puts three 7F 1A 78 before the
    // real answer.
    const Case cases[] = {
        {"negative twice, then normal answers",
         {"21,neg=22,count=2"},
         {{{0x21, lid}, {{0x7F, 0x21, 0x22}}},
          {{0x21, lid}, {{0x7F, 0x21, 0x22}}},
          {{0x21, lid}, {positive}},
          {{0x1A, option}, {{0x5A, option}}}}},
        {"pending three times before the answer, once",
         {"1A,pending=3"},
         {{{0x1A, option}, {{0x7F, 0x1A, 0x78}, {0x7F, 0x1A, 0x78}, {0x7F, 0x1A, 0x78}, {0x5A, option}}},
          {{0x1A, option}, {{0x5A, option}}}}},
        {"silence, then recovery",
         {"21,silence,count=2"},
         {{{0x21, lid}, {}}, {{0x21, lid}, {}}, {{0x21, lid}, {positive}}}},
        {"a parameter-specific rule leaves other identifiers alone",
         {"21:7E,neg=31,count=0", "1A:01,silence"},
         {{{0x21, lid}, {positive}},
          {{0x21, 0x7E}, {{0x7F, 0x21, 0x31}}},
          {{0x1A, option}, {{0x5A, option}}},
          {{0x21, 0x7E}, {{0x7F, 0x21, 0x31}}},
          {{0x21, lid}, {positive}}}},
        {"rules of another ECU do not touch this one", {"21,neg=22,ecu=29"}, {{{0x21, lid}, {positive}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> args;
        for (const std::string& r : c.rules) {
            args.push_back("--ecu-rule");
            args.push_back(r);
        }
        // Rules are given when a box starts, so each case needs a box of its own; the fixture's
        // box stays unstarted in this test.
        e2e::CBoxProcess caseBox;
        std::string error;
        ASSERT_TRUE(caseBox.Start(args, error)) << error;
        e2e::CWatchdog watchdog(&caseBox, kWatchdogSeconds);
        ConnectAndWake();
        for (const Step& step : c.steps) {
            SCOPED_TRACE(e2e::Hex(step.request));
            ASSERT_EQ(Write(Request(step.request)), STATUS_NOERROR);
            for (const std::vector<uint8_t>& expected : step.answers) {
                std::vector<uint8_t> answer;
                ASSERT_EQ(Read(&answer), STATUS_NOERROR);
                size_t h = 0, l = 0;
                ASSERT_TRUE(SplitMessage(answer, &h, &l)) << e2e::Hex(answer);
                // Must hold before the slice below is taken, or the comparison could run past the
                // answer's data.
                ASSERT_GE(l, expected.size()) << e2e::Hex(answer);
                EXPECT_EQ(std::vector<uint8_t>(answer.begin() + static_cast<long>(h),
                                               answer.begin() + static_cast<long>(h + expected.size())),
                          expected)
                    << e2e::Hex(answer);
            }
            // Nothing more follows the answers listed.
            std::vector<uint8_t> extra;
            // The wait is longer where silence is itself the expected result, 400 ms against 150
            // ms after the last listed answer.
            EXPECT_EQ(Read(&extra, step.answers.empty() ? 400 : 150), ERR_BUFFER_EMPTY) << e2e::Hex(extra);
        }
        // The channel has to be released while this case's box still runs, and before the next
        // case connects on the same fixture.
        EXPECT_EQ(api.Disconnect(channel), STATUS_NOERROR);
        connected = false;
    }
}

TEST_F(PassThruE2E, FullReceiveQueueRefusesThe33rdMessageAndReportsOverflowOnce) {
    StartBox();
    e2e::CWatchdog watchdog(&box, kWatchdogSeconds);
    ConnectAndWake();
    // The count of 33 works only from an empty queue, so whatever the initialisation left is
    // removed.
    ASSERT_EQ(Ioctl(CLEAR_RX_BUFFER, nullptr, nullptr), STATUS_NOERROR);
    // Nothing is read in between: the first 32 answers fill the queue and the 33rd finds no room.
    for (int i = 0; i < 33; ++i) ASSERT_EQ(Write(Request({0x21, ecu.localId})), STATUS_NOERROR) << i;
    ASSERT_TRUE(box.WaitForLog({"PC refused 40 with status 18"}, 1, 5000));
    std::vector<PASSTHRU_MSG> msgs(40);
    // Asks for more than the queue holds, so one read drains it. The 32 stored messages are
    // delivered together with ERR_BUFFER_OVERFLOW, so that code does not mean an empty result
    // here.
    unsigned long n = 40;
    EXPECT_EQ(api.ReadMsgs(channel, msgs.data(), &n, 0), ERR_BUFFER_OVERFLOW);
    EXPECT_EQ(n, 32u);
    n = 40;
    EXPECT_EQ(api.ReadMsgs(channel, msgs.data(), &n, 0), ERR_BUFFER_EMPTY);
    EXPECT_EQ(n, 0u);
    EXPECT_EQ(box.CountLog({"PC refused"}), 1u);
    // The refused frame is not sent again, and the link goes on.
    ExpectRecordAnswer(Transact({0x21, ecu.localId}));
}

TEST_F(PassThruE2E, SessionsOverTheUsbSocketOneAfterAnother) {
    StartBox({}, true);
    e2e::CWatchdog watchdog(&box, kWatchdogSeconds);
    // The same box process serves both rounds. One line opening and one 03 command per round give
    // the counts of 2 below, and the box must still run after the last disconnect.
    for (int session = 0; session < 2; ++session) {
        SCOPED_TRACE(session);
        ConnectAndWake();
        ExpectRecordAnswer(Transact({0x21, ecu.localId}));
        ASSERT_EQ(api.Disconnect(channel), STATUS_NOERROR);
        connected = false;
    }
    EXPECT_EQ(box.CountLog({"line opened"}), 2u);
    EXPECT_EQ(box.CountLog({"EXEC 03"}), 2u);
    EXPECT_TRUE(box.Running());
}

TEST_F(PassThruE2E, BoxSessionCarriesTheMaintenanceCommands) {
    StartBox();
    e2e::CWatchdog watchdog(&box, kWatchdogSeconds);
    ExtendedCodes();
    // Preset to 7 so that the 0 expected below can only have been written by the call. The second
    // element receives the channel for the commands that follow.
    uint32_t opened[2] = {7, 0};
    uint32_t flags = 0;
    ASSERT_EQ(api.Ioctl(0, IOCTL_OPEN_BOX_SESSION, &flags, opened), STATUS_NOERROR);
    EXPECT_EQ(opened[0], 0u);
    // The connected flag stays false, so TearDown leaves this channel alone; the session is ended
    // by IOCTL_CLOSE_BOX_SESSION at the end of the test.
    channel = opened[1];
    EXPECT_EQ(box.CountLog({"EXEC 20"}), 1u);

    // Write three bytes into the box's memory at 100 and read them back.
    uint8_t write[12] = {};
    const uint32_t at = 100;
    std::memcpy(write + 4, &at, 4);
    write[8] = 3;
    write[9] = 0xDE;
    write[10] = 0xAD;
    write[11] = 0x42;
    uint32_t written = 0;
    ASSERT_EQ(api.Ioctl(channel, IOCTL_BOX_COMMAND_22, write, &written), STATUS_NOERROR);
    EXPECT_EQ(written, 3u);
    uint8_t read[9] = {};
    std::memcpy(read + 4, &at, 4);
    read[8] = 3;
    // The answer has four bytes in front of the data, so three data bytes need room for seven and
    // are compared from offset 4.
    uint8_t readOut[7] = {};
    ASSERT_EQ(api.Ioctl(channel, IOCTL_BOX_COMMAND_25, read, readOut), STATUS_NOERROR);
    EXPECT_EQ(std::vector<uint8_t>(readOut + 4, readOut + 7), (std::vector<uint8_t>{0xDE, 0xAD, 0x42}));

    uint8_t echo[6] = {0x04, 0x03, 0x02, 0x01, 0x34, 0x12};
    uint8_t echoOut[6] = {};
    ASSERT_EQ(api.Ioctl(channel, IOCTL_BOX_COMMAND_23, echo, echoOut), STATUS_NOERROR);
    EXPECT_EQ(std::vector<uint8_t>(echoOut, echoOut + 6), std::vector<uint8_t>(echo, echo + 6));
    // Past the end of the memory the box refuses, and the code reaches the caller unchanged.
    const uint32_t far = 1022;
    // Only the address changes and the length stays 3, so the request covers bytes 1022 to 1024.
    std::memcpy(read + 4, &far, 4);
    EXPECT_EQ(api.Ioctl(channel, IOCTL_BOX_COMMAND_3D, read, readOut), ERR_INVALID_IOCTL_VALUE);

    // The 9 serves as a marker: a closed value of 0 shows that the call filled it in.
    uint32_t a = 0, closed = 9;
    ASSERT_EQ(api.Ioctl(channel, IOCTL_CLOSE_BOX_SESSION, &a, &closed), STATUS_NOERROR);
    EXPECT_EQ(closed, 0u);
    EXPECT_EQ(box.CountLog({"EXEC 2F"}), 1u);
}

// Faults the box injects; the library must recover or fail cleanly, never hang.
TEST_F(PassThruE2E, OneDroppedCommandIsResentOnceAndCarriedOutOnce) {
    StartBox({"--fault", "drop,pc,1,cmd=03"});
    e2e::CWatchdog watchdog(&box, kWatchdogSeconds);
    ConnectAndWake();
    ExpectRecordAnswer(Transact({0x21, ecu.localId}));
    // Two sendings were seen, one of them dropped, and just one was executed and reached the
    // K-line: the resend replaced the lost command without asking the ECU twice.
    EXPECT_EQ(box.CountLog({"PC>BOX 03"}), 2u);
    EXPECT_EQ(box.CountLog({"PC>BOX 03", "(dropped)"}), 1u);
    EXPECT_EQ(box.CountLog({"EXEC 03"}), 1u);
    EXPECT_EQ(box.CountLog({ReadLocalOnKLine()}), 1u);
    // Both sendings carried the same bytes.
    std::vector<std::string> sendings;
    for (const std::string& line : box.LogLines()) {
        const size_t at = line.find("PC>BOX 03");
        // Cuts away the text before the marker, which differs between log lines, and a trailing
        // note such as " (dropped)". Without a note the length becomes very large and substr stops
        // at the end of the line.
        if (at != std::string::npos) sendings.push_back(line.substr(at, line.find(" (") - at));
    }
    ASSERT_EQ(sendings.size(), 2u);
    EXPECT_EQ(sendings[0], sendings[1]);
}

TEST_F(PassThruE2E, ThreeDroppedCommandsGiveDeviceNotConnected) {
    StartBox({"--fault", "drop,pc,1,cmd=03,count=3"});
    e2e::CWatchdog watchdog(&box, kWatchdogSeconds);
    ConnectAndWake();
    // All three sendings are lost, so the library gives up. The generous 5000 ms lets the attempts
    // run out before the write's own time limit.
    EXPECT_EQ(Write(Request({0x21, ecu.localId}), 5000), ERR_DEVICE_NOT_CONNECTED);
    // Exactly three, although the rule would let a fourth sending through: the library stops after
    // the third.
    EXPECT_EQ(box.CountLog({"PC>BOX 03", "(dropped)"}), 3u);
    EXPECT_EQ(box.CountLog({"EXEC 03"}), 0u);
}

TEST_F(PassThruE2E, DroppedAcknowledgementMakesTheBoxResendAndTheMessageArrivesOnce) {
    // C0 acknowledges the box's 40 just as 83 answers 03, with 0x80 added. Losing the first one
    // leaves the box unsure whether its message arrived.
    StartBox({"--fault", "drop,pc,1,cmd=C0"});
    e2e::CWatchdog watchdog(&box, kWatchdogSeconds);
    ConnectAndWake();
    ExpectRecordAnswer(Transact({0x21, ecu.localId}));
    ASSERT_TRUE(box.WaitForLog({"BOX>PC 40", "(resent)"}, 1, 3000));
    // The second C0 shows that the repeated message was acknowledged too, although the read below
    // must not deliver it again.
    ASSERT_TRUE(box.WaitForLog({"PC>BOX C0"}, 2, 3000));
    std::vector<uint8_t> answer;
    EXPECT_EQ(Read(&answer, 500), ERR_BUFFER_EMPTY);
}

TEST_F(PassThruE2E, CorruptedReplyIsAnsweredAgainWithoutSecondExecution) {
    // The command itself arrives and is executed; only its reply is spoiled. The library sends 03
    // again, and the box must recognise the repeat and answer without another execution.
    StartBox({"--fault", "corrupt,box,1,cmd=83"});
    e2e::CWatchdog watchdog(&box, kWatchdogSeconds);
    ConnectAndWake();
    ExpectRecordAnswer(Transact({0x21, ecu.localId}));
    EXPECT_EQ(box.CountLog({"BOX>PC 83", "(corrupted)"}), 1u);
    EXPECT_EQ(box.CountLog({"REPEAT 03", "answered again"}), 1u);
    EXPECT_EQ(box.CountLog({"EXEC 03"}), 1u);
    std::vector<uint8_t> answer;
    // A second execution would have brought a second answer from the ECU, so the queue has to stay
    // empty.
    EXPECT_EQ(Read(&answer, 300), ERR_BUFFER_EMPTY);
}

TEST_F(PassThruE2E, DuplicateReplyIsNotTakenForTheNextCommand) {
    StartBox({"--fault", "dup,box,1,cmd=83"});
    e2e::CWatchdog watchdog(&box, kWatchdogSeconds);
    ConnectAndWake();
    ExpectRecordAnswer(Transact({0x21, ecu.localId}));
    EXPECT_EQ(box.CountLog({"BOX>PC 83", "(duplicate)"}), 1u);
    // The next operations after the doubled reply must get their own results. This test has not
    // set P3_MIN, so the 110 is the value in force after the connect, while the 0 here is only a
    // placeholder.
    SCONFIG p3[] = {{P3_MIN, 0}};
    SCONFIG_LIST list{1, p3};
    ASSERT_EQ(Ioctl(GET_CONFIG, &list, nullptr), STATUS_NOERROR);
    EXPECT_EQ(p3[0].Value, 110u);
    ExpectRecordAnswer(Transact({0x21, ecu.localId}));
    // One execution for each of the two record requests: the surplus reply neither replaced nor
    // repeated a command.
    EXPECT_EQ(box.CountLog({"EXEC 03"}), 2u);
}

TEST_F(PassThruE2E, SilentBoxGivesDeviceNotConnectedAndDisconnectEnds) {
    StartBox({"--fault", "silent,pc,1,cmd=03"});
    e2e::CWatchdog watchdog(&box, kWatchdogSeconds);
    ConnectAndWake();
    EXPECT_EQ(Write(Request({0x21, ecu.localId}), 5000), ERR_DEVICE_NOT_CONNECTED);
    EXPECT_EQ(box.CountLog({"EXEC 03"}), 0u);
    // Disconnect has to succeed even though the box no longer answers, so that the caller can
    // always release the channel.
    EXPECT_EQ(api.Disconnect(channel), STATUS_NOERROR);
    connected = false;
    // A fresh connect finds no box either.
    EXPECT_NE(api.Connect(ISO14230, 0, &channel), STATUS_NOERROR);
}

TEST_F(PassThruE2E, LineClosedMidSessionFailsCleanly) {
    const std::unique_ptr<e2e::CWatchdog> watchdog = CloseLineMidSession();
    EXPECT_EQ(Write(Request({0x21, ecu.localId}), 3000), ERR_DEVICE_NOT_CONNECTED);
    // What arrived before the line closed is still read; then the read says the line is gone.
    std::vector<uint8_t> answer;
    long rc = STATUS_NOERROR;
    // Reads on until the first error. The limit of 40 reads keeps the test from looping forever if
    // the library kept returning messages.
    for (int i = 0; i < 40 && rc == STATUS_NOERROR; ++i) rc = Read(&answer, 200);
    EXPECT_EQ(rc, ERR_DEVICE_NOT_CONNECTED);
    EXPECT_EQ(api.Disconnect(channel), STATUS_NOERROR);
    connected = false;
}

TEST_F(PassThruE2E, UnpluggedBoxPortIsNotTakenOverByTheNextBox) {
    const std::unique_ptr<e2e::CWatchdog> watchdog = CloseLineMidSession();
    ASSERT_FALSE(box.Running());
    EXPECT_EQ(api.Disconnect(channel), STATUS_NOERROR);
    connected = false;
    // Pseudo-terminal numbers are handed out again at once: a box started elsewhere must not
    // answer at the unplugged box's port.
    const std::string gone = box.PortPath();
    e2e::CBoxProcess other;
    std::string error;
    ASSERT_TRUE(other.Start({}, error)) << error;
    e2e::CWatchdog otherWatchdog(&other, kWatchdogSeconds);
    EXPECT_NE(other.PortPath(), gone);
    // Set after the second box has started, so that Connect tries the port of the box that is gone
    // and not the new one.
    ASSERT_TRUE(e2e::SetBoxPort(gone));
    const long rc = api.Connect(ISO14230, 0, &channel);
    // Follows the actual result, so that TearDown still closes the channel if the connect
    // unexpectedly succeeds.
    connected = rc == STATUS_NOERROR;
    EXPECT_NE(rc, STATUS_NOERROR);
    // Not even a first frame may reach the other box; a failed connect alone would not prove that.
    EXPECT_EQ(other.CountLog({"PC>BOX"}), 0u);
}

}  // namespace

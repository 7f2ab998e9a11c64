// The simulated box driven in-process: frames in, frames out, a clock the test moves.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "passthru/box_commands.h"
#include "passthru/zeph32_vendor.h"
#include "tests/support/test_folder.h"
#include "tools/boxsim/box_options.h"
#include "tools/boxsim/box_sim.h"
#include "tools/ecusim/script_rule_text.h"

namespace {

using boxsim::CBoxSim;
using boxsim::CFaultPlan;
using boxsim::FaultRule;

class FakeLine : public boxsim::IBoxLine {
public:
    void Write(const std::vector<uint8_t>& bytes) override {
        wire.insert(wire.end(), bytes.begin(), bytes.end());
        parser.Feed(bytes.data(), bytes.size());
        CLinkFrame f;
        while (parser.Next(&f)) frames.push_back(f);
        dropped = parser.DroppedFrames();
    }
    void Close() override { closed = true; }
    std::vector<uint8_t> wire;
    std::vector<CLinkFrame> frames;
    CLinkFrameParser parser;
    uint32_t dropped = 0;
    bool closed = false;
};

ecusim::VehicleModel SmallVehicle() {
    ecusim::VehicleModel v;
    ecusim::EcuModel ecu;
    ecu.name = "engine";
    ecu.address = 0x12;
    ecu.p2Ms = 25;
    ecusim::RecordModel rec;
    rec.localId = 0x01;
    rec.size = 2;
    rec.fill = 0x5A;
    ecu.records.push_back(rec);
    v.ecus.push_back(ecu);
    return v;
}

PASSTHRU_MSG KMessage(const std::vector<uint8_t>& bytes) {
    PASSTHRU_MSG m;
    std::memset(&m, 0, sizeof m);
    m.ProtocolID = ISO14230;
    m.TxFlags = 0x10000;
    m.DataSize = bytes.size();
    m.ExtraDataIndex = bytes.size() - 1;
    std::memcpy(m.Data, bytes.data(), bytes.size());
    return m;
}

const std::vector<uint8_t> kStartComm = {0x81, 0x12, 0xF1, 0x81, 0x05};
const std::vector<uint8_t> kReadLocal01 = {0x82, 0x12, 0xF1, 0x21, 0x01, 0xA7};

class BoxSimTest : public ::testing::Test {
protected:
    void Make(std::vector<FaultRule> faults = {}, bool timing = false) {
        boxsim::BoxSettings s;
        s.klineTiming = timing;
        s.resendMs = 200;
        box = std::make_unique<CBoxSim>(s, ecusim::VehicleSim::FromModel(SmallVehicle()),
                                        CFaultPlan(std::move(faults)), log, line);
    }
    void SetUp() override { Make(); }

    // Sends a command with the next sequence value and returns the frames the box wrote for it.
    std::vector<CLinkFrame> Send(CLinkFrame frame, bool newSequence = true) {
        if (newSequence) ++seq;
        frame.Sequence = seq;
        lastSent = frame.Encode();
        const size_t before = line.frames.size();
        box->OnBytes(lastSent.data(), lastSent.size(), now);
        return std::vector<CLinkFrame>(line.frames.begin() + before, line.frames.end());
    }
    void Resend() { box->OnBytes(lastSent.data(), lastSent.size(), now); }
    void Advance(uint64_t us) {
        now += us;
        box->OnTimer(now);
    }
    CLinkFrame Connect() {
        CLinkFrame f;
        box::BuildConnect(f, ISO14230, 0, 57600);
        return f;
    }
    CLinkFrame Transmit(const std::vector<uint8_t>& bytes) {
        CLinkFrame f;
        box::BuildTransmit(f, KMessage(bytes));
        return f;
    }
    CLinkFrame FastInit() {
        CLinkFrame f;
        box::BuildFastInit(f, KMessage(kStartComm));
        return f;
    }
    void Ack() {
        CLinkFrame a;
        box::BuildAck(a, box::kCmdRxMessage);
        const std::vector<uint8_t> w = a.Encode();
        box->OnBytes(w.data(), w.size(), now);
    }
    struct RefusalCase {
        const char* what;
        CLinkFrame frame;
        uint32_t code;
    };
    // Each command is answered by one refusal that carries its code.
    template <size_t N>
    void ExpectRefusals(const RefusalCase (&cases)[N]) {
        for (const RefusalCase& c : cases) {
            SCOPED_TRACE(c.what);
            const std::vector<CLinkFrame> out = Send(c.frame);
            ASSERT_EQ(out.size(), 1u);
            uint32_t code = 0;
            EXPECT_EQ(box::ClassifyReply(c.frame.Command, out[0], &code), box::ReplyKind::Refusal);
            EXPECT_EQ(code, c.code);
        }
    }
    // Connect and wake the engine ECU.
    void Wake() {
        ASSERT_EQ(Send(Connect()).at(0).Command, 0x81);
        ASSERT_EQ(Send(FastInit()).at(0).Command, 0x89);
    }

    boxsim::CFrameLog log;
    FakeLine line;
    std::unique_ptr<CBoxSim> box;
    uint8_t seq = 0;
    uint64_t now = 1000;
    std::vector<uint8_t> lastSent;
};

TEST_F(BoxSimTest, LinkCheckEchoesItsBytesWithTheCommandsSequence) {
    CLinkFrame f;
    box::BuildCheckLink(f);
    const std::vector<CLinkFrame> out = Send(f);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(line.wire, (std::vector<uint8_t>{0x82, 0x20, 0x02, 0x55, 0xAA, 0xA3}));
}

TEST_F(BoxSimTest, RefusalsCarryTheCommandAndACode) {
    CLinkFrame unknown;
    unknown.Start(0x11);
    CLinkFrame badProtocol;
    box::BuildConnect(badProtocol, CAN, 0, 57600);
    CLinkFrame getUnknown;
    box::BuildGetConfig(getUnknown, ISO15765_BS);
    CLinkFrame badPin;
    box::BuildSetProgVoltage(badPin, 7, 12000);
    const RefusalCase cases[] = {
        {"unknown command", unknown, ERR_NOT_SUPPORTED},
        {"transmit before connect", Transmit(kReadLocal01), ERR_INVALID_CHANNEL_ID},
        {"connect to CAN", badProtocol, ERR_INVALID_PROTOCOL_ID},
        {"get config before connect", getUnknown, ERR_INVALID_CHANNEL_ID},
        {"programming voltage on pin 7", badPin, ERR_PIN_INVALID},
    };
    ASSERT_NO_FATAL_FAILURE(ExpectRefusals(cases));
}

// The box's side of the shared command table: every command the library may send is carried out
// here (a malformed one is refused by its own checks, never as unknown), and one that needs a
// channel is refused while none is connected.
TEST_F(BoxSimTest, EveryCommandOfTheSharedTableIsCarriedOutOrRefusedByItsOwnChecks) {
    size_t count = 0;
    const box::CommandRow* rows = box::Commands(&count);
    ASSERT_GT(count, 0u);
    for (size_t i = 0; i < count; ++i) {
        SCOPED_TRACE(rows[i].name);
        CLinkFrame empty;
        empty.Start(rows[i].command);
        const std::vector<CLinkFrame> out = Send(empty);
        ASSERT_EQ(out.size(), 1u);
        uint32_t code = 0;
        const box::ReplyKind kind = box::ClassifyReply(rows[i].command, out[0], &code);
        if (rows[i].needsChannel) {
            EXPECT_EQ(kind, box::ReplyKind::Refusal);
            EXPECT_EQ(code, static_cast<uint32_t>(ERR_INVALID_CHANNEL_ID));
        } else if (kind == box::ReplyKind::Refusal) {
            EXPECT_NE(code, static_cast<uint32_t>(ERR_NOT_SUPPORTED));
        } else {
            EXPECT_EQ(kind, box::ReplyKind::Reply);
        }
        EXPECT_EQ(box->Executed(rows[i].command), 1u);
    }
}

TEST_F(BoxSimTest, MalformedCommandsAreRefusedNotTrusted) {
    Send(Connect());
    CLinkFrame shortBlock = Transmit(kReadLocal01);
    shortBlock.Data[19] = 200;  // DataSize beyond the frame
    CLinkFrame noData;
    noData.Start(box::kCmdSetConfig);
    CLinkFrame otherProtocol;
    PASSTHRU_MSG m = KMessage(kReadLocal01);
    m.ProtocolID = ISO9141;
    box::BuildTransmit(otherProtocol, m);
    const RefusalCase cases[] = {
        {"block shorter than its DataSize", shortBlock, ERR_INVALID_MSG},
        {"set config without data", noData, ERR_INVALID_MSG},
        {"message of another protocol", otherProtocol, ERR_MSG_PROTOCOL_ID},
    };
    ASSERT_NO_FATAL_FAILURE(ExpectRefusals(cases));
    EXPECT_EQ(box->PendingUnsolicited(), 0u);
}

TEST_F(BoxSimTest, ConfigurationIsKeptAndCheckedWhileConnected) {
    Send(Connect());
    CLinkFrame get;
    box::BuildGetConfig(get, P3_MIN);
    std::vector<CLinkFrame> out = Send(get);
    uint32_t value = 0;
    ASSERT_EQ(box::ReadU32Reply(out.at(0), &value), 0u);
    EXPECT_EQ(value, 110u);

    CLinkFrame set;
    box::BuildSetConfig(set, P3_MIN, 20);
    EXPECT_EQ(Send(set).at(0).Command, 0x86);
    out = Send(get);
    ASSERT_EQ(box::ReadU32Reply(out.at(0), &value), 0u);
    EXPECT_EQ(value, 20u);
    EXPECT_EQ(box->KLine().Timing().p3MinUs, 10000u);

    box::BuildSetConfig(set, LOOPBACK, 2);
    uint32_t code = 0;
    EXPECT_EQ(box::ClassifyReply(box::kCmdSetConfig, Send(set).at(0), &code), box::ReplyKind::Refusal);
    EXPECT_EQ(code, static_cast<uint32_t>(ERR_INVALID_IOCTL_VALUE));
}

TEST_F(BoxSimTest, FastInitAnswersWithTheEcusMessageBlock) {
    Send(Connect());
    const std::vector<CLinkFrame> out = Send(FastInit());
    ASSERT_EQ(out.size(), 1u);
    ASSERT_EQ(out[0].Command, 0x89) << boxsim::HexBytes(out[0].Data, out[0].Length);
    PASSTHRU_MSG answer;
    ASSERT_TRUE(box::ReadMsgBlock(out[0], &answer));
    ASSERT_GE(answer.DataSize, 6u);
    EXPECT_EQ(answer.ProtocolID, static_cast<unsigned long>(ISO14230));
    // 83 F1 12 C1 EF 8F: the positive answer with the key bytes.
    EXPECT_EQ(answer.Data[1], 0xF1);
    EXPECT_EQ(answer.Data[2], 0x12);
    EXPECT_EQ(answer.Data[3], 0xC1);
    EXPECT_EQ(answer.ExtraDataIndex, answer.DataSize - 1);
}

TEST_F(BoxSimTest, FastInitOfAMissingEcuIsRefusedAsInitFailure) {
    Send(Connect());
    CLinkFrame f;
    box::BuildFastInit(f, KMessage({0x81, 0x44, 0xF1, 0x81, 0x37}));
    uint32_t code = 0;
    EXPECT_EQ(box::ClassifyReply(box::kCmdFastInit, Send(f).at(0), &code), box::ReplyKind::Refusal);
    EXPECT_EQ(code, ERR_ORG_ECU_INIT_FAILED);
}

TEST_F(BoxSimTest, TransmitIsTakenAtOnceAndTheAnswerFollowsUnsolicited) {
    Wake();
    const std::vector<CLinkFrame> out = Send(Transmit(kReadLocal01));
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].Command, 0x83);
    EXPECT_EQ(out[0].Length, 0u);
    ASSERT_EQ(out[1].Command, box::kCmdRxMessage);
    EXPECT_EQ(out[1].Sequence, 1);
    PASSTHRU_MSG answer;
    ASSERT_TRUE(box::ReadMsgBlock(out[1], &answer));
    // 84 F1 12 61 01 5A 5A + checksum
    ASSERT_EQ(answer.DataSize, 8u);
    EXPECT_EQ(answer.Data[3], 0x61);
    EXPECT_EQ(answer.Data[4], 0x01);
    EXPECT_EQ(answer.Data[5], 0x5A);
    EXPECT_EQ(answer.RxStatus, 0u);
}

TEST_F(BoxSimTest, ARepeatedCommandIsAnsweredAgainButCarriedOutOnce) {
    Wake();
    const std::vector<CLinkFrame> first = Send(Transmit(kReadLocal01));
    ASSERT_EQ(first.size(), 2u);
    Ack();
    const size_t before = line.frames.size();
    Resend();
    ASSERT_EQ(line.frames.size(), before + 1);
    EXPECT_EQ(line.frames.back().Command, 0x83);
    EXPECT_EQ(box->Executed(box::kCmdTransmit), 1u);
    EXPECT_EQ(box->PendingUnsolicited(), 0u);  // no second vehicle answer

    // The same bytes with the next sequence value are a new command.
    Send(Transmit(kReadLocal01));
    EXPECT_EQ(box->Executed(box::kCmdTransmit), 2u);
}

TEST_F(BoxSimTest, UnsolicitedFramesGoOneAtATimeAndAreResentUntilAcknowledged) {
    Wake();
    Send(Transmit(kReadLocal01));
    Send(Transmit(kReadLocal01));
    ASSERT_EQ(box->PendingUnsolicited(), 2u);
    auto count40 = [this]() {
        size_t n = 0;
        for (const CLinkFrame& f : line.frames) n += f.Command == box::kCmdRxMessage;
        return n;
    };
    EXPECT_EQ(count40(), 1u);  // the second waits for the first's acknowledgement
    Advance(199000);
    EXPECT_EQ(count40(), 1u);
    Advance(2000);
    ASSERT_EQ(count40(), 2u);
    EXPECT_EQ(line.frames.back().Sequence, 1);  // the same frame again
    Ack();
    ASSERT_EQ(count40(), 3u);
    EXPECT_EQ(line.frames.back().Sequence, 2);
    Ack();
    EXPECT_EQ(box->PendingUnsolicited(), 0u);
    Advance(1000000);
    EXPECT_EQ(count40(), 3u);
}

TEST_F(BoxSimTest, ARefusalFromThePcEndsTheFramesResending) {
    Wake();
    Send(Transmit(kReadLocal01));
    CLinkFrame nak;
    box::BuildRefusal(nak, box::kCmdRxMessage, ERR_BUFFER_OVERFLOW);
    const std::vector<uint8_t> w = nak.Encode();
    box->OnBytes(w.data(), w.size(), now);
    EXPECT_EQ(box->PendingUnsolicited(), 0u);
}

TEST_F(BoxSimTest, DisconnectDropsWaitingVehicleMessagesAndSleepsTheEcus) {
    Wake();
    Send(Transmit(kReadLocal01));
    CLinkFrame d;
    box::BuildDisconnect(d);
    EXPECT_EQ(Send(d).at(0).Command, 0xBF);
    EXPECT_EQ(box->PendingUnsolicited(), 0u);
    EXPECT_FALSE(box->Connected());
    EXPECT_FALSE(box->KLine().Vehicle()->IsAwake(0x12));
}

TEST_F(BoxSimTest, LoopbackEchoesTheTesterMessageFirst) {
    Wake();
    CLinkFrame set;
    box::BuildSetConfig(set, LOOPBACK, 1);
    Send(set);
    Send(Transmit(kReadLocal01));
    PASSTHRU_MSG echo;
    ASSERT_TRUE(box::ReadMsgBlock(line.frames.back(), &echo));
    EXPECT_EQ(echo.RxStatus, static_cast<unsigned long>(TX_MSG_TYPE));
    EXPECT_EQ(std::vector<uint8_t>(echo.Data, echo.Data + echo.DataSize), kReadLocal01);
    EXPECT_EQ(box->PendingUnsolicited(), 2u);
}

TEST_F(BoxSimTest, VendorCommandsAnswerInTheirRecordLayouts) {
    CLinkFrame f;
    const uint8_t bytes[] = {1, 2, 3};
    box::BuildBox22(f, 0, 10, 3, bytes);
    EXPECT_EQ(Send(f).at(0).Command, 0xA2);
    box::BuildBox25(f, box::kCmdBox25, 0, 10, 3);
    CLinkFrame r = Send(f).at(0);
    ASSERT_EQ(r.Length, 7u);
    EXPECT_EQ(std::vector<uint8_t>(r.Data + 4, r.Data + 7), std::vector<uint8_t>(bytes, bytes + 3));
    box::BuildBox23(f, 0x01020304, 0x0506);
    r = Send(f).at(0);
    EXPECT_EQ(std::vector<uint8_t>(r.Data, r.Data + r.Length), (std::vector<uint8_t>{1, 2, 3, 4, 5, 6}));
    box::BuildBox25(f, box::kCmdBox3D, 0, 1020, 5);  // past the memory
    uint32_t code = 0;
    EXPECT_EQ(box::ClassifyReply(box::kCmdBox3D, Send(f).at(0), &code), box::ReplyKind::Refusal);
    EXPECT_EQ(code, static_cast<uint32_t>(ERR_INVALID_IOCTL_VALUE));
    box::BuildReadVersion(f);
    r = Send(f).at(0);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(r.Data), r.Length), "BOXSIM 01.00");
}

TEST_F(BoxSimTest, BoxFaultsActOnTheNumberedFrame) {
    struct Case {
        const char* ruleText;
        size_t framesSeen;  // frames the PC parses for connect + check link
        uint32_t badFrames;
        bool closed;
    };
    const Case cases[] = {
        {"drop,box,2", 1, 0, false},   {"corrupt,box,2", 1, 1, false}, {"dup,box,1", 3, 0, false},
        {"silent,box,1", 0, 0, false}, {"close,box,1", 1, 0, true},    {"drop,box,1,cmd=82", 1, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ruleText);
        FaultRule rule;
        std::string error;
        ASSERT_TRUE(boxsim::ParseFaultRule(c.ruleText, rule, error)) << error;
        line = FakeLine();
        Make({rule});
        Send(Connect());
        CLinkFrame check;
        box::BuildCheckLink(check);
        Send(check);
        EXPECT_EQ(line.frames.size(), c.framesSeen);
        EXPECT_EQ(line.dropped > 0, c.badFrames > 0);
        EXPECT_EQ(line.closed, c.closed);
        EXPECT_EQ(box->LineClosed(), c.closed);
    }
}

TEST_F(BoxSimTest, DroppedCommandsAreNotCarriedOutAndDelayedOnesLater) {
    FaultRule drop{boxsim::FaultAction::kDrop, boxsim::Direction::kPcToBox, 1, 2, box::kCmdConnect, 0};
    Make({drop});
    EXPECT_TRUE(Send(Connect()).empty());
    Resend();
    EXPECT_EQ(line.frames.size(), 0u);
    Resend();
    ASSERT_EQ(line.frames.size(), 1u);
    EXPECT_EQ(box->Executed(box::kCmdConnect), 1u);

    line = FakeLine();
    FaultRule delay{boxsim::FaultAction::kDelay, boxsim::Direction::kPcToBox, 1, 1, std::nullopt, 300};
    Make({delay});
    Send(Connect());
    EXPECT_EQ(line.frames.size(), 0u);
    EXPECT_EQ(box->NextDeadline(), std::optional<uint64_t>(now + 300000));
    Advance(300000);
    EXPECT_EQ(line.frames.size(), 1u);
}

TEST_F(BoxSimTest, KLineTimingSpacesRequestsByBytesP4P2AndP3) {
    Make({}, true);
    Send(Connect());
    EXPECT_TRUE(Send(FastInit()).empty());  // the answer waits for the wake-up and the exchange
    ASSERT_TRUE(box->NextDeadline().has_value());
    Advance(*box->NextDeadline() - now);
    EXPECT_EQ(line.frames.back().Command, 0x89);

    const uint64_t byteUs = box->KLine().ByteTimeUs();
    EXPECT_EQ(byteUs, 962u);                // 10 bits at 10400 baud
    const uint64_t lineFree = now + 55000;  // P3_MIN after the init answer
    Send(Transmit(kReadLocal01));
    ASSERT_EQ(line.frames.back().Command, 0x83);  // taken at once
    // Six request bytes with the default P4_MIN (5 ms) between them, P2, eight answer bytes.
    uint64_t expected = lineFree + 6 * byteUs + 5 * 5000 + 25000 + 8 * byteUs;
    EXPECT_EQ(box->NextDeadline(), std::optional<uint64_t>(expected));
    Advance(expected - now - 1);
    EXPECT_EQ(line.frames.back().Command, 0x83);
    Advance(1);
    EXPECT_EQ(line.frames.back().Command, box::kCmdRxMessage);
    Ack();

    // The times the program sets: P3_MIN 60 and P4_MIN 6 (half milliseconds).
    CLinkFrame set;
    box::BuildSetConfig(set, P3_MIN, 60);
    Send(set);
    box::BuildSetConfig(set, P4_MIN, 6);
    Send(set);
    const uint64_t answered = now;
    Advance(100000);
    Send(Transmit(kReadLocal01));
    expected = now + 6 * byteUs + 5 * 3000 + 25000 + 8 * byteUs;
    EXPECT_EQ(box->NextDeadline(), std::optional<uint64_t>(expected));
    Advance(expected - now);
    Ack();
    // A request right after the answer waits P3_MIN (30 ms).
    ASSERT_LT(answered, now);
    Send(Transmit(kReadLocal01));
    EXPECT_EQ(box->NextDeadline(),
              std::optional<uint64_t>(now + 30000 + 6 * byteUs + 5 * 3000 + 25000 + 8 * byteUs));
}

TEST_F(BoxSimTest, FastInitWaitsForTheIdleLineTime) {
    Make({}, true);
    Send(Connect());
    Send(FastInit());
    Advance(*box->NextDeadline() - now);
    ASSERT_EQ(line.frames.back().Command, 0x89);
    const uint64_t initEnd = now;
    CLinkFrame set;
    box::BuildSetConfig(set, TIDLE, 700);
    Send(set);
    // A second wake-up pattern may start only after 700 ms of idle line.
    Send(FastInit());
    const uint64_t byteUs = box->KLine().ByteTimeUs();
    EXPECT_EQ(box->NextDeadline(),
              std::optional<uint64_t>(initEnd + 700000 + 50000 + 5 * byteUs + 4 * 5000 + 25000 + 7 * byteUs));
}

TEST_F(BoxSimTest, AnEcuSessionEndsAfterP3maxAndTheLogSaysSo) {
    TestFolder folder;
    std::string error;
    ASSERT_TRUE(log.Open(folder.File("box.log"), error)) << error;
    Wake();
    Ack();
    // A request 4.9 s after the last answer is answered; one 5.1 s later is not.
    Advance(4900000);
    ASSERT_EQ(Send(Transmit(kReadLocal01)).size(), 2u);
    Ack();
    Advance(5100000);
    const std::vector<CLinkFrame> out = Send(Transmit(kReadLocal01));
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].Command, 0x83);
    Advance(1000000);
    EXPECT_EQ(line.frames.back().Command, 0x83);
    EXPECT_FALSE(box->KLine().Vehicle()->IsAwake(0x12));

    std::ifstream in(folder.File("box.log"));
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t note = text.find("NOTE ECU 12 session timed out");
    ASSERT_NE(note, std::string::npos) << text;
    EXPECT_NE(text.find("(P3max)", note), std::string::npos) << text;
    EXPECT_EQ(text.find("session timed out", note + 30), std::string::npos) << text;
}

TEST_F(BoxSimTest, WithP3maxOffAnEcuSessionStaysOpen) {
    box->KLine().Vehicle()->SetSessionTimeouts(false);
    Wake();
    Ack();
    Advance(60000000);
    EXPECT_EQ(Send(Transmit(kReadLocal01)).size(), 2u);
}

TEST_F(BoxSimTest, ARepeatWhileTheReplyIsStillPendingGetsOnlyTheOneReply) {
    Make({}, true);
    Send(Connect());
    EXPECT_TRUE(Send(FastInit()).empty());
    Resend();  // the PC gave up waiting before the wake-up ended
    Advance(*box->NextDeadline() - now);
    size_t replies = 0;
    for (const CLinkFrame& f : line.frames) replies += f.Command == 0x89;
    EXPECT_EQ(replies, 1u);
    EXPECT_EQ(box->Executed(box::kCmdFastInit), 1u);
    Resend();  // and once more after the reply: answered again
    EXPECT_EQ(line.frames.back().Command, 0x89);
    EXPECT_EQ(box->Executed(box::kCmdFastInit), 1u);
}

TEST(BoxOptionsTest, FaultRulesAndOptionsParse) {
    FaultRule rule;
    std::string error;
    ASSERT_TRUE(boxsim::ParseFaultRule("delay,box,3,cmd=40,count=2,ms=150", rule, error));
    EXPECT_EQ(rule.action, boxsim::FaultAction::kDelay);
    EXPECT_EQ(rule.direction, boxsim::Direction::kBoxToPc);
    EXPECT_EQ(rule.first, 3u);
    EXPECT_EQ(rule.count, 2u);
    EXPECT_EQ(rule.command, std::optional<uint8_t>(0x40));
    EXPECT_EQ(rule.delayMs, 150u);
    for (const char* bad : {"drop", "explode,pc,1", "drop,up,1", "drop,pc,0", "drop,pc,1,cmd=100",
                            "drop,pc,x", "drop,pc,1,count=0", "drop,pc,1,speed=3"}) {
        EXPECT_FALSE(boxsim::ParseFaultRule(bad, rule, error)) << bad;
        EXPECT_FALSE(error.empty());
    }
    boxsim::BoxOptions o;
    ASSERT_TRUE(boxsim::ParseBoxOptions({"--kline-timing", "on", "--log", "x.log", "--fault", "drop,pc,1",
                                         "--fault", "close,box,9", "--socket", "/tmp/s"},
                                        o, error));
    EXPECT_TRUE(o.klineTiming);
    EXPECT_TRUE(o.p3max);
    EXPECT_EQ(o.logFile, "x.log");
    EXPECT_EQ(o.faults.size(), 2u);
    EXPECT_EQ(o.socketPath, "/tmp/s");
    EXPECT_FALSE(boxsim::ParseBoxOptions({"--kline-timing", "maybe"}, o, error));
    ASSERT_TRUE(boxsim::ParseBoxOptions({"--p3max", "off"}, o, error));
    EXPECT_FALSE(o.p3max);
    EXPECT_FALSE(boxsim::ParseBoxOptions({"--p3max", "5000"}, o, error));
    EXPECT_FALSE(boxsim::ParseBoxOptions({"--bogus", "1"}, o, error));
    EXPECT_FALSE(boxsim::ParseBoxOptions({"--log"}, o, error));
}

TEST(BoxOptionsTest, EcuRulesParseIntoTheSimulatorsRules) {
    using ecusim::FaultKind;
    struct Case {
        const char* text;
        uint8_t service;
        std::optional<uint8_t> parameter;
        FaultKind kind;
        uint8_t code;
        uint32_t pending;
        uint32_t times;
        uint8_t ecu;
    };
    const Case cases[] = {
        {"21:01,neg=22,count=2", 0x21, 0x01, FaultKind::kNegative, 0x22, 1, 2, 0},
        {"0x18,pending=3", 0x18, std::nullopt, FaultKind::kPending, 0x22, 3, 1, 0},
        {"A5:03,silence,count=0,ecu=12", 0xA5, 0x03, FaultKind::kSilence, 0x22, 1, 0, 0x12},
        {"14,count=4,neg=0x10", 0x14, std::nullopt, FaultKind::kNegative, 0x10, 1, 4, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ecusim::ScriptRule rule;
        std::string error;
        ASSERT_TRUE(ecusim::ParseScriptRule(c.text, rule, error)) << error;
        EXPECT_EQ(rule.serviceId, c.service);
        EXPECT_EQ(rule.parameter, c.parameter);
        EXPECT_EQ(rule.kind, c.kind);
        EXPECT_EQ(rule.code, c.code);
        EXPECT_EQ(rule.pendingCount, c.pending);
        EXPECT_EQ(rule.times, c.times);
        EXPECT_EQ(rule.ecuAddress, c.ecu);
    }
    for (const char* bad :
         {"21", "21,explode", "0,silence", "100,silence", "21:1FF,silence", "21,neg=", "21,neg=22,silence",
          "21,pending=0", "21,silence,count=-1", "21,silence,ecu=0", "zz,silence", "21,silence,count"}) {
        ecusim::ScriptRule rule;
        std::string error;
        EXPECT_FALSE(ecusim::ParseScriptRule(bad, rule, error)) << bad;
        EXPECT_FALSE(error.empty()) << bad;
    }
    boxsim::BoxOptions o;
    std::string error;
    ASSERT_TRUE(boxsim::ParseBoxOptions({"--ecu-rule", "21:01,silence", "--ecu-rule", "18,neg=31"}, o, error))
        << error;
    ASSERT_EQ(o.ecuRules.size(), 2u);
    EXPECT_EQ(o.ecuRules[0].serviceId, 0x21);
    EXPECT_EQ(o.ecuRules[1].serviceId, 0x18);
    EXPECT_FALSE(boxsim::ParseBoxOptions({"--ecu-rule", "21:01"}, o, error));
    EXPECT_NE(error.find("21:01"), std::string::npos) << error;
    EXPECT_NE(std::string(boxsim::BoxUsage()).find("--ecu-rule"), std::string::npos);
}

}  // namespace

#include "passthru/box_commands.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "passthru/zeph32_vendor.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes DataOf(const CLinkFrame& f) {
    return Bytes(f.Data, f.Data + f.Length);
}

PASSTHRU_MSG Msg(std::size_t size) {
    PASSTHRU_MSG m{};
    m.ProtocolID = ISO14230;
    m.RxStatus = 0x01000002;
    m.TxFlags = 0x10000;
    m.DataSize = size;
    m.ExtraDataIndex = size;
    for (std::size_t i = 0; i < size; ++i) m.Data[i] = static_cast<std::uint8_t>(i);
    return m;
}

TEST(BoxCommands, CommandFrames) {
    CLinkFrame f;
    struct Case {
        const char* name;
        std::function<void(CLinkFrame&)> build;
        std::uint8_t command;
        Bytes data;
    } cases[] = {
        {"connect",
         [](CLinkFrame& x) { box::BuildConnect(x, 4, 0x1000, 57600); },
         0x01,
         {0, 0, 0, 4, 0, 0, 0x10, 0, 0, 0, 0xE1, 0}},
        {"check link", [](CLinkFrame& x) { box::BuildCheckLink(x); }, 0x02, {0x55, 0xAA}},
        {"prog voltage",
         [](CLinkFrame& x) { box::BuildSetProgVoltage(x, 15, 5000); },
         0x04,
         {0, 0, 0, 15, 0, 0, 0x13, 0x88}},
        {"get config", [](CLinkFrame& x) { box::BuildGetConfig(x, P1_MAX); }, 0x05, {0, 0, 0, 7}},
        {"set config",
         [](CLinkFrame& x) { box::BuildSetConfig(x, DATA_RATE, 10400); },
         0x06,
         {0, 0, 0, 1, 0, 0, 0x28, 0xA0}},
        {"read vbatt", [](CLinkFrame& x) { box::BuildReadVbatt(x); }, 0x07, {}},
        {"five baud", [](CLinkFrame& x) { box::BuildFiveBaudInit(x, 0x33); }, 0x08, {0, 0, 0, 0, 0x33}},
        {"clear funct", [](CLinkFrame& x) { box::BuildClearFunctTable(x); }, 0x0A, {}},
        // Add and delete differ in their first byte, so the box can tell them apart.
        {"funct add",
         [](CLinkFrame& x) { box::BuildFunctTableEntry(x, box::kFunctTableAdd, 0x6A); },
         0x0A,
         {1, 0x6A}},
        {"funct delete",
         [](CLinkFrame& x) { box::BuildFunctTableEntry(x, box::kFunctTableDelete, 0x6A); },
         0x0A,
         {2, 0x6A}},
        {"open session",
         [](CLinkFrame& x) { box::BuildOpenSession(x, 0, 9600); },
         0x20,
         {0, 0, 0, 0, 0, 0, 0x25, 0x80}},
        {"box 21",
         [](CLinkFrame& x) { box::BuildBox21(x, 1, 2, 3); },
         0x21,
         {0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 3}},
        {"box 23", [](CLinkFrame& x) { box::BuildBox23(x, 1, 0x0203); }, 0x23, {0, 0, 0, 1, 2, 3}},
        {"box 24", [](CLinkFrame& x) { box::BuildBox24(x, 1, 2); }, 0x24, {0, 0, 0, 1, 0, 0, 0, 2}},
        {"box 25",
         [](CLinkFrame& x) { box::BuildBox25(x, 0x25, 1, 2, 3); },
         0x25,
         {0, 0, 0, 1, 0, 0, 0, 2, 3}},
        {"box 3D",
         [](CLinkFrame& x) { box::BuildBox25(x, 0x3D, 1, 2, 3); },
         0x3D,
         {0, 0, 0, 1, 0, 0, 0, 2, 3}},
        {"close session", [](CLinkFrame& x) { box::BuildCloseSession(x, 9); }, 0x2F, {0, 0, 0, 9}},
        {"box 30", [](CLinkFrame& x) { box::BuildBox3x(x, 0x30, 5); }, 0x30, {0, 0, 0, 5}},
        {"box 31", [](CLinkFrame& x) { box::BuildBox3x(x, 0x31, 6); }, 0x31, {0, 0, 0, 6}},
        {"read version", [](CLinkFrame& x) { box::BuildReadVersion(x); }, 0x3E, {}},
        {"disconnect", [](CLinkFrame& x) { box::BuildDisconnect(x); }, 0x3F, {}},
    };
    for (const Case& c : cases) {
        c.build(f);
        EXPECT_EQ(f.Command, c.command) << c.name;
        EXPECT_EQ(DataOf(f), c.data) << c.name;
    }
}

TEST(BoxCommands, VariableCommands) {
    CLinkFrame f;
    std::uint8_t bytes[3] = {7, 8, 9};
    box::BuildBox22(f, 1, 2, 3, bytes);
    EXPECT_EQ(DataOf(f), (Bytes{0, 0, 0, 1, 0, 0, 0, 2, 3, 7, 8, 9}));
    ASSERT_TRUE(box::BuildBox32(f, 0xAB, 2, bytes, 3));
    EXPECT_EQ(DataOf(f), (Bytes{0xAB, 0, 0, 0, 2, 7, 8, 9}));
    Bytes big(508, 1);
    EXPECT_FALSE(box::BuildBox32(f, 1, 2, big.data(), big.size()));
    EXPECT_TRUE(box::BuildBox32(f, 1, 2, big.data(), 507));
    EXPECT_EQ(f.Length, 512);
}

TEST(BoxCommands, MessageBlockLimits) {
    CLinkFrame f;
    ASSERT_TRUE(box::BuildTransmit(f, Msg(488)));
    EXPECT_EQ(f.Length, 512);
    EXPECT_EQ(GetU32BE(f.Data), 0u);
    EXPECT_EQ(GetU32BE(f.Data + 4), static_cast<std::uint32_t>(ISO14230));
    EXPECT_EQ(GetU32BE(f.Data + 8), 0x01000002u);
    EXPECT_EQ(GetU32BE(f.Data + 12), 0x10000u);
    EXPECT_EQ(GetU32BE(f.Data + 16), 488u);
    EXPECT_EQ(GetU32BE(f.Data + 20), 488u);
    EXPECT_EQ(f.Data[24 + 100], 100);
    EXPECT_FALSE(box::BuildTransmit(f, Msg(489)));
    EXPECT_FALSE(box::BuildFastInit(f, Msg(489)));
    PASSTHRU_MSG huge = Msg(0);
    huge.DataSize = 0xFFFFFFFFul;  // a caller's size is checked before any copy
    EXPECT_FALSE(box::BuildTransmit(f, huge));
    // The box's received messages carry one byte less.
    EXPECT_TRUE(box::BuildRxMessage(f, Msg(487)));
    EXPECT_EQ(f.Length, 511);
    EXPECT_FALSE(box::BuildRxMessage(f, Msg(488)));
}

TEST(BoxCommands, MessageBlockRoundTrip) {
    CLinkFrame f;
    ASSERT_TRUE(box::BuildRxMessage(f, Msg(10)));
    PASSTHRU_MSG out{};
    ASSERT_TRUE(box::ReadMsgBlock(f, &out));
    EXPECT_EQ(out.DataSize, 10u);
    EXPECT_EQ(out.Data[9], 9);
    f.Length = 33;  // declares 10 data bytes, holds 9
    EXPECT_FALSE(box::ReadMsgBlock(f, &out));
    f.Length = 23;
    box::MsgBlockHeader header;
    EXPECT_FALSE(box::ReadMsgBlockHeader(f, &header));
}

TEST(BoxCommands, Answers) {
    CLinkFrame f;
    f.Sequence = 5;
    box::BuildAck(f, 0x40);
    EXPECT_EQ(f.Encode(), (Bytes{0xC0, 0x00, 0x00, 0xC0}));
    box::BuildLineErrorRefusal(f);
    EXPECT_EQ(f.Encode(), (Bytes{0xFF, 0x00, 0x05, 0xFF, 0x00, 0x00, 0x00, 0x12, 0x15}));
    box::BuildAnswer(f, 0x40, ERR_BUFFER_OVERFLOW);
    EXPECT_EQ(DataOf(f), (Bytes{0x40, 0, 0, 0, 0x12}));
    box::BuildAnswer(f, 0x41, 0);
    EXPECT_EQ(f.Command, 0xC1);
}

TEST(BoxCommands, ClassifyReply) {
    auto frame = [](std::uint8_t command, Bytes data) {
        CLinkFrame f;
        f.Start(command);
        f.AppendBytes(data.data(), data.size());
        return f;
    };
    std::uint32_t code = 0;
    EXPECT_EQ(box::ClassifyReply(box::kCmdSetConfig, frame(0x86, {}), &code), box::ReplyKind::Reply);
    EXPECT_EQ(box::ClassifyReply(box::kCmdSetConfig, frame(0x85, {}), &code), box::ReplyKind::Other);
    EXPECT_EQ(box::ClassifyReply(box::kCmdSetConfig, frame(0xFF, {0x06, 0x80, 0x0C, 0, 7}), &code),
              box::ReplyKind::Refusal);
    EXPECT_EQ(code, ERR_ORG_ECU_INIT_FAILED);
    // A refusal of another command, with code 0, or too short does not answer this one.
    EXPECT_EQ(box::ClassifyReply(box::kCmdSetConfig, frame(0xFF, {0x05, 0, 0, 0, 1}), &code),
              box::ReplyKind::Other);
    EXPECT_EQ(box::ClassifyReply(box::kCmdSetConfig, frame(0xFF, {0x06, 0, 0, 0, 0}), &code),
              box::ReplyKind::Other);
    EXPECT_EQ(box::ClassifyReply(box::kCmdSetConfig, frame(0xFF, {0x06, 0, 0, 1}), &code),
              box::ReplyKind::Other);
}

TEST(BoxCommands, ReplyChecks) {
    auto frame = [](Bytes data) {
        CLinkFrame f;
        f.Start(0x82);
        f.AppendBytes(data.data(), data.size());
        return f;
    };
    EXPECT_EQ(box::CheckLinkReply(frame({0x55, 0xAA})), 0u);
    EXPECT_EQ(box::CheckLinkReply(frame({0x55, 0x00})), ERR_ORG_LINK_ERROR);
    EXPECT_EQ(box::CheckLinkReply(frame({0x55})), ERR_ORG_LINK_ERROR);
    std::uint32_t v = 0;
    EXPECT_EQ(box::ReadU32Reply(frame({0, 0, 1, 2}), &v), 0u);
    EXPECT_EQ(v, 0x102u);
    EXPECT_EQ(box::ReadU32Reply(frame({0, 0, 1}), &v), ERR_ORG_LINK_ERROR);
    std::uint8_t k1 = 0, k2 = 0;
    EXPECT_EQ(box::ReadFiveBaudReply(frame({0, 0, 0, 0, 0x8F, 0xE9}), &k1, &k2), 0u);
    EXPECT_EQ(k1, 0x8F);
    EXPECT_EQ(k2, 0xE9);
    EXPECT_EQ(box::ReadFiveBaudReply(frame({0, 0, 0, 0, 0x8F}), &k1, &k2), ERR_ORG_LINK_ERROR);
    char text[80];
    box::ReadVersionReply(frame(Bytes(100, 'A')), text);
    EXPECT_EQ(std::strlen(text), 79u);
    box::ReadVersionReply(frame({'V', '1'}), text);
    EXPECT_STREQ(text, "V1");
}

}  // namespace

// CAN as the library reads it from the adapter: answer lines with headers on turned into whole
// messages per CAN id, the adapter's other answers turned into J2534 statuses, and the
// flow-control filters that decide where requests may go and which answers come in.
#include "elmlink/elm_can.h"

#include <gtest/gtest.h>

#include <future>
#include <string>
#include <vector>

#include "elmlink/elm_port.h"
#include "passthru/zeph32_vendor.h"
#include "platform/j2534.h"
#include "platform/pseudo_terminal.h"
#include "platform/stream_io.h"

namespace {

using elm::CanMessage;
using Bytes = std::vector<uint8_t>;

const Bytes kVin = {0x49, 0x02, 0x01, 0x31, 0x44, 0x34, 0x47, 0x50, 0x30, 0x30,
                    0x52, 0x35, 0x35, 0x42, 0x31, 0x32, 0x33, 0x34, 0x35, 0x36};

struct AnswerCase {
    const char* Name;
    std::vector<std::string> Lines;
    std::vector<CanMessage> Messages;
    uint32_t Status;
    bool Lost;
};

TEST(ElmCanAnswers, LinesBecomeOneMessagePerEcuAndAStatus) {
    const AnswerCase cases[] = {
        {"single frame",
         {"7E8 06 41 00 BE 1F A8 13"},
         {{0x7E8, {0x41, 0x00, 0xBE, 0x1F, 0xA8, 0x13}}},
         0,
         false},
        {"padding dropped", {"7E8 03 41 0D 32 55 55 55 55"}, {{0x7E8, {0x41, 0x0D, 0x32}}}, 0, false},
        {"spaces off", {"7E8064100BE1FA813"}, {{0x7E8, {0x41, 0x00, 0xBE, 0x1F, 0xA8, 0x13}}}, 0, false},
        {"search first",
         {"SEARCHING...", "7E9 03 41 05 7B AA AA AA AA"},
         {{0x7E9, {0x41, 0x05, 0x7B}}},
         0,
         false},
        {"multi-frame VIN",
         {"7E8 10 14 49 02 01 31 44 34", "7E8 21 47 50 30 30 52 35 35", "7E8 22 42 31 32 33 34 35 36"},
         {{0x7E8, kVin}},
         0,
         false},
        {"two ECUs interleaved",
         {"7E8 10 14 49 02 01 31 44 34", "7E9 06 41 00 98 18 00 01", "7E8 21 47 50 30 30 52 35 35",
          "7E8 22 42 31 32 33 34 35 36"},
         {{0x7E9, {0x41, 0x00, 0x98, 0x18, 0x00, 0x01}}, {0x7E8, kVin}},
         0,
         false},
        {"two multi-frame answers interleaved",
         {"7E8 10 14 49 02 01 31 44 34", "7E9 10 14 49 02 01 31 44 34", "7E8 21 47 50 30 30 52 35 35",
          "7E9 21 47 50 30 30 52 35 35", "7E9 22 42 31 32 33 34 35 36", "7E8 22 42 31 32 33 34 35 36"},
         {{0x7E9, kVin}, {0x7E8, kVin}},
         0,
         false},
        {"NO DATA", {"NO DATA"}, {}, ERR_TIMEOUT, false},
        {"nothing at all", {}, {}, ERR_TIMEOUT, false},
        {"CAN ERROR", {"CAN ERROR"}, {}, ERR_FAILED, false},
        {"BUFFER FULL keeps what came before",
         {"7E8 06 41 00 BE 1F A8 13", "7E9 10 14 49 02 01 31 44 34", "BUFFER FULL"},
         {{0x7E8, {0x41, 0x00, 0xBE, 0x1F, 0xA8, 0x13}}},
         ERR_BUFFER_OVERFLOW,
         true},
        {"a frame missing loses that message only",
         {"7E8 10 14 49 02 01 31 44 34", "7E9 03 41 05 7B 00 00 00 00", "7E8 22 42 31 32 33 34 35 36"},
         {{0x7E9, {0x41, 0x05, 0x7B}}},
         0,
         true},
        {"an answer cut off",
         {"7E8 10 14 49 02 01 31 44 34", "7E8 21 47 50 30 30 52 35 35"},
         {},
         ERR_FAILED,
         true},
        {"a consecutive frame without its first", {"7E8 21 47 50 30 30 52 35 35"}, {}, ERR_FAILED, true},
        {"garbled line", {"7E8 06 4G 00"}, {}, ERR_FAILED, false},
        {"single frame longer than its line", {"7E8 06 41 00 BE"}, {}, ERR_FAILED, false},
        {"unknown request", {"?"}, {}, ERR_NOT_SUPPORTED, false},
        {"no bus", {"SEARCHING...", "UNABLE TO CONNECT"}, {}, ERR_ORG_ECU_INIT_FAILED, false},
        {"flow control of another node ignored",
         {"7E0 30 00 00 00 00 00 00 00", "7E8 03 41 0D 32 00 00 00 00"},
         {{0x7E8, {0x41, 0x0D, 0x32}}},
         0,
         false},
    };
    for (const AnswerCase& c : cases) {
        SCOPED_TRACE(c.Name);
        elm::CIsoTpAssembler assembler;
        for (const std::string& line : c.Lines) assembler.Feed(line);
        EXPECT_EQ(assembler.Take(), c.Messages);
        EXPECT_EQ(assembler.Status(), c.Status);
        EXPECT_EQ(assembler.LostMessage(), c.Lost);
    }
}

TEST(ElmCanAnswers, SegmentedMessagesOfEveryLengthComeBackWhole) {
    // Lengths at the frame boundaries, and one that runs the sequence number past F.
    for (size_t length : {1u, 7u, 8u, 13u, 14u, 20u, 111u, 130u, 4095u}) {
        SCOPED_TRACE(length);
        Bytes data(length);
        for (size_t i = 0; i < length; ++i) data[i] = static_cast<uint8_t>(i * 7 + 3);
        const auto frames = elm::SegmentIsoTp(data, 0xAA);
        ASSERT_FALSE(frames.empty());
        elm::CIsoTpAssembler assembler;
        for (const Bytes& f : frames) {
            EXPECT_EQ(f.size(), elm::kCanFrameBytes);
            assembler.Feed(elm::FormatCanLine(0x7E8, f, length % 2 == 0));
        }
        EXPECT_EQ(assembler.Take(), (std::vector<CanMessage>{{0x7E8, data}}));
        EXPECT_EQ(assembler.Status(), 0u);
    }
    EXPECT_TRUE(elm::SegmentIsoTp({}, 0).empty());
    EXPECT_TRUE(elm::SegmentIsoTp(Bytes(4096), 0).empty());
}

TEST(ElmCanAnswers, HeaderCommandNamesTheElevenBitId) {
    EXPECT_EQ(elm::CanHeaderLine(0x7DF), "ATSH7DF");
    EXPECT_EQ(elm::CanHeaderLine(0x7E0), "ATSH7E0");
    EXPECT_EQ(elm::CanHeaderLine(0x12), "ATSH012");
}

TEST(ElmCanAnswers, AFrameSplitOverReadsIsReadWhole) {
    platform::CPseudoTerminal pty;
    ASSERT_TRUE(pty.Open());
    elm::CElmPort port;
    ASSERT_EQ(port.Open(pty.SlavePath(), 38400), elm::PortStatus::kOk);
    const std::string first = "7E8 10 14 49 02 01 31 44 34\r7E8 21 47 5";
    const std::string second = "0 30 30 52 35 35\r7E8 22 42 31 32 33 34 35 36\r\r>";
    ASSERT_TRUE(platform::WriteAll(pty.MasterFd(), reinterpret_cast<const uint8_t*>(first.data()),
                                   first.size(), 1000));
    auto reader = std::async(std::launch::async, [&port] {
        std::vector<std::string> lines;
        const elm::PortStatus s = port.ReadAnswer(lines, 5000);
        return std::make_pair(s, lines);
    });
    ASSERT_TRUE(platform::WriteAll(pty.MasterFd(), reinterpret_cast<const uint8_t*>(second.data()),
                                   second.size(), 1000));
    const auto [status, lines] = reader.get();
    ASSERT_EQ(status, elm::PortStatus::kOk);
    elm::CIsoTpAssembler assembler;
    for (const std::string& l : lines) assembler.Feed(l);
    EXPECT_EQ(assembler.Take(), (std::vector<CanMessage>{{0x7E8, kVin}}));
    EXPECT_EQ(assembler.Status(), 0u);
}

TEST(ElmFlowControlFilters, NameTheAdaptersPairsAndDecideRequestsAndAnswers) {
    elm::CFlowFilters filters;
    uint32_t id = 0;
    EXPECT_FALSE(filters.AllowsRequest(0x7DF)) << "no filter: a functional request would hear nothing";
    EXPECT_FALSE(filters.AcceptsAnswer(0x7E8));

    struct StartCase {
        uint32_t Mask, Pattern, Flow, Status;
    };
    const StartCase refused[] = {
        {0x7FF, 0x7E8, 0x7E1, ERR_NOT_SUPPORTED},                 // the adapter answers 7E8 towards 7E0 only
        {0x7F8, 0x7E8, 0x7E0, ERR_NOT_SUPPORTED},                 // a partial mask: no single partner
        {0xFFFFFFFF, 0x18DAF110, 0x18DA10F1, ERR_NOT_SUPPORTED},  // 29-bit ids
        {0x7FF, 0xFFFFFFFF, 0x7E0, ERR_INVALID_MSG},              // no CAN id at all
    };
    for (const StartCase& c : refused) EXPECT_EQ(filters.Start(c.Mask, c.Pattern, c.Flow, &id), c.Status);

    uint32_t engine = 0;
    uint32_t gearbox = 0;
    ASSERT_EQ(filters.Start(0xFFFFFFFF, 0x7E8, 0x7E0, &engine), 0u);
    ASSERT_EQ(filters.Start(0x7FF, 0x7E9, 0x7E1, &gearbox), 0u);
    EXPECT_NE(engine, gearbox);
    EXPECT_EQ(filters.Start(0x7FF, 0x7E8, 0x7E0, &id), static_cast<uint32_t>(ERR_INVALID_MSG)) << "a repeat";

    EXPECT_TRUE(filters.AllowsRequest(0x7DF));
    EXPECT_TRUE(filters.AllowsRequest(0x7E0));
    EXPECT_TRUE(filters.AllowsRequest(0x7E1));
    EXPECT_FALSE(filters.AllowsRequest(0x7E2));
    EXPECT_TRUE(filters.AcceptsAnswer(0x7E8));
    EXPECT_TRUE(filters.AcceptsAnswer(0x7E9));
    EXPECT_FALSE(filters.AcceptsAnswer(0x7EA));

    EXPECT_EQ(filters.Stop(engine), 0u);
    EXPECT_EQ(filters.Stop(engine), static_cast<uint32_t>(ERR_INVALID_MSG_ID));
    EXPECT_EQ(filters.Stop(1), static_cast<uint32_t>(ERR_INVALID_MSG_ID));
    EXPECT_FALSE(filters.AllowsRequest(0x7E0));
    EXPECT_FALSE(filters.AcceptsAnswer(0x7E8));
    EXPECT_TRUE(filters.AllowsRequest(0x7DF));

    // Ten slots, then the limit.
    filters.Clear();
    for (uint32_t i = 0; i < elm::CFlowFilters::kSlots; ++i)
        ASSERT_EQ(filters.Start(0x7FF, 0x708 + i, 0x700 + i, &id), 0u) << i;
    EXPECT_EQ(filters.Start(0x7FF, 0x7E8, 0x7E0, &id), static_cast<uint32_t>(ERR_EXCEEDED_LIMIT));
    filters.Clear();
    EXPECT_FALSE(filters.AllowsRequest(0x7DF));
}

}  // namespace

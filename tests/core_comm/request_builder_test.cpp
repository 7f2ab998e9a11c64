#include "core/comm/request_builder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "core/comm/pass_thru_requests.h"
#include "tests/support/kline.h"

namespace {

std::vector<std::uint8_t> Bytes(const PASSTHRU_MSG& msg) {
    return std::vector<std::uint8_t>(msg.Data, msg.Data + msg.DataSize);
}

struct RequestRow {
    std::uint32_t Code;
    std::vector<std::uint8_t> Params;
    std::vector<std::uint8_t> Data;  // service id and copied parameters as they must be sent
    std::uint8_t EchoCount;
};

const RequestRow kRequests[] = {
    {0x40A000, {0xFF, 0x00}, {0x14, 0xFF, 0x00}, 3},
    {0x40C000, {0x00, 0xFF, 0x00}, {0x18, 0x00, 0xFF, 0x00}, 1},
    {0x40D000, {0x80}, {0x1A, 0x80}, 2},
    {0x410800, {0x08}, {0x21, 0x08}, 2},
    {0x41F000, {}, {0x3E}, 1},
    {0x440800, {}, {0x81}, 1},
    {0x441000, {}, {0x82}, 1},
    {0x452800, {0x03, 0x01, 0x02, 0x03, 0x04}, {0xA5, 0x03, 0x01, 0x02, 0x03, 0x04}, 2},
    // Unknown codes, including one next to a known code: header and checksum only.
    {0x123456, {0x11, 0x22}, {}, 0},
    {0x410801, {0x08}, {}, 0},
};

class RequestCodes : public ::testing::TestWithParam<RequestRow> {};

TEST_P(RequestCodes, LengthInFormatByte) {
    const RequestRow& row = GetParam();
    // Extra parameter bytes beyond what the code takes must not be copied.
    std::vector<std::uint8_t> params = row.Params;
    params.resize(8, 0xEE);
    PASSTHRU_MSG msg;
    BuildRequest(&msg, row.Code, params.data(), 0xF1, 0x12, 1, REQUEST_SESSION{});

    std::vector<std::uint8_t> expected = {static_cast<std::uint8_t>(0x80 | row.Data.size()), 0x12, 0xF1};
    expected.insert(expected.end(), row.Data.begin(), row.Data.end());
    expected.push_back(testkline::Sum(expected));
    EXPECT_EQ(Bytes(msg), expected);
    EXPECT_EQ(msg.ExtraDataIndex, expected.size() - 1);
    EXPECT_EQ(msg.Data[msg.DataSize], row.EchoCount);
    EXPECT_EQ(RequestEchoCount(msg), row.EchoCount);

    unsigned header = 99, data = 99;
    if (row.Data.empty()) {
        // Format byte 0x80 reads as "length byte follows": a request without a service cannot round-trip.
        EXPECT_FALSE(ParseHeader(&msg, &header, &data));
        return;
    }
    ASSERT_TRUE(ParseHeader(&msg, &header, &data));
    EXPECT_EQ(header, 3u);
    EXPECT_EQ(data, row.Data.size());
}

TEST_P(RequestCodes, SeparateLengthByte) {
    const RequestRow& row = GetParam();
    PASSTHRU_MSG msg;
    BuildRequest(&msg, row.Code, row.Params.data(), 0xF1, 0x12, 2, REQUEST_SESSION{});

    std::vector<std::uint8_t> expected = {0x80, 0x12, 0xF1, static_cast<std::uint8_t>(row.Data.size())};
    expected.insert(expected.end(), row.Data.begin(), row.Data.end());
    expected.push_back(testkline::Sum(expected));
    EXPECT_EQ(Bytes(msg), expected);
    EXPECT_EQ(msg.ExtraDataIndex, expected.size() - 1);
    EXPECT_EQ(msg.Data[msg.DataSize], row.EchoCount);

    unsigned header = 99, data = 99;
    ASSERT_TRUE(ParseHeader(&msg, &header, &data));
    EXPECT_EQ(header, 4u);
    EXPECT_EQ(data, row.Data.size());
}

INSTANTIATE_TEST_SUITE_P(AllCodes, RequestCodes, ::testing::ValuesIn(kRequests));

TEST(BuildRequest, ReadDataByLocalIdentifierExactBytes) {
    const std::uint8_t lid = 0x08;
    PASSTHRU_MSG msg;
    BuildRequest(&msg, 0x410800, &lid, 0xF1, 0x12, 1, REQUEST_SESSION{});
    EXPECT_EQ(Bytes(msg), (std::vector<std::uint8_t>{0x82, 0x12, 0xF1, 0x21, 0x08, 0xAE}));
    EXPECT_EQ(msg.DataSize, 6u);
    EXPECT_EQ(msg.ExtraDataIndex, 5u);
    EXPECT_EQ(msg.Data[6], 2);

    BuildRequest(&msg, 0x410800, &lid, 0xF1, 0x12, 2, REQUEST_SESSION{});
    EXPECT_EQ(Bytes(msg), (std::vector<std::uint8_t>{0x80, 0x12, 0xF1, 0x02, 0x21, 0x08, 0xAE}));
    EXPECT_EQ(msg.DataSize, 7u);
}

TEST(BuildRequest, UnknownCodeHasEmptyLength) {
    PASSTHRU_MSG msg;
    BuildRequest(&msg, 0x400000, nullptr, 0xF1, 0x12, 1, REQUEST_SESSION{});
    EXPECT_EQ(Bytes(msg), (std::vector<std::uint8_t>{0x80, 0x12, 0xF1, 0x83}));
    BuildRequest(&msg, 0x400000, nullptr, 0xF1, 0x12, 2, REQUEST_SESSION{});
    EXPECT_EQ(Bytes(msg), (std::vector<std::uint8_t>{0x80, 0x12, 0xF1, 0x00, 0x83}));
    EXPECT_EQ(msg.Data[msg.DataSize], 0);
}

TEST(BuildRequest, ZeroArgumentsTakeSessionDefaultsAndFixedFields) {
    REQUEST_SESSION session{0xF1, 0x29, 1, ISO14230};
    PASSTHRU_MSG msg;
    msg.RxStatus = 0x55;
    msg.Timestamp = 77;
    BuildRequest(&msg, 0x41F000, nullptr, 0, 0, 0, session);
    EXPECT_EQ(Bytes(msg), (std::vector<std::uint8_t>{0x81, 0x29, 0xF1, 0x3E, 0xD9}));
    EXPECT_EQ(msg.ProtocolID, static_cast<unsigned long>(ISO14230));
    EXPECT_EQ(msg.TxFlags, 0x10000ul);
    EXPECT_EQ(msg.RxStatus, 0ul);
    EXPECT_EQ(msg.Timestamp, 0ul);

    // Given arguments win over the session's.
    BuildRequest(&msg, 0x41F000, nullptr, 0xF2, 0x33, 2, session);
    EXPECT_EQ(Bytes(msg), (std::vector<std::uint8_t>{0x80, 0x33, 0xF2, 0x01, 0x3E, 0xE4}));
}

TEST(BuildRequest, MissingParametersAreZeros) {
    PASSTHRU_MSG msg;
    BuildRequest(&msg, 0x410800, nullptr, 0xF1, 0x12, 1, REQUEST_SESSION{});
    EXPECT_EQ(Bytes(msg), (std::vector<std::uint8_t>{0x82, 0x12, 0xF1, 0x21, 0x00, 0xA6}));
}

struct HeaderRow {
    const char* Name;
    std::vector<std::uint8_t> Bytes;
    bool Ok;
    unsigned Header;
    unsigned Data;
};

class ParseHeaderForms : public ::testing::TestWithParam<HeaderRow> {};

TEST_P(ParseHeaderForms, LengthsFromFormatByte) {
    const HeaderRow& row = GetParam();
    PASSTHRU_MSG msg{};
    std::copy(row.Bytes.begin(), row.Bytes.end(), msg.Data);
    msg.DataSize = row.Bytes.size();
    unsigned header = 99, data = 99;
    EXPECT_EQ(ParseHeader(&msg, &header, &data), row.Ok) << row.Name;
    EXPECT_EQ(header, row.Header) << row.Name;
    EXPECT_EQ(data, row.Data) << row.Name;
}

INSTANTIATE_TEST_SUITE_P(
    Iso14230, ParseHeaderForms,
    ::testing::Values(
        HeaderRow{"physical, length in format", {0x83, 0xF1, 0x12, 0x61, 0x08, 0x55, 0x00}, true, 3, 3},
        HeaderRow{"physical, length byte", {0x80, 0xF1, 0x12, 0x03, 0x61, 0x08, 0x55, 0x00}, true, 4, 3},
        HeaderRow{"functional, length in format", {0xC3, 0xF1, 0x33, 0x61, 0x08, 0x55, 0x00}, true, 3, 3},
        HeaderRow{"functional, length byte", {0xC0, 0xF1, 0x33, 0x03, 0x61, 0x08, 0x55, 0x00}, true, 4, 3},
        HeaderRow{"no addresses, length in format", {0x03, 0x61, 0x08, 0x55, 0x00}, true, 1, 3},
        HeaderRow{"no addresses, length byte", {0x00, 0x03, 0x61, 0x08, 0x55, 0x00}, true, 2, 3},
        HeaderRow{"exception mode: size minus four", {0x45, 0xF1, 0x12, 0x61, 0x08, 0x00}, true, 3, 2},
        HeaderRow{"exception mode, length 0", {0x40, 0xF1, 0x12, 0x61, 0x00}, true, 3, 1},
        HeaderRow{"length beyond the message", {0x85, 0xF1, 0x12, 0x61, 0x00}, false, 0, 0},
        HeaderRow{"length byte beyond the message", {0x80, 0xF1, 0x12, 0x09, 0x61, 0x00}, false, 0, 0},
        HeaderRow{"length byte missing", {0x80, 0xF1, 0x12}, false, 0, 0},
        HeaderRow{"no-address length byte missing", {0x00}, false, 0, 0},
        HeaderRow{"exception mode too short", {0x40, 0xF1, 0x12}, false, 0, 0},
        HeaderRow{"empty", {}, false, 0, 0}),
    [](const ::testing::TestParamInfo<HeaderRow>& p) { return "Row" + std::to_string(p.index); });

TEST(ParseHeader, RefusesClaimedSizeBeyondTheBuffer) {
    PASSTHRU_MSG msg{};
    msg.Data[0] = 0x83;
    msg.DataSize = PASSTHRU_MSG_DATA_SIZE + 1;
    unsigned header = 99, data = 99;
    EXPECT_FALSE(ParseHeader(&msg, &header, &data));
    EXPECT_EQ(header, 0u);
    EXPECT_FALSE(ParseHeader(nullptr, &header, &data));
}

// Generic OBD-II on CAN: the functional id, the service, no checksum; the echo count still follows.
TEST(BuildRequest, CanSessionGivesTheFunctionalIdAndTheService) {
    const REQUEST_SESSION session{0xF1, 0x33, 0x8FEF, ISO15765};
    PASSTHRU_MSG msg;
    const std::uint8_t params[] = {0x0C, 0x00};
    BuildRequest(&msg, REQ_OBD_FREEZE_FRAME, params, 0, 0, 0, session);
    EXPECT_EQ(Bytes(msg), (std::vector<std::uint8_t>{0x00, 0x00, 0x07, 0xDF, 0x02, 0x0C, 0x00}));
    EXPECT_EQ(msg.ProtocolID, static_cast<unsigned long>(ISO15765));
    EXPECT_EQ(msg.ExtraDataIndex, msg.DataSize);
    EXPECT_EQ(RequestEchoCount(msg), 3);
    EXPECT_TRUE(IsFunctionalRequest(msg));
    unsigned header = 0;
    unsigned data = 0;
    ASSERT_TRUE(ParseHeader(&msg, &header, &data));
    EXPECT_EQ(header, 4u);
    EXPECT_EQ(data, 3u);
}

PASSTHRU_MSG CanMessage(std::uint32_t id, std::vector<std::uint8_t> data) {
    PASSTHRU_MSG msg{};
    msg.ProtocolID = ISO15765;
    data.insert(data.begin(), {static_cast<std::uint8_t>(id >> 24), static_cast<std::uint8_t>(id >> 16),
                               static_cast<std::uint8_t>(id >> 8), static_cast<std::uint8_t>(id)});
    std::copy(data.begin(), data.end(), msg.Data);
    msg.DataSize = data.size();
    msg.ExtraDataIndex = msg.DataSize;
    return msg;
}

TEST(AnswerAddressedToRequest, CanAnswersByIdentifier) {
    const struct {
        std::uint32_t Request;
        std::uint32_t Answer;
        bool Addressed;
    } kCases[] = {
        {0x7DF, 0x7E8, true},  {0x7DF, 0x7EF, true},  {0x7DF, 0x7E7, false},
        {0x7DF, 0x7F0, false}, {0x7DF, 0x7DF, false},  // its own echo
        {0x7E0, 0x7E8, true},  {0x7E0, 0x7E9, false}, {0x7E1, 0x7E9, true},
    };
    for (const auto& c : kCases) {
        EXPECT_EQ(
            AnswerAddressedToRequest(CanMessage(c.Request, {0x01, 0x00}), CanMessage(c.Answer, {0x41, 0x00})),
            c.Addressed)
            << std::hex << c.Request << " " << c.Answer;
    }
    EXPECT_FALSE(IsFunctionalRequest(CanMessage(0x7E0, {0x01, 0x00})));
    // A K-line frame is no answer to a CAN request.
    PASSTHRU_MSG kline = CanMessage(0x7E8, {0x41, 0x00});
    kline.ProtocolID = ISO14230;
    EXPECT_FALSE(AnswerAddressedToRequest(CanMessage(0x7DF, {0x01, 0x00}), kline));
}

TEST(ParseHeader, CanMessageHasItsIdentifierAsHeader) {
    unsigned header = 9;
    unsigned data = 9;
    const PASSTHRU_MSG answer = CanMessage(0x7E8, {0x41, 0x0C, 0x1A, 0xF8});
    EXPECT_TRUE(ParseHeader(&answer, &header, &data));
    EXPECT_EQ(header, 4u);
    EXPECT_EQ(data, 4u);
    PASSTHRU_MSG shortMsg = CanMessage(0x7E8, {});
    shortMsg.DataSize = 3;
    EXPECT_FALSE(ParseHeader(&shortMsg, &header, &data));
    EXPECT_EQ(header, 0u);
}

}  // namespace

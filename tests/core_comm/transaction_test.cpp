// The transaction engine against the scripted library: each row is a script
// of reads, the writes it must cause, the final code and the response.
#include <gtest/gtest.h>

#include <optional>

#include "core/comm/request_builder.h"
#include "core/comm/result_code.h"
#include "tests/support/comm_harness.h"
#include "tests/support/hex.h"
#include "tests/support/param_name.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

struct Step {
    enum Kind { kAnswer, kStatus, kNoMessage } What = kAnswer;
    Bytes Data;
    unsigned long RxStatus = 0;
    long Status = 0;
};

Step Answer(const Bytes& data, unsigned long rx = 0) {
    return Step{Step::kAnswer, data, rx, 0};
}
Step Ecu(const Bytes& data) {
    return Answer(CJ2534FakeDriver::Kwp(0xF1, 0x12, data));
}
Step Fail(long status) {
    return Step{Step::kStatus, {}, 0, status};
}
Step NoMessage() {
    return Step{Step::kNoMessage, {}, 0, 0};
}

struct Request {
    std::uint32_t Code;
    Bytes Params;
    std::uint16_t HeaderFlags = 1;
};

const Request kReadLid{REQ_READ_DATA_BY_LOCAL_ID, {0x08}};
const Request kReadDtc{REQ_READ_DTC_BY_STATUS, {0x00, 0xFF, 0x00}};

struct Row {
    const char* Name;
    std::vector<Request> Requests;
    std::vector<Step> Script;
    std::uint32_t RetryLimit;
    std::uint32_t Result;
    std::vector<int> Writes;  // which request each write carried, in order
    Bytes Response = {};      // expected bytes of the last message's response (unchecked when empty)
    std::vector<long> WriteResults = {};
    std::optional<Step> Idle = std::nullopt;  // what reads return after the script
};

const Bytes kPositive = CJ2534FakeDriver::Kwp(0xF1, 0x12, {0x61, 0x08, 0x11, 0x22});
const Bytes kRequestBytes = {0x82, 0x12, 0xF1, 0x21, 0x08, 0xAE};

Bytes DtcFrame(std::initializer_list<std::uint8_t> head, int dtcs, std::uint8_t first) {
    Bytes data(head);
    for (int i = 0; i < dtcs; ++i) {
        data.push_back(0x01);
        data.push_back(static_cast<std::uint8_t>(first + i));
        data.push_back(0x20);
    }
    return data;
}

Bytes CompletedDtcAnswer() {
    Bytes out = {0x80 | 14, 0xF1, 0x12};  // the header as the first frame had it
    const Bytes data = DtcFrame({0x58, 10}, 10, 0);
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

// An answer in exception mode (length from DataSize) with a given number of data bytes after 0x58.
Bytes LongFrame(std::initializer_list<std::uint8_t> head, std::size_t fill) {
    Bytes bytes = {0x40, 0xF1, 0x12};
    bytes.insert(bytes.end(), head);
    bytes.insert(bytes.end(), fill, 0x01);
    bytes.push_back(0x00);  // checksum place
    return bytes;
}

const Row kRows[] = {
    {"positive answer", {kReadLid}, {Answer(kPositive)}, 3, 0, {0}, kPositive},
    // A keep-alive's answer that came after its own read gave up.
    {"late testerPresent answer skipped", {kReadLid}, {Ecu({0x7E}), Answer(kPositive)}, 3, 0, {0}, kPositive},
    {"echo skipped",
     {kReadLid},
     {Answer(kRequestBytes, TX_MSG_TYPE), Answer(kPositive)},
     3,
     0,
     {0},
     kPositive},
    {"bit 24 read again", {kReadLid}, {Answer({0x00}, 0x01000000), Answer(kPositive)}, 3, 0, {0}, kPositive},
    {"bit 25 read again",
     {kReadLid},
     {Answer({0x00, 0x04}, 0x02000000), Answer(kPositive)},
     3,
     0,
     {0},
     kPositive},
    {"bit 25 flag bit 0", {kReadLid}, {Answer({0x01, 0x00}, 0x02000000)}, 0, ERR_EXT_STATUS_BIT0, {0}},
    {"bit 25 flag bit 1 first", {kReadLid}, {Answer({0x06, 0x08}, 0x02000000)}, 0, ERR_EXT_STATUS_BIT1, {0}},
    {"bit 25 flag bit 2", {kReadLid}, {Answer({0x04, 0x00}, 0x02000000)}, 0, ERR_EXT_STATUS_BIT2, {0}},
    {"bit 25 flag bit 3", {kReadLid}, {Answer({0x08, 0x00}, 0x02000000)}, 0, ERR_EXT_STATUS_BIT3, {0}},
    {"bit 25 flag bit 4", {kReadLid}, {Answer({0x10, 0x00}, 0x02000000)}, 0, ERR_EXT_STATUS_BIT4, {0}},
    {"bit 25 flag bit 5", {kReadLid}, {Answer({0x20, 0x00}, 0x02000000)}, 0, ERR_EXT_STATUS_BIT5, {0}},
    {"bit 25 no flag", {kReadLid}, {Answer({0x40, 0x00}, 0x02000000)}, 0, ERR_FAILED, {0}},
    {"bit 25 too short", {kReadLid}, {Answer({0x01}, 0x02000000)}, 0, ERR_FAILED, {0}},
    {"pending three times then positive",
     {kReadLid},
     {Ecu({0x7F, 0x21, 0x78}), Ecu({0x7F, 0x21, 0x78}), Ecu({0x7F, 0x21, 0x78}), Answer(kPositive)},
     0,
     0,
     {0},
     kPositive},
    {"negative answer uses every retry",
     {kReadLid},
     {},
     3,
     ERR_APP_NEGATIVE_RESPONSE,
     {0, 0, 0, 0},
     {},
     {},
     Ecu({0x7F, 0x21, 0x12})},
    {"negative answer too short", {kReadLid}, {Ecu({0x7F, 0x21})}, 0, ERR_APP_UNEXPECTED_RESPONSE, {0}},
    {"negative answer for another service",
     {kReadLid},
     {Ecu({0x7F, 0x22, 0x12})},
     0,
     ERR_APP_UNEXPECTED_RESPONSE,
     {0}},
    {"wrong source address",
     {kReadLid},
     {Answer(CJ2534FakeDriver::Kwp(0xF1, 0x13, {0x61, 0x08}))},
     0,
     ERR_APP_ADDRESS_MISMATCH,
     {0}},
    {"wrong target address",
     {kReadLid},
     {Answer(CJ2534FakeDriver::Kwp(0xF0, 0x12, {0x61, 0x08}))},
     0,
     ERR_APP_ADDRESS_MISMATCH,
     {0}},
    {"wrong echo", {kReadLid}, {Ecu({0x61, 0x09, 0x11})}, 0, ERR_APP_UNEXPECTED_RESPONSE, {0}},
    {"wrong service", {kReadLid}, {Ecu({0x62, 0x08, 0x11})}, 0, ERR_APP_UNEXPECTED_RESPONSE, {0}},
    {"answer shorter than the echo", {kReadLid}, {Ecu({0x61})}, 0, ERR_APP_UNEXPECTED_RESPONSE, {0}},
    {"length beyond the answer",
     {kReadLid},
     {Answer({0x85, 0xF1, 0x12, 0x61, 0x08})},
     0,
     ERR_APP_UNEXPECTED_RESPONSE,
     {0}},
    {"wrong echo then right on retry",
     {kReadLid},
     {Ecu({0x61, 0x09}), Answer(kPositive)},
     1,
     0,
     {0, 0},
     kPositive},
    {"length byte form",
     {{REQ_READ_DATA_BY_LOCAL_ID, {0x08}, 2}},
     {Answer({0x80, 0xF1, 0x12, 0x02, 0x61, 0x08, 0xEE})},
     0,
     0,
     {0}},
    {"unknown code checks no echo", {{0x400000, {}}}, {Ecu({0x55})}, 0, 0, {0}},
    {"unknown code still checks addresses",
     {{0x400000, {}}},
     {Answer(CJ2534FakeDriver::Kwp(0xF1, 0x13, {0x55}))},
     0,
     ERR_APP_ADDRESS_MISMATCH,
     {0}},
    {"silence", {kReadLid}, {}, 3, ERR_BUFFER_EMPTY, {0, 0, 0, 0}},
    {"read without a message is no answer",
     {kReadLid},
     {NoMessage(), NoMessage()},
     1,
     ERR_BUFFER_EMPTY,
     {0, 0}},
    {"read failure", {kReadLid}, {Fail(ERR_DEVICE_NOT_CONNECTED)}, 0, ERR_DEVICE_NOT_CONNECTED, {0}},
    {"write failure", {kReadLid}, {Answer(kPositive)}, 1, 0, {0, 0}, kPositive, {ERR_TIMEOUT}},
    {"write failures exhaust the retries",
     {kReadLid},
     {},
     1,
     0x80020007,
     {0, 0},
     {},
     {0x80020007, 0x80020007}},
    {"retries shared across messages",
     {kReadLid, {REQ_READ_DATA_BY_LOCAL_ID, {0x09}}},
     {Fail(ERR_BUFFER_EMPTY), Fail(ERR_BUFFER_EMPTY), Answer(kPositive), Ecu({0x7F, 0x21, 0x12}),
      Ecu({0x7F, 0x21, 0x12}), Ecu({0x61, 0x09})},
     3,
     ERR_APP_NEGATIVE_RESPONSE,
     {0, 0, 0, 1, 1}},
    {"multi-frame DTC answer",
     {kReadDtc},
     {Ecu(DtcFrame({0x58, 10}, 4, 0)), Answer(kRequestBytes, TX_MSG_TYPE), Ecu(DtcFrame({0x58}, 3, 4)),
      Answer({0x00, 0x01}, 0x02000000), Ecu(DtcFrame({0x58}, 3, 7))},
     0,
     0,
     {0},
     CompletedDtcAnswer()},
    {"single-frame DTC answer", {kReadDtc}, {Ecu({0x58, 0x00})}, 0, 0, {0}, {0x82, 0xF1, 0x12, 0x58, 0x00}},
    {"DTC answer never excuses a wrong echo",
     {kReadLid},
     {Ecu(DtcFrame({0x58, 1}, 1, 0))},
     0,
     ERR_APP_UNEXPECTED_RESPONSE,
     {0}},
    {"DTC follow-up without 0x58",
     {kReadDtc},
     {Ecu({0x58, 2, 1, 2, 3}), Ecu({0x59, 1, 2, 3})},
     0,
     ERR_APP_UNEXPECTED_RESPONSE,
     {0}},
    {"DTC follow-up bit 24",
     {kReadDtc},
     {Ecu({0x58, 2, 1, 2, 3}), Answer({0x00}, 0x01000000)},
     0,
     ERR_TIMEOUT,
     {0}},
    {"DTC follow-up box fault",
     {kReadDtc},
     {Ecu({0x58, 2, 1, 2, 3}), Answer({0x02, 0x00}, 0x02000000)},
     0,
     ERR_EXT_STATUS_BIT1,
     {0}},
    {"DTC follow-up silence", {kReadDtc}, {Ecu({0x58, 2, 1, 2, 3})}, 0, ERR_BUFFER_EMPTY, {0}},
    {"DTC follow-up without a message",
     {kReadDtc},
     {Ecu({0x58, 2, 1, 2, 3}), NoMessage()},
     0,
     ERR_APP_UNEXPECTED_RESPONSE,
     {0}},
    {"DTC follow-ups cannot pass the message buffer",
     {kReadDtc},
     {Answer(LongFrame({0x58, 0xFF}, 700)), Answer(LongFrame({0x58}, 4000))},
     0,
     ERR_APP_UNEXPECTED_RESPONSE,
     {0}},
};

class Transactions : public ::testing::TestWithParam<Row> {};

TEST_P(Transactions, Script) {
    const Row& row = GetParam();
    ThreadHarness h;
    ASSERT_TRUE(h.opened);
    for (const Step& step : row.Script) {
        switch (step.What) {
            case Step::kAnswer:
                h.fake.PushAnswer(step.Data, step.RxStatus);
                break;
            case Step::kStatus:
                h.fake.PushReadStatus(step.Status);
                break;
            case Step::kNoMessage:
                h.fake.PushReadStatus(STATUS_NOERROR);
                break;
        }
    }
    if (row.Idle) h.fake.SetIdleAnswer(row.Idle->Data, row.Idle->RxStatus);
    for (long status : row.WriteResults) h.fake.PushResult("PassThruWriteMsgs", status);

    std::vector<PASSTHRU_MSG> requests(row.Requests.size()), responses(row.Requests.size());
    for (std::size_t i = 0; i < row.Requests.size(); ++i) {
        const Request& r = row.Requests[i];
        BuildRequest(&requests[i], r.Code, r.Params.data(), 0xF1, 0x12, r.HeaderFlags, REQUEST_SESSION{});
    }
    PT_TRANSACTION transaction;
    transaction.RetryLimit = row.RetryLimit;
    transaction.MsgCount = static_cast<std::uint32_t>(requests.size());
    transaction.Requests = requests.data();
    transaction.Responses = responses.data();
    EXPECT_EQ(h.Run(WM_PT_TRANSACT, &transaction), row.Result) << row.Name;

    std::vector<std::string> expectedWrites;
    for (int index : row.Writes) {
        const PASSTHRU_MSG& msg = requests[static_cast<std::size_t>(index)];
        expectedWrites.push_back("PassThruWriteMsgs 0 [" + testhex::Format(msg.Data, msg.DataSize) +
                                 "] 1000");
    }
    EXPECT_EQ(h.Writes(), expectedWrites) << row.Name;
    if (!row.Response.empty()) {
        const PASSTHRU_MSG& response = responses.back();
        EXPECT_EQ(Bytes(response.Data, response.Data + response.DataSize), row.Response) << row.Name;
    }
}

INSTANTIATE_TEST_SUITE_P(Engine, Transactions, ::testing::ValuesIn(kRows),
                         [](const ::testing::TestParamInfo<Row>& p) {
                             return testsupport::ParamName(p.param.Name);
                         });

TEST(TransactionEngine, EmptyTransactionTouchesNothing) {
    ThreadHarness h;
    PT_TRANSACTION transaction;
    transaction.MsgCount = 0;
    EXPECT_EQ(h.Run(WM_PT_TRANSACT, &transaction), 0u);
    EXPECT_TRUE(h.fake.Log().empty());
}

TEST(TransactionEngine, DtcAnswerEndsWithoutChecksum) {
    ThreadHarness h;
    h.fake.PushAnswer(CJ2534FakeDriver::Kwp(0xF1, 0x12, DtcFrame({0x58, 10}, 4, 0)));
    h.fake.PushAnswer(CJ2534FakeDriver::Kwp(0xF1, 0x12, DtcFrame({0x58}, 3, 4)));
    h.fake.PushAnswer(CJ2534FakeDriver::Kwp(0xF1, 0x12, DtcFrame({0x58}, 3, 7)));
    PASSTHRU_MSG request, response;
    BuildRequest(&request, REQ_READ_DTC_BY_STATUS, kReadDtc.Params.data(), 0xF1, 0x12, 1, REQUEST_SESSION{});
    PT_TRANSACTION transaction;
    transaction.MsgCount = 1;
    transaction.Requests = &request;
    transaction.Responses = &response;
    ASSERT_EQ(h.Run(WM_PT_TRANSACT, &transaction), 0u);
    unsigned header = 0, data = 0;
    ParseHeader(&response, &header, &data);
    EXPECT_EQ(header, 3u);
    EXPECT_EQ(response.DataSize - header, 32u);
    EXPECT_EQ(response.ExtraDataIndex, 0u);
}

// Endless pending answers, echoes or box indications end at the answer deadline.
TEST(TransactionEngine, EndlessReadAgainEndsAtTheDeadline) {
    const struct {
        const char* Name;
        Bytes Data;
        unsigned long RxStatus;
    } rows[] = {
        {"pending", CJ2534FakeDriver::Kwp(0xF1, 0x12, {0x7F, 0x21, 0x78}), 0},
        {"echo", kRequestBytes, TX_MSG_TYPE},
        {"bit 24", {0x00}, 0x01000000},
        {"bit 25 read again", {0x00, 0x01}, 0x02000000},
    };
    for (const auto& row : rows) {
        ThreadHarness h(std::chrono::milliseconds(100));
        h.fake.SetReadDelayMs(2);
        h.fake.SetIdleAnswer(row.Data, row.RxStatus);
        PASSTHRU_MSG request, response;
        BuildRequest(&request, REQ_READ_DATA_BY_LOCAL_ID, kReadLid.Params.data(), 0xF1, 0x12, 1,
                     REQUEST_SESSION{});
        PT_TRANSACTION transaction;
        transaction.RetryLimit = 1;
        transaction.MsgCount = 1;
        transaction.Requests = &request;
        transaction.Responses = &response;
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(h.Run(WM_PT_TRANSACT, &transaction), static_cast<std::uint32_t>(ERR_TIMEOUT)) << row.Name;
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5)) << row.Name;
        EXPECT_EQ(h.Writes().size(), 2u) << row.Name;
    }
}

TEST(TransactionEngine, DtcContinuationEndsAtTheDeadline) {
    ThreadHarness h(std::chrono::milliseconds(100));
    h.fake.SetReadDelayMs(2);
    h.fake.PushAnswer(CJ2534FakeDriver::Kwp(0xF1, 0x12, {0x58, 5, 1, 2, 3}));
    h.fake.SetIdleAnswer(kRequestBytes, TX_MSG_TYPE);
    PASSTHRU_MSG request, response;
    BuildRequest(&request, REQ_READ_DTC_BY_STATUS, kReadDtc.Params.data(), 0xF1, 0x12, 1, REQUEST_SESSION{});
    PT_TRANSACTION transaction;
    transaction.RetryLimit = 0;
    transaction.MsgCount = 1;
    transaction.Requests = &request;
    transaction.Responses = &response;
    EXPECT_EQ(h.Run(WM_PT_TRANSACT, &transaction), static_cast<std::uint32_t>(ERR_TIMEOUT));
}

TEST(TransactionEngine, RequestWithoutRoomForTheEchoCountIsNotWritten) {
    ThreadHarness h;
    std::vector<PASSTHRU_MSG> requests(2), responses(2);
    requests[0].DataSize = 0;
    requests[1].DataSize = PASSTHRU_MSG_DATA_SIZE;
    for (std::size_t i = 0; i < requests.size(); ++i) {
        PT_TRANSACTION transaction;
        transaction.RetryLimit = 0;
        transaction.MsgCount = 1;
        transaction.Requests = &requests[i];
        transaction.Responses = &responses[i];
        EXPECT_EQ(h.Run(WM_PT_TRANSACT, &transaction), static_cast<std::uint32_t>(ERR_INVALID_MSG));
    }
    EXPECT_TRUE(h.Writes().empty());
}

}  // namespace

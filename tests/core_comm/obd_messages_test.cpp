// Generic OBD-II message forms: framing on each bus, answers of several ECUs,
// supported-PID bitmaps, trouble-code lists and vehicle information.
#include "core/comm/obd_messages.h"

#include <gtest/gtest.h>

#include "core/comm/request_builder.h"
#include "core/comm/result_code.h"
#include "dbmodule/db_records.h"
#include "tests/support/comm_harness.h"
#include "tests/support/kline.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes MsgBytes(const PASSTHRU_MSG& msg) {
    return Bytes(msg.Data, msg.Data + msg.DataSize);
}

PASSTHRU_MSG Msg(const Bytes& bytes) {
    PASSTHRU_MSG msg{};
    std::copy(bytes.begin(), bytes.end(), msg.Data);
    msg.DataSize = bytes.size();
    return msg;
}

Bytes Kwp(std::uint8_t ecu, const Bytes& data) {
    Bytes b = {static_cast<std::uint8_t>(0x80 | data.size()), 0xF1, ecu};
    b.insert(b.end(), data.begin(), data.end());
    return testkline::WithSum(b);
}

Bytes Iso9141(std::uint8_t ecu, const Bytes& data) {
    Bytes b = {0x48, 0x6B, ecu};
    b.insert(b.end(), data.begin(), data.end());
    return testkline::WithSum(b);
}

Bytes Can(std::uint32_t id, const Bytes& data) {
    Bytes b = {0, 0, static_cast<std::uint8_t>(id >> 8), static_cast<std::uint8_t>(id)};
    b.insert(b.end(), data.begin(), data.end());
    return b;
}

TEST(ObdRequest, FramedForEachBus) {
    const Bytes request = {0x01, 0x0C};
    const struct {
        ObdBus Bus;
        Bytes Expected;
        unsigned long Protocol;
    } rows[] = {
        {ObdBus::kIso14230, testkline::WithSum({0xC2, 0x33, 0xF1, 0x01, 0x0C}), ISO14230},
        {ObdBus::kIso9141, testkline::WithSum({0x68, 0x6A, 0xF1, 0x01, 0x0C}), ISO9141},
        {ObdBus::kIso15765, {0x00, 0x00, 0x07, 0xDF, 0x01, 0x0C}, ISO15765},
    };
    for (const auto& row : rows) {
        PASSTHRU_MSG msg;
        ASSERT_TRUE(BuildObdRequest(&msg, row.Bus, request.data(), 2));
        EXPECT_EQ(MsgBytes(msg), row.Expected);
        EXPECT_EQ(msg.ProtocolID, row.Protocol);
        EXPECT_EQ(msg.ExtraDataIndex, row.Bus == ObdBus::kIso15765 ? 0u : row.Expected.size() - 1);
    }
    PASSTHRU_MSG msg;
    const Bytes tooLong(8, 0x01);
    EXPECT_FALSE(BuildObdRequest(&msg, ObdBus::kIso14230, tooLong.data(), 8));
    EXPECT_EQ(msg.DataSize, 0u);
    EXPECT_FALSE(BuildObdRequest(&msg, ObdBus::kIso14230, request.data(), 0));
}

TEST(ObdAnswer, TakenOutOfItsFrame) {
    const struct {
        const char* Name;
        ObdBus Bus;
        Bytes Frame;
        bool Ok;
        std::uint32_t Ecu;
        Bytes Data;
    } rows[] = {
        {"14230 engine", ObdBus::kIso14230, Kwp(0x10, {0x41, 0x0D, 0x32}), true, 0x10, {0x41, 0x0D, 0x32}},
        {"9141 transmission",
         ObdBus::kIso9141,
         Iso9141(0x18, {0x41, 0x05, 0x7B}),
         true,
         0x18,
         {0x41, 0x05, 0x7B}},
        {"CAN second ECU",
         ObdBus::kIso15765,
         Can(0x7E9, {0x41, 0x0C, 0x1A, 0xF8}),
         true,
         0x7E9,
         {0x41, 0x0C, 0x1A, 0xF8}},
        {"14230 bad checksum", ObdBus::kIso14230, {0x83, 0xF1, 0x10, 0x41, 0x0D, 0x32, 0x00}, false, 0, {}},
        {"14230 to another tester",
         ObdBus::kIso14230,
         testkline::WithSum({0x83, 0xF2, 0x10, 0x41, 0x0D, 0x32}),
         false,
         0,
         {}},
        {"14230 length past the frame",
         ObdBus::kIso14230,
         testkline::WithSum({0x85, 0xF1, 0x10, 0x41, 0x0D}),
         false,
         0,
         {}},
        {"9141 frame on the 14230 bus", ObdBus::kIso14230, Iso9141(0x10, {0x41, 0x0D, 0x32}), false, 0, {}},
        {"9141 wrong target",
         ObdBus::kIso9141,
         testkline::WithSum({0x48, 0x6A, 0x10, 0x41, 0x0D, 0x32}),
         false,
         0,
         {}},
        {"CAN functional id is no answer", ObdBus::kIso15765, Can(0x7DF, {0x01, 0x0D}), false, 0, {}},
        {"CAN id past 0x7EF", ObdBus::kIso15765, Can(0x7F0, {0x41, 0x0D, 0x32}), false, 0, {}},
        {"CAN without data", ObdBus::kIso15765, Can(0x7E8, {}), false, 0, {}},
    };
    for (const auto& row : rows) {
        OBD_ANSWER answer;
        EXPECT_EQ(ParseObdAnswer(Msg(row.Frame), row.Bus, &answer), row.Ok) << row.Name;
        EXPECT_EQ(answer.nEcu, row.Ecu) << row.Name;
        EXPECT_EQ(answer.data, row.Data) << row.Name;
    }
}

TEST(ObdAnswer, GroupedByEcuInTheOrderTheyAnswered) {
    const std::vector<OBD_ANSWER> answers = {
        {0x18, {0x43, 0x07, 0x00, 0, 0, 0, 0}},
        {0x10, {0x43, 0x01, 0x05, 0x01, 0x71, 0x03, 0x00}},
        {0x18, {0x43, 0x07, 0x01, 0, 0, 0, 0}},
        {0x11, {}},  // nothing usable: no group
    };
    const auto groups = GroupObdAnswersByEcu(answers);
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_EQ(groups[0].size(), 2u);
    EXPECT_EQ(groups[0][0].nEcu, 0x18u);
    EXPECT_EQ(groups[0][1].data[2], 0x01);
    EXPECT_EQ(groups[1][0].nEcu, 0x10u);
    EXPECT_EQ(ObdEcuLabel(ObdBus::kIso14230, 0x10), "10");
    EXPECT_EQ(ObdEcuLabel(ObdBus::kIso15765, 0x7E9), "7E9");
}

std::vector<unsigned> Marked(const std::bitset<256>& bits) {
    std::vector<unsigned> pids;
    for (unsigned i = 0; i < 256; ++i)
        if (bits.test(i)) pids.push_back(i);
    return pids;
}

TEST(ObdSupportedPids, BitmapsNameThePidsAfterTheirBase) {
    std::bitset<256> supported;
    // Bit 7 of the first byte is the base PID + 1.
    ASSERT_TRUE(DecodeSupportedPids({0x41, 0x00, 0xBE, 0x1F, 0xA8, 0x13}, supported));
    EXPECT_EQ(Marked(supported), (std::vector<unsigned>{0x01, 0x03, 0x04, 0x05, 0x06, 0x07, 0x0C, 0x0D, 0x0E,
                                                        0x0F, 0x10, 0x11, 0x13, 0x15, 0x1C, 0x1F, 0x20}));
    ASSERT_TRUE(DecodeSupportedPids({0x41, 0x40, 0x80, 0x00, 0x00, 0x01}, supported));
    EXPECT_TRUE(supported.test(0x41));
    EXPECT_TRUE(supported.test(0x60));
    // Freeze-frame form: the frame number sits between the PID and the bitmap.
    std::bitset<256> frame;
    ASSERT_TRUE(DecodeSupportedPids({0x42, 0x00, 0x00, 0x40, 0x00, 0x00, 0x00}, frame));
    EXPECT_EQ(Marked(frame), std::vector<unsigned>{0x02});
    // The last bitmap's top bit would be PID 0x100: nothing past 0xFF.
    std::bitset<256> last;
    ASSERT_TRUE(DecodeSupportedPids({0x41, 0xE0, 0x00, 0x00, 0x00, 0x01}, last));
    EXPECT_TRUE(last.none());

    std::bitset<256> untouched;
    EXPECT_FALSE(DecodeSupportedPids({0x41, 0x0C, 0x1A, 0xF8, 0x00, 0x00}, untouched));  // not a bitmap PID
    EXPECT_FALSE(DecodeSupportedPids({0x41, 0x00, 0xBE, 0x1F}, untouched));              // short
    EXPECT_FALSE(DecodeSupportedPids({0x49, 0x00, 0xBE, 0x1F, 0xA8, 0x13}, untouched));  // other service
    EXPECT_TRUE(untouched.none());
}

TEST(ObdDtcList, CodesOfEachKindAndBus) {
    const struct {
        const char* Name;
        ObdBus Bus;
        Bytes Data;
        bool Ok;
        std::vector<std::uint16_t> Codes;
    } rows[] = {
        {"K-line stored, fillers dropped",
         ObdBus::kIso14230,
         {0x43, 0x01, 0x33, 0x00, 0x00, 0x00, 0x00},
         true,
         {0x0133}},
        {"K-line all four letters",
         ObdBus::kIso9141,
         {0x43, 0x41, 0x23, 0x81, 0x05, 0xC0, 0x42},
         true,
         {0x4123, 0x8105, 0xC042}},
        {"K-line pending", ObdBus::kIso14230, {0x47, 0x03, 0x00, 0x00, 0x00, 0x00, 0x00}, true, {0x0300}},
        {"K-line permanent", ObdBus::kIso14230, {0x4A, 0x04, 0x20, 0x00, 0x00, 0x00, 0x00}, true, {0x0420}},
        {"K-line none", ObdBus::kIso14230, {0x43, 0, 0, 0, 0, 0, 0}, true, {}},
        {"K-line odd length", ObdBus::kIso14230, {0x43, 0x01, 0x33, 0x00}, false, {}},
        {"CAN counted", ObdBus::kIso15765, {0x43, 0x02, 0x01, 0x05, 0x01, 0x71}, true, {0x0105, 0x0171}},
        {"CAN none", ObdBus::kIso15765, {0x47, 0x00}, true, {}},
        {"CAN count beyond the data", ObdBus::kIso15765, {0x43, 0x03, 0x01, 0x05, 0x01, 0x71}, false, {}},
        {"CAN without a count", ObdBus::kIso15765, {0x4A}, false, {}},
        {"not a DTC answer", ObdBus::kIso14230, {0x41, 0x01, 0x33, 0x00, 0x00, 0x00, 0x00}, false, {}},
    };
    for (const auto& row : rows) {
        std::vector<std::uint16_t> codes = {0xFFFF};
        EXPECT_EQ(DecodeObdDtcs(row.Bus, row.Data, codes), row.Ok) << row.Name;
        EXPECT_EQ(codes, row.Codes) << row.Name;
    }
    char text[6];
    DbFormatDtcCode(0xC042, text);
    EXPECT_STREQ(text, "U0042");
}

std::vector<OBD_ANSWER> KLineVinAnswers(std::uint32_t ecu, const std::string& vin) {
    Bytes bytes(3, 0x00);
    bytes.insert(bytes.end(), vin.begin(), vin.end());
    std::vector<OBD_ANSWER> answers;
    for (std::uint8_t n = 1; n <= 5; ++n) {
        Bytes data = {0x49, 0x02, n};
        data.insert(data.end(), bytes.begin() + (n - 1) * 4, bytes.begin() + n * 4);
        answers.push_back({ecu, data});
    }
    return answers;
}

TEST(ObdVehicleInfo, VinOnTheKLineComesInNumberedMessages) {
    const std::string vin = "1QNTA00DEMO123456";
    auto answers = KLineVinAnswers(0x10, vin);
    std::swap(answers[0], answers[3]);  // the order on the wire does not matter, the numbers do
    Bytes bytes;
    ASSERT_TRUE(CollectObdInfo(ObdBus::kIso14230, OBD_INFO_VIN, answers, bytes));
    EXPECT_EQ(ObdVinText(bytes), vin);

    auto gap = KLineVinAnswers(0x10, vin);
    gap.erase(gap.begin() + 2);
    EXPECT_FALSE(CollectObdInfo(ObdBus::kIso14230, OBD_INFO_VIN, gap, bytes));
    EXPECT_TRUE(bytes.empty());

    auto twice = KLineVinAnswers(0x10, vin);
    twice.push_back(twice[1]);
    EXPECT_FALSE(CollectObdInfo(ObdBus::kIso14230, OBD_INFO_VIN, twice, bytes));
}

TEST(ObdVehicleInfo, CanCarriesTheItemCountInOneMessage) {
    const std::string vin = "1QNTA00DEMO123456";
    Bytes data = {0x49, 0x02, 0x01};
    data.insert(data.end(), vin.begin(), vin.end());
    Bytes bytes;
    ASSERT_TRUE(CollectObdInfo(ObdBus::kIso15765, OBD_INFO_VIN, {{0x7E8, data}}, bytes));
    EXPECT_EQ(ObdVinText(bytes), vin);

    Bytes cal = {0x49, 0x04, 0x02};
    const std::string id1 = "QE-ENG-0001", id2 = "QE-OBD-CAL-00002";
    cal.insert(cal.end(), id1.begin(), id1.end());
    cal.insert(cal.end(), 16 - id1.size(), 0x00);
    cal.insert(cal.end(), id2.begin(), id2.end());
    ASSERT_TRUE(CollectObdInfo(ObdBus::kIso15765, OBD_INFO_CALID, {{0x7E8, cal}}, bytes));
    EXPECT_EQ(ObdCalibrationIds(bytes), (std::vector<std::string>{id1, id2}));

    ASSERT_TRUE(CollectObdInfo(ObdBus::kIso15765, OBD_INFO_CVN,
                               {{0x7E8, {0x49, 0x06, 0x02, 0x1A, 0x2B, 0x3C, 0x4D, 0x00, 0x00, 0x0F, 0xF0}}},
                               bytes));
    EXPECT_EQ(ObdCvnTexts(bytes), (std::vector<std::string>{"1A2B3C4D", "00000FF0"}));
    EXPECT_FALSE(CollectObdInfo(ObdBus::kIso15765, OBD_INFO_CVN, {{0x7E8, {0x49, 0x02, 0x01}}}, bytes));
}

TEST(ObdVehicleInfo, VinTextRefusesWhatIsNoVin) {
    const Bytes good = {'1', 'Q', 'N', 'T', 'A', '0', '0', 'D', 'E', 'M', 'O', '1', '2', '3', '4', '5', '6'};
    EXPECT_EQ(ObdVinText(good), "1QNTA00DEMO123456");
    Bytes shortVin(good.begin(), good.end() - 1);
    EXPECT_EQ(ObdVinText(shortVin), "");
    Bytes nonZeroFill = good;
    nonZeroFill.insert(nonZeroFill.begin(), {0x00, 0x20, 0x00});
    EXPECT_EQ(ObdVinText(nonZeroFill), "");
    Bytes control = good;
    control[5] = 0x07;
    EXPECT_EQ(ObdVinText(control), "");
}

// The OBD request forms on the maker's request path.
TEST(ObdRequestTable, ServicesBesideTheMakers) {
    const struct {
        std::uint32_t Code;
        Bytes Params;
        Bytes Data;
        std::uint8_t Echo;
    } rows[] = {
        {REQ_OBD_CURRENT_DATA, {0x0C}, {0x01, 0x0C}, 2},
        {REQ_OBD_FREEZE_FRAME, {0x02, 0x00}, {0x02, 0x02, 0x00}, 3},
        {REQ_OBD_STORED_DTC, {}, {0x03}, 1},
        {REQ_OBD_CLEAR_DTC, {}, {0x04}, 1},
        {REQ_OBD_PENDING_DTC, {}, {0x07}, 1},
        {REQ_OBD_VEHICLE_INFO, {0x02}, {0x09, 0x02}, 2},
        {REQ_OBD_PERMANENT_DTC, {}, {0x0A}, 1},
    };
    for (const auto& row : rows) {
        PASSTHRU_MSG msg;
        BuildRequest(&msg, row.Code, row.Params.data(), 0xF1, 0x33,
                     HEADER_LENGTH_IN_FORMAT | HEADER_FUNCTIONAL, REQUEST_SESSION{});
        Bytes expected = {static_cast<std::uint8_t>(0xC0 | row.Data.size()), 0x33, 0xF1};
        expected.insert(expected.end(), row.Data.begin(), row.Data.end());
        EXPECT_EQ(MsgBytes(msg), testkline::WithSum(expected)) << std::hex << row.Code;
        EXPECT_EQ(RequestEchoCount(msg), row.Echo) << std::hex << row.Code;

        BuildRequest(&msg, row.Code, row.Params.data(), 0xF1, 0x33, HEADER_ISO9141, REQUEST_SESSION{});
        expected = {0x68, 0x6A, 0xF1};
        expected.insert(expected.end(), row.Data.begin(), row.Data.end());
        EXPECT_EQ(MsgBytes(msg), testkline::WithSum(expected)) << std::hex << row.Code;
        EXPECT_EQ(RequestEchoCount(msg), row.Echo) << std::hex << row.Code;
    }
}

TEST(ObdRequestTable, WhoMayAnswerARequest) {
    PASSTHRU_MSG physical, functional, iso9141;
    const std::uint8_t pid = 0x0D;
    BuildRequest(&physical, REQ_OBD_CURRENT_DATA, &pid, 0xF1, 0x12, HEADER_LENGTH_IN_FORMAT,
                 REQUEST_SESSION{});
    BuildRequest(&functional, REQ_OBD_CURRENT_DATA, &pid, 0xF1, 0x33,
                 HEADER_LENGTH_IN_FORMAT | HEADER_FUNCTIONAL, REQUEST_SESSION{});
    BuildRequest(&iso9141, REQ_OBD_CURRENT_DATA, &pid, 0xF1, 0x33, HEADER_ISO9141, REQUEST_SESSION{});
    const Bytes fromEngine = Kwp(0x10, {0x41, 0x0D, 0x32});
    const Bytes fromEcu12 = Kwp(0x12, {0x41, 0x0D, 0x32});
    const Bytes toOtherTester = testkline::WithSum({0x83, 0xF2, 0x10, 0x41, 0x0D, 0x32});
    const Bytes by9141 = Iso9141(0x10, {0x41, 0x0D, 0x32});

    EXPECT_TRUE(AnswerAddressedToRequest(physical, Msg(fromEcu12)));
    EXPECT_FALSE(AnswerAddressedToRequest(physical, Msg(fromEngine)));
    EXPECT_TRUE(AnswerAddressedToRequest(functional, Msg(fromEngine)));
    EXPECT_TRUE(AnswerAddressedToRequest(functional, Msg(fromEcu12)));
    EXPECT_FALSE(AnswerAddressedToRequest(functional, Msg(toOtherTester)));
    EXPECT_TRUE(AnswerAddressedToRequest(iso9141, Msg(by9141)));
    EXPECT_FALSE(AnswerAddressedToRequest(iso9141, Msg(fromEngine)));
}

// One functional stored-DTC request on the thread, its further answers collected.
class ObdTransaction : public ::testing::Test {
protected:
    std::uint32_t Run() {
        BuildRequest(&request, REQ_OBD_STORED_DTC, nullptr, 0xF1, 0x33,
                     HEADER_LENGTH_IN_FORMAT | HEADER_FUNCTIONAL, REQUEST_SESSION{});
        transaction.MsgCount = 1;
        transaction.Requests = &request;
        transaction.Responses = &response;
        transaction.MoreAnswers = &more;
        transaction.CollectTimeout = 50;
        return h.Run(WM_PT_TRANSACT, &transaction);
    }
    ThreadHarness h;
    PASSTHRU_MSG request{}, response{};
    PT_TRANSACTION transaction;
    std::vector<PASSTHRU_MSG> more;
};

// The first answer in the response, the other ECUs' answers and further messages after it.
TEST_F(ObdTransaction, CollectsTheAnswersOfEveryEcu) {
    ASSERT_TRUE(h.opened);
    h.fake.PushAnswer(testkline::WithSum({0xC1, 0x33, 0xF1, 0x03}), TX_MSG_TYPE);  // the echo
    h.fake.PushAnswer(Kwp(0x10, {0x43, 0x01, 0x05, 0x01, 0x71, 0x03, 0x00}));
    h.fake.PushAnswer(Kwp(0x10, {0x43, 0x01, 0x33, 0x00, 0x00, 0x00, 0x00}));
    h.fake.PushAnswer(Kwp(0x18, {0x41, 0x0D, 0x00}));  // another service: not this request's answer
    h.fake.PushAnswer(Kwp(0x18, {0x43, 0x07, 0x00, 0x00, 0x00, 0x00, 0x00}));
    ASSERT_EQ(Run(), 0u);

    const auto groups = GroupObdAnswersByEcu(ObdAnswersOf(ObdBus::kIso14230, response, more));
    ASSERT_EQ(groups.size(), 2u);
    std::vector<std::uint16_t> all, codes;
    for (const OBD_ANSWER& a : groups[0]) {
        ASSERT_TRUE(DecodeObdDtcs(ObdBus::kIso14230, a.data, codes));
        all.insert(all.end(), codes.begin(), codes.end());
    }
    EXPECT_EQ(all, (std::vector<std::uint16_t>{0x0105, 0x0171, 0x0300, 0x0133}));
    ASSERT_EQ(groups[1].size(), 1u);
    EXPECT_EQ(groups[1][0].nEcu, 0x18u);
}

TEST_F(ObdTransaction, EndlessAnswersAreBounded) {
    ASSERT_TRUE(h.opened);
    h.fake.SetIdleAnswer(Kwp(0x10, {0x43, 0x01, 0x05, 0x00, 0x00, 0x00, 0x00}));
    ASSERT_EQ(Run(), 0u);
    EXPECT_EQ(more.size(), CPassThruThread::kMaxMoreAnswers);
}

// Without a place for them, the other ECUs' answers are still read, so the next
// request's answer is its own.
TEST(ObdTransactions, LeftOverAnswersNeverAnswerTheNextRequest) {
    ThreadHarness h;
    ASSERT_TRUE(h.opened);
    PASSTHRU_MSG requests[2], responses[2];
    const std::uint8_t speed = 0x0D, rpm = 0x0C;
    BuildRequest(&requests[0], REQ_OBD_CURRENT_DATA, &speed, 0xF1, 0x33,
                 HEADER_LENGTH_IN_FORMAT | HEADER_FUNCTIONAL, REQUEST_SESSION{});
    BuildRequest(&requests[1], REQ_OBD_CURRENT_DATA, &rpm, 0xF1, 0x33,
                 HEADER_LENGTH_IN_FORMAT | HEADER_FUNCTIONAL, REQUEST_SESSION{});
    h.fake.PushAnswer(Kwp(0x10, {0x41, 0x0D, 0x32}));
    h.fake.PushAnswer(Kwp(0x18, {0x41, 0x0D, 0x33}));
    h.fake.PushReadStatus(ERR_BUFFER_EMPTY);  // the collect time ends
    h.fake.PushAnswer(Kwp(0x10, {0x41, 0x0C, 0x1A, 0xF8}));
    PT_TRANSACTION transaction;
    transaction.RetryLimit = 0;
    transaction.MsgCount = 2;
    transaction.Requests = requests;
    transaction.Responses = responses;
    ASSERT_EQ(h.Run(WM_PT_TRANSACT, &transaction), 0u);
    EXPECT_EQ(MsgBytes(responses[0]), Kwp(0x10, {0x41, 0x0D, 0x32}));
    EXPECT_EQ(MsgBytes(responses[1]), Kwp(0x10, {0x41, 0x0C, 0x1A, 0xF8}));
}

// Functional service 0x01 requests whose answering ECUs the bitmaps made known.
class ObdExpectedAnswers : public ::testing::Test {
protected:
    void Build(const Bytes& pids, const REQUEST_SESSION& session) {
        requests.assign(pids.size(), PASSTHRU_MSG{});
        responses.assign(pids.size(), PASSTHRU_MSG{});
        for (std::size_t i = 0; i < pids.size(); ++i)
            BuildRequest(&requests[i], REQ_OBD_CURRENT_DATA, &pids[i], 0, 0, 0, session);
        transaction.RetryLimit = 0;
        transaction.MsgCount = static_cast<std::uint32_t>(pids.size());
        transaction.Requests = requests.data();
        transaction.Responses = responses.data();
        transaction.MoreAnswers = &more;
        transaction.ExpectedAnswers = &expected;
        h.fake.SetLogging(true);
    }
    // The reads that waited for further answers (the collect time-out).
    std::size_t CollectReads() const {
        std::size_t n = 0;
        const std::string wait = " " + std::to_string(CPassThruThread::kCollectTimeoutMs);
        for (const std::string& line : h.fake.Log())
            if (line.rfind("PassThruReadMsgs", 0) == 0 && line.size() > wait.size() &&
                line.compare(line.size() - wait.size(), wait.size(), wait) == 0)
                ++n;
        return n;
    }

    static constexpr REQUEST_SESSION kKLine{0xF1, 0x33, HEADER_LENGTH_IN_FORMAT | HEADER_FUNCTIONAL,
                                            ISO14230};
    static constexpr REQUEST_SESSION kCan{0xF1, 0x33, 0, ISO15765};
    ThreadHarness h;
    std::vector<PASSTHRU_MSG> requests, responses, more;
    std::vector<std::uint8_t> expected;
    PT_TRANSACTION transaction;
};

struct EARLY_STOP_CASE {
    const char* name;
    unsigned long protocol;
    Bytes engineSpeed, gearboxSpeed, engineRpm;
    bool checksum;
};

void PrintTo(const EARLY_STOP_CASE& c, std::ostream* os) {
    *os << c.name;
}

class ObdExpectedAnswersOnBus : public ObdExpectedAnswers,
                                public ::testing::WithParamInterface<EARLY_STOP_CASE> {};

// Both ECUs of PID 0x0D answer and only the engine has 0x0C: each request ends at its last
// expected answer, so the 0x0C answer already waiting is the second request's.
TEST_P(ObdExpectedAnswersOnBus, TheWaitEndsWhenEveryExpectedEcuHasAnswered) {
    const EARLY_STOP_CASE& c = GetParam();
    ASSERT_TRUE(h.opened);
    if (c.protocol == ISO15765) {
        ASSERT_TRUE(h.RegisterProtocols("ISO14230, ISO9141, ISO15765"));
    }
    PT_CONNECT connect;
    connect.ProtocolID = static_cast<std::uint32_t>(c.protocol);
    ASSERT_EQ(h.Run(WM_PT_CONNECT, &connect), 0u);
    Build({0x0D, 0x0C}, c.protocol == ISO15765 ? kCan : kKLine);
    expected = {2, 1};
    h.fake.PushAnswer(c.engineSpeed, 0, c.checksum);
    h.fake.PushAnswer(c.gearboxSpeed, 0, c.checksum);
    h.fake.PushAnswer(c.engineRpm, 0, c.checksum);
    ASSERT_EQ(h.Run(WM_PT_TRANSACT, &transaction), 0u);
    ASSERT_EQ(more.size(), 1u);
    EXPECT_EQ(MsgBytes(more[0]), c.gearboxSpeed);
    EXPECT_EQ(MsgBytes(responses[1]), c.engineRpm);
    // One wait for the gearbox's answer, none after it or after the engine's only answer.
    EXPECT_EQ(CollectReads(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Buses, ObdExpectedAnswersOnBus,
                         ::testing::Values(EARLY_STOP_CASE{"KLine", ISO14230, Kwp(0x10, {0x41, 0x0D, 0x32}),
                                                           Kwp(0x18, {0x41, 0x0D, 0x33}),
                                                           Kwp(0x10, {0x41, 0x0C, 0x1A, 0xF8}), true},
                                           EARLY_STOP_CASE{"Can", ISO15765, Can(0x7E8, {0x41, 0x0D, 0x32}),
                                                           Can(0x7E9, {0x41, 0x0D, 0x33}),
                                                           Can(0x7E8, {0x41, 0x0C, 0x1A, 0xF8}), false}),
                         [](const ::testing::TestParamInfo<EARLY_STOP_CASE>& param) {
                             return std::string(param.param.name);
                         });

// The gearbox names PID 0x0D but stays silent: the wait ends at the collect time-out, once.
TEST_F(ObdExpectedAnswers, AMissingEcuCostsTheBoundedWait) {
    ASSERT_TRUE(h.opened);
    Build({0x0D}, kKLine);
    expected = {2};
    h.fake.PushAnswer(Kwp(0x10, {0x41, 0x0D, 0x32}));
    ASSERT_EQ(h.Run(WM_PT_TRANSACT, &transaction), 0u);
    EXPECT_EQ(MsgBytes(responses[0]), Kwp(0x10, {0x41, 0x0D, 0x32}));
    EXPECT_TRUE(more.empty());
    EXPECT_EQ(CollectReads(), 1u);
}

// An ECU the bitmaps did not name answers after the wait ended: its answer is read and
// dropped by the next request, which takes its own.
TEST_F(ObdExpectedAnswers, ALateAnswerIsNeverTheNextRequestsAnswer) {
    ASSERT_TRUE(h.opened);
    Build({0x0D, 0x0C}, kKLine);
    expected = {1, 1};
    h.fake.PushAnswer(Kwp(0x10, {0x41, 0x0D, 0x32}));
    h.fake.PushAnswer(Kwp(0x18, {0x41, 0x0D, 0x33}));  // late: the first request's
    h.fake.PushAnswer(Kwp(0x10, {0x41, 0x0C, 0x1A, 0xF8}));
    ASSERT_EQ(h.Run(WM_PT_TRANSACT, &transaction), 0u);
    EXPECT_EQ(MsgBytes(responses[0]), Kwp(0x10, {0x41, 0x0D, 0x32}));
    EXPECT_EQ(MsgBytes(responses[1]), Kwp(0x10, {0x41, 0x0C, 0x1A, 0xF8}));
    EXPECT_EQ(CollectReads(), 0u);
}

}  // namespace

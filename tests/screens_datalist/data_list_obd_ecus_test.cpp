// Generic OBD-II items of each answering ECU: every item takes its value from its own
// ECU's answer to the functional request, whichever ECU answered first.
#include <gtest/gtest.h>

#include <cstring>

#include "core/comm/request_builder.h"
#include "core/items/obd_ecu_items.h"
#include "tests/screens_datalist/data_list_test_support.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr std::uint8_t kEngine = 0x10;
constexpr std::uint8_t kGearbox = 0x18;

CCtrlDataListItem PidItem(std::uint32_t id, std::uint8_t pid, std::uint32_t length, std::uint32_t ecu) {
    CCtrlDataListItem item = MakeItem(id, pid, 0, length);
    item.m_Request.code = REQ_OBD_CURRENT_DATA;
    item.m_nObdEcu = ecu;
    return item;
}

// One ECU's answer on ISO 14230-4: 8n F1 <ecu> data sum.
PASSTHRU_MSG Answer(std::uint8_t ecu, const Bytes& data) {
    PASSTHRU_MSG msg{};
    msg.ProtocolID = ISO14230;
    unsigned n = 0;
    msg.Data[n++] = static_cast<std::uint8_t>(0x80 | data.size());
    msg.Data[n++] = 0xF1;
    msg.Data[n++] = ecu;
    for (std::uint8_t b : data) msg.Data[n++] = b;
    std::uint8_t sum = 0;
    for (unsigned i = 0; i < n; ++i) sum = static_cast<std::uint8_t>(sum + msg.Data[i]);
    msg.Data[n++] = sum;
    msg.DataSize = n;
    return msg;
}

struct ECU_CASE {
    const char* name;
    std::vector<CCtrlDataListItem> items;
    // The first answer to each request (in request order), then the answers collected after them.
    std::vector<PASSTHRU_MSG> first;
    std::vector<PASSTHRU_MSG> more;
    Bytes expectedAnswers;  // per request, as the transaction carries it
    std::uint32_t expectedCode;
    std::map<std::uint32_t, std::uint32_t> values;  // item id -> raw value of the sample
};

void PrintTo(const ECU_CASE& c, std::ostream* os) {
    *os << c.name;
}

class ObdEcuValues : public ::testing::TestWithParam<ECU_CASE> {};

TEST_P(ObdEcuValues, EachItemReadsItsOwnEcusAnswer) {
    const ECU_CASE& c = GetParam();
    DataListRig rig;
    rig.items = c.items;
    rig.Start();
    ASSERT_NE(rig.host.lastPosted, nullptr);
    const PT_TRANSACTION& posted = *rig.host.lastPosted;
    ASSERT_NE(posted.ExpectedAnswers, nullptr);
    EXPECT_EQ(*posted.ExpectedAnswers, c.expectedAnswers);
    ASSERT_NE(posted.MoreAnswers, nullptr);
    ASSERT_EQ(rig.logic.Responses().size(), c.first.size());
    for (std::size_t i = 0; i < c.first.size(); ++i) rig.logic.Responses()[i] = c.first[i];
    *posted.MoreAnswers = c.more;
    rig.Reply();

    EXPECT_EQ(rig.host.lastError, c.expectedCode);
    if (c.expectedCode != 0) {
        // A value missing from one ECU leaves no half-new sample.
        EXPECT_EQ(rig.logic.Buffer(0).GetTotal(), 0u);
        return;
    }
    ASSERT_EQ(rig.logic.Buffer(0).GetTotal(), 1u);
    for (const auto& [id, raw] : c.values) {
        std::uint32_t v = 0;
        ASSERT_EQ(rig.logic.Buffer(0).GetValue(0, id, &v), 0) << std::hex << id;
        EXPECT_EQ(v, raw) << std::hex << id;
    }
}

const std::vector<CCtrlDataListItem> kTwoEcus = {PidItem(1, 0x0C, 2, kEngine), PidItem(2, 0x0D, 1, kEngine),
                                                 PidItem(3, 0x0D, 1, kGearbox)};

INSTANTIATE_TEST_SUITE_P(
    Cases, ObdEcuValues,
    ::testing::Values(
        // The gearbox's speed came first; the engine's follows among the further answers.
        ECU_CASE{"TwoEcus",
                 kTwoEcus,
                 {Answer(kEngine, {0x41, 0x0C, 0x1A, 0xF8}), Answer(kGearbox, {0x41, 0x0D, 0x33})},
                 {Answer(kEngine, {0x41, 0x0D, 0x32})},
                 {1, 2},
                 0,
                 {{1, 0x1AF8}, {2, 0x32}, {3, 0x33}}},
        ECU_CASE{"OneEcu",
                 {PidItem(1, 0x0C, 2, kEngine), PidItem(2, 0x0D, 1, kEngine)},
                 {Answer(kEngine, {0x41, 0x0C, 0x0F, 0xA0}), Answer(kEngine, {0x41, 0x0D, 0x50})},
                 {},
                 {1, 1},
                 0,
                 {{1, 0x0FA0}, {2, 0x50}}},
        // The gearbox answers engine speed though its bitmaps named no such PID: it has no
        // item, and its answer, though first, is not the engine's value.
        ECU_CASE{"AnEcuThatNamedNoSuchPid",
                 kTwoEcus,
                 {Answer(kGearbox, {0x41, 0x0C, 0x00, 0x00}), Answer(kEngine, {0x41, 0x0D, 0x32})},
                 {Answer(kEngine, {0x41, 0x0C, 0x1A, 0xF8}), Answer(kGearbox, {0x41, 0x0D, 0x33})},
                 {1, 2},
                 0,
                 {{1, 0x1AF8}, {2, 0x32}, {3, 0x33}}},
        ECU_CASE{"AShortAnswer",
                 kTwoEcus,
                 {Answer(kEngine, {0x41, 0x0C, 0x1A, 0xF8}), Answer(kEngine, {0x41, 0x0D, 0x32})},
                 {Answer(kGearbox, {0x41, 0x0D})},
                 {1, 2},
                 DL_ERR_MISSING_VALUE,
                 {}},
        ECU_CASE{"AnEcuThatDidNotAnswer",
                 kTwoEcus,
                 {Answer(kEngine, {0x41, 0x0C, 0x1A, 0xF8}), Answer(kEngine, {0x41, 0x0D, 0x32})},
                 {},
                 {1, 2},
                 DL_ERR_MISSING_VALUE,
                 {}}),
    [](const ::testing::TestParamInfo<ECU_CASE>& param) { return std::string(param.param.name); });

// The maker's items keep the transaction as it was: no further answers, nothing expected.
TEST(ObdEcuValues, MakersItemsAskForNoFurtherAnswers) {
    DataListRig rig;
    rig.items = {MakeItem(1, 0x01, 0, 1)};
    rig.Start();
    ASSERT_NE(rig.host.lastPosted, nullptr);
    EXPECT_EQ(rig.host.lastPosted->MoreAnswers, nullptr);
    EXPECT_EQ(rig.host.lastPosted->ExpectedAnswers, nullptr);
}

// The address beside a long name stays in the table's item column: with each ECU's items the
// default width grows to the longest name; the maker's items and a width the technician chose stay.
TEST(ObdEcuValues, TheItemColumnFitsTheLongestEcuName) {
    CCtrlDataListItem longName = PidItem(ObdEcuItemId(0x100014, kEngine), 0x14, 1, kEngine);
    std::strcpy(longName.m_szName, "O2 sensor bank 1 sensor 1 short term fuel trim (10)");  // 51 characters
    CCtrlDataListItem shortName = PidItem(ObdEcuItemId(0x10000D, kGearbox), 0x0D, 1, kGearbox);
    std::strcpy(shortName.m_szName, "Vehicle speed (18)");
    CCtrlDataListItem maker = MakeItem(1, 0x01, 0, 1);
    std::strcpy(maker.m_szName, longName.m_szName);
    const int standard = kDataListTableColumns[0].nWidth;
    const struct {
        const char* name;
        std::vector<CCtrlDataListItem> items;
        int before, after;
    } cases[] = {
        {"each ECU's items", {shortName, longName}, standard, -53},
        {"short names only", {shortName}, standard, standard},
        {"the maker's items", {maker}, standard, standard},
        {"a width of the technician's", {shortName, longName}, -30, -30},
    };
    for (const auto& c : cases) {
        DataListRig rig;
        rig.logic.SetTableWidth(0, c.before);
        rig.logic.FitItemColumnToEcuNames(c.items);
        EXPECT_EQ(rig.logic.TableWidth(0), c.after) << c.name;
    }
}

}  // namespace

/*
 * Checks how the answers to a poll become a verdict on a control's preconditions, and which
 * requests that poll needs. The item from MakeNumericControl wants byte 0 of LID 1 within 0 to 100
 * and DTC 0x0100 absent, so each test varies the answers or the condition slots and leaves the
 * rest passing.
 */
#include "screens/activecontrol/precondition_check.h"

#include <gtest/gtest.h>

#include "dbmodule/db_records.h"
#include "tests/screens_activecontrol/active_control_rig.h"

namespace {

PASSTHRU_MSG Answer(const std::vector<std::uint8_t>& data) {
    PASSTHRU_MSG msg;
    SetAnswer(msg, data);
    return msg;
}

// A DTC answer whose first frame holds one record and whose second frame the
// communication thread appended behind it (checksum cut).
PASSTHRU_MSG JoinedDtcAnswer(std::uint16_t second) {
    PASSTHRU_MSG msg = Answer({0x58, 2, 0x03, 0x00, 0x20});
    // Drops the checksum so that the second record follows the first directly. For 0x0100 the
    // payload becomes 58 02 03 00 20 01 00 60.
    msg.DataSize -= 1;
    const std::uint8_t rest[] = {static_cast<std::uint8_t>(second >> 8), static_cast<std::uint8_t>(second),
                                 0x60};
    for (std::uint8_t b : rest) msg.Data[msg.DataSize++] = b;
    return msg;
}

TEST(PreconditionCheck, DtcInTheSecondFrameFails) {
    const CCtrlAcItem item = MakeNumericControl(0);
    // The value 50 is in range and the first record, 0x0300, is not the forbidden code, so only
    // reading on into the appended record can give a failure. With 0x0200 there the same layout
    // passes.
    const PASSTHRU_MSG answers[] = {Answer({0x61, 0x01, 50}), JoinedDtcAnswer(0x0100)};
    const PRECONDITION_VERDICT v = EvaluatePreconditions(item, answers, 2);
    EXPECT_EQ(v.result, PreconditionResult::kFail);
    ASSERT_NE(v.failed, nullptr);
    EXPECT_EQ(v.failed->GetMessage(), "a DTC is present");
    const PASSTHRU_MSG other[] = {Answer({0x61, 0x01, 50}), JoinedDtcAnswer(0x0200)};
    EXPECT_EQ(EvaluatePreconditions(item, other, 2).result, PreconditionResult::kPass);
}

TEST(PreconditionCheck, AMissingAnswerIsUnknownNotAPass) {
    const CCtrlAcItem item = MakeNumericControl(0);
    const PASSTHRU_MSG onlyData[] = {Answer({0x61, 0x01, 50})};
    EXPECT_EQ(EvaluatePreconditions(item, onlyData, 1).result, PreconditionResult::kUnknown);
    // An answer for LID 2 does not count for LID 1, although its value 50 would be in range.
    const PASSTHRU_MSG otherLid[] = {Answer({0x61, 0x02, 50}), Answer({0x58, 0})};
    EXPECT_EQ(EvaluatePreconditions(item, otherLid, 2).result, PreconditionResult::kUnknown);
    const CCtrlAcItem none = [] {
        CCtrlAcItem i = MakeNumericControl(0);
        i.m_Conditions[0].reset();
        return i;
    }();
    // The first empty slot ends the list: no precondition, nothing to wait for.
    EXPECT_EQ(EvaluatePreconditions(none, nullptr, 0).result, PreconditionResult::kPass);
}

TEST(PreconditionCheck, RequestsAreDistinctInOrderOfFirstAppearance) {
    CCtrlAcItem item = MakeNumericControl(0);
    // The clones are separate objects with equal requests, so four conditions must still yield two
    // blocks, the data read before the DTC read.
    item.m_Conditions[2] = item.m_Conditions[0]->Clone();
    item.m_Conditions[3] = item.m_Conditions[1]->Clone();
    const std::vector<DB_REQUEST> blocks = PreconditionRequests(item);
    ASSERT_EQ(blocks.size(), 2u);
    EXPECT_EQ(blocks[0].code, DB_REQ_READ_DATA_BY_LOCAL_ID);
    EXPECT_EQ(blocks[1].code, DB_REQ_READ_DTC_BY_STATUS);
}

}  // namespace

/*
 * Checks the base class of the screens and three helpers beside it: the queue of forms waiting for
 * replies, the function-key states and the lamp. Settings tests build an archive record, by hand
 * or with WriteSettings, and read it into a fresh FakeForm. Close tests need a FakeHost: a form
 * with an outstanding reply only becomes close-pending, the reply then posts the close message,
 * and Pump lets the stack remove the form. Forms made without a host have no services attached and
 * serve only for settings and as entries in the queue.
 */
#include <gtest/gtest.h>

#include <functional>

#include "core/session/func_keys.h"
#include "core/session/lamp_state.h"
#include "fake_forms.h"
#include "platform/archive.h"

namespace {

// A width is scaled by current cell over stored cell, so 70 with cells 7 and 9 gives 70 * 9 / 7 =
// 90, and 100 with cells 9 and 7 gives 700 / 9 = 77. A zero on either side leaves the width alone,
// which also avoids a division by zero.
TEST(FormBaseTest, ScaleColumnWidth) {
    struct Case {
        int stored, current, width, expected;
    } cases[] = {
        {7, 9, 70, 90},   // settings written with another cell
        {7, 9, -1, -1},   // counted in characters: unchanged
        {7, 7, 70, 70},   // same cell
        {0, 9, 70, 70},   // no stored cell (older schema)
        {7, 0, 70, 70},   // no measured cell
        {9, 7, 100, 77},  // integer arithmetic truncates
        {7, 9, 0, 0},
    };
    EventLog log;
    for (const Case& c : cases) {
        FakeForm f(log, "f", kTypeDataList, 0x20001);
        platform::CArchiveWriter w;
        // The stored cell can only come from a settings record, so each case writes one: schema,
        // id, type, cell width, cell height. Id and type must match the form or the read is
        // refused.
        w.WriteU32(3);
        w.WriteU32(0x20001);
        w.WriteU32(kTypeDataList);
        w.WriteI32(c.stored);
        w.WriteI32(12);
        platform::CArchiveReader r(w.Data());
        f.ReadSettings(r);
        // This is the measured cell. The heights 12 and 14 differ on purpose from the widths and
        // have no part in the expected values.
        f.SetCellSize(c.current, 14);
        int width = c.width;
        f.ScaleColumnWidth(width);
        EXPECT_EQ(width, c.expected) << c.stored << "->" << c.current << " " << c.width;
    }
}

// Builds a record field by field, so that a test can set values WriteSettings would not produce.
// With cells it is 20 bytes long; without them it is the 12-byte layout of schema 2.
std::vector<std::uint8_t> Record(std::uint32_t schema, std::uint32_t id, std::uint32_t type,
                                 bool cells = true) {
    platform::CArchiveWriter w;
    w.WriteU32(schema);
    w.WriteU32(id);
    w.WriteU32(type);
    if (cells) {
        w.WriteI32(8);
        w.WriteI32(16);
    }
    return w.Take();
}

TEST(FormBaseTest, SettingsRecordRoundTrip) {
    EventLog log;
    // Bit 31 is set here but must not reach the record, so that a screen showing file data and its
    // live counterpart share one set of settings.
    FakeForm a(log, "a", kTypeDtc, 0x80030002);
    a.SetCellSize(7, 13);
    platform::CArchiveWriter w;
    a.WriteSettings(w);
    // Schema, the id without bit 31, type and the cell.
    EXPECT_EQ(w.Size(), 20u);
    platform::CArchiveReader head(w.Data());
    EXPECT_EQ(head.ReadU32(), 3u);
    EXPECT_EQ(head.ReadU32(), 0x30002u);
    EXPECT_EQ(head.ReadU32(), kTypeDtc);

    // The reader carries the live id 0x30002 and still accepts the record written by the form
    // 0x80030002.
    FakeForm b(log, "b", kTypeDtc, 0x30002);
    platform::CArchiveReader r(w.Data());
    b.ReadSettings(r);
    EXPECT_TRUE(r.AtEnd());
    EXPECT_EQ(b.GetStoredCellWidth(), 7);
    EXPECT_EQ(b.GetSchema(), 3u);
}

TEST(FormBaseTest, SettingsRecordAcceptsOlderAndRefusesForeignOrNewer) {
    EventLog log;
    {
        FakeForm f(log, "f", kTypeDtc, 0x30002);
        const auto data = Record(2, 0x30002, kTypeDtc, false);
        platform::CArchiveReader r(data);
        EXPECT_NO_THROW(f.ReadSettings(r));
        EXPECT_EQ(f.GetSchema(), 2u);
        // Schema 2 has no cell fields, so the stored width stays 0, the value for which
        // ScaleColumnWidth leaves widths unchanged.
        EXPECT_EQ(f.GetStoredCellWidth(), 0);
    }
    struct Bad {
        // Each record is wrong in one field only: a schema above 3, another id, another type. A
        // failure therefore points at the check concerned.
        std::uint32_t schema, id, type;
    } bad[] = {{4, 0x30002, kTypeDtc}, {3, 0x30003, kTypeDtc}, {3, 0x30002, kTypeClearDtc}};
    for (const Bad& b : bad) {
        FakeForm f(log, "f", kTypeDtc, 0x30002);
        const auto data = Record(b.schema, b.id, b.type);
        platform::CArchiveReader r(data);
        try {
            f.ReadSettings(r);
            ADD_FAILURE() << "accepted schema " << b.schema << " id " << b.id << " type " << b.type;
        } catch (const platform::ArchiveError& e) {
            EXPECT_EQ(e.kind(), platform::ArchiveError::kBadSchema);
        }
        // A refused record leaves nothing behind: no stored cell, and the schema is still the
        // form's own 3, even after a record that said 4.
        EXPECT_EQ(f.GetStoredCellWidth(), 0);
        EXPECT_EQ(f.GetSchema(), 3u);
    }
    // A cut record is an end-of-file error, never a read past the data.
    FakeForm f(log, "f", kTypeDtc, 0x30002);
    auto data = Record(3, 0x30002, kTypeDtc);
    // 14 bytes hold the three header fields, 12 bytes, and half of the cell width. The header
    // passes its checks and the read fails on the next field.
    data.resize(14);
    platform::CArchiveReader r(data);
    EXPECT_THROW(f.ReadSettings(r), platform::ArchiveError);
}

// Every reply handler of the base completes a pending close.
TEST(FormBaseTest, BaseReplyHandlersCompletePendingClose) {
    // The transaction entry passes a nonzero result, so the close must complete whatever the reply
    // says.
    const std::vector<std::pair<const char*, std::function<void(CFormBase&)>>> handlers = {
        {"connect", [](CFormBase& f) { f.OnConnectDone(nullptr, 0); }},
        {"disconnect", [](CFormBase& f) { f.OnDisconnectDone(0); }},
        {"write", [](CFormBase& f) { f.OnWriteMsgsDone(nullptr, 0); }},
        {"read", [](CFormBase& f) { f.OnReadMsgsDone(nullptr, 0); }},
        {"transaction", [](CFormBase& f) { f.OnTransactionDone(nullptr, 0x10); }},
        {"fastinit", [](CFormBase& f) { f.OnFastInitDone(nullptr, 0); }},
        {"fivebaud", [](CFormBase& f) { f.OnFiveBaudInitDone(nullptr, 0); }},
        {"setconfig", [](CFormBase& f) { f.OnSetConfigDone(nullptr, 0); }},
        {"version", [](CFormBase& f) { f.OnReadVersionDone(nullptr, 0); }},
        {"nop", [](CFormBase& f) { f.OnNopDone(nullptr, 0); }},
    };
    for (const auto& [name, call] : handlers) {
        // A new host for each handler, so that no message or waiter is carried over from the one
        // before.
        FakeHost h;
        h.Push("a", 1);
        FakeForm* b = h.Push("b", 0x20001);
        // Being in the queue is what turns the close request into a pending one; without it the
        // close message would be posted at once.
        h.waiters.Push(b);
        b->RequestClose();
        ASSERT_TRUE(b->IsClosePending()) << name;
        EXPECT_TRUE(h.posted.empty()) << name;
        CFormBase* w = nullptr;
        // The waiter has to be taken out before its handler runs. A form still in the queue counts
        // as waiting and would stay pending.
        ASSERT_TRUE(h.waiters.TakeHead(w));
        call(*w);
        EXPECT_FALSE(b->IsClosePending()) << name;
        EXPECT_EQ(h.posted.size(), 1u) << name;
        h.Pump();
        EXPECT_EQ(h.stack.Stack().size(), 1u) << name;
    }
}

TEST(FormBaseTest, CheckPendingCloseWithoutCloseLetsTheReplyThrough) {
    FakeHost h;
    FakeForm* a = h.Push("a", 1);
    // False tells the reply handler to go on with its normal work.
    EXPECT_FALSE(a->CheckPendingClose());
    EXPECT_TRUE(h.posted.empty());
}

TEST(FormBaseTest, TwoOutstandingRepliesCloseAfterTheLast) {
    FakeHost h;
    h.Push("a", 1);
    FakeForm* b = h.Push("b", 0x60001);
    h.waiters.Push(b);
    // The form holds two places in the queue. After the first reply it is still found waiting, so
    // the close stays pending until the second has been taken.
    h.waiters.Push(b);
    b->RequestClose();
    h.ReplyTransaction(0);
    EXPECT_TRUE(h.posted.empty());
    EXPECT_TRUE(b->IsClosePending());
    h.ReplyTransaction(0);
    EXPECT_EQ(h.posted.size(), 1u);
}

TEST(WaiterQueueTest, RepliesGoToWaitersInPostingOrderAndDestroyedOnesGetNone) {
    EventLog log;
    FakeForm a(log, "a", 1, 1), b(log, "b", 1, 2);
    CWaiterQueue q;
    q.Push(&a);
    q.Push(&b);
    q.Push(&a);
    // Forgetting blanks the place but does not remove it. The reply meant for b still arrives and
    // has to be used up, or the third reply would go to the wrong waiter.
    q.Forget(&b);
    CFormBase* f = nullptr;
    ASSERT_TRUE(q.TakeHead(f));
    EXPECT_EQ(f, &a);
    // True with a null form means a reply whose waiter is gone; false, as at the end of this run,
    // means nobody was waiting.
    ASSERT_TRUE(q.TakeHead(f));
    EXPECT_EQ(f, nullptr);
    EXPECT_TRUE(q.IsWaiting(&a));
    ASSERT_TRUE(q.TakeHead(f));
    EXPECT_EQ(f, &a);
    EXPECT_FALSE(q.TakeHead(f));

    // A refused request takes back its own place, not the oldest one.
    q.Push(&a);
    q.Push(&b);
    // b was queued last, so its place goes and the older one of a stays at the head.
    q.DropNewest();
    EXPECT_FALSE(q.IsWaiting(&b));
    ASSERT_TRUE(q.TakeHead(f));
    EXPECT_EQ(f, &a);
}

TEST(FuncKeyTest, EntriesKeepTheirValueUntilSetAgain) {
    CFuncKeyState keys;
    EXPECT_EQ(keys.CaptionKey(1), "IDL_RES_FUNCKEY_F2");
    EXPECT_FALSE(keys.IsCommandEnabled(0x800F));
    EXPECT_TRUE(keys.SetFuncKey(11, {true, "IDL_RES_FUNCKEY_BACK"}));
    EXPECT_TRUE(keys.IsCommandEnabled(0x800F));
    EXPECT_EQ(keys.CaptionKey(11), "IDL_RES_FUNCKEY_BACK");
    // A null caption replaces only the enabled state; the earlier caption stays.
    EXPECT_TRUE(keys.SetFuncKey(11, {false, nullptr}));
    EXPECT_FALSE(keys.IsCommandEnabled(0x800F));
    EXPECT_EQ(keys.CaptionKey(11), "IDL_RES_FUNCKEY_BACK");
    // 11 is the last index, and both neighbours of the valid range are refused. Counting from
    // index 11 at 0x800F, command 0x8010 would be index 12 and 0x8003 index -1.
    EXPECT_FALSE(keys.SetFuncKey(12, {true, "X"}));
    EXPECT_FALSE(keys.SetFuncKey(-1, {true, "X"}));
    EXPECT_FALSE(keys.IsCommandEnabled(0x8010));
    EXPECT_FALSE(keys.IsCommandEnabled(0x8003));
}

}  // namespace

namespace {

// The image is 2 at rest and alternates between 0 and 1 with each active call. Going idle resets
// the phase, so the next activity starts at 0 again, whichever image was shown last.
TEST(LampStateTest, BlinksWhileActiveAndRestsWhenIdle) {
    CLampState lamp;
    EXPECT_EQ(lamp.LampImage, 2);
    const std::pair<bool, int> steps[] = {{true, 0}, {true, 1},  {true, 0}, {false, 2},
                                          {true, 0}, {false, 2}, {false, 2}};
    for (const auto& [active, image] : steps) {
        lamp.SetActive(active);
        EXPECT_EQ(lamp.LampImage, image);
        EXPECT_EQ(lamp.LampActive, active);
    }
}

}  // namespace

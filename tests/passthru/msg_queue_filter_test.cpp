/*
 * Exercises the building blocks of the pass-through driver without a real box: the bounded message
 * queue, the filter table, the periodic message table and the request object that passes a result
 * between threads. Msg builds the short messages that the queue, filter and periodic tests feed
 * in. The queue and request tests start a second thread where blocking matters and join it before
 * the test ends. The last test posts to a device that was never opened, which shows how a request
 * ends when no command thread can take it.
 */
#include <gtest/gtest.h>

#include <thread>

#include "passthru/box_link_device.h"
#include "passthru/msg_filter.h"
#include "passthru/msg_queue.h"
#include "passthru/periodic_msg.h"
#include "passthru/request.h"
#include "passthru/zeph32_vendor.h"
#include "platform/event.h"

namespace {

// Builds a message whose bytes past the given data, and whose other fields, are zero. The data has
// to fit the record's Data array, because the copy sets no limit of its own.
PASSTHRU_MSG Msg(std::initializer_list<std::uint8_t> data) {
    PASSTHRU_MSG m{};
    m.ProtocolID = ISO14230;
    m.DataSize = data.size();
    std::size_t i = 0;
    for (std::uint8_t b : data) m.Data[i++] = b;
    return m;
}

// The value in Data[0] serves as a serial number, so the pops prove first-in, first-out order as
// well as the count.
TEST(MsgQueue, CapacityOverflowAndOrder) {
    CMsgQueue q;
    EXPECT_FALSE(q.Init(0));
    ASSERT_TRUE(q.Init(32));
    for (std::uint8_t i = 0; i < 32; ++i) {
        PASSTHRU_MSG m = Msg({i});
        EXPECT_TRUE(q.Push(&m));
    }
    EXPECT_FALSE(q.TestAndClearOverflow());
    PASSTHRU_MSG extra = Msg({99});
    // The 33rd push is refused and the message is dropped, not stored over an older one. The
    // refusal sets a flag that reading it also clears, so the second query returns false.
    EXPECT_FALSE(q.Push(&extra));
    EXPECT_TRUE(q.TestAndClearOverflow());
    EXPECT_FALSE(q.TestAndClearOverflow());
    PASSTHRU_MSG out{};
    ASSERT_TRUE(q.Pop(&out));
    EXPECT_EQ(out.Data[0], 0);
    // Popping message 0 freed one slot, and 99 takes it. The count is 32 again, and the pops below
    // give 1 to 31 and then 99, so order holds when a slot is used again.
    EXPECT_TRUE(q.Push(&extra));
    EXPECT_EQ(q.Count(), 32u);
    for (int i = 1; i < 32; ++i) {
        ASSERT_TRUE(q.Pop(&out));
        EXPECT_EQ(out.Data[0], i);
    }
    ASSERT_TRUE(q.Pop(&out));
    EXPECT_EQ(out.Data[0], 99);
    EXPECT_FALSE(q.Pop(&out));
}

TEST(MsgQueue, WaitsAndClear) {
    CMsgQueue q;
    ASSERT_TRUE(q.Init(2));
    EXPECT_EQ(q.WaitNotEmpty(0), platform::kWaitTimeout);
    EXPECT_EQ(q.WaitNotFull(0), 0);
    PASSTHRU_MSG m = Msg({1});
    // The capacity is 2, so the same message pushed twice fills the queue and the wait for room
    // has to time out.
    q.Push(&m);
    q.Push(&m);
    EXPECT_EQ(q.WaitNotFull(10), platform::kWaitTimeout);
    q.Clear();
    EXPECT_EQ(q.WaitNotFull(0), 0);
    // After a clear a reader waits until a new message comes.
    EXPECT_EQ(q.WaitNotEmpty(20), platform::kWaitTimeout);
    // The writer uses q and m by reference, so it must be joined before they leave scope. The 30
    // ms delay lets the reader start waiting first; the 5000 ms below is just an upper bound that
    // a working wake-up never nears.
    std::thread writer([&] {
        platform::SleepMs(30);
        q.Push(&m);
    });
    EXPECT_EQ(q.WaitNotEmpty(5000), 0);
    writer.join();
}

TEST(MsgFilter, PassBlockAndLimits) {
    CMsgFilterTable t;
    // The mask selects which bits count: all of byte 0 and the low half of byte 1. The message 81
    // F2 55 matches 81 02 because F2 & 0F is 02, and its third byte lies beyond the mask and is
    // not compared.
    PASSTHRU_MSG mask = Msg({0xFF, 0x0F});
    PASSTHRU_MSG pattern = Msg({0x81, 0x02});
    std::uint32_t id = 0;
    EXPECT_EQ(t.Start(3, &mask, &pattern, &id), static_cast<std::uint32_t>(ERR_NOT_SUPPORTED));
    EXPECT_EQ(t.Start(PASS_FILTER, nullptr, &pattern, &id), static_cast<std::uint32_t>(ERR_NULL_PARAMETER));
    EXPECT_EQ(t.Start(PASS_FILTER, &mask, &pattern, nullptr), static_cast<std::uint32_t>(ERR_NULL_PARAMETER));
    PASSTHRU_MSG bad = mask;
    bad.DataSize = PASSTHRU_MSG_DATA_SIZE + 1;  // a size beyond the record is refused, not read
    EXPECT_EQ(t.Start(PASS_FILTER, &bad, &pattern, &id), static_cast<std::uint32_t>(ERR_INVALID_MSG));

    PASSTHRU_MSG match = Msg({0x81, 0xF2, 0x55});
    PASSTHRU_MSG other = Msg({0x82, 0x02});
    // One byte is too short for a two-byte filter, so it does not match although that byte is
    // right.
    PASSTHRU_MSG shorter = Msg({0x81});
    EXPECT_TRUE(t.Accepts(&other));  // no filter: everything passes
    ASSERT_EQ(t.Start(PASS_FILTER, &mask, &pattern, &id), 0u);
    EXPECT_EQ(id, 1u);
    EXPECT_TRUE(t.Accepts(&match));
    EXPECT_FALSE(t.Accepts(&other));
    EXPECT_FALSE(t.Accepts(&shorter));
    EXPECT_FALSE(t.Accepts(nullptr));

    PASSTHRU_MSG blockPattern = Msg({0x81, 0xF2, 0x55});
    PASSTHRU_MSG blockMask = Msg({0xFF, 0xFF, 0xFF});
    ASSERT_EQ(t.Start(BLOCK_FILTER, &blockMask, &blockPattern, &id), 0u);
    EXPECT_EQ(id, 2u);
    // Both filters match this message, and the block filter wins over the pass filter.
    EXPECT_FALSE(t.Accepts(&match));
    // With filter 1 gone just the block filter is left. A message it does not match is accepted,
    // since the need to match a pass filter ends with the last pass filter.
    EXPECT_EQ(t.Stop(1), 0u);
    EXPECT_TRUE(t.Accepts(&other));
    // Three ids that name no running filter: 1 was just stopped, 0 lies below the first id and 11
    // above the tenth slot.
    EXPECT_EQ(t.Stop(1), static_cast<std::uint32_t>(ERR_INVALID_MSG_ID));
    EXPECT_EQ(t.Stop(0), static_cast<std::uint32_t>(ERR_INVALID_MSG_ID));
    EXPECT_EQ(t.Stop(11), static_cast<std::uint32_t>(ERR_INVALID_MSG_ID));

    // Ten slots: the eleventh is refused; a freed id is taken again.
    EXPECT_EQ(t.Clear(), 0u);
    for (std::uint32_t k = 1; k <= 10; ++k) {
        ASSERT_EQ(t.Start(PASS_FILTER, &mask, &pattern, &id), 0u);
        EXPECT_EQ(id, k);
    }
    EXPECT_EQ(t.Start(PASS_FILTER, &mask, &pattern, &id), static_cast<std::uint32_t>(ERR_EXCEEDED_LIMIT));
    EXPECT_EQ(t.Stop(3), 0u);
    ASSERT_EQ(t.Start(PASS_FILTER, &mask, &pattern, &id), 0u);
    EXPECT_EQ(id, 3u);
}

// An empty mask compares no bytes, so the filter matches whatever arrives: as a pass filter it
// lets the message in, as a block filter it keeps it out.
TEST(MsgFilter, EmptyPatterns) {
    PASSTHRU_MSG empty = Msg({});
    PASSTHRU_MSG any = Msg({1, 2});
    std::uint32_t id;
    CMsgFilterTable pass;
    ASSERT_EQ(pass.Start(PASS_FILTER, &empty, &empty, &id), 0u);
    EXPECT_TRUE(pass.Accepts(&any));
    CMsgFilterTable block;
    ASSERT_EQ(block.Start(BLOCK_FILTER, &empty, &empty, &id), 0u);
    EXPECT_FALSE(block.Accepts(&any));
}

TEST(Request, WaitHandlesAreNotDuplicated) {
    CRequest r;
    ASSERT_TRUE(r.CreateEvents());
    auto stop = std::make_shared<platform::CEvent>();
    // A reused request is handed the same stop event again and again.
    for (int i = 0; i < 20; ++i) EXPECT_TRUE(r.AddWaitHandles(1, &stop));
    EXPECT_EQ(r.GetWaitHandles().size(), 2u);  // cancel + stop
    std::vector<EventPtr> many;
    for (int i = 0; i < 8; ++i) many.push_back(std::make_shared<platform::CEvent>());
    // Eight events and the request's own cancel event would make nine, one over the limit of 8.
    // The call takes none of them and leaves the earlier list as it was.
    EXPECT_FALSE(r.AddWaitHandles(many.size(), many.data()));
    EXPECT_EQ(r.GetWaitHandles().size(), 2u);
    // Eight is cancel plus the seven new events. The earlier stop event has been replaced, since
    // keeping it would give nine.
    EXPECT_TRUE(r.AddWaitHandles(7, many.data()));
    EXPECT_EQ(r.GetWaitHandles().size(), 8u);
}

TEST(Request, WaitCompletesOrTimesOut) {
    auto r = std::make_shared<CRequest>();
    ASSERT_TRUE(r->CreateEvents());
    // The worker holds its own shared pointer, so the request stays alive for as long as either
    // thread uses it.
    std::thread worker([r] {
        platform::SleepMs(20);
        r->Complete(0x1234);
    });
    EXPECT_EQ(r->Wait(kInfinite), 0x1234u);
    worker.join();
    // Rearm readies the same request for another round. Nothing completes it this time, so the 10
    // ms run out and the wait itself marks the request cancelled.
    r->Rearm();
    EXPECT_FALSE(r->IsCancelled());
    EXPECT_EQ(r->Wait(10), static_cast<std::uint32_t>(ERR_TIMEOUT));
    EXPECT_TRUE(r->IsCancelled());  // the command thread sees the caller gave up
}

TEST(PeriodicMsgTable, StartChecks) {
    CPeriodicMsgTable none(nullptr);
    PASSTHRU_MSG m = Msg({1});
    std::uint32_t id = 0;
    // The message, id and interval are all given, so the missing device is what the error reports.
    EXPECT_EQ(none.Start(&m, &id, 100), static_cast<std::uint32_t>(ERR_DEVICE_NOT_CONNECTED));
    // Nothing was started, so no id is valid, whether it is 0, 1 or 2.
    EXPECT_EQ(none.Stop(1), static_cast<std::uint32_t>(ERR_INVALID_MSG_ID));
    EXPECT_EQ(none.GetMessage(0, &m), static_cast<std::uint32_t>(ERR_INVALID_MSG_ID));
    EXPECT_EQ(none.GetMessage(2, &m), static_cast<std::uint32_t>(ERR_INVALID_MSG_ID));
}

TEST(Request, PostToAStoppedDeviceCompletesAtOnce) {
    CBoxLinkDevice device;  // never opened: no command thread
    auto request = std::make_shared<CGetConfigRequest>();
    ASSERT_TRUE(request->CreateEvents());
    EXPECT_EQ(device.Post(PTM_GET_CONFIG, request), static_cast<std::uint32_t>(ERR_DEVICE_NOT_CONNECTED));
    // Post has already completed the request with the same error it returned, so even a wait of 0
    // ms gets a result. A caller that ignores Post's return value and waits is not left hanging.
    EXPECT_EQ(request->Wait(0), static_cast<std::uint32_t>(ERR_DEVICE_NOT_CONNECTED));
    // A request without events (a queued write) is simply let go.
    EXPECT_EQ(device.Post(PTM_TRANSMIT, std::make_shared<CTransmitRequest>()),
              static_cast<std::uint32_t>(ERR_DEVICE_NOT_CONNECTED));
}

}  // namespace

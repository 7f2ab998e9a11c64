#include "core/items/sample_buffer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/items/ctrl_data_list_item.h"
#include "platform/archive.h"
#include "tests/support/db_tables.h"
#include "tests/support/hex.h"

namespace {

std::uint32_t g_now = 0;
std::uint32_t FakeTick() {
    return g_now;
}

std::vector<CCtrlDataListItem> Items(
    std::initializer_list<std::pair<std::uint32_t, std::uint32_t>> idAndLength) {
    std::vector<CCtrlDataListItem> items;
    for (const auto& [id, length] : idAndLength) {
        CCtrlDataListItem item;
        item.m_nItemId = id;
        item.m_nLength = length;
        items.push_back(item);
    }
    return items;
}

void SetRaw(CCtrlDataListItem& item, std::uint32_t v) {
    for (std::uint32_t i = 0; i < item.m_nLength; ++i)
        item.m_RawBytes[i] = static_cast<std::uint8_t>(v >> (8 * (item.m_nLength - 1 - i)));
}

std::vector<std::uint8_t> ReadHexFixture(const std::string& name) {
    const char* dir = std::getenv("QUENTA_TEST_DATA");
    EXPECT_NE(dir, nullptr);
    bool readable = false;
    std::vector<std::uint8_t> bytes =
        testhex::ReadFile(std::string(dir ? dir : ".") + "/sample_buffer/" + name, &readable);
    EXPECT_TRUE(readable) << name;
    return bytes;
}

class SampleBufferTest : public ::testing::Test {
protected:
    SampleBufferTest() { buffer_.SetTickSource(&FakeTick); }
    void Append(std::uint32_t time, std::uint32_t flags = 0, std::uint32_t value = 0) {
        g_now = 5000 + time;
        for (CCtrlDataListItem& item : items_) SetRaw(item, value);
        SAMPLE_INFO info;
        info.nFlags = flags;
        ASSERT_EQ(buffer_.Append(items_, info), 0);
    }

    ScopedDictionary dict_{StandardTexts()};
    CSampleBuffer buffer_;
    std::vector<CCtrlDataListItem> items_ = Items({{0x100001, 1}, {0x100002, 2}});
};

TEST_F(SampleBufferTest, EmptyBufferAfterReset) {
    EXPECT_EQ(buffer_.GetCapacity(), SAMPLE_CAPACITY);
    EXPECT_EQ(buffer_.GetName(), "(no data)");
    EXPECT_EQ(buffer_.GetSlot(0), -1);
    EXPECT_EQ(buffer_.GetSample(SAMPLE_OLDEST), nullptr);
    EXPECT_EQ(buffer_.FindByTime(0, 0), nullptr);
    EXPECT_NE(buffer_.GetChangeStamp(), 0u);
}

TEST_F(SampleBufferTest, RingWrapsAndSpecialNumbersFollow) {
    buffer_.Init(items_, SAMPLE_CAPACITY);
    for (std::uint32_t i = 0; i < SAMPLE_CAPACITY + 1; ++i) Append(i * 10, 0, i & 0xFF);
    EXPECT_EQ(buffer_.GetSlot(0), -1);
    EXPECT_EQ(buffer_.GetSample(0), nullptr);
    ASSERT_NE(buffer_.GetSample(SAMPLE_OLDEST), nullptr);
    EXPECT_EQ(buffer_.GetSample(SAMPLE_OLDEST)->nSample, 1u);
    EXPECT_EQ(buffer_.GetSample(SAMPLE_NEWEST)->nSample, SAMPLE_CAPACITY);
    EXPECT_EQ(buffer_.GetSlot(SAMPLE_CAPACITY), 0);
    EXPECT_EQ(buffer_.GetSlot(SAMPLE_CAPACITY + 1), -1);
    EXPECT_EQ(buffer_.GetSample(SAMPLE_MARKED), nullptr);
    EXPECT_EQ(buffer_.FindFirstMarked(), SAMPLE_NONE);
    EXPECT_TRUE(buffer_.IsWrapped());
    EXPECT_EQ(buffer_.GetOldestTime(), 10u);
    EXPECT_EQ(buffer_.GetNewestTime(), SAMPLE_CAPACITY * 10);
    std::uint32_t v = 0;
    ASSERT_EQ(buffer_.GetValue(SAMPLE_CAPACITY - 1, 0x100002, &v), 0);
    EXPECT_EQ(v, (SAMPLE_CAPACITY - 1) & 0xFF);
    EXPECT_EQ(buffer_.GetValue(0, 0x100002, &v), 1);
    EXPECT_EQ(buffer_.GetValue(5, 0x999999, &v), 1);
}

TEST_F(SampleBufferTest, TriggerMarkAndSamplesSinceTrigger) {
    buffer_.Init(items_, 4);
    Append(0);
    Append(10);
    EXPECT_EQ(buffer_.m_nSamplesSinceTrigger, 0u);
    Append(20, SAMPLE_FLAG_TRIGGER);
    EXPECT_EQ(buffer_.m_nSamplesSinceTrigger, 1u);
    Append(30, SAMPLE_FLAG_TRIGGER);  // a later mark does not restart the count
    Append(40);
    EXPECT_EQ(buffer_.m_nSamplesSinceTrigger, 3u);
    EXPECT_EQ(buffer_.FindFirstMarked(), 2);
    EXPECT_EQ(buffer_.GetSample(SAMPLE_MARKED)->nSample, 2u);
    Append(50);
    Append(60);  // sample 2 is overwritten, 3 still has a mark
    EXPECT_EQ(buffer_.FindFirstMarked(), 3);
}

TEST_F(SampleBufferTest, SignedChannelsStoreOffsetBinaryAndTrackRange) {
    items_[0].m_nFlags = ITEM_FLAG_SIGNED;
    buffer_.Init(items_, 10);
    g_now = 1;
    SAMPLE_INFO info;
    items_[0].m_RawBytes[0] = 0xFF;
    buffer_.Append(items_, info);
    EXPECT_EQ(items_[0].m_RawBytes[0], 0x7F);  // written back into the item
    items_[0].m_RawBytes[0] = 0x00;
    buffer_.Append(items_, info);
    std::uint32_t v = 0;
    buffer_.GetValue(0, 0x100001, &v);
    EXPECT_EQ(v, 0x7Fu);
    buffer_.GetValue(1, 0x100001, &v);
    EXPECT_EQ(v, 0x80u);
    EXPECT_EQ(buffer_.GetChannelMin(0x100001), 0x7Fu);
    EXPECT_EQ(buffer_.GetChannelMax(0x100001), 0x80u);
    EXPECT_EQ(buffer_.GetChannelMin(0x999), 0xFFFFFFFFu);
    EXPECT_EQ(buffer_.GetChannelMax(0x999), 0u);
}

TEST_F(SampleBufferTest, ItemsInAnotherOrderStillFindTheirChannels) {
    buffer_.Init(items_, 10);
    std::vector<CCtrlDataListItem> swapped = {items_[1], items_[0]};
    SetRaw(swapped[0], 0x1234);
    SetRaw(swapped[1], 0x56);
    buffer_.Append(swapped, SAMPLE_INFO{});
    std::uint32_t v = 0;
    buffer_.GetValue(0, 0x100002, &v);
    EXPECT_EQ(v, 0x1234u);
    buffer_.GetValue(0, 0x100001, &v);
    EXPECT_EQ(v, 0x56u);
}

TEST_F(SampleBufferTest, FindByTimeTakesTheLastSampleAtOrBefore) {
    buffer_.Init(items_, 10);
    for (std::uint32_t t : {0u, 100u, 200u, 200u, 200u, 300u}) Append(t);
    EXPECT_EQ(buffer_.FindByTime(150, 0)->nSample, 1u);
    EXPECT_EQ(buffer_.FindByTime(150, 120), nullptr);
    EXPECT_EQ(buffer_.FindByTime(200, 0)->nSample, 4u);  // the latest of equal stamps
    EXPECT_EQ(buffer_.FindByTime(5000, 0)->nSample, 5u);
    EXPECT_EQ(buffer_.FindByTime(0, 0)->nSample, 0u);
    buffer_.SetStartTime(1000);
    EXPECT_EQ(buffer_.GetOldestTime(), 1000u);
    EXPECT_EQ(buffer_.GetNewestTime(), 1300u);
    EXPECT_EQ(buffer_.FindByTime(999, 0), nullptr);
    EXPECT_EQ(buffer_.FindByTime(1150, 0)->nSample, 1u);
}

TEST_F(SampleBufferTest, CapacityZeroRefusesSamplesWithoutFaulting) {
    buffer_.Init(items_, 0);
    EXPECT_EQ(buffer_.Append(items_, SAMPLE_INFO{}), 1);
    EXPECT_EQ(buffer_.GetSlot(SAMPLE_NEWEST), -1);
    EXPECT_EQ(buffer_.FindByTime(0, 0), nullptr);
    CSampleCursor cursor(&buffer_);
    EXPECT_EQ(cursor.GetIndex(), SAMPLE_OLDEST);
    EXPECT_FALSE(cursor.Move(1));
    platform::CArchiveWriter w;
    buffer_.Save(w);
    platform::CArchiveReader r(w.Data());
    CSampleBuffer loaded;
    loaded.Load(r, "empty.pds");
    EXPECT_EQ(loaded.GetCapacity(), 0u);
}

TEST_F(SampleBufferTest, ChangeStampIsAGenerationCounter) {
    buffer_.Init(items_, 10);
    g_now = 77;  // the clock standing still must not hide a change
    std::uint32_t before = buffer_.GetChangeStamp();
    buffer_.Append(items_, SAMPLE_INFO{});
    EXPECT_NE(buffer_.GetChangeStamp(), before);
    before = buffer_.GetChangeStamp();
    buffer_.Append(items_, SAMPLE_INFO{});
    EXPECT_NE(buffer_.GetChangeStamp(), before);
    EXPECT_NE(buffer_.GetChangeStamp(), 0u);
}

TEST_F(SampleBufferTest, NewestFlagsAreReplacedOnlyOnTheNewestSample) {
    buffer_.Init(items_, 3);
    EXPECT_FALSE(buffer_.SetNewestFlags(SAMPLE_FLAG_TRIGGER));
    Append(0, SAMPLE_FLAG_POST_COUNT);
    Append(10, SAMPLE_FLAG_POST_COUNT);
    Append(20, SAMPLE_FLAG_POST_COUNT);
    Append(30, SAMPLE_FLAG_POST_COUNT);  // wrapped: the newest lives in slot 0
    const std::uint32_t before = buffer_.GetChangeStamp();
    ASSERT_TRUE(buffer_.SetNewestFlags(SAMPLE_FLAG_TRIGGER));
    EXPECT_NE(buffer_.GetChangeStamp(), before);
    EXPECT_EQ(buffer_.GetSample(SAMPLE_NEWEST)->nFlags, SAMPLE_FLAG_TRIGGER);
    EXPECT_EQ(buffer_.GetSample(2)->nFlags, SAMPLE_FLAG_POST_COUNT);
    EXPECT_EQ(buffer_.FindFirstMarked(), 3);
}

TEST_F(SampleBufferTest, RenumberedChannelKeepsItsValuesAndRefusesCollisions) {
    buffer_.Init(items_, 10);
    Append(0, 0, 0x11);
    Append(10, 0, 0x22);
    const std::uint32_t before = buffer_.GetChangeStamp();
    ASSERT_TRUE(buffer_.RenumberChannel(0x100001, 0x100009));
    EXPECT_NE(buffer_.GetChangeStamp(), before);
    EXPECT_EQ(buffer_.FindChannel(0x100001), nullptr);
    std::uint32_t v = 0;
    ASSERT_EQ(buffer_.GetValue(1, 0x100009, &v), 0);
    EXPECT_EQ(v, 0x22u);
    ASSERT_EQ(buffer_.GetValue(1, 0x100002, &v), 0);
    EXPECT_EQ(v, 0x22u);

    EXPECT_FALSE(buffer_.RenumberChannel(0x100009, 0x100002));  // taken
    EXPECT_FALSE(buffer_.RenumberChannel(0x100001, 0x100003));  // gone
    EXPECT_NE(buffer_.FindChannel(0x100009), nullptr);
    EXPECT_NE(buffer_.FindChannel(0x100002), nullptr);

    // The new id is what the archive keeps.
    platform::CArchiveWriter out;
    buffer_.Save(out);
    std::vector<std::uint8_t> image = out.Take();
    platform::CArchiveReader in(image);
    CSampleBuffer copy;
    copy.Load(in, "copy.pds");
    ASSERT_EQ(copy.GetValue(SAMPLE_NEWEST, 0x100009, &v), 0);
    EXPECT_EQ(v, 0x22u);
}

TEST_F(SampleBufferTest, CursorsWithOffsets) {
    buffer_.Init(items_, 100);
    for (std::uint32_t i = 0; i < 10; ++i) Append(i * 100, 0, i);  // times 0..900

    CSampleCursor cursor(&buffer_);
    EXPECT_EQ(cursor.GetIndex(), 0);
    EXPECT_TRUE(cursor.Move(3));
    EXPECT_EQ(cursor.GetIndex(), 3);
    EXPECT_EQ(cursor.GetTime(), 300u);
    EXPECT_EQ(cursor.GetWindowStart(), 201u);
    std::uint32_t v = 0;
    ASSERT_EQ(cursor.GetValue(0x100001, &v), 0);
    EXPECT_EQ(v, 3u);
    EXPECT_FALSE(cursor.Move(100));
    EXPECT_EQ(cursor.GetIndex(), 3);

    CSampleCursor late(&buffer_);
    late.SetTimeOffset(500);
    late.SetTime(200, 200);  // before the data with offset +500
    EXPECT_EQ(late.GetIndex(), SAMPLE_OLDEST);
    EXPECT_TRUE(late.Move(1));  // from before the data to sample 0
    EXPECT_EQ(late.GetIndex(), 0);
    EXPECT_EQ(late.GetTime(), 500u);
    late.SetTime(1250, 1201);
    EXPECT_EQ(late.GetIndex(), 7);
    late.SetTime(5000, 4900);
    EXPECT_EQ(late.GetIndex(), SAMPLE_NEWEST);
    EXPECT_FALSE(late.Move(-1));

    CSampleCursor early(&buffer_);
    early.SetTimeOffset(-250);
    EXPECT_EQ(early.SetIndex(2), 1);  // 200 - 250 would lie before time 0
    ASSERT_EQ(early.SetIndex(5), 0);
    EXPECT_EQ(early.GetTime(), 250u);
    EXPECT_EQ(early.GetWindowStart(), 151u);
    EXPECT_EQ(early.GetIndex(), 5);
    Append(1000, 0, 10);  // a change invalidates the cached number
    EXPECT_EQ(early.GetIndex(), 5);
    EXPECT_EQ(early.GetSampleFlags(), 0u);

    CSampleCursor detached;
    EXPECT_EQ(detached.GetIndex(), SAMPLE_OLDEST);
    EXPECT_EQ(detached.SetIndex(0), 1);
    EXPECT_EQ(detached.GetSample(), nullptr);
    EXPECT_EQ(detached.GetValue(0x100001, &v), 1);
    detached.Attach(&buffer_);
    EXPECT_EQ(detached.GetIndex(), 0);
}

TEST_F(SampleBufferTest, CursorBeforeAWrappedRingStepsToTheOldestRetainedSample) {
    buffer_.Init(items_, 4);
    for (std::uint32_t i = 0; i < 10; ++i) Append(i * 100, 0, i);  // retained: 6..9
    CSampleCursor cursor(&buffer_);
    cursor.SetTime(0, 0);  // before the retained data
    ASSERT_EQ(cursor.GetIndex(), SAMPLE_OLDEST);
    EXPECT_TRUE(cursor.Move(1));
    EXPECT_EQ(cursor.GetIndex(), 6);
    EXPECT_EQ(cursor.GetTime(), 600u);
    EXPECT_TRUE(cursor.Move(1));
    EXPECT_EQ(cursor.GetIndex(), 7);
}

TEST_F(SampleBufferTest, CursorOverEqualStampsKeepsAValidWindow) {
    buffer_.Init(items_, 10);
    for (std::uint32_t t : {0u, 100u, 100u, 200u}) Append(t);
    CSampleCursor cursor(&buffer_);
    ASSERT_EQ(cursor.SetIndex(2), 0);
    EXPECT_LE(cursor.GetWindowStart(), cursor.GetTime());
    EXPECT_EQ(cursor.GetIndex(), 2);
    EXPECT_TRUE(cursor.Move(1));
    EXPECT_EQ(cursor.GetIndex(), 3);
}

TEST_F(SampleBufferTest, SaveWritesTheGoldenLayout) {
    buffer_.Init(items_, SAMPLE_CAPACITY);
    buffer_.m_nTriggerType = 3;
    buffer_.m_nRecorderSetting = 7;
    buffer_.m_nFormId = 0x80020000;
    const std::uint32_t values[][2] = {{0x10, 0x0102}, {0x20, 0x0304}, {0x30, 0xFFFE}};
    const std::uint32_t times[] = {1000, 1100, 1250};
    for (int i = 0; i < 3; ++i) {
        g_now = times[i];
        SetRaw(items_[0], values[i][0]);
        SetRaw(items_[1], values[i][1]);
        SAMPLE_INFO info;
        if (i == 1) {
            info.nFlags = SAMPLE_FLAG_TRIGGER;
            info.nDtcCount = 1;
            info.wDtc[0] = 0x0105;
            info.bStatus[0] = 0x60;
        }
        buffer_.Append(items_, info);
    }
    platform::CArchiveWriter w;
    EXPECT_EQ(buffer_.Save(w), 1);
    EXPECT_EQ(w.Data(), ReadHexFixture("two_channels.hex"));
}

TEST_F(SampleBufferTest, LoadReadsTheGoldenLayout) {
    const std::vector<std::uint8_t> bytes = ReadHexFixture("two_channels.hex");
    platform::CArchiveReader r(bytes);
    ASSERT_EQ(buffer_.Load(r, "/data/run.pds"), 1);
    EXPECT_TRUE(r.AtEnd());
    EXPECT_EQ(buffer_.GetName(), "/data/run.pds");
    EXPECT_EQ(buffer_.GetCapacity(), 3u);
    EXPECT_EQ(buffer_.GetTotal(), 3u);
    EXPECT_TRUE(buffer_.IsWrapped());
    EXPECT_EQ(buffer_.m_nTriggerType, 3u);
    EXPECT_EQ(buffer_.m_nSamplesSinceTrigger, 2u);
    EXPECT_EQ(buffer_.m_nRecorderSetting, 7u);
    EXPECT_EQ(buffer_.m_nFormId, 0x20000u);
    EXPECT_EQ(buffer_.GetNewestTime(), 250u);
    EXPECT_EQ(buffer_.GetSample(1)->wDtc[0], 0x0105);
    EXPECT_EQ(buffer_.GetSample(1)->bStatus[0], 0x60);
    EXPECT_EQ(buffer_.FindFirstMarked(), 1);
    std::uint32_t v = 0;
    buffer_.GetValue(2, 0x100002, &v);
    EXPECT_EQ(v, 0xFFFEu);
    EXPECT_EQ(buffer_.GetChannelMin(0x100002), 0x0102u);
    EXPECT_EQ(buffer_.GetChannelMax(0x100002), 0xFFFEu);
    EXPECT_EQ(buffer_.GetChannelMin(0x100001), 0x10u);
}

TEST_F(SampleBufferTest, WrappedBufferSavesOldestFirstAndLoadsRenumbered) {
    buffer_.Init(items_, 5);
    for (std::uint32_t i = 0; i < 8; ++i) Append(1000 + i * 10, 0, i);
    platform::CArchiveWriter w;
    buffer_.Save(w);
    CSampleBuffer loaded;
    platform::CArchiveReader r(w.Data());
    loaded.Load(r, "");
    EXPECT_EQ(loaded.GetName(), "***");
    ASSERT_EQ(loaded.GetTotal(), 5u);
    for (std::int32_t n = 0; n < 5; ++n) {
        const SAMPLE_INFO* s = loaded.GetSample(n);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->nSample, static_cast<std::uint32_t>(n));
        EXPECT_EQ(s->nTime, static_cast<std::uint32_t>(n) * 10);
        std::uint32_t v = 0;
        loaded.GetValue(n, 0x100002, &v);
        EXPECT_EQ(v, static_cast<std::uint32_t>(n) + 3);
    }
}

TEST_F(SampleBufferTest, EmptyBufferSavesAndLoadsAsEmptyFullBuffer) {
    platform::CArchiveWriter w;
    buffer_.Save(w);
    EXPECT_EQ(w.Size(), 32u);
    platform::CArchiveReader r(w.Data());
    buffer_.Load(r, "x");
    EXPECT_EQ(buffer_.GetCapacity(), 0u);
    EXPECT_EQ(buffer_.GetNewestTime(), 0u);
    EXPECT_TRUE(buffer_.IsWrapped());
}

void PutU32(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
}

TEST_F(SampleBufferTest, MalformedArchivesAreRefusedAndLeaveTheBufferEmpty) {
    const std::vector<std::uint8_t> good = ReadHexFixture("two_channels.hex");
    ASSERT_EQ(good.size(), 32u + 3 * 22 + 11 + 14);
    const std::size_t channel0 = 32 + 3 * 22;
    const std::size_t channel1 = channel0 + 11;
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        platform::ArchiveError::Kind kind;
    };
    std::vector<Case> cases;
    auto with = [&](const char* name, std::size_t at, std::uint32_t v, platform::ArchiveError::Kind kind) {
        std::vector<std::uint8_t> b = good;
        PutU32(b, at, v);
        cases.push_back({name, b, kind});
    };
    using K = platform::ArchiveError;
    cases.push_back({"empty", {}, K::kEndOfFile});
    cases.push_back(
        {"cut inside a value", std::vector<std::uint8_t>(good.begin(), good.end() - 1), K::kBadValue});
    cases.push_back(
        {"cut inside the header", std::vector<std::uint8_t>(good.begin(), good.begin() + 20), K::kEndOfFile});
    with("newer schema", 0, 3, K::kBadSchema);
    with("huge sample count", 24, 0x7FFFFFFF, K::kBadValue);
    with("huge channel count", 20, 0x40000000, K::kBadValue);
    with("huge bytes per sample", 28, 0xFFFFFFFF, K::kBadValue);
    with("channel size 0", channel0 + 4, 0, K::kBadValue);
    with("channel size 5", channel1 + 4, 5, K::kBadValue);
    with("sizes above bytes per sample", channel1 + 4, 3, K::kBadValue);
    with("sizes below bytes per sample", 28, 4, K::kBadValue);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CSampleBuffer b;
        b.SetTickSource(&FakeTick);
        std::vector<CCtrlDataListItem> items = Items({{1, 1}});
        b.Init(items, 5);
        b.Append(items, SAMPLE_INFO{});
        platform::CArchiveReader r(c.bytes);
        try {
            b.Load(r, "bad.pds");
            ADD_FAILURE() << "accepted";
        } catch (const platform::ArchiveError& e) {
            EXPECT_EQ(e.kind(), c.kind) << e.what();
        }
        EXPECT_EQ(b.GetTotal(), 0u);
        EXPECT_EQ(b.GetChannelCount(), 0u);
        EXPECT_EQ(b.GetName(), "(no data)");
    }
}

TEST_F(SampleBufferTest, OlderSchemaKeepsTheFormId) {
    std::vector<std::uint8_t> bytes = {1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 9, 0, 0, 0};
    bytes.resize(bytes.size() + 12, 0);  // no channels, no samples
    buffer_.m_nFormId = 0x20000;
    platform::CArchiveReader r(bytes);
    buffer_.Load(r, "old.pds");
    EXPECT_EQ(buffer_.m_nFormId, 0x20000u);
    EXPECT_EQ(buffer_.m_nRecorderSetting, 9u);
    EXPECT_TRUE(r.AtEnd());
}

}  // namespace

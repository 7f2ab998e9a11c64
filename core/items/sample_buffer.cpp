/*
 * Keeps the latest samples in a ring, with one block of bytes per item, and lets cursors find
 * their place in it by time. Init lays out the blocks before Append fills them; sample n goes to
 * slot n % m_nCapacity and stays until a later one overwrites it. Save writes the ring oldest
 * first, and Load rebuilds it as a full ring that starts at sample 0 and time 0. Touch moves a
 * stamp when the contents change, and CSampleCursor reuses its cached sample number only while
 * that stamp stays the same.
 */
#include "core/items/sample_buffer.h"

#include <algorithm>
#include <chrono>
#include <cstring>

#include "core/items/ctrl_data_list_item.h"
#include "core/items/item_text.h"
#include "platform/archive.h"
#include "platform/byte_order.h"

namespace {

// The 32-bit millisecond count wraps after about 49.7 days. Append uses only unsigned differences
// from the first tick, which stay right across one wrap.
std::uint32_t SteadyTick() {
    using namespace std::chrono;
    return static_cast<std::uint32_t>(
        duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

}  // namespace

CSampleBuffer::CSampleBuffer() : m_pfnTick(&SteadyTick) {
    // Set here because Reset leaves the form id alone, and loading an older schema keeps whatever
    // id the buffer has.
    m_nFormId = 0;
    Reset();
}

CSampleBuffer::~CSampleBuffer() = default;

// Whatever alters samples or channels has to call this, or a cursor goes on answering from its
// cache.
void CSampleBuffer::Touch() {
    ++m_nChangeStamp;
    if (m_nChangeStamp == 0) m_nChangeStamp = 1;  // 0 means "never computed" to the cursors
}

// The change stamp runs on instead of starting over; a restarted stamp could equal one that a
// cursor still holds. The sample store is left empty although the capacity is set, so Init has to
// follow before Append.
void CSampleBuffer::Reset() {
    m_Channels.clear();
    m_Samples.clear();
    m_Data.clear();
    m_nBytesPerSample = 0;
    m_nTotal = 0;
    m_bWrapped = false;
    m_nSamplesSinceTrigger = 0;
    m_nTriggerType = 0;
    m_nRecorderSetting = 0;
    m_nCapacity = SAMPLE_CAPACITY;
    m_nStartTick = 0;
    m_nOldestTime = 0;
    m_nNewestTime = 0;
    m_nTriggerSlot = 0;
    Touch();
    m_strName = ItemText("IDL_FILENAME_NODATA");
}

// Each channel owns a block of nSize * capacity bytes. Items of 2 and 1 bytes with capacity 100
// get blocks at 0 and 200, 3 bytes per sample and 300 bytes in all.
void CSampleBuffer::Init(const std::vector<CCtrlDataListItem>& items, std::uint32_t capacity) {
    Reset();
    std::uint32_t region = 0;
    for (const CCtrlDataListItem& item : items) {
        // Such an item gets no channel, and Append skips it when it finds none.
        if (item.m_nLength < 1 || item.m_nLength > 4) continue;
        SAMPLE_CHANNEL ch;
        ch.nItemId = item.m_nItemId;
        ch.nSize = item.m_nLength;
        ch.nRegion = region;
        // Reversed limits, so the first value stored replaces both.
        ch.nMax = 0;
        ch.nMin = 0xFFFFFFFF;
        region += ch.nSize * capacity;
        m_nBytesPerSample += ch.nSize;
        m_Channels.push_back(ch);
    }
    m_nCapacity = capacity;
    m_Samples.assign(capacity, SAMPLE_INFO{});
    m_Data.assign(static_cast<std::size_t>(capacity) * m_nBytesPerSample, 0);
    Touch();
}

// Stores one value per channel in the next slot, then stamps the record and advances the count. It
// returns 0 on success and 1 for a buffer without capacity.
int CSampleBuffer::Append(std::vector<CCtrlDataListItem>& items, const SAMPLE_INFO& info) {
    if (m_nCapacity == 0) return 1;
    const std::uint32_t s = m_nTotal % m_nCapacity;
    // Init lays the channels out in item order, so the item at the same index
    // is tried before a search.
    SAMPLE_CHANNEL* const channels = m_Channels.data();
    const std::size_t nChannels = m_Channels.size();
    std::uint8_t* const data = m_Data.data();
    CCtrlDataListItem* const first = items.data();
    const std::size_t nItems = items.size();
    for (std::size_t i = 0; i < nItems; ++i) {
        CCtrlDataListItem& item = first[i];
        SAMPLE_CHANNEL* ch = channels + i;
        // An item that Init skipped shifts the later channels by one place, and then the search
        // takes over.
        if (i >= nChannels || ch->nItemId != item.m_nItemId) {
            ch = const_cast<SAMPLE_CHANNEL*>(FindChannel(item.m_nItemId));
            if (ch == nullptr) continue;
        }
        const std::uint32_t size = ch->nSize;
        // Points at the least significant byte of slot s; the other bytes are stored downwards
        // from it.
        std::uint8_t* const last = data + ch->nRegion + static_cast<std::size_t>(s) * size + size - 1;
        // 64 regions are more streams than the hardware follows, so fetch
        // ahead (an address past the end is only a hint, never read).
        __builtin_prefetch(reinterpret_cast<const void*>(reinterpret_cast<std::uintptr_t>(last) + 256), 1);
        // The four raw bytes read at once; the value is the first `size` of them.
        const std::uint32_t shift = 32 - 8 * size;
        std::uint8_t* const raw = item.m_RawBytes;
        const std::uint32_t word = platform::ReadU32BE(raw);
        // Signed values turn into offset binary: the sign bit flips.
        const std::uint32_t sign = (item.m_nFlags & ITEM_FLAG_SIGNED) ? 1u << (8 * size - 1) : 0;
        const std::uint32_t v = (word >> shift) ^ sign;
        // The item's own bytes are rewritten to the stored form as well. They need fresh data
        // before the next Append, since a second flip would undo the first.
        if (sign != 0) {
            const std::uint32_t back = word ^ (sign << shift);
            raw[0] = static_cast<std::uint8_t>(back >> 24);
            raw[1] = static_cast<std::uint8_t>(back >> 16);
            raw[2] = static_cast<std::uint8_t>(back >> 8);
            raw[3] = static_cast<std::uint8_t>(back);
        }
        // Big-endian, least significant byte last; stores past the value's
        // size go to a scratch byte, so no branch depends on the size.
        std::uint8_t scratch[3];
        *last = static_cast<std::uint8_t>(v);
        *(size > 1 ? last - 1 : &scratch[0]) = static_cast<std::uint8_t>(v >> 8);
        *(size > 2 ? last - 2 : &scratch[1]) = static_cast<std::uint8_t>(v >> 16);
        *(size > 3 ? last - 3 : &scratch[2]) = static_cast<std::uint8_t>(v >> 24);
        // These limits cover every value appended since Init, including those the ring has
        // overwritten since.
        ch->nMax = v > ch->nMax ? v : ch->nMax;
        ch->nMin = v < ch->nMin ? v : ch->nMin;
    }

    // Zero means no trigger yet. The first flagged sample fixes the slot and counts as 1; later
    // trigger flags only add to the count.
    if (m_nSamplesSinceTrigger != 0) {
        ++m_nSamplesSinceTrigger;
    } else if (info.nFlags & SAMPLE_FLAG_TRIGGER) {
        m_nTriggerSlot = s;
        m_nSamplesSinceTrigger = 1;
    }

    const std::uint32_t now = Now();
    if (m_nTotal == 0) {
        m_nStartTick = now;
        m_nOldestTime = 0;
        m_bWrapped = false;
    } else {
        if (s == 0) m_bWrapped = true;
        // Slot s is about to be overwritten, so the oldest survivor is the next one. With capacity
        // 4, sample 5 goes to slot 1 and sample 2 in slot 2 becomes the oldest.
        if (m_bWrapped) m_nOldestTime = m_Samples[(s + 1) % m_nCapacity].nTime;
    }

    SAMPLE_INFO& rec = m_Samples[s];
    rec = info;
    // The number and the time always come from the buffer; those in info are overwritten.
    rec.nSample = m_nTotal;
    rec.nTime = now - m_nStartTick;
    m_nNewestTime = rec.nTime;
    // With a single slot, the next slot is the one just replaced, so the time read above was that
    // of the lost sample.
    if (m_nCapacity == 1) m_nOldestTime = rec.nTime;
    ++m_nTotal;
    Touch();
    return 0;
}

// Searches the retained samples from the oldest on and returns a sample number, not a slot.
std::int32_t CSampleBuffer::FindFirstMarked() const {
    const std::uint32_t first = OldestNumber();
    for (std::uint32_t n = first; n < m_nTotal; ++n) {
        if (m_Samples[n % m_nCapacity].nFlags & SAMPLE_FLAG_TRIGGER) return static_cast<std::int32_t>(n);
    }
    return SAMPLE_NONE;
}

// Turns the named positions into sample numbers. Numbers from 0 up pass through unchecked, and
// GetSlot decides whether they are still held.
std::int32_t CSampleBuffer::Resolve(std::int32_t sample) const {
    if (sample >= 0) return sample;
    if (m_nTotal == 0 || m_nCapacity == 0) return SAMPLE_NONE;
    switch (sample) {
        case SAMPLE_OLDEST:
            return static_cast<std::int32_t>(OldestNumber());
        case SAMPLE_NEWEST:
            return static_cast<std::int32_t>(m_nTotal - 1);
        case SAMPLE_MARKED:
            return FindFirstMarked();
        default:
            return SAMPLE_NONE;
    }
}

std::int32_t CSampleBuffer::GetSlot(std::int32_t sample) const {
    const std::int32_t n = Resolve(sample);
    if (n < 0 || m_nCapacity == 0) return -1;
    const auto un = static_cast<std::uint32_t>(n);
    if (un >= m_nTotal || un < OldestNumber()) return -1;
    const std::uint32_t slot = un % m_nCapacity;
    // A slot serves many numbers in turn. With capacity 100 and 250 samples appended, slot 60
    // holds sample 160, so a request for 60 must not get it.
    if (m_Samples[slot].nSample != un) return -1;
    return static_cast<std::int32_t>(slot);
}

const SAMPLE_INFO* CSampleBuffer::GetSample(std::int32_t sample) const {
    const std::int32_t slot = GetSlot(sample);
    return slot < 0 ? nullptr : &m_Samples[static_cast<std::size_t>(slot)];
}

const SAMPLE_CHANNEL* CSampleBuffer::FindChannel(std::uint32_t itemId) const {
    for (const SAMPLE_CHANNEL& ch : m_Channels) {
        if (ch.nItemId == itemId) return &ch;
    }
    return nullptr;
}

// Returns 0 on success, or 1 with *value untouched. Values of signed items come back in the offset
// binary form that Append stored.
int CSampleBuffer::GetValue(std::int32_t sample, std::uint32_t channelId, std::uint32_t* value) const {
    const std::int32_t slot = GetSlot(sample);
    const SAMPLE_CHANNEL* ch = FindChannel(channelId);
    if (slot < 0 || ch == nullptr) return 1;
    *value = platform::ReadBigEndian(m_Data.data() + ch->nRegion + static_cast<std::size_t>(slot) * ch->nSize,
                                     ch->nSize);
    return 0;
}

// An unknown item gets the same answer as an empty channel, 0 here and 0xFFFFFFFF from
// GetChannelMin, so a maximum below the minimum means no data.
std::uint32_t CSampleBuffer::GetChannelMax(std::uint32_t itemId) const {
    const SAMPLE_CHANNEL* ch = FindChannel(itemId);
    return ch ? ch->nMax : 0;
}

std::uint32_t CSampleBuffer::GetChannelMin(std::uint32_t itemId) const {
    const SAMPLE_CHANNEL* ch = FindChannel(itemId);
    return ch ? ch->nMin : 0xFFFFFFFF;
}

// Binary search over sample numbers, which needs times that never decrease from one sample to the
// next. A time past the newest sample finds the newest; one before the oldest finds nothing.
const SAMPLE_INFO* CSampleBuffer::FindByTime(std::uint32_t time, std::uint32_t notBefore) const {
    if (m_nTotal == 0 || m_nCapacity == 0) return nullptr;
    std::uint32_t lo = OldestNumber();
    std::uint32_t hi = m_nTotal;
    auto timeOf = [this](std::uint32_t n) { return m_Samples[n % m_nCapacity].nTime; };
    if (time < timeOf(lo)) return nullptr;
    // The last sample at or before time; with equal stamps the latest of them,
    // so the answer does not depend on where the search happens to land.
    while (hi - lo > 1) {
        // The sample at lo is always at or before time, and hi is either past the end or later
        // than time. With times 0, 10, 10, 20 and time 15, lo goes to 2, hi to 3, and sample 2 is
        // the answer.
        const std::uint32_t mid = lo + (hi - lo) / 2;
        if (timeOf(mid) <= time) {
            lo = mid;
        } else {
            hi = mid;
        }
    }
    const SAMPLE_INFO* found = &m_Samples[lo % m_nCapacity];
    return found->nTime >= notBefore ? found : nullptr;
}

void CSampleBuffer::SetStartTime(std::uint32_t time) {
    // Unsigned arithmetic lets one subtraction shift either way. Moving the oldest time from 0 to
    // 100 makes d wrap to 2^32 - 100, and subtracting that adds 100.
    const std::uint32_t d = m_nOldestTime - time;
    m_nOldestTime = time;
    m_nNewestTime -= d;
    const std::uint32_t count = m_bWrapped ? m_nCapacity : std::min(m_nTotal, m_nCapacity);
    for (std::uint32_t i = 0; i < count; ++i) m_Samples[i].nTime -= d;
    Touch();
}

// Replaces all flags of the newest sample instead of adding to them, and returns false when the
// buffer is empty.
bool CSampleBuffer::SetNewestFlags(std::uint32_t flags) {
    const std::int32_t slot = GetSlot(SAMPLE_NEWEST);
    if (slot < 0) return false;
    m_Samples[static_cast<std::size_t>(slot)].nFlags = flags;
    Touch();
    return true;
}

bool CSampleBuffer::RenumberChannel(std::uint32_t itemId, std::uint32_t newId) {
    if (itemId == newId) return FindChannel(itemId) != nullptr;
    // FindChannel returns the first match, so a second channel with the same id could no longer be
    // reached.
    if (FindChannel(newId) != nullptr) return false;
    for (SAMPLE_CHANNEL& ch : m_Channels) {
        if (ch.nItemId != itemId) continue;
        ch.nItemId = newId;
        Touch();
        return true;
    }
    return false;
}

int CSampleBuffer::Save(platform::CArchiveWriter& ar) const {
    const std::uint32_t n = GetRetained();
    // The whole image is laid out in place, so the archive grows once.
    const std::size_t imageSize = 32 + std::size_t{n} * SAMPLE_RECORD_BYTES + m_Channels.size() * 8 +
                                  std::size_t{n} * m_nBytesPerSample;
    std::uint8_t* p = ar.Extend(imageSize);
    auto put32 = [&p](std::uint32_t v) {
        p[0] = static_cast<std::uint8_t>(v);
        p[1] = static_cast<std::uint8_t>(v >> 8);
        p[2] = static_cast<std::uint8_t>(v >> 16);
        p[3] = static_cast<std::uint8_t>(v >> 24);
        p += 4;
    };
    auto put16 = [&p](std::uint16_t v) {
        p[0] = static_cast<std::uint8_t>(v);
        p[1] = static_cast<std::uint8_t>(v >> 8);
        p += 2;
    };
    put32(2);  // schema
    put32(m_nTriggerType);
    put32(m_nSamplesSinceTrigger);
    put32(m_nRecorderSetting);
    // The top four bits are dropped on writing, and LoadBody masks them again on reading.
    put32(m_nFormId & 0x0FFFFFFF);
    put32(static_cast<std::uint32_t>(m_Channels.size()));
    put32(n);
    put32(m_nBytesPerSample);
    const std::uint32_t first = OldestNumber();
    for (std::uint32_t i = 0; i < n; ++i) {
        const SAMPLE_INFO& rec = m_Samples[(first + i) % m_nCapacity];
        put32(rec.nSample);
        put32(rec.nTime);
        put32(rec.nFlags);
        put32(rec.nDtcCount);
        put16(rec.wDtc[0]);
        put16(rec.wDtc[1]);
        *p++ = rec.bStatus[0];
        *p++ = rec.bStatus[1];
    }
    // An empty buffer may have capacity 0, which would make the remainder a division by zero.
    const std::uint32_t firstSlot = n == 0 ? 0 : first % m_nCapacity;
    for (const SAMPLE_CHANNEL& ch : m_Channels) {
        put32(ch.nItemId);
        put32(ch.nSize);
        const std::uint8_t* region = m_Data.data() + ch.nRegion;
        // Oldest first: the tail of the ring from the oldest slot, then its head.
        const std::size_t tail = std::size_t{std::min(n, m_nCapacity - firstSlot)} * ch.nSize;
        // In a full ring of 100 whose oldest sample is in slot 70, the tail is 30 samples and the
        // head 70. Before the ring wraps, the head is empty.
        const std::size_t head = std::size_t{n} * ch.nSize - tail;
        if (tail != 0) std::memcpy(p, region + std::size_t{firstSlot} * ch.nSize, tail);
        p += tail;
        if (head != 0) std::memcpy(p, region, head);
        p += head;
    }
    // Here and in Load 1 means success, unlike Append and GetValue, where it means failure.
    return 1;
}

// An error on the way empties the buffer and is passed on, so a half-read recording is never left
// behind. The name is set after Reset, which would overwrite it.
int CSampleBuffer::Load(platform::CArchiveReader& ar, const std::string& path) {
    try {
        const std::uint32_t schema = ar.ReadSchema(2);
        Reset();
        m_strName = path.empty() ? std::string("***") : path;
        LoadBody(ar, schema);
    } catch (...) {
        Reset();
        throw;
    }
    return 1;
}

void CSampleBuffer::LoadBody(platform::CArchiveReader& ar, std::uint32_t schema) {
    using platform::ArchiveError;
    const std::uint32_t triggerType = ar.ReadU32();
    const std::uint32_t sinceTrigger = ar.ReadU32();
    const std::uint32_t recorder = ar.ReadU32();
    // Recordings before schema 2 carry no form id, so the buffer's present one is kept.
    std::uint32_t formId = m_nFormId;
    if (schema >= 2) formId = ar.ReadU32() & 0x0FFFFFFF;
    const std::uint32_t c = ar.ReadU32();
    const std::uint32_t n = ar.ReadU32();
    const std::uint32_t b = ar.ReadU32();

    // Everything the counts promise must be present before anything is allocated.
    const std::uint64_t needed =
        std::uint64_t{n} * SAMPLE_RECORD_BYTES + std::uint64_t{c} * 8 + std::uint64_t{n} * b;
    if (needed > ar.Remaining()) throw ArchiveError(ArchiveError::kBadValue, "sample counts exceed the data");
    // A channel takes 1 to 4 bytes, so three channels need a total between 3 and 12. Without
    // channels only 0 passes.
    if (std::uint64_t{b} > std::uint64_t{c} * 4 || (c != 0 && b < c))
        throw ArchiveError(ArchiveError::kBadValue, "bytes per sample do not fit the channels");
    // Keeps the 32-bit block offsets built up below from overflowing.
    if (std::uint64_t{n} * b > 0x7FFFFFFF) throw ArchiveError(ArchiveError::kBadValue, "recording too large");

    m_nTriggerType = triggerType;
    m_nSamplesSinceTrigger = sinceTrigger;
    m_nRecorderSetting = recorder;
    m_nFormId = formId;

    m_Samples.assign(n, SAMPLE_INFO{});
    for (std::uint32_t i = 0; i < n; ++i) {
        SAMPLE_INFO& rec = m_Samples[i];
        ar.ReadU32();  // the stored number is replaced by the position
        // The loaded ring is exactly n slots long and starts at slot 0, so number and slot must
        // agree for GetSlot to find the sample.
        rec.nSample = i;
        rec.nTime = ar.ReadU32();
        rec.nFlags = ar.ReadU32();
        rec.nDtcCount = ar.ReadU32();
        rec.wDtc[0] = ar.ReadU16();
        rec.wDtc[1] = ar.ReadU16();
        rec.bStatus[0] = ar.ReadU8();
        rec.bStatus[1] = ar.ReadU8();
    }
    if (n != 0) {
        // Copied out first because the loop changes the first record too. Times then start at 0,
        // as m_nOldestTime is set to below.
        const std::uint32_t base = m_Samples[0].nTime;
        for (SAMPLE_INFO& rec : m_Samples) rec.nTime -= base;
    }

    m_Data.assign(static_cast<std::size_t>(n) * b, 0);
    m_Channels.reserve(c);
    std::uint32_t sum = 0;
    std::uint32_t region = 0;
    for (std::uint32_t k = 0; k < c; ++k) {
        SAMPLE_CHANNEL ch;
        ch.nItemId = ar.ReadU32();
        ch.nSize = ar.ReadU32();
        // The running sum never exceeds b, so b - sum cannot wrap, and the check keeps each block
        // inside m_Data.
        if (ch.nSize < 1 || ch.nSize > 4 || ch.nSize > b - sum)
            throw ArchiveError(ArchiveError::kBadValue, "bad channel size");
        sum += ch.nSize;
        ch.nRegion = region;
        std::uint8_t* dest = m_Data.data() + region;
        ar.ReadBytes(dest, static_cast<std::size_t>(n) * ch.nSize);
        region += n * ch.nSize;
        ch.nMax = 0;
        ch.nMin = 0xFFFFFFFF;
        // The limits are not stored in the recording. Rebuilt here, they cover just the samples it
        // contains.
        for (std::uint32_t i = 0; i < n; ++i) {
            const std::uint32_t v =
                platform::ReadBigEndian(dest + static_cast<std::size_t>(i) * ch.nSize, ch.nSize);
            ch.nMax = std::max(ch.nMax, v);
            ch.nMin = std::min(ch.nMin, v);
        }
        m_Channels.push_back(ch);
    }
    // A smaller sum would leave part of the announced bytes without a channel.
    if (sum != b) throw ArchiveError(ArchiveError::kBadValue, "channel sizes do not add up");

    m_nBytesPerSample = b;
    m_nCapacity = n;
    m_nTotal = n;
    // Marks all n slots as filled, so SetStartTime shifts each of them.
    m_bWrapped = true;
    m_nStartTick = 0;
    m_nOldestTime = 0;
    m_nNewestTime = n == 0 ? 0 : m_Samples[n - 1].nTime;
    m_nTriggerSlot = 0;
    Touch();
}

// ---------------------------------------------------------------------------

CSampleCursor::CSampleCursor(const CSampleBuffer* buffer) : m_pBuffer(buffer) {
    // Keeping the stamp makes the first GetIndex answer with this very sample. Attach drops it, so
    // there the position is worked out again from the time.
    StandOnOldest(true);
}

void CSampleCursor::Attach(const CSampleBuffer* buffer) {
    m_pBuffer = buffer;
    StandOnOldest(false);
}

// Without a buffer or samples the cursor keeps SAMPLE_OLDEST and a zero stamp, which GetIndex
// never accepts as a valid cache.
void CSampleCursor::StandOnOldest(bool keepStamp) {
    m_nOffset = 0;
    m_nWindowStart = 0;
    m_nTime = 0;
    m_nCached = SAMPLE_OLDEST;
    m_nCachedStamp = 0;
    if (m_pBuffer == nullptr) return;
    const SAMPLE_INFO* oldest = m_pBuffer->GetSample(SAMPLE_OLDEST);
    if (oldest == nullptr) return;
    m_nTime = oldest->nTime;
    m_nCached = static_cast<std::int32_t>(oldest->nSample);
    if (keepStamp) m_nCachedStamp = m_pBuffer->GetChangeStamp();
}

// Works out the sample at the cursor's time, less its offset. SAMPLE_OLDEST means the cursor
// stands before the data and SAMPLE_NEWEST that it is past the data; the latter is not cached.
std::int32_t CSampleCursor::GetIndex() {
    if (m_pBuffer == nullptr) return SAMPLE_OLDEST;
    const std::uint32_t stamp = m_pBuffer->GetChangeStamp();
    if (stamp != 0 && stamp == m_nCachedStamp) return m_nCached;
    auto cache = [this, stamp](std::int32_t n) {
        m_nCached = n;
        m_nCachedStamp = stamp;
        return n;
    };
    const std::int64_t o = m_nOffset;
    const std::int64_t t = m_nTime;
    // Subtracting the offset would give a time below zero, before any sample.
    if (o > 0 && t < o) return cache(SAMPLE_OLDEST);
    const std::int64_t at = t - o;
    if (at > 0xFFFFFFFF) return SAMPLE_NEWEST;
    const SAMPLE_INFO* found = m_pBuffer->FindByTime(static_cast<std::uint32_t>(at), 0);
    if (found == nullptr) return cache(SAMPLE_OLDEST);
    // The cursor counts as past the data only once its window start is too. With samples at 0, 10
    // and 20, time 25 with window start 15 still gives sample 2, while time 35 with window start
    // 25 gives SAMPLE_NEWEST.
    const std::int64_t m = std::min<std::int64_t>(t, m_nWindowStart);
    std::int64_t v = m - o;
    if (v < 0) v = 0;
    if (v > m_pBuffer->GetNewestTime()) return SAMPLE_NEWEST;
    return cache(static_cast<std::int32_t>(found->nSample));
}

// Every check comes before the first assignment, so a failed call leaves the cursor where it was.
// It returns 0 on success and 1 on failure.
int CSampleCursor::SetIndex(std::int32_t sample) {
    if (m_pBuffer == nullptr) return 1;
    const SAMPLE_INFO* rec = m_pBuffer->GetSample(sample);
    if (rec == nullptr) return 1;
    const std::int64_t o = m_nOffset;
    const std::int64_t time = std::int64_t{rec->nTime} + o;
    if (time < 0 || time > 0xFFFFFFFF) return 1;
    m_nTime = static_cast<std::uint32_t>(time);
    m_nCached = static_cast<std::int32_t>(rec->nSample);
    m_nWindowStart = m_nTime;
    // Sample 0 has no predecessor, and 0 - 1 would turn into a negative number, which GetSample
    // reads as a named position.
    if (rec->nSample != 0) {
        const SAMPLE_INFO* prev = m_pBuffer->GetSample(static_cast<std::int32_t>(rec->nSample - 1));
        if (prev != nullptr) {
            // The window opens one tick after the previous sample: with samples at 10 and 20 and
            // no offset, standing on the second gives 11 to 20.
            const std::int64_t w = std::int64_t{prev->nTime} + o + 1;
            // Equal stamps would put the window after the cursor.
            m_nWindowStart = static_cast<std::uint32_t>(std::clamp<std::int64_t>(w, 0, m_nTime));
        }
    }
    // Storing the stamp pins the chosen sample. A lookup by time would return the last of several
    // samples with equal times.
    m_nCachedStamp = m_pBuffer->GetChangeStamp();
    return 0;
}

void CSampleCursor::SetTime(std::uint32_t time, std::uint32_t windowStart) {
    m_nTime = time;
    m_nWindowStart = windowStart;
    // Zero forces GetIndex to search again, since the new time may belong to another sample.
    m_nCachedStamp = 0;
}

void CSampleCursor::SetTimeOffset(std::int32_t offset) {
    m_nOffset = offset;
    m_nCachedStamp = 0;
}

// From before the data any delta leads to the oldest sample, and from past the data there is no
// move. A target that is no longer held, or not yet recorded, makes SetIndex fail and the cursor
// stays.
bool CSampleCursor::Move(std::int32_t delta) {
    const std::int32_t idx = GetIndex();
    if (idx == SAMPLE_NEWEST) return false;
    std::int64_t target = std::int64_t{idx} + delta;
    if (idx == SAMPLE_OLDEST) {
        // Before the data: the oldest retained sample, which is not number 0 once the ring wrapped.
        const SAMPLE_INFO* oldest = m_pBuffer ? m_pBuffer->GetSample(SAMPLE_OLDEST) : nullptr;
        target = oldest ? std::int64_t{oldest->nSample} : 0;
    }
    if (target < 0 || target > 0x7FFFFFFF) return false;
    return SetIndex(static_cast<std::int32_t>(target)) == 0;
}

int CSampleCursor::GetValue(std::uint32_t channelId, std::uint32_t* value) {
    const std::int32_t idx = GetIndex();
    // Negative answers are the positions outside the data. They must not be passed on, because the
    // buffer would resolve them to a real sample.
    if (idx < 0 || m_pBuffer == nullptr) return 1;
    return m_pBuffer->GetValue(idx, channelId, value);
}

const SAMPLE_INFO* CSampleCursor::GetSample() {
    const std::int32_t idx = GetIndex();
    if (idx < 0 || m_pBuffer == nullptr) return nullptr;
    return m_pBuffer->GetSample(idx);
}

// A cursor outside the data gives 0, the same as a sample without flags.
std::uint32_t CSampleCursor::GetSampleFlags() {
    const SAMPLE_INFO* rec = GetSample();
    return rec ? rec->nFlags : 0;
}

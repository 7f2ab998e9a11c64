// Recordings of data-list values: a fixed-capacity ring of time-stamped
// samples with one channel per data item, read through cursors.
#ifndef QUENTA_CORE_ITEMS_SAMPLE_BUFFER_H
#define QUENTA_CORE_ITEMS_SAMPLE_BUFFER_H

#include <cstdint>
#include <string>
#include <vector>

namespace platform {
class CArchiveReader;
class CArchiveWriter;
}  // namespace platform

class CCtrlDataListItem;

// The bookkeeping record of one sample.
struct SAMPLE_INFO {
    std::uint32_t nSample = 0;    // sample number
    std::uint32_t nTime = 0;      // ms since the first sample
    std::uint32_t nFlags = 0;     // SAMPLE_FLAG_*
    std::uint32_t nDtcCount = 0;  // DTC count of the polled DTC answer
    std::uint16_t wDtc[2] = {0, 0};
    std::uint8_t bStatus[2] = {0, 0};
};

constexpr std::uint32_t SAMPLE_FLAG_TRIGGER = 0x100;
constexpr std::uint32_t SAMPLE_FLAG_POST_COUNT = 0x200;

// Special sample numbers accepted wherever a sample number is.
constexpr std::int32_t SAMPLE_NONE = -1;
constexpr std::int32_t SAMPLE_OLDEST = -2;
constexpr std::int32_t SAMPLE_NEWEST = -3;
constexpr std::int32_t SAMPLE_MARKED = -4;

constexpr std::uint32_t SAMPLE_CAPACITY = 30000;

// Bytes of one sample record in the archive: the eight fields of SAMPLE_INFO
// in archive order (4 x u32, 2 x u16, 2 x u8).
constexpr std::uint32_t SAMPLE_RECORD_BYTES = 22;

struct SAMPLE_CHANNEL {
    std::uint32_t nItemId = 0;
    std::uint32_t nSize = 0;    // bytes per value, 1 to 4
    std::uint32_t nRegion = 0;  // byte offset of the channel's region in the data
    std::uint32_t nMax = 0;
    std::uint32_t nMin = 0xFFFFFFFF;
};

class CSampleBuffer {
public:
    using TickSource = std::uint32_t (*)();

    CSampleBuffer();
    virtual ~CSampleBuffer();
    CSampleBuffer(const CSampleBuffer&) = delete;
    CSampleBuffer& operator=(const CSampleBuffer&) = delete;

    // The millisecond clock of live recordings; tests substitute their own.
    void SetTickSource(TickSource source) { m_pfnTick = source; }

    void Reset();
    // One channel per item in array order; every value and sample zeroed.
    // Items whose length is not 1 to 4 get no channel.
    void Init(const std::vector<CCtrlDataListItem>& items, std::uint32_t capacity);
    // Stores one sample. Signed items have their raw bytes turned into
    // offset binary in place. 0, or 1 when the buffer has no room at all.
    int Append(std::vector<CCtrlDataListItem>& items, const SAMPLE_INFO& info);

    std::int32_t GetSlot(std::int32_t sample) const;
    const SAMPLE_INFO* GetSample(std::int32_t sample) const;
    int GetValue(std::int32_t sample, std::uint32_t channelId, std::uint32_t* value) const;
    const SAMPLE_CHANNEL* FindChannel(std::uint32_t itemId) const;
    std::uint32_t GetChannelMax(std::uint32_t itemId) const;
    std::uint32_t GetChannelMin(std::uint32_t itemId) const;
    std::int32_t FindFirstMarked() const;
    // The last retained sample at or before time, when it is not before notBefore.
    const SAMPLE_INFO* FindByTime(std::uint32_t time, std::uint32_t notBefore) const;
    void SetStartTime(std::uint32_t time);
    // Replaces the flags of the newest sample; false when the buffer is empty.
    bool SetNewestFlags(std::uint32_t flags);
    // Gives a channel another item id, keeping its values; false when no
    // channel has `itemId` or another channel already has `newId`.
    bool RenumberChannel(std::uint32_t itemId, std::uint32_t newId);

    // Archive form, schema 2. Load validates every count and size before it
    // allocates; on any error the buffer is left empty and ArchiveError passes on.
    int Save(platform::CArchiveWriter& ar) const;
    int Load(platform::CArchiveReader& ar, const std::string& path);

    std::uint32_t GetChannelCount() const { return static_cast<std::uint32_t>(m_Channels.size()); }
    const std::vector<SAMPLE_CHANNEL>& GetChannels() const { return m_Channels; }
    std::uint32_t GetCapacity() const { return m_nCapacity; }
    std::uint32_t GetTotal() const { return m_nTotal; }
    std::uint32_t GetRetained() const { return m_nTotal < m_nCapacity ? m_nTotal : m_nCapacity; }
    std::uint32_t GetBytesPerSample() const { return m_nBytesPerSample; }
    std::uint32_t GetOldestTime() const { return m_nOldestTime; }
    std::uint32_t GetNewestTime() const { return m_nNewestTime; }
    std::uint32_t GetStartTick() const { return m_nStartTick; }
    bool IsWrapped() const { return m_bWrapped; }
    // A generation counter: it moves on every change and is never 0.
    std::uint32_t GetChangeStamp() const { return m_nChangeStamp; }
    const std::string& GetName() const { return m_strName; }
    void SetName(const std::string& name) { m_strName = name; }

    std::uint32_t m_nTriggerType = 0;
    std::uint32_t m_nRecorderSetting = 0;
    std::uint32_t m_nSamplesSinceTrigger = 0;
    std::uint32_t m_nFormId = 0;

private:
    std::uint32_t Now() const { return m_pfnTick(); }
    void Touch();
    // The sample number behind a special number, or SAMPLE_NONE.
    std::int32_t Resolve(std::int32_t sample) const;
    std::uint32_t OldestNumber() const { return m_nTotal > m_nCapacity ? m_nTotal - m_nCapacity : 0; }
    void LoadBody(platform::CArchiveReader& ar, std::uint32_t schema);

    TickSource m_pfnTick;
    std::vector<SAMPLE_CHANNEL> m_Channels;
    std::uint32_t m_nStartTick = 0;
    std::uint32_t m_nOldestTime = 0;
    std::uint32_t m_nNewestTime = 0;
    std::uint32_t m_nTriggerSlot = 0;
    std::uint32_t m_nCapacity = SAMPLE_CAPACITY;
    std::uint32_t m_nTotal = 0;
    bool m_bWrapped = false;
    std::uint32_t m_nBytesPerSample = 0;
    std::vector<SAMPLE_INFO> m_Samples;
    std::uint32_t m_nChangeStamp = 0;
    std::vector<std::uint8_t> m_Data;
    std::string m_strName;
};

// A read position on a buffer, kept as a time plus an offset.
class CSampleCursor {
public:
    explicit CSampleCursor(const CSampleBuffer* buffer = nullptr);
    virtual ~CSampleCursor() = default;

    void Attach(const CSampleBuffer* buffer);
    const CSampleBuffer* GetBuffer() const { return m_pBuffer; }

    std::int32_t GetIndex();
    int SetIndex(std::int32_t sample);
    void SetTime(std::uint32_t time, std::uint32_t windowStart);
    void SetTimeOffset(std::int32_t offset);
    bool Move(std::int32_t delta);

    int GetValue(std::uint32_t channelId, std::uint32_t* value);
    const SAMPLE_INFO* GetSample();
    std::uint32_t GetSampleFlags();

    std::int32_t GetTimeOffset() const { return m_nOffset; }
    std::uint32_t GetTime() const { return m_nTime; }
    std::uint32_t GetWindowStart() const { return m_nWindowStart; }

    std::uint32_t m_crColour = 0;

private:
    void StandOnOldest(bool keepStamp);

    const CSampleBuffer* m_pBuffer = nullptr;
    std::int32_t m_nOffset = 0;
    std::uint32_t m_nTime = 0;
    std::int32_t m_nCached = SAMPLE_OLDEST;
    std::uint32_t m_nCachedStamp = 0;
    std::uint32_t m_nWindowStart = 0;
};

// The identity of a recorded or saved data set.
class CSampleHeader {
public:
    CSampleHeader() = default;
    virtual ~CSampleHeader() = default;
    CSampleHeader(const CSampleHeader&) = default;
    CSampleHeader& operator=(const CSampleHeader&) = default;

    std::uint32_t m_nSystemId = 0;
    std::uint32_t m_nEcuLinkId = 0;
    std::uint8_t m_Ident1[16] = {};
    std::uint8_t m_Ident2[16] = {};
    std::uint8_t m_nEcuAddress = 0;
    std::string m_strFrameNumber;
    std::string m_strComment;
    std::string m_strVehicleInfo;  // generic OBD-II: VIN, calibration ids, CVNs, "label: value" a line
};

#endif

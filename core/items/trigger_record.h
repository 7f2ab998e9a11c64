// The data and DTC triggers of the data list, as edited by the trigger
// wizard and stored in the per-system settings file.
#ifndef QUENTA_CORE_ITEMS_TRIGGER_RECORD_H
#define QUENTA_CORE_ITEMS_TRIGGER_RECORD_H

#include <cstdint>

namespace platform {
class CArchiveReader;
class CArchiveWriter;
}  // namespace platform

// Slopes of a numeric trigger; a state trigger uses 0 (equal) and 1 (differs).
constexpr std::uint32_t TRIGGER_SLOPE_RISING = 0;
constexpr std::uint32_t TRIGGER_SLOPE_FALLING = 1;
constexpr std::uint32_t TRIGGER_SLOPE_EITHER = 2;
constexpr std::uint32_t TRIGGER_COMBINE_OR = 0;
constexpr std::uint32_t TRIGGER_COMBINE_AND = 1;

class CTriggerRecord {
public:
    CTriggerRecord() = default;
    virtual ~CTriggerRecord() = default;
    CTriggerRecord(const CTriggerRecord&) = default;
    CTriggerRecord& operator=(const CTriggerRecord&) = default;

    // The five words: item id, enabled, level, slope, combination. A read
    // slope above 2 or combination above 1 gives a switched-off trigger.
    virtual void SerializeSettings(platform::CArchiveWriter& ar) const;
    virtual void SerializeSettings(platform::CArchiveReader& ar);
    // {item id, level, slope, combination} for the trigger wizard.
    void GetCondition(std::uint32_t (&words)[4]) const;

    std::uint32_t m_nItemId = 0;
    std::uint32_t m_nEnabled = 0;
    std::uint32_t m_nLevel = 0;
    std::uint32_t m_nSlope = 0;
    std::uint32_t m_nCombination = 0;
};

class CDtcTriggerRecord {
public:
    CDtcTriggerRecord() = default;
    virtual ~CDtcTriggerRecord() = default;
    CDtcTriggerRecord(const CDtcTriggerRecord&) = default;
    CDtcTriggerRecord& operator=(const CDtcTriggerRecord&) = default;

    // u32 DTC id, u32 enabled, u16 code, u8 status mask, u8 status value.
    virtual void SerializeSettings(platform::CArchiveWriter& ar) const;
    virtual void SerializeSettings(platform::CArchiveReader& ar);
    // Whether a reported DTC with this status fires the trigger.
    bool Matches(std::uint16_t code, std::uint8_t status) const {
        return code == m_wDtcCode && (status & m_nStatusMask) == m_nStatusValue;
    }

    std::uint32_t m_nDtcId = 0;
    std::uint32_t m_nEnabled = 0;
    std::uint16_t m_wDtcCode = 0;
    std::uint8_t m_nStatusMask = 0;
    std::uint8_t m_nStatusValue = 0;
};

#endif

#include "core/items/trigger_record.h"

#include "platform/archive.h"

void CTriggerRecord::SerializeSettings(platform::CArchiveWriter& ar) const {
    ar.WriteU32(m_nItemId);
    ar.WriteU32(m_nEnabled);
    ar.WriteU32(m_nLevel);
    ar.WriteU32(m_nSlope);
    ar.WriteU32(m_nCombination);
}

void CTriggerRecord::SerializeSettings(platform::CArchiveReader& ar) {
    m_nItemId = ar.ReadU32();
    m_nEnabled = ar.ReadU32();
    m_nLevel = ar.ReadU32();
    m_nSlope = ar.ReadU32();
    m_nCombination = ar.ReadU32();
    // A slope or combination no trigger has would index past the name
    // tables and test nothing: such a trigger is read switched off.
    if (m_nSlope > TRIGGER_SLOPE_EITHER || m_nCombination > TRIGGER_COMBINE_AND) {
        m_nSlope = TRIGGER_SLOPE_RISING;
        m_nCombination = TRIGGER_COMBINE_OR;
        m_nEnabled = 0;
    }
}

void CTriggerRecord::GetCondition(std::uint32_t (&words)[4]) const {
    words[0] = m_nItemId;
    words[1] = m_nLevel;
    words[2] = m_nSlope;
    words[3] = m_nCombination;
}

void CDtcTriggerRecord::SerializeSettings(platform::CArchiveWriter& ar) const {
    ar.WriteU32(m_nDtcId);
    ar.WriteU32(m_nEnabled);
    ar.WriteU16(m_wDtcCode);
    ar.WriteU8(m_nStatusMask);
    ar.WriteU8(m_nStatusValue);
}

void CDtcTriggerRecord::SerializeSettings(platform::CArchiveReader& ar) {
    m_nDtcId = ar.ReadU32();
    m_nEnabled = ar.ReadU32();
    m_wDtcCode = ar.ReadU16();
    m_nStatusMask = ar.ReadU8();
    m_nStatusValue = ar.ReadU8();
}

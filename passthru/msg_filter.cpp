#include "passthru/msg_filter.h"

#include <cstring>

std::uint32_t CMsgFilter::Start(std::uint32_t id, std::uint32_t filterType, const PASSTHRU_MSG* mask,
                                const PASSTHRU_MSG* pattern) {
    if (filterType != PASS_FILTER && filterType != BLOCK_FILTER) return ERR_NOT_SUPPORTED;
    if (mask == nullptr || pattern == nullptr) return ERR_NULL_PARAMETER;
    if (mask->DataSize > PASSTHRU_MSG_DATA_SIZE || pattern->DataSize > PASSTHRU_MSG_DATA_SIZE)
        return ERR_INVALID_MSG;
    CAutoLock lock(m_Lock);
    if (m_nId != 0) return ERR_EXCEEDED_LIMIT;
    m_nId = id;
    m_nType = filterType;
    m_Mask = *mask;
    m_Pattern = *pattern;
    return 0;
}

std::uint32_t CMsgFilter::Stop() {
    CAutoLock lock(m_Lock);
    if (m_nId == 0) return ERR_INVALID_MSG_ID;
    m_nId = 0;
    return 0;
}

std::uint32_t CMsgFilter::Id() const {
    CAutoLock lock(m_Lock);
    return m_nId;
}

bool CMsgFilter::Accepts(const PASSTHRU_MSG* msg) const {
    if (msg == nullptr) return false;
    CAutoLock lock(m_Lock);
    if (m_nId == 0) return true;
    std::size_t messageSize =
        msg->DataSize <= PASSTHRU_MSG_DATA_SIZE ? msg->DataSize : PASSTHRU_MSG_DATA_SIZE;
    std::size_t patternSize = m_Pattern.DataSize;
    bool match;
    if (patternSize > messageSize) {
        // A message shorter than the pattern cannot match it.
        match = false;
    } else {
        match = true;
        for (std::size_t i = 0; i < patternSize; ++i) {
            std::uint8_t byte = msg->Data[i];
            if (i < m_Mask.DataSize) byte &= m_Mask.Data[i];
            if (byte != m_Pattern.Data[i]) {
                match = false;
                break;
            }
        }
    }
    return m_nType == PASS_FILTER ? match : !match;
}

std::uint32_t CMsgFilterTable::Start(std::uint32_t filterType, const PASSTHRU_MSG* mask,
                                     const PASSTHRU_MSG* pattern, std::uint32_t* filterId) {
    if (filterId == nullptr) return ERR_NULL_PARAMETER;
    for (std::uint32_t k = 0; k < kSlots; ++k) {
        std::uint32_t status = m_Slots[k].Start(k + 1, filterType, mask, pattern);
        if (status == ERR_EXCEEDED_LIMIT) continue;
        if (status == 0) *filterId = k + 1;
        return status;
    }
    return ERR_EXCEEDED_LIMIT;
}

std::uint32_t CMsgFilterTable::Stop(std::uint32_t filterId) {
    if (filterId < 1 || filterId > kSlots) return ERR_INVALID_MSG_ID;
    return m_Slots[filterId - 1].Stop();
}

std::uint32_t CMsgFilterTable::Clear() {
    for (CMsgFilter& slot : m_Slots) slot.Stop();
    return 0;
}

bool CMsgFilterTable::Accepts(const PASSTHRU_MSG* msg) const {
    if (msg == nullptr) return false;
    for (const CMsgFilter& slot : m_Slots) {
        if (!slot.Accepts(msg)) return false;
    }
    return true;
}

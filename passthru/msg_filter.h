// Ten pass or block filters; a received message is kept only when every slot accepts it.
#ifndef QUENTA_PASSTHRU_MSG_FILTER_H
#define QUENTA_PASSTHRU_MSG_FILTER_H

#include <cstdint>

#include "passthru/lock.h"
#include "platform/j2534.h"

class CMsgFilter {
public:
    CMsgFilter() = default;
    virtual ~CMsgFilter() = default;
    CMsgFilter(const CMsgFilter&) = delete;
    CMsgFilter& operator=(const CMsgFilter&) = delete;

    // 0, or ERR_NOT_SUPPORTED (type), ERR_NULL_PARAMETER, ERR_INVALID_MSG (a size beyond the record),
    // ERR_EXCEEDED_LIMIT (slot in use).
    std::uint32_t Start(std::uint32_t id, std::uint32_t filterType, const PASSTHRU_MSG* mask,
                        const PASSTHRU_MSG* pattern);
    // 0 or ERR_INVALID_MSG_ID when free.
    std::uint32_t Stop();
    bool Accepts(const PASSTHRU_MSG* msg) const;
    std::uint32_t Id() const;

private:
    mutable CLock m_Lock;
    std::uint32_t m_nId = 0;
    std::uint32_t m_nType = 0;
    PASSTHRU_MSG m_Mask{};
    PASSTHRU_MSG m_Pattern{};
};

class CMsgFilterTable {
public:
    static constexpr std::uint32_t kSlots = 10;

    CMsgFilterTable() = default;
    virtual ~CMsgFilterTable() = default;

    std::uint32_t Start(std::uint32_t filterType, const PASSTHRU_MSG* mask, const PASSTHRU_MSG* pattern,
                        std::uint32_t* filterId);
    std::uint32_t Stop(std::uint32_t filterId);
    std::uint32_t Clear();
    bool Accepts(const PASSTHRU_MSG* msg) const;

private:
    CMsgFilter m_Slots[kSlots];
};

#endif  // QUENTA_PASSTHRU_MSG_FILTER_H

// A fixed ring of J2534 messages: capacity n in n + 1 slots, allocated once, messages copied whole.
#ifndef QUENTA_PASSTHRU_MSG_QUEUE_H
#define QUENTA_PASSTHRU_MSG_QUEUE_H

#include <cstdint>
#include <vector>

#include "passthru/lock.h"
#include "platform/event.h"
#include "platform/j2534.h"

class CMsgQueue {
public:
    CMsgQueue();
    virtual ~CMsgQueue() = default;
    CMsgQueue(const CMsgQueue&) = delete;
    CMsgQueue& operator=(const CMsgQueue&) = delete;

    // False for capacity 0, or when the slots or events cannot be made.
    bool Init(std::uint32_t capacity);
    // False when full (the overflow bit is then set).
    bool Push(const PASSTHRU_MSG* msg);
    // Takes the oldest message; false when empty.
    bool Pop(PASSTHRU_MSG* msg);
    void Clear();
    bool TestAndClearOverflow();
    std::uint32_t Count() const;

    // Wakes every waiter for good: the queue is about to go with its device.
    void Shutdown();

    static constexpr int kStopped = 1;
    // 0 once the queue holds a message (or has room), platform::kWaitTimeout when the time ran out,
    // kStopped when the queue was shut down or the extra event (may be null) is set.
    int WaitNotEmpty(std::uint32_t milliseconds, platform::CEvent* extra = nullptr);
    int WaitNotFull(std::uint32_t milliseconds, platform::CEvent* extra = nullptr);

private:
    bool IsFullLocked() const { return (m_nWrite + 1) % m_slotCount == m_nRead; }
    int WaitFor(platform::CEvent& ready, std::uint32_t milliseconds, platform::CEvent* extra);

    mutable CLock m_Lock;
    std::uint32_t m_slotCount = 0;
    std::uint32_t m_nWrite = 0;
    std::uint32_t m_nRead = 0;
    std::vector<PASSTHRU_MSG> m_Slots;
    std::uint32_t m_nFlags = 0;
    platform::CEvent m_notEmpty{platform::CEvent::Mode::kManualReset, false};
    platform::CEvent m_notFull{platform::CEvent::Mode::kManualReset, true};
    platform::CEvent m_Empty{platform::CEvent::Mode::kManualReset, true};
    platform::CEvent m_Shutdown{platform::CEvent::Mode::kManualReset, false};
};

#endif  // QUENTA_PASSTHRU_MSG_QUEUE_H

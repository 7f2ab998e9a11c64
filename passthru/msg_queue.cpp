#include "passthru/msg_queue.h"

#include <new>

namespace {

constexpr std::uint32_t kOverflow = 1;

int ToTimeout(std::uint32_t ms) {
    return ms == 0xFFFFFFFFu ? -1 : static_cast<int>(ms > 0x7FFFFFFF ? 0x7FFFFFFF : ms);
}

}  // namespace

CMsgQueue::CMsgQueue() = default;

bool CMsgQueue::Init(std::uint32_t capacity) {
    if (capacity == 0 || capacity >= 0x10000) return false;
    if (!m_notEmpty.Valid() || !m_notFull.Valid() || !m_empty.Valid() || !m_shutdown.Valid()) return false;
    CAutoLock lock(m_lock);
    try {
        m_slots.assign(capacity + 1, PASSTHRU_MSG{});
    } catch (const std::bad_alloc&) {
        return false;
    }
    m_slotCount = capacity + 1;
    m_read = m_write = 0;
    m_flags = 0;
    m_notEmpty.Reset();
    m_notFull.Set();
    m_empty.Set();
    return true;
}

bool CMsgQueue::Push(const PASSTHRU_MSG* msg) {
    CAutoLock lock(m_lock);
    if (m_slotCount == 0 || msg == nullptr) return false;
    bool pushed = false;
    if (IsFullLocked()) {
        m_flags |= kOverflow;
    } else {
        m_slots[m_write] = *msg;
        m_write = (m_write + 1) % m_slotCount;
        if (IsFullLocked()) m_notFull.Reset();
        pushed = true;
    }
    m_notEmpty.Set();
    m_empty.Reset();
    return pushed;
}

bool CMsgQueue::Pop(PASSTHRU_MSG* msg) {
    CAutoLock lock(m_lock);
    if (m_slotCount == 0) return false;
    bool taken = false;
    if (m_read != m_write) {
        if (msg != nullptr) *msg = m_slots[m_read];
        m_read = (m_read + 1) % m_slotCount;
        if (m_read == m_write) {
            m_notEmpty.Reset();
            m_empty.Set();
        }
        taken = true;
    }
    m_notFull.Set();
    return taken;
}

void CMsgQueue::Clear() {
    CAutoLock lock(m_lock);
    m_read = m_write = 0;
    m_notEmpty.Reset();
    m_empty.Set();
    m_notFull.Set();
}

bool CMsgQueue::TestAndClearOverflow() {
    CAutoLock lock(m_lock);
    bool set = (m_flags & kOverflow) != 0;
    m_flags &= ~kOverflow;
    return set;
}

std::uint32_t CMsgQueue::Count() const {
    CAutoLock lock(m_lock);
    if (m_slotCount == 0) return 0;
    return (m_write + m_slotCount - m_read) % m_slotCount;
}

void CMsgQueue::Shutdown() {
    m_shutdown.Set();
}

int CMsgQueue::WaitFor(platform::CEvent& ready, std::uint32_t milliseconds, platform::CEvent* extra) {
    if (ready.IsSet()) return 0;
    platform::CEvent* waits[3] = {&ready, &m_shutdown, extra};
    int which = platform::WaitAny(waits, extra != nullptr ? 3 : 2, ToTimeout(milliseconds));
    if (which == 0) return 0;
    return which == platform::kWaitTimeout ? platform::kWaitTimeout : kStopped;
}

int CMsgQueue::WaitNotEmpty(std::uint32_t milliseconds, platform::CEvent* extra) {
    return WaitFor(m_notEmpty, milliseconds, extra);
}

int CMsgQueue::WaitNotFull(std::uint32_t milliseconds, platform::CEvent* extra) {
    return WaitFor(m_notFull, milliseconds, extra);
}

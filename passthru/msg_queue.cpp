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
    if (!m_notEmpty.Valid() || !m_notFull.Valid() || !m_Empty.Valid() || !m_Shutdown.Valid()) return false;
    CAutoLock lock(m_Lock);
    try {
        m_Slots.assign(capacity + 1, PASSTHRU_MSG{});
    } catch (const std::bad_alloc&) {
        return false;
    }
    m_slotCount = capacity + 1;
    m_nRead = m_nWrite = 0;
    m_nFlags = 0;
    m_notEmpty.Reset();
    m_notFull.Set();
    m_Empty.Set();
    return true;
}

bool CMsgQueue::Push(const PASSTHRU_MSG* msg) {
    CAutoLock lock(m_Lock);
    if (m_slotCount == 0 || msg == nullptr) return false;
    bool pushed = false;
    if (IsFullLocked()) {
        m_nFlags |= kOverflow;
    } else {
        m_Slots[m_nWrite] = *msg;
        m_nWrite = (m_nWrite + 1) % m_slotCount;
        if (IsFullLocked()) m_notFull.Reset();
        pushed = true;
    }
    m_notEmpty.Set();
    m_Empty.Reset();
    return pushed;
}

bool CMsgQueue::Pop(PASSTHRU_MSG* msg) {
    CAutoLock lock(m_Lock);
    if (m_slotCount == 0) return false;
    bool taken = false;
    if (m_nRead != m_nWrite) {
        if (msg != nullptr) *msg = m_Slots[m_nRead];
        m_nRead = (m_nRead + 1) % m_slotCount;
        if (m_nRead == m_nWrite) {
            m_notEmpty.Reset();
            m_Empty.Set();
        }
        taken = true;
    }
    m_notFull.Set();
    return taken;
}

void CMsgQueue::Clear() {
    CAutoLock lock(m_Lock);
    m_nRead = m_nWrite = 0;
    m_notEmpty.Reset();
    m_Empty.Set();
    m_notFull.Set();
}

bool CMsgQueue::TestAndClearOverflow() {
    CAutoLock lock(m_Lock);
    bool set = (m_nFlags & kOverflow) != 0;
    m_nFlags &= ~kOverflow;
    return set;
}

std::uint32_t CMsgQueue::Count() const {
    CAutoLock lock(m_Lock);
    if (m_slotCount == 0) return 0;
    return (m_nWrite + m_slotCount - m_nRead) % m_slotCount;
}

void CMsgQueue::Shutdown() {
    m_Shutdown.Set();
}

int CMsgQueue::WaitFor(platform::CEvent& ready, std::uint32_t milliseconds, platform::CEvent* extra) {
    if (ready.IsSet()) return 0;
    platform::CEvent* waits[3] = {&ready, &m_Shutdown, extra};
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

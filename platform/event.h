// A waitable event on an eventfd, so that threads can wait for events and port I/O together.
#ifndef QUENTA_PLATFORM_EVENT_H
#define QUENTA_PLATFORM_EVENT_H

#include <atomic>
#include <cstddef>

#include "platform/unique_fd.h"

namespace platform {

class CEvent {
public:
    enum class Mode { kManualReset, kAutoReset };

    explicit CEvent(Mode mode = Mode::kManualReset, bool initiallySet = false);
    ~CEvent();
    CEvent(const CEvent&) = delete;
    CEvent& operator=(const CEvent&) = delete;

    // False when the descriptor could not be created; such an event is never set.
    bool Valid() const { return m_Fd.Valid(); }
    Mode GetMode() const { return m_Mode; }
    int Fd() const { return m_Fd.Get(); }

    void Set();
    void Reset();
    // Whether the event is set, without consuming it.
    bool IsSet() const;
    // Consumes an auto-reset event when set; a manual-reset event only reports.
    bool TryTake();
    // Waits up to timeoutMs (negative: no limit); true when the event was set (and taken if auto-reset).
    bool Wait(int timeoutMs);

private:
    // Called when the event was seen set: orders what the setter wrote before Set() before what the
    // waiter does next. The descriptor orders it too, but a manual-reset event is seen through
    // poll(), which ThreadSanitizer does not take as synchronisation; this atomic it does.
    void Acquired() const { (void)m_nSets.load(std::memory_order_acquire); }

    Mode m_Mode;
    CUniqueFd m_Fd;
    std::atomic<unsigned long long> m_nSets{0};
};

constexpr int kWaitTimeout = -1;

// Waits up to timeoutMs (negative: no limit) for any of the events. Returns the index of the first set
// event (an auto-reset event is taken), or kWaitTimeout. Null entries are skipped.
int WaitAny(CEvent* const* events, std::size_t count, int timeoutMs);

// Milliseconds of a monotonic clock.
unsigned long long MonotonicMs();
// Sleeps for ms milliseconds.
void SleepMs(unsigned ms);

}  // namespace platform

#endif  // QUENTA_PLATFORM_EVENT_H

#include "platform/event.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <thread>
#include <vector>

namespace platform {

CEvent::CEvent(Mode mode, bool initiallySet)
    : m_Mode(mode), m_Fd(eventfd(initiallySet ? 1 : 0, EFD_NONBLOCK | EFD_CLOEXEC)) {}

CEvent::~CEvent() = default;

void CEvent::Set() {
    if (!m_Fd.Valid()) return;
    m_nSets.fetch_add(1, std::memory_order_release);
    std::uint64_t one = 1;
    // The counter only saturates when set billions of times without a reset; then it stays set.
    ssize_t n = write(m_Fd.Get(), &one, sizeof one);
    (void)n;
}

void CEvent::Reset() {
    if (!m_Fd.Valid()) return;
    std::uint64_t value = 0;
    ssize_t n = read(m_Fd.Get(), &value, sizeof value);
    (void)n;
}

bool CEvent::IsSet() const {
    if (!m_Fd.Valid()) return false;
    pollfd p{m_Fd.Get(), POLLIN, 0};
    if (poll(&p, 1, 0) <= 0 || (p.revents & POLLIN) == 0) return false;
    Acquired();
    return true;
}

bool CEvent::TryTake() {
    if (!m_Fd.Valid()) return false;
    if (m_Mode == Mode::kManualReset) return IsSet();
    std::uint64_t value = 0;
    if (read(m_Fd.Get(), &value, sizeof value) != static_cast<ssize_t>(sizeof value)) return false;
    Acquired();
    return true;
}

bool CEvent::Wait(int timeoutMs) {
    CEvent* self = this;
    return WaitAny(&self, 1, timeoutMs) == 0;
}

unsigned long long MonotonicMs() {
    return static_cast<unsigned long long>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                               std::chrono::steady_clock::now().time_since_epoch())
                                               .count());
}

void SleepMs(unsigned ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

int WaitAny(CEvent* const* events, std::size_t count, int timeoutMs) {
    std::vector<pollfd> fds;
    std::vector<std::size_t> index;
    fds.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        if (events[i] == nullptr || !events[i]->Valid()) continue;
        fds.push_back(pollfd{events[i]->Fd(), POLLIN, 0});
        index.push_back(i);
    }
    unsigned long long deadline = timeoutMs >= 0 ? MonotonicMs() + static_cast<unsigned>(timeoutMs) : 0;
    for (;;) {
        int wait = -1;
        if (timeoutMs >= 0) {
            unsigned long long now = MonotonicMs();
            wait = now >= deadline ? 0 : static_cast<int>(deadline - now);
        }
        if (fds.empty()) {
            if (wait < 0) return kWaitTimeout;  // nothing could ever wake us
            SleepMs(static_cast<unsigned>(wait));
            return kWaitTimeout;
        }
        int rc = poll(fds.data(), fds.size(), wait);
        if (rc < 0) {
            if (errno == EINTR) continue;
            return kWaitTimeout;
        }
        if (rc > 0) {
            for (std::size_t k = 0; k < fds.size(); ++k) {
                if ((fds[k].revents & POLLIN) == 0) continue;
                // Another waiter may have taken an auto-reset event first; then keep waiting.
                if (events[index[k]]->TryTake()) return static_cast<int>(index[k]);
            }
        }
        if (wait == 0) return kWaitTimeout;
    }
}

}  // namespace platform

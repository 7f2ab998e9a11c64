// Admits the J2534 calls of one device while it is open. Closing shuts the gate and then waits until
// every admitted call has left, so that no call ever touches a queue or table that Close frees.
#ifndef QUENTA_PASSTHRU_CALL_GATE_H
#define QUENTA_PASSTHRU_CALL_GATE_H

#include <condition_variable>
#include <mutex>

class CCallGate {
public:
    // Admits calls again (the device's resources exist).
    void Open() {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_open = true;
    }
    // False when the gate is shut: the call must not touch the device's resources.
    bool Enter() {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_open) return false;
        ++m_calls;
        return true;
    }
    void Leave() {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (--m_calls == 0) m_idle.notify_all();
    }
    // Shuts the gate; false when it was shut already (another caller is closing the device).
    bool Shut() {
        std::lock_guard<std::mutex> lock(m_mutex);
        bool wasOpen = m_open;
        m_open = false;
        return wasOpen;
    }
    // Waits until no admitted call is left. The caller has woken every call that may wait.
    void Drain() {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_open = false;
        m_idle.wait(lock, [this] { return m_calls == 0; });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_idle;
    unsigned m_calls = 0;
    bool m_open = false;
};

// One admitted call, for the length of a scope.
class CCallScope {
public:
    explicit CCallScope(CCallGate& gate) : m_gate(gate), m_entered(gate.Enter()) {}
    ~CCallScope() {
        if (m_entered) m_gate.Leave();
    }
    CCallScope(const CCallScope&) = delete;
    CCallScope& operator=(const CCallScope&) = delete;
    bool Entered() const { return m_entered; }

private:
    CCallGate& m_gate;
    bool m_entered;
};

#endif  // QUENTA_PASSTHRU_CALL_GATE_H

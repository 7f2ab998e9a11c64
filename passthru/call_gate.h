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
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_bOpen = true;
    }
    // False when the gate is shut: the call must not touch the device's resources.
    bool Enter() {
        std::lock_guard<std::mutex> lock(m_Mutex);
        if (!m_bOpen) return false;
        ++m_nCalls;
        return true;
    }
    void Leave() {
        std::lock_guard<std::mutex> lock(m_Mutex);
        if (--m_nCalls == 0) m_Idle.notify_all();
    }
    // Shuts the gate; false when it was shut already (another caller is closing the device).
    bool Shut() {
        std::lock_guard<std::mutex> lock(m_Mutex);
        bool wasOpen = m_bOpen;
        m_bOpen = false;
        return wasOpen;
    }
    // Waits until no admitted call is left. The caller has woken every call that may wait.
    void Drain() {
        std::unique_lock<std::mutex> lock(m_Mutex);
        m_bOpen = false;
        m_Idle.wait(lock, [this] { return m_nCalls == 0; });
    }

private:
    std::mutex m_Mutex;
    std::condition_variable m_Idle;
    unsigned m_nCalls = 0;
    bool m_bOpen = false;
};

// One admitted call, for the length of a scope.
class CCallScope {
public:
    explicit CCallScope(CCallGate& gate) : m_Gate(gate), m_bEntered(gate.Enter()) {}
    ~CCallScope() {
        if (m_bEntered) m_Gate.Leave();
    }
    CCallScope(const CCallScope&) = delete;
    CCallScope& operator=(const CCallScope&) = delete;
    bool Entered() const { return m_bEntered; }

private:
    CCallGate& m_Gate;
    bool m_bEntered;
};

#endif  // QUENTA_PASSTHRU_CALL_GATE_H

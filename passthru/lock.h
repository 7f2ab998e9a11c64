// The small lock classes of the library.
#ifndef QUENTA_PASSTHRU_LOCK_H
#define QUENTA_PASSTHRU_LOCK_H

#include <mutex>

class CLock {
public:
    CLock() = default;
    virtual ~CLock() = default;
    CLock(const CLock&) = delete;
    CLock& operator=(const CLock&) = delete;

    void Enter() { m_Mutex.lock(); }
    void Leave() { m_Mutex.unlock(); }

private:
    std::mutex m_Mutex;
};

// Holds a lock from construction to destruction.
class CAutoLock {
public:
    explicit CAutoLock(CLock& lock) : m_Lock(lock) { m_Lock.Enter(); }
    ~CAutoLock() { m_Lock.Leave(); }
    CAutoLock(const CAutoLock&) = delete;
    CAutoLock& operator=(const CAutoLock&) = delete;

private:
    CLock& m_Lock;
};

#endif  // QUENTA_PASSTHRU_LOCK_H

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

    void Enter() { m_mutex.lock(); }
    void Leave() { m_mutex.unlock(); }

private:
    std::mutex m_mutex;
};

// Holds a lock from construction to destruction.
class CAutoLock {
public:
    explicit CAutoLock(CLock& lock) : m_lock(lock) { m_lock.Enter(); }
    ~CAutoLock() { m_lock.Leave(); }
    CAutoLock(const CAutoLock&) = delete;
    CAutoLock& operator=(const CAutoLock&) = delete;

private:
    CLock& m_lock;
};

#endif  // QUENTA_PASSTHRU_LOCK_H

// Screens waiting for a reply of the communication thread, oldest first.
// The thread answers in posting order, so the oldest waiter owns each reply.
#ifndef QUENTA_CORE_SESSION_WAITER_QUEUE_H
#define QUENTA_CORE_SESSION_WAITER_QUEUE_H

#include <deque>

class CFormBase;

class CWaiterQueue {
public:
    void Push(CFormBase* form) { m_Waiters.push_back(form); }
    // Removes the oldest entry; false when there is none (the reply is
    // dropped). `form` is nullptr when its screen was destroyed meanwhile.
    bool TakeHead(CFormBase*& form);
    // Takes back the newest entry, for a request the thread refused.
    void DropNewest() {
        if (!m_Waiters.empty()) m_Waiters.pop_back();
    }
    bool IsWaiting(const CFormBase* form) const;
    // A destroyed screen keeps its places (its replies still come) but gets
    // none of them.
    void Forget(const CFormBase* form);
    std::size_t Size() const { return m_Waiters.size(); }

private:
    std::deque<CFormBase*> m_Waiters;
};

#endif

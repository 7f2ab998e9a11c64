#include "core/session/waiter_queue.h"

#include <algorithm>

bool CWaiterQueue::TakeHead(CFormBase*& form) {
    form = nullptr;
    if (m_Waiters.empty()) return false;
    form = m_Waiters.front();
    m_Waiters.pop_front();
    return true;
}

bool CWaiterQueue::IsWaiting(const CFormBase* form) const {
    return form && std::find(m_Waiters.begin(), m_Waiters.end(), form) != m_Waiters.end();
}

void CWaiterQueue::Forget(const CFormBase* form) {
    for (auto& w : m_Waiters) {
        if (w == form) w = nullptr;
    }
}

#include "core/session/waiter_queue.h"

#include <algorithm>

bool CWaiterQueue::TakeHead(CFormBase*& form) {
    form = nullptr;
    if (waiters_.empty()) return false;
    form = waiters_.front();
    waiters_.pop_front();
    return true;
}

bool CWaiterQueue::IsWaiting(const CFormBase* form) const {
    return form && std::find(waiters_.begin(), waiters_.end(), form) != waiters_.end();
}

void CWaiterQueue::Forget(const CFormBase* form) {
    for (auto& w : waiters_) {
        if (w == form) w = nullptr;
    }
}

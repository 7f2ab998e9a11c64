#include "core/session/request_waiters.h"

#include <algorithm>

#include "core/comm/pass_thru_requests.h"

void CRequestWaiters::Push(CFormBase* form, const CThreadRequest& request) {
    entries_.push_back({form, request});
}

void CRequestWaiters::DropNewest() {
    if (!entries_.empty()) entries_.pop_back();
}

bool CRequestWaiters::Take(std::uint32_t reply, const void* request, CFormBase*& form,
                           CThreadRequest& taken) {
    form = nullptr;
    const auto it = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) {
        return e.Request.Reply() == reply && e.Request.Address() == request;
    });
    if (it == entries_.end()) return false;
    form = it->Form;
    taken = it->Request;
    entries_.erase(it);
    return true;
}

bool CRequestWaiters::IsWaiting(const CFormBase* form) const {
    return form &&
           std::any_of(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.Form == form; });
}

void CRequestWaiters::Forget(const CFormBase* form) {
    for (Entry& e : entries_)
        if (e.Form == form) e.Form = nullptr;
}

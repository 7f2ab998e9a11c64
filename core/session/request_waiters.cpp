#include "core/session/request_waiters.h"

#include <algorithm>

#include "core/comm/pass_thru_requests.h"

void CRequestWaiters::Push(CFormBase* form, std::uint32_t message, const void* request) {
    entries_.push_back({form, WM_PT_DONE + (message - WM_PT_OPEN), request});
}

void CRequestWaiters::DropNewest() {
    if (!entries_.empty()) entries_.pop_back();
}

bool CRequestWaiters::Take(std::uint32_t reply, const void* request, CFormBase*& form) {
    form = nullptr;
    const auto it = std::find_if(entries_.begin(), entries_.end(),
                                 [&](const Entry& e) { return e.Reply == reply && e.Request == request; });
    if (it == entries_.end()) return false;
    form = it->Form;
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

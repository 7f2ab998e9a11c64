/*
 * Keeps the queue of posted requests with their screens and matches each reply by its number and
 * its record address together.
 */
#include "core/session/request_waiters.h"

#include <algorithm>

#include "core/comm/pass_thru_requests.h"

void CRequestWaiters::Push(CFormBase* form, const CThreadRequest& request) {
    m_Entries.push_back({form, request});
}

void CRequestWaiters::DropNewest() {
    if (!m_Entries.empty()) m_Entries.pop_back();
}

// When several entries match, the one pushed first is taken, because the search runs from the
// front.
bool CRequestWaiters::Take(std::uint32_t reply, const void* request, CFormBase*& form,
                           CThreadRequest& taken) {
    form = nullptr;
    const auto it = std::find_if(m_Entries.begin(), m_Entries.end(), [&](const Entry& e) {
        return e.Request.Reply() == reply && e.Request.Address() == request;
    });
    if (it == m_Entries.end()) return false;
    form = it->Form;
    taken = it->Request;
    m_Entries.erase(it);
    return true;
}

bool CRequestWaiters::IsWaiting(const CFormBase* form) const {
    // Forgotten entries hold nullptr as their screen, so without this test a null argument would
    // match them.
    return form &&
           std::any_of(m_Entries.begin(), m_Entries.end(), [&](const Entry& e) { return e.Form == form; });
}

void CRequestWaiters::Forget(const CFormBase* form) {
    for (Entry& e : m_Entries)
        if (e.Form == form) e.Form = nullptr;
}

// Screens waiting for replies of the communication thread, oldest first.
// Each entry remembers the request it waits for, so a reply only ever reaches
// the screen that posted that request; a destroyed screen's entries stay in
// place (the thread still answers them) but deliver nothing.
#ifndef QUENTA_CORE_SESSION_REQUEST_WAITERS_H
#define QUENTA_CORE_SESSION_REQUEST_WAITERS_H

#include <cstddef>
#include <cstdint>
#include <deque>

#include "core/session/thread_request.h"

class CFormBase;

class CRequestWaiters {
public:
    void Push(CFormBase* form, const CThreadRequest& request);
    // Takes back the newest entry, for a request the thread refused.
    void DropNewest();
    // Removes the oldest entry that `reply` answers for `request` and gives its screen and typed
    // request. False when there is none (the reply is dropped); `form` is nullptr when its screen
    // was destroyed meanwhile.
    bool Take(std::uint32_t reply, const void* request, CFormBase*& form, CThreadRequest& taken);
    bool IsWaiting(const CFormBase* form) const;
    void Forget(const CFormBase* form);
    std::size_t Size() const { return m_Entries.size(); }

private:
    struct Entry {
        CFormBase* Form;
        CThreadRequest Request;
    };
    std::deque<Entry> m_Entries;
};

#endif

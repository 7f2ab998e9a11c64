#include "passthru/request.h"

#include <algorithm>

#include "passthru/zeph32_vendor.h"

bool CRequest::CreateEvents() {
    CAutoLock lock(m_Lock);
    if (m_pDone == nullptr) {
        auto done = std::make_shared<platform::CEvent>(platform::CEvent::Mode::kManualReset);
        if (!done->Valid()) return false;
        m_pDone = std::move(done);
    }
    if (m_pCancel == nullptr) {
        // Manual reset, so that the command thread can see a cancel without taking it.
        auto cancel = std::make_shared<platform::CEvent>(platform::CEvent::Mode::kManualReset);
        if (!cancel->Valid()) return false;
        m_pCancel = std::move(cancel);
    }
    return true;
}

bool CRequest::AddWaitHandles(std::size_t count, const EventPtr* handles) {
    CAutoLock lock(m_Lock);
    std::vector<EventPtr> added;
    for (std::size_t i = 0; i < count; ++i) {
        if (handles[i] == nullptr) continue;
        if (std::find(m_Extra.begin(), m_Extra.end(), handles[i]) != m_Extra.end()) continue;
        if (std::find(added.begin(), added.end(), handles[i]) != added.end()) continue;
        added.push_back(handles[i]);
    }
    if (m_Extra.size() + added.size() > kMaxWaitHandles) return false;
    m_Extra.insert(m_Extra.end(), added.begin(), added.end());
    return true;
}

std::vector<EventPtr> CRequest::GetWaitHandles() const {
    CAutoLock lock(m_Lock);
    std::vector<EventPtr> handles;
    if (m_pCancel != nullptr) handles.push_back(m_pCancel);
    for (const EventPtr& h : m_Extra) {
        if (handles.size() >= kMaxWaitHandles) break;
        handles.push_back(h);
    }
    return handles;
}

void CRequest::Complete(std::uint32_t status) {
    EventPtr done;
    {
        CAutoLock lock(m_Lock);
        m_nResult = status;
        done = m_pDone;
    }
    if (done != nullptr) done->Set();
}

std::uint32_t CRequest::Result() const {
    CAutoLock lock(m_Lock);
    return m_nResult;
}

void CRequest::Rearm() {
    CAutoLock lock(m_Lock);
    if (m_pDone != nullptr) m_pDone->Reset();
    if (m_pCancel != nullptr) m_pCancel->Reset();
    m_nResult = 0;
    m_bAnswered = false;
}

void CRequest::MarkAnswered() {
    CAutoLock lock(m_Lock);
    m_bAnswered = true;
}

bool CRequest::Answered() const {
    CAutoLock lock(m_Lock);
    return m_bAnswered;
}

std::pair<EventPtr, EventPtr> CRequest::DoneAndCancel() const {
    CAutoLock lock(m_Lock);
    return {m_pDone, m_pCancel};
}

std::uint32_t CRequest::Wait(std::uint32_t milliseconds) {
    auto [done, cancel] = DoneAndCancel();
    if (done == nullptr) return ERR_FAILED;
    int timeout =
        milliseconds == kInfinite ? -1 : static_cast<int>(std::min<std::uint32_t>(milliseconds, 0x7FFFFFFF));
    if (done->Wait(timeout)) return Result();
    if (cancel != nullptr) cancel->Set();
    done->Wait(1000);
    return ERR_TIMEOUT;
}

std::uint32_t CRequest::WaitOr(const EventPtr& stop) {
    auto [done, cancel] = DoneAndCancel();
    if (done == nullptr) return ERR_FAILED;
    platform::CEvent* waits[2] = {done.get(), stop.get()};
    int which = platform::WaitAny(waits, stop ? 2 : 1, -1);
    if (which == 0) return Result();
    if (cancel != nullptr) cancel->Set();
    return ERR_ORG_ERROR_EVENT_OCCURED;
}

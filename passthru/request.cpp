#include "passthru/request.h"

#include <algorithm>

#include "passthru/zeph32_vendor.h"

bool CRequest::CreateEvents() {
    CAutoLock lock(m_lock);
    if (m_done == nullptr) {
        auto done = std::make_shared<platform::CEvent>(platform::CEvent::Mode::kManualReset);
        if (!done->Valid()) return false;
        m_done = std::move(done);
    }
    if (m_cancel == nullptr) {
        // Manual reset, so that the command thread can see a cancel without taking it.
        auto cancel = std::make_shared<platform::CEvent>(platform::CEvent::Mode::kManualReset);
        if (!cancel->Valid()) return false;
        m_cancel = std::move(cancel);
    }
    return true;
}

bool CRequest::AddWaitHandles(std::size_t count, const EventPtr* handles) {
    CAutoLock lock(m_lock);
    std::vector<EventPtr> added;
    for (std::size_t i = 0; i < count; ++i) {
        if (handles[i] == nullptr) continue;
        if (std::find(m_extra.begin(), m_extra.end(), handles[i]) != m_extra.end()) continue;
        if (std::find(added.begin(), added.end(), handles[i]) != added.end()) continue;
        added.push_back(handles[i]);
    }
    if (m_extra.size() + added.size() > kMaxWaitHandles) return false;
    m_extra.insert(m_extra.end(), added.begin(), added.end());
    return true;
}

std::vector<EventPtr> CRequest::GetWaitHandles() const {
    CAutoLock lock(m_lock);
    std::vector<EventPtr> handles;
    if (m_cancel != nullptr) handles.push_back(m_cancel);
    for (const EventPtr& h : m_extra) {
        if (handles.size() >= kMaxWaitHandles) break;
        handles.push_back(h);
    }
    return handles;
}

void CRequest::Complete(std::uint32_t status) {
    EventPtr done;
    {
        CAutoLock lock(m_lock);
        m_result = status;
        done = m_done;
    }
    if (done != nullptr) done->Set();
}

std::uint32_t CRequest::Result() const {
    CAutoLock lock(m_lock);
    return m_result;
}

void CRequest::Rearm() {
    CAutoLock lock(m_lock);
    if (m_done != nullptr) m_done->Reset();
    if (m_cancel != nullptr) m_cancel->Reset();
    m_result = 0;
    m_answered = false;
}

void CRequest::MarkAnswered() {
    CAutoLock lock(m_lock);
    m_answered = true;
}

bool CRequest::Answered() const {
    CAutoLock lock(m_lock);
    return m_answered;
}

std::pair<EventPtr, EventPtr> CRequest::DoneAndCancel() const {
    CAutoLock lock(m_lock);
    return {m_done, m_cancel};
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

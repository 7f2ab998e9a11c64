// A request record on its way to the communication thread and back, with its type. The thread
// carries a record as a message number and an untyped pointer (core/comm/pass_thru_requests.h);
// here the number and the record's type are made together, so a screen's reply handler gets the
// record as the type it was posted as, and no one else casts the pointer.
#ifndef QUENTA_CORE_SESSION_THREAD_REQUEST_H
#define QUENTA_CORE_SESSION_THREAD_REQUEST_H

#include <cstdint>
#include <variant>

#include "core/comm/pass_thru_requests.h"

class CFormBase;

class CThreadRequest {
public:
    using Record = std::variant<std::monostate, PT_CONNECT*, PT_MSGS*, PT_TRANSACTION*, PT_FASTINIT*,
                                PT_FIVEBAUD*, SCONFIG_LIST*, PT_VERSION*, void*>;

    CThreadRequest() = default;
    // The requests a screen posts; each names its message.
    static CThreadRequest Connect(PT_CONNECT* record) { return {WM_PT_CONNECT, record}; }
    static CThreadRequest Disconnect() { return {WM_PT_DISCONNECT, std::monostate{}}; }
    static CThreadRequest Transaction(PT_TRANSACTION* record) { return {WM_PT_TRANSACT, record}; }
    static CThreadRequest FastInit(PT_FASTINIT* record) { return {WM_PT_FASTINIT, record}; }
    static CThreadRequest FiveBaudInit(PT_FIVEBAUD* record) { return {WM_PT_FIVEBAUDINIT, record}; }
    static CThreadRequest SetConfig(SCONFIG_LIST* record) { return {WM_PT_SETCONFIG, record}; }
    // The request a reply of the thread answers, its record typed by the reply's number (the record
    // pointer is the one the request was posted with); a message without a record type keeps the
    // pointer untyped.
    static CThreadRequest OfReply(std::uint32_t reply, void* record);

    std::uint32_t Message() const { return m_nMessage; }
    std::uint32_t Reply() const { return WM_PT_DONE + (m_nMessage - WM_PT_OPEN); }
    // What the thread carries: the record's address, null for none.
    void* Address() const;
    // The record when it is of type T, else null.
    template <class T>
    T* Get() const {
        T* const* record = std::get_if<T*>(&m_Record);
        return record ? *record : nullptr;
    }
    // Calls the form's handler of this request's reply.
    void Deliver(CFormBase& form, std::uint32_t result) const;

private:
    CThreadRequest(std::uint32_t message, Record record) : m_nMessage(message), m_Record(record) {}

    std::uint32_t m_nMessage = WM_PT_NOP;
    Record m_Record;
};

#endif  // QUENTA_CORE_SESSION_THREAD_REQUEST_H

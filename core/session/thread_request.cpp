#include "core/session/thread_request.h"

#include <type_traits>

#include "core/session/form_base.h"

CThreadRequest CThreadRequest::OfReply(std::uint32_t reply, void* record) {
    const std::uint32_t message = WM_PT_OPEN + (reply - WM_PT_DONE);
    switch (reply) {
        case WM_PT_CONNECT_DONE:
            return {message, static_cast<PT_CONNECT*>(record)};
        case WM_PT_WRITEMSGS_DONE:
        case WM_PT_READMSGS_DONE:
            return {message, static_cast<PT_MSGS*>(record)};
        case WM_PT_TRANSACT_DONE:
            return {message, static_cast<PT_TRANSACTION*>(record)};
        case WM_PT_FASTINIT_DONE:
            return {message, static_cast<PT_FASTINIT*>(record)};
        case WM_PT_FIVEBAUDINIT_DONE:
            return {message, static_cast<PT_FIVEBAUD*>(record)};
        case WM_PT_SETCONFIG_DONE:
            return {message, static_cast<SCONFIG_LIST*>(record)};
        case WM_PT_READVERSION_DONE:
            return {message, static_cast<PT_VERSION*>(record)};
        default:
            return {message, record};
    }
}

void* CThreadRequest::Address() const {
    return std::visit(
        [](auto record) -> void* {
            if constexpr (std::is_same_v<decltype(record), std::monostate>) {
                return nullptr;
            } else {
                return record;
            }
        },
        m_Record);
}

void CThreadRequest::Deliver(CFormBase& form, std::uint32_t result) const {
    switch (m_nMessage) {
        case WM_PT_CONNECT:
            form.OnConnectDone(Get<PT_CONNECT>(), result);
            break;
        case WM_PT_DISCONNECT:
            form.OnDisconnectDone(result);
            break;
        case WM_PT_WRITEMSGS:
            form.OnWriteMsgsDone(Get<PT_MSGS>(), result);
            break;
        case WM_PT_READMSGS:
            form.OnReadMsgsDone(Get<PT_MSGS>(), result);
            break;
        case WM_PT_TRANSACT:
            form.OnTransactionDone(Get<PT_TRANSACTION>(), result);
            break;
        case WM_PT_FASTINIT:
            form.OnFastInitDone(Get<PT_FASTINIT>(), result);
            break;
        case WM_PT_FIVEBAUDINIT:
            form.OnFiveBaudInitDone(Get<PT_FIVEBAUD>(), result);
            break;
        case WM_PT_SETCONFIG:
            form.OnSetConfigDone(Get<SCONFIG_LIST>(), result);
            break;
        case WM_PT_READVERSION:
            form.OnReadVersionDone(Get<PT_VERSION>(), result);
            break;
        case WM_PT_NOP:
            form.OnNopDone(Get<void>(), result);
            break;
        default:
            break;
    }
}

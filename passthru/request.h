// Work handed from a caller's thread to the command thread. Requests are shared (reference-counted):
// a caller that gave up waiting drops its reference and the command thread keeps the request alive
// for as long as it still works on it.
#ifndef QUENTA_PASSTHRU_REQUEST_H
#define QUENTA_PASSTHRU_REQUEST_H

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "passthru/link_frame.h"
#include "passthru/lock.h"
#include "platform/event.h"
#include "platform/j2534.h"

using EventPtr = std::shared_ptr<platform::CEvent>;

// Thread messages of the command thread.
enum : std::uint32_t {
    PTM_CONNECT = 0x400,
    PTM_CHECK_LINK = 0x401,
    PTM_TRANSMIT = 0x402,
    PTM_TRANSMIT_PERIODIC = 0x403,
    PTM_SET_PROG_VOLTAGE = 0x404,
    PTM_GET_CONFIG = 0x405,
    PTM_SET_CONFIG = 0x406,
    PTM_READ_VBATT = 0x407,
    PTM_FIVE_BAUD_INIT = 0x408,
    PTM_FAST_INIT = 0x409,
    PTM_CLEAR_FUNCT_TABLE = 0x40B,
    PTM_ADD_FUNCT_TABLE = 0x40C,
    PTM_DELETE_FUNCT_TABLE = 0x40D,
    PTM_DISCONNECT = 0x40E,
    PTM_ACK_BOX_FRAME = 0x40F,
    PTM_READ_VERSION = 0x410,
    PTM_RAW_COMMAND = 0x411,
};

constexpr std::uint32_t kInfinite = 0xFFFFFFFFu;
constexpr std::size_t kMaxWaitHandles = 8;

class CRequest {
public:
    CRequest() = default;
    virtual ~CRequest() = default;
    CRequest(const CRequest&) = delete;
    CRequest& operator=(const CRequest&) = delete;

    // Creates the done and cancel events when missing; false when one cannot be created.
    bool CreateEvents();
    bool HasEvents() const { return m_pDone != nullptr; }
    // Appends extra handles that end a waiting transaction; a handle already present is not added
    // again. False, nothing added, when the list would pass eight.
    bool AddWaitHandles(std::size_t count, const EventPtr* handles);
    // The cancel event (when it exists) and the extra handles, at most eight in all.
    std::vector<EventPtr> GetWaitHandles() const;
    // Stores the result and wakes the waiter. A request without events has nobody waiting.
    void Complete(std::uint32_t status);
    // Waits for completion (kInfinite: no limit). On time-out cancels the request, waits up to one
    // second more for the command thread to let go of it and returns ERR_TIMEOUT.
    std::uint32_t Wait(std::uint32_t milliseconds);
    // Waits without limit for completion or for stop (then ERR_ORG_ERROR_EVENT_OCCURED, request
    // left to the command thread, which drops it).
    std::uint32_t WaitOr(const EventPtr& stop);
    // Clears done and cancel before the request is posted again.
    void Rearm();
    bool IsCancelled() const { return m_pCancel != nullptr && m_pCancel->IsSet(); }
    std::uint32_t Result() const;
    // The box itself ended the transaction, with its reply or its refusal.
    void MarkAnswered();
    bool Answered() const;

private:
    // The done and cancel events as they stand, taken under the lock.
    std::pair<EventPtr, EventPtr> DoneAndCancel() const;

    mutable CLock m_Lock;
    EventPtr m_pDone;
    EventPtr m_pCancel;
    std::uint32_t m_nResult = 0;
    bool m_bAnswered = false;
    std::vector<EventPtr> m_Extra;
};

using RequestPtr = std::shared_ptr<CRequest>;

struct CConnectRequest : CRequest {
    std::uint32_t Kind = 1;
    std::uint32_t ProtocolId = 0;
    std::uint32_t Flags = 0;
    std::uint32_t Baud = 0;
};
struct CLinkCheckRequest : CRequest {};
struct CTransmitRequest : CRequest {};
struct CPeriodicTransmitRequest : CRequest {
    std::uint32_t MsgId = 0;
};
struct CProgVoltageRequest : CRequest {
    std::uint32_t Pin = 0;
    std::uint32_t Millivolts = 0;
};
struct CGetConfigRequest : CRequest {
    std::uint32_t Parameter = 0;
    std::uint32_t Value = 0;
};
struct CSetConfigRequest : CRequest {
    std::uint32_t Parameter = 0;
    std::uint32_t Value = 0;
};
struct CReadVbattRequest : CRequest {
    std::uint32_t Millivolts = 0;
};
struct CFiveBaudInitRequest : CRequest {
    std::uint8_t Address = 0;
    std::uint8_t Key1 = 0;
    std::uint8_t Key2 = 0;
};
// The messages are the request's own copies: the caller copies them in and out.
struct CFastInitRequest : CRequest {
    PASSTHRU_MSG Input{};
    PASSTHRU_MSG Output{};
};
struct CClearFunctTableRequest : CRequest {};
struct CAddFunctTableRequest : CRequest {
    std::uint8_t Address = 0;
};
struct CDeleteFunctTableRequest : CRequest {
    std::uint8_t Address = 0;
};
struct CDisconnectRequest : CRequest {};
struct CReadVersionRequest : CRequest {
    char Text[80] = {};
};
struct CRawCommandRequest : CRequest {
    CLinkFrame Command;
    CLinkFrame Reply;
};

#endif  // QUENTA_PASSTHRU_REQUEST_H

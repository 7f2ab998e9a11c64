// The device engine: J2534 operations turned into work for a command thread (one box transaction at
// a time) and a receiver thread (link frames sorted into replies and received vehicle messages).
// Error rule of the library: every operation answers a J2534 status code; nothing is thrown across
// the library boundary.
#ifndef QUENTA_PASSTHRU_PASS_THRU_DEVICE_H
#define QUENTA_PASSTHRU_PASS_THRU_DEVICE_H

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

#include "passthru/call_gate.h"
#include "passthru/link_frame.h"
#include "passthru/lock.h"
#include "passthru/msg_filter.h"
#include "passthru/msg_queue.h"
#include "passthru/periodic_msg.h"
#include "passthru/request.h"
#include "platform/event.h"
#include "platform/j2534.h"

namespace zeph {
struct DeviceOperationRows;
}

class CPassThruDevice {
public:
    CPassThruDevice();
    virtual ~CPassThruDevice();
    CPassThruDevice(const CPassThruDevice&) = delete;
    CPassThruDevice& operator=(const CPassThruDevice&) = delete;

    virtual std::uint32_t Open(std::uint32_t txQueueSize, std::uint32_t rxQueueSize);
    // Refuses new calls, wakes the calls in flight (they end with an error), stops and joins every
    // thread of the device (each wait includes a stop event, so this is bounded), waits until the
    // calls in flight have left, then frees the queues and tables. force closes for good (the
    // library is being unloaded): a later Open, as a connect still running would try, is refused.
    // Safe beside any J2534 operation and beside another Close.
    virtual void Close(bool force);
    virtual bool IsPresent() { return true; }
    virtual std::uint32_t Connect(std::uint32_t kind, std::uint32_t protocolId, std::uint32_t txQueueSize,
                                  std::uint32_t rxQueueSize, std::uint32_t flags, std::uint32_t* channelId);

    // J2534 operations. Each is admitted only while the device is open; one that runs beside a
    // Disconnect, a box-session close or an unload ends with ERR_DEVICE_NOT_CONNECTED (or the error
    // of its interrupted box transaction).
    virtual std::uint32_t Disconnect(std::uint32_t channelId);
    virtual std::uint32_t ReadMsgs(std::uint32_t channelId, PASSTHRU_MSG* msgs, unsigned long* numMsgs,
                                   std::uint32_t timeout);
    virtual std::uint32_t WriteMsgs(std::uint32_t channelId, const PASSTHRU_MSG* msgs, unsigned long* numMsgs,
                                    std::uint32_t timeout);
    virtual std::uint32_t StartPeriodicMsg(std::uint32_t channelId, const PASSTHRU_MSG* msg,
                                           unsigned long* msgId, std::uint32_t timeInterval);
    virtual std::uint32_t StopPeriodicMsg(std::uint32_t channelId, std::uint32_t msgId);
    virtual std::uint32_t StartMsgFilter(std::uint32_t channelId, std::uint32_t filterType,
                                         const PASSTHRU_MSG* mask, const PASSTHRU_MSG* pattern,
                                         const PASSTHRU_MSG* flowControl, unsigned long* filterId);
    virtual std::uint32_t StopMsgFilter(std::uint32_t channelId, std::uint32_t filterId);
    virtual std::uint32_t SetProgrammingVoltage(std::uint32_t pinNumber, std::uint32_t voltage);
    virtual std::uint32_t ReadFirmwareVersion(char* text);
    virtual std::uint32_t Ioctl(std::uint32_t channelId, std::uint32_t ioctlId, void* input, void* output);

    // Ioctl operations.
    virtual std::uint32_t GetConfig(SCONFIG_LIST* list);
    virtual std::uint32_t SetConfig(SCONFIG_LIST* list);
    virtual std::uint32_t ReadVbatt(unsigned long* millivolts);
    virtual std::uint32_t FiveBaudInit(SBYTE_ARRAY* input, SBYTE_ARRAY* output);
    virtual std::uint32_t FastInit(PASSTHRU_MSG* input, PASSTHRU_MSG* output);
    virtual std::uint32_t ClearTxBuffer();
    virtual std::uint32_t ClearRxBuffer();
    virtual std::uint32_t ClearPeriodicMsgs();
    virtual std::uint32_t ClearMsgFilters();
    virtual std::uint32_t ClearFunctMsgLookupTable();
    virtual std::uint32_t AddToFunctMsgLookupTable(SBYTE_ARRAY* input);
    virtual std::uint32_t DeleteFromFunctMsgLookupTable(SBYTE_ARRAY* input);
    virtual std::uint32_t SetRxStatusMask(SBYTE_ARRAY* input);

    // Vendor commands; input and output are the caller's records (zeph32_vendor.h).
    virtual std::uint32_t BoxCommand21(const void* input, void* output);
    virtual std::uint32_t BoxCommand22(const void* input, void* output);
    virtual std::uint32_t BoxCommand23(const void* input, void* output);
    virtual std::uint32_t BoxCommand24(const void* input, void* output);
    virtual std::uint32_t BoxCommand25(const void* input, void* output);
    // Sends 0x2F and closes the device, whatever the box answered.
    virtual std::uint32_t CloseBoxSession(std::uint32_t channelId, const void* input, void* output);
    virtual std::uint32_t BoxCommand3D(const void* input, void* output);
    virtual std::uint32_t BoxCommand30(const void* input, void* output);
    virtual std::uint32_t BoxCommand31(const void* input, void* output);
    virtual std::uint32_t BoxCommand32(const void* input, void* output);

    // Hands a request to the command thread. When the thread does not run, the request is
    // completed at once with ERR_DEVICE_NOT_CONNECTED (returned too); else 0.
    std::uint32_t Post(std::uint32_t message, const RequestPtr& request);
    void PostAck(std::uint8_t command, std::uint32_t status);
    // Waits for a request without limit, or until extraStop is set (ERR_ORG_ERROR_EVENT_OCCURED).
    std::uint32_t WaitRequest(CRequest& request, const EventPtr& extraStop);

    bool IsConnected() const { return m_bConnected.load(); }
    std::uint32_t ChannelId() const { return m_nChannelId.load(); }
    std::uint32_t RxStatusMask() const { return m_nRxStatusMask.load(); }
    // Frames the receiver dropped because no transaction waited for them.
    std::uint32_t StrayReplies() const { return m_nStrayReplies.load(); }

protected:
    // Writes the frame and, with wait, waits for the reply to its command (resend on silence).
    virtual std::uint32_t Transact(const CLinkFrame& frame, CLinkFrame* reply, CRequest* request,
                                   bool wait) = 0;
    // One complete frame, ERR_ORG_ERROR_EVENT_OCCURED when stopped, ERR_DEVICE_NOT_CONNECTED when
    // the line is dead, or another error.
    virtual std::uint32_t ReadFrame(CLinkFrame* frame, platform::CEvent* stopEvent) = 0;
    // Writes a frame without waiting; 0 or ERR_DEVICE_NOT_CONNECTED.
    virtual std::uint32_t WriteRaw(const CLinkFrame& frame) = 0;

    void ReceiverLoop();
    void CommandLoop();
    void Dispatch(std::uint32_t message, const RequestPtr& request, std::uint8_t ackCommand,
                  std::uint32_t ackStatus);
    std::uint32_t DecodeRxMessage(const CLinkFrame& frame);

    // The rows of the command thread's operations reach the builders below.
    friend struct zeph::DeviceOperationRows;
    // Command builders, run on the command thread (device_operations.h).
    virtual std::uint32_t OnConnect(CConnectRequest& request);
    std::uint32_t OnCheckLink(CLinkCheckRequest& request);
    std::uint32_t OnTransmit(CTransmitRequest& request);
    std::uint32_t OnTransmitPeriodic(CPeriodicTransmitRequest& request);
    std::uint32_t OnSetProgVoltage(CProgVoltageRequest& request);
    std::uint32_t OnGetConfig(CGetConfigRequest& request);
    std::uint32_t OnSetConfig(CSetConfigRequest& request);
    std::uint32_t OnReadVbatt(CReadVbattRequest& request);
    std::uint32_t OnFiveBaudInit(CFiveBaudInitRequest& request);
    std::uint32_t OnFastInit(CFastInitRequest& request);
    std::uint32_t OnFunctTable(std::uint32_t message, CRequest& request);
    std::uint32_t OnReadVersion(CReadVersionRequest& request);
    std::uint32_t OnDisconnect(CDisconnectRequest& request);
    std::uint32_t OnRawCommand(CRawCommandRequest& request);
    void OnAckBoxFrame(std::uint8_t command, std::uint32_t status);
    // Numbers the frame with the next command counter value and runs the transaction.
    std::uint32_t Command(CLinkFrame& frame, CLinkFrame* reply, CRequest& request);

    // Runs one box operation from a caller's thread: events, post, wait without limit.
    std::uint32_t Run(std::uint32_t message, const RequestPtr& request);
    std::uint32_t RunRaw(CLinkFrame& command, CLinkFrame* reply);
    // Gate, connection and channel checks of the J2534 operations.
    std::uint32_t CheckChannel(const CCallScope& call, std::uint32_t channelId) const;
    // Stops one entry of the channel's periodic messages or filters.
    template <class TTable>
    std::uint32_t StopOnChannel(std::uint32_t channelId, const std::unique_ptr<TTable>& table,
                                std::uint32_t id);
    // The operations behind the gate, which Ioctl dispatches to through their rows
    // (device_operations.h).
    std::uint32_t DispatchIoctl(std::uint32_t ioctlId, void* input, void* output);

    // Reply hand-over: the receiver stores a reply only for the transaction that waits for it.
    void BeginWait(std::uint8_t command);
    void EndWait();
    void StoreResponse(const CLinkFrame& frame);
    bool FetchResponse(CLinkFrame* frame);
    void MarkConnected(std::uint32_t kind, std::uint32_t protocolId, std::uint32_t* channelId);

    std::unique_ptr<CMsgQueue> m_pTxQueue;
    std::unique_ptr<CMsgQueue> m_pRxQueue;
    std::thread m_ReceiverThread;
    std::thread m_CommandThread;

    CLock m_ResponseLock;
    CLinkFrame m_Response;
    bool m_bResponseValid = false;
    bool m_bWaiting = false;
    std::uint8_t m_nWaitCommand = 0;

    std::atomic<bool> m_bConnected{false};
    std::atomic<std::uint32_t> m_nChannelId{0};
    std::atomic<std::uint32_t> m_nProtocolId{0};
    std::uint32_t m_nKind = 0;
    CCallGate m_Gate;
    std::recursive_mutex m_CloseLock;  // one Open or Close at a time; a derived one holds it too
    bool m_bClosedForGood = false;     // under m_CloseLock
    std::unique_ptr<CMsgFilterTable> m_pFilters;
    std::unique_ptr<CPeriodicMsgTable> m_pPeriodic;
    std::atomic<std::uint8_t> m_nCommandCounter{0};
    std::atomic<std::uint8_t> m_nLastBoxSequence{255};
    std::atomic<std::uint32_t> m_nRxStatusMask{0x00FFFFFF};
    std::atomic<std::uint32_t> m_nStrayReplies{0};

    EventPtr m_pReceiverStarted;
    EventPtr m_pReceiverStop;
    EventPtr m_pCommandStarted;
    EventPtr m_pCommandStop;
    EventPtr m_pResponseArrived;  // auto-reset
    EventPtr m_pLinkDead;         // manual: the line was closed under us

    struct Posted {
        std::uint32_t Message;
        RequestPtr Request;
        std::uint8_t AckCommand;
        std::uint32_t AckStatus;
    };
    CLock m_FifoLock;
    std::deque<Posted> m_Fifo;
    bool m_bAccepting = false;
    EventPtr m_pPosted;  // auto-reset
};

// Channel ids are handed out by a process-wide counter.
std::uint32_t NextChannelId();

#endif  // QUENTA_PASSTHRU_PASS_THRU_DEVICE_H

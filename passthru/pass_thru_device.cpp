#include "passthru/pass_thru_device.h"

#include <cstring>
#include <system_error>

#include "passthru/box_commands.h"
#include "passthru/msg_checks.h"
#include "passthru/zeph32_vendor.h"

namespace {

EventPtr MakeEvent(platform::CEvent::Mode mode) {
    auto event = std::make_shared<platform::CEvent>(mode);
    return event->Valid() ? event : nullptr;
}

std::atomic<std::uint32_t> g_channelCounter{0};

}  // namespace

std::uint32_t NextChannelId() {
    std::uint32_t id = ++g_channelCounter;
    if (id == 0) id = ++g_channelCounter;
    return id;
}

CPassThruDevice::CPassThruDevice() = default;

CPassThruDevice::~CPassThruDevice() {
    // A derived class closes in its own destructor; this only catches what is left.
    CPassThruDevice::Close(false);
}

std::uint32_t CPassThruDevice::Open(std::uint32_t txQueueSize, std::uint32_t rxQueueSize) {
    CPassThruDevice::Close(false);
    m_filters = std::make_unique<CMsgFilterTable>();
    m_periodic = std::make_unique<CPeriodicMsgTable>(this);
    m_txQueue = std::make_unique<CMsgQueue>();
    m_rxQueue = std::make_unique<CMsgQueue>();
    if (!m_txQueue->Init(txQueueSize) || !m_rxQueue->Init(rxQueueSize)) {
        CPassThruDevice::Close(false);
        return ERR_ORG_MEMORY_ALLOC_FAILED;
    }
    m_receiverStarted = MakeEvent(platform::CEvent::Mode::kManualReset);
    m_receiverStop = MakeEvent(platform::CEvent::Mode::kManualReset);
    m_commandStarted = MakeEvent(platform::CEvent::Mode::kManualReset);
    m_commandStop = MakeEvent(platform::CEvent::Mode::kManualReset);
    m_responseArrived = MakeEvent(platform::CEvent::Mode::kAutoReset);
    m_linkDead = MakeEvent(platform::CEvent::Mode::kManualReset);
    m_posted = MakeEvent(platform::CEvent::Mode::kAutoReset);
    if (!m_receiverStarted || !m_receiverStop || !m_commandStarted || !m_commandStop || !m_responseArrived ||
        !m_linkDead || !m_posted) {
        CPassThruDevice::Close(false);
        return ERR_ORG_EVENT_CREATE_FAILED;
    }
    {
        CAutoLock lock(m_fifoLock);
        m_accepting = true;
    }
    try {
        m_commandThread = std::thread(&CPassThruDevice::CommandLoop, this);
    } catch (const std::system_error&) {
        CPassThruDevice::Close(false);
        return ERR_ORG_THREAD_CREATE_FAILED;
    }
    bool commandStarted = m_commandStarted->Wait(1000);
    try {
        m_receiverThread = std::thread(&CPassThruDevice::ReceiverLoop, this);
    } catch (const std::system_error&) {
        CPassThruDevice::Close(false);
        return ERR_ORG_THREAD_CREATE_FAILED;
    }
    bool receiverStarted = m_receiverStarted->Wait(1000);
    if (!commandStarted || !receiverStarted) {
        CPassThruDevice::Close(false);
        return ERR_ORG_THREAD_START_FAILED;
    }
    m_gate.Open();
    return 0;
}

void CPassThruDevice::Close(bool /*force*/) {
    std::lock_guard<std::recursive_mutex> closing(m_closeLock);
    m_gate.Shut();
    // Callers waiting on a queue wake now; those waiting for the box are answered when the
    // command thread stops.
    if (m_txQueue) m_txQueue->Shutdown();
    if (m_rxQueue) m_rxQueue->Shutdown();
    // Periodic threads post to the command thread: end them first.
    if (m_periodic) m_periodic->Clear();
    if (m_receiverStop) m_receiverStop->Set();
    if (m_receiverThread.joinable()) m_receiverThread.join();
    {
        CAutoLock lock(m_fifoLock);
        m_accepting = false;
    }
    if (m_commandStop) m_commandStop->Set();
    if (m_commandThread.joinable()) m_commandThread.join();
    // Whatever was still posted is answered, so that no waiter is left behind.
    std::deque<Posted> left;
    {
        CAutoLock lock(m_fifoLock);
        left.swap(m_fifo);
    }
    for (Posted& p : left) {
        if (p.Request) p.Request->Complete(ERR_ORG_ERROR_EVENT_OCCURED);
    }
    m_gate.Drain();
    m_periodic.reset();
    m_filters.reset();
    m_txQueue.reset();
    m_rxQueue.reset();
    m_receiverStarted.reset();
    m_receiverStop.reset();
    m_commandStarted.reset();
    m_commandStop.reset();
    m_responseArrived.reset();
    m_linkDead.reset();
    m_posted.reset();
    m_connected = false;
}

std::uint32_t CPassThruDevice::Connect(std::uint32_t kind, std::uint32_t protocolId,
                                       std::uint32_t txQueueSize, std::uint32_t rxQueueSize,
                                       std::uint32_t flags, std::uint32_t* channelId) {
    if (channelId == nullptr) return ERR_NULL_PARAMETER;
    if (kind != 1 && kind != 2) return ERR_INVALID_IOCTL_VALUE;
    if (std::uint32_t status = zeph::CheckConnectFlags(flags); status != 0) return status;
    Close(false);
    std::uint32_t status = Open(txQueueSize, rxQueueSize);
    if (status != 0) return status;
    auto connect = std::make_shared<CConnectRequest>();
    connect->Kind = kind;
    connect->ProtocolId = protocolId;
    connect->Flags = flags;
    status = Run(PTM_CONNECT, connect);
    if (status == 0) status = Run(PTM_CHECK_LINK, std::make_shared<CLinkCheckRequest>());
    if (status != 0) {
        Close(false);
        return status;
    }
    MarkConnected(kind, protocolId, channelId);
    return 0;
}

void CPassThruDevice::MarkConnected(std::uint32_t kind, std::uint32_t protocolId, std::uint32_t* channelId) {
    m_channelId = NextChannelId();
    m_protocolId = protocolId;
    m_kind = kind;
    m_commandCounter = 0;
    m_lastBoxSequence = 255;
    m_rxStatusMask = ZEPH32_DEFAULT_RXSTATUS_MASK;
    m_connected = true;
    *channelId = m_channelId;
}

std::uint32_t CPassThruDevice::CheckChannel(const CCallScope& call, std::uint32_t channelId,
                                            bool partReady) const {
    if (!call.Entered() || !m_connected) return ERR_DEVICE_NOT_CONNECTED;
    if (channelId != m_channelId) return ERR_INVALID_CHANNEL_ID;
    return partReady ? 0 : ERR_DEVICE_NOT_CONNECTED;
}

std::uint32_t CPassThruDevice::Post(std::uint32_t message, const RequestPtr& request) {
    {
        CAutoLock lock(m_fifoLock);
        if (m_accepting && m_posted) {
            m_fifo.push_back(Posted{message, request, 0, 0});
            m_posted->Set();
            return 0;
        }
    }
    if (request) request->Complete(ERR_DEVICE_NOT_CONNECTED);
    return ERR_DEVICE_NOT_CONNECTED;
}

void CPassThruDevice::PostAck(std::uint8_t command, std::uint32_t status) {
    CAutoLock lock(m_fifoLock);
    if (!m_accepting || !m_posted) return;
    m_fifo.push_back(Posted{PTM_ACK_BOX_FRAME, nullptr, command, status});
    m_posted->Set();
}

std::uint32_t CPassThruDevice::WaitRequest(CRequest& request, const EventPtr& extraStop) {
    return request.WaitOr(extraStop);
}

std::uint32_t CPassThruDevice::Run(std::uint32_t message, const RequestPtr& request) {
    if (!request->CreateEvents()) return ERR_ORG_EVENT_CREATE_FAILED;
    request->Rearm();
    Post(message, request);
    return request->Wait(kInfinite);
}

void CPassThruDevice::CommandLoop() {
    EventPtr stop = m_commandStop;
    EventPtr posted = m_posted;
    m_commandStarted->Set();
    platform::CEvent* waits[2] = {stop.get(), posted.get()};
    for (;;) {
        if (stop->IsSet()) return;
        int which = platform::WaitAny(waits, 2, -1);
        if (which == 0) return;
        for (;;) {
            Posted item;
            {
                CAutoLock lock(m_fifoLock);
                if (m_fifo.empty()) break;
                item = std::move(m_fifo.front());
                m_fifo.pop_front();
            }
            if (stop->IsSet()) {
                if (item.Request) item.Request->Complete(ERR_ORG_ERROR_EVENT_OCCURED);
                continue;
            }
            Dispatch(item.Message, item.Request, item.AckCommand, item.AckStatus);
        }
    }
}

void CPassThruDevice::Dispatch(std::uint32_t message, const RequestPtr& request, std::uint8_t ackCommand,
                               std::uint32_t ackStatus) {
    if (message == PTM_ACK_BOX_FRAME) {
        OnAckBoxFrame(ackCommand, ackStatus);
        return;
    }
    if (!request) return;
    request->AddWaitHandles(1, &m_commandStop);
    if (request->IsCancelled()) {
        // The caller gave up before its turn came: nothing is sent. A blocking transmit's message
        // leaves the queue with it, so the next transmit sends its own message.
        if (message == PTM_TRANSMIT && m_txQueue) m_txQueue->Pop(nullptr);
        request->Complete(ERR_ORG_ERROR_EVENT_OCCURED);
        return;
    }
    std::uint32_t status = ERR_NOT_SUPPORTED;
    CRequest& r = *request;
    switch (message) {
        case PTM_CONNECT:
            status = OnConnect(static_cast<CConnectRequest&>(r));
            break;
        case PTM_CHECK_LINK:
            status = OnCheckLink(static_cast<CLinkCheckRequest&>(r));
            break;
        case PTM_TRANSMIT:
            status = OnTransmit(static_cast<CTransmitRequest&>(r));
            break;
        case PTM_TRANSMIT_PERIODIC:
            status = OnTransmitPeriodic(static_cast<CPeriodicTransmitRequest&>(r));
            break;
        case PTM_SET_PROG_VOLTAGE:
            status = OnSetProgVoltage(static_cast<CProgVoltageRequest&>(r));
            break;
        case PTM_GET_CONFIG:
            status = OnGetConfig(static_cast<CGetConfigRequest&>(r));
            break;
        case PTM_SET_CONFIG:
            status = OnSetConfig(static_cast<CSetConfigRequest&>(r));
            break;
        case PTM_READ_VBATT:
            status = OnReadVbatt(static_cast<CReadVbattRequest&>(r));
            break;
        case PTM_FIVE_BAUD_INIT:
            status = OnFiveBaudInit(static_cast<CFiveBaudInitRequest&>(r));
            break;
        case PTM_FAST_INIT:
            status = OnFastInit(static_cast<CFastInitRequest&>(r));
            break;
        case PTM_CLEAR_FUNCT_TABLE:
        case PTM_ADD_FUNCT_TABLE:
        case PTM_DELETE_FUNCT_TABLE:
            status = OnFunctTable(message, r);
            break;
        case PTM_DISCONNECT:
            status = OnDisconnect(static_cast<CDisconnectRequest&>(r));
            break;
        case PTM_READ_VERSION:
            status = OnReadVersion(static_cast<CReadVersionRequest&>(r));
            break;
        case PTM_RAW_COMMAND:
            status = OnRawCommand(static_cast<CRawCommandRequest&>(r));
            break;
        default:
            break;
    }
    request->Complete(status);
}

void CPassThruDevice::ReceiverLoop() {
    EventPtr stop = m_receiverStop;
    m_receiverStarted->Set();
    CLinkFrame frame;
    std::uint8_t previousCommand = 0x80;
    std::uint32_t previousStatus = 0;
    while (!stop->IsSet()) {
        std::uint32_t status = ReadFrame(&frame, stop.get());
        if (status == ERR_ORG_ERROR_EVENT_OCCURED) break;
        if (status == ERR_DEVICE_NOT_CONNECTED) {
            // The line is gone: say so to waiting transactions and sleep until stopped.
            m_linkDead->Set();
            stop->Wait(-1);
            break;
        }
        if (status != 0) continue;
        if ((frame.Command & box::kReplyBit) != 0) {
            StoreResponse(frame);
            continue;
        }
        bool repetition = frame.Sequence == m_lastBoxSequence && frame.Command == previousCommand;
        // A repetition of an accepted frame is answered again but not processed twice; one of a
        // refused frame is decoded afresh, since the refusal (a full queue) may no longer hold.
        if (!repetition || previousStatus != 0) {
            m_lastBoxSequence = frame.Sequence;
            previousStatus = frame.Command == box::kCmdRxMessage ? DecodeRxMessage(frame) : ERR_NOT_SUPPORTED;
        }
        PostAck(frame.Command, previousStatus);
        previousCommand = frame.Command;
    }
}

std::uint32_t CPassThruDevice::DecodeRxMessage(const CLinkFrame& frame) {
    box::MsgBlockHeader header;
    if (!box::ReadMsgBlockHeader(frame, &header)) return ERR_BUFFER_OVERFLOW;
    std::uint32_t mask = m_rxStatusMask.load();
    if ((header.RxStatus & ZEPH32_RX_BOX_INDICATION_1) != 0 && (mask & ZEPH32_RX_BOX_INDICATION_1) == 0)
        return 0;
    if ((header.RxStatus & ZEPH32_RX_BOX_INDICATION_2) != 0 && (mask & ZEPH32_RX_BOX_INDICATION_2) == 0)
        return 0;
    std::uint64_t need = static_cast<std::uint64_t>(header.DataSize) + box::kBlockHeaderSize;
    if (need > frame.Length) return ERR_BUFFER_OVERFLOW;
    PASSTHRU_MSG msg;
    msg.ProtocolID = header.ProtocolID;
    msg.RxStatus = header.RxStatus & mask;
    msg.TxFlags = header.TxFlags;
    msg.Timestamp = static_cast<unsigned long>(platform::MonotonicMs() & 0xFFFFFFFFu);
    msg.DataSize = header.DataSize;
    msg.ExtraDataIndex = header.ExtraDataIndex;
    std::memcpy(msg.Data, frame.Data + box::kBlockHeaderSize, header.DataSize);
    if (m_filters && !m_filters->Accepts(&msg)) return 0;
    if (!m_rxQueue || !m_rxQueue->Push(&msg)) return ERR_BUFFER_OVERFLOW;
    return 0;
}

void CPassThruDevice::BeginWait(std::uint8_t command) {
    CAutoLock lock(m_responseLock);
    m_waiting = true;
    m_waitCommand = command;
    m_responseValid = false;
    if (m_responseArrived) m_responseArrived->TryTake();
}

void CPassThruDevice::EndWait() {
    CAutoLock lock(m_responseLock);
    m_waiting = false;
    m_responseValid = false;
}

void CPassThruDevice::StoreResponse(const CLinkFrame& frame) {
    {
        CAutoLock lock(m_responseLock);
        // A reply nobody waits for (late, duplicate, or for another command) must not be taken as
        // the answer to the next command.
        if (!m_waiting || box::ClassifyReply(m_waitCommand, frame, nullptr) == box::ReplyKind::Other) {
            ++m_strayReplies;
            return;
        }
        m_response = frame;
        m_responseValid = true;
    }
    m_responseArrived->Set();
}

bool CPassThruDevice::FetchResponse(CLinkFrame* frame) {
    CAutoLock lock(m_responseLock);
    if (!m_responseValid) return false;
    *frame = m_response;
    m_responseValid = false;
    return true;
}

std::uint32_t CPassThruDevice::Disconnect(std::uint32_t channelId) {
    {
        CCallScope call(m_gate);
        std::uint32_t status = CheckChannel(call, channelId);
        if (status != 0) return status;
        // From here no new call is admitted; a second closer finds the gate shut.
        if (!m_gate.Shut()) return ERR_DEVICE_NOT_CONNECTED;
        Run(PTM_DISCONNECT, std::make_shared<CDisconnectRequest>());
    }
    Close(false);
    m_connected = false;
    return 0;
}

std::uint32_t CPassThruDevice::ReadMsgs(std::uint32_t channelId, PASSTHRU_MSG* msgs, unsigned long* numMsgs,
                                        std::uint32_t timeout) {
    CCallScope call(m_gate);
    std::uint32_t status = CheckChannel(call, channelId);
    if (status != 0) return status;
    if (msgs == nullptr || numMsgs == nullptr) return ERR_NULL_PARAMETER;
    std::uint64_t start = platform::MonotonicMs();
    unsigned long wanted = *numMsgs;
    unsigned long taken = 0;
    bool early = false;
    bool gone = false;
    while (taken < wanted) {
        if (m_rxQueue->Pop(&msgs[taken])) {
            ++taken;
            continue;
        }
        // What arrived before the line died is still handed out; then nothing more can come.
        if (m_linkDead->IsSet()) {
            gone = true;
            break;
        }
        if (timeout == 0) {
            early = true;
            break;
        }
        std::uint64_t wait = kInfinite;
        if (timeout != kInfinite) {
            std::uint64_t elapsed = platform::MonotonicMs() - start;
            if (elapsed >= timeout) {
                early = true;
                break;
            }
            wait = timeout - elapsed;
        }
        int woken = m_rxQueue->WaitNotEmpty(static_cast<std::uint32_t>(wait), m_linkDead.get());
        if (woken == CMsgQueue::kStopped) {
            gone = true;
            break;
        }
        if (woken != 0) {
            early = true;
            break;
        }
    }
    *numMsgs = taken;
    if (m_rxQueue->TestAndClearOverflow()) return ERR_BUFFER_OVERFLOW;
    // Messages taken are handed out first; the next read reports the loss.
    if (gone && taken == 0) return ERR_DEVICE_NOT_CONNECTED;
    if (taken == 0) return ERR_BUFFER_EMPTY;
    if (gone) return ERR_TIMEOUT;
    if (early) return ERR_TIMEOUT;
    return 0;
}

std::uint32_t CPassThruDevice::WriteMsgs(std::uint32_t channelId, const PASSTHRU_MSG* msgs,
                                         unsigned long* numMsgs, std::uint32_t timeout) {
    CCallScope call(m_gate);
    std::uint32_t status = CheckChannel(call, channelId);
    if (status != 0) return status;
    if (msgs == nullptr || numMsgs == nullptr) return ERR_NULL_PARAMETER;
    std::uint64_t start = platform::MonotonicMs();
    unsigned long wanted = *numMsgs;
    unsigned long sent = 0;
    // A message that can never be sent refuses the whole call before anything is queued.
    for (unsigned long i = 0; i < wanted; ++i) {
        status = zeph::CheckTxMessage(m_protocolId, msgs[i]);
        if (status != 0) {
            *numMsgs = 0;
            return status;
        }
    }
    if (m_linkDead->IsSet()) {
        *numMsgs = 0;
        return ERR_DEVICE_NOT_CONNECTED;
    }
    RequestPtr blocking;
    auto remaining = [&](std::uint64_t* left) {
        if (timeout == kInfinite) {
            *left = kInfinite;
            return true;
        }
        std::uint64_t elapsed = platform::MonotonicMs() - start;
        if (elapsed >= timeout) return false;
        *left = timeout - elapsed;
        return true;
    };
    for (unsigned long i = 0; i < wanted && status == 0; ++i) {
        const PASSTHRU_MSG& msg = msgs[i];
        while (!m_txQueue->Push(&msg)) {
            m_txQueue->TestAndClearOverflow();  // a full transmit queue is not a receive overflow
            if (timeout == 0) {
                status = sent > 0 ? ERR_TIMEOUT : ERR_BUFFER_FULL;
                break;
            }
            std::uint64_t left;
            if (!remaining(&left)) {
                status = ERR_TIMEOUT;
                break;
            }
            int woken = m_txQueue->WaitNotFull(static_cast<std::uint32_t>(left), m_linkDead.get());
            if (woken != 0) {
                status = woken == CMsgQueue::kStopped ? ERR_DEVICE_NOT_CONNECTED : ERR_TIMEOUT;
                break;
            }
        }
        if (status != 0) break;
        if ((msg.TxFlags & 0x10000u) == 0) {
            // Fire and forget: the command thread holds the only reference.
            Post(PTM_TRANSMIT, std::make_shared<CTransmitRequest>());
        } else {
            if (!blocking) {
                blocking = std::make_shared<CTransmitRequest>();
                if (!blocking->CreateEvents()) {
                    status = ERR_ORG_EVENT_CREATE_FAILED;
                    break;
                }
            }
            std::uint64_t left;
            if (!remaining(&left)) {
                status = ERR_TIMEOUT;
                break;
            }
            blocking->Rearm();
            Post(PTM_TRANSMIT, blocking);
            status = blocking->Wait(static_cast<std::uint32_t>(left > kInfinite ? kInfinite : left));
            if (status != 0) break;
        }
        ++sent;
    }
    *numMsgs = sent;
    return status;
}

std::uint32_t CPassThruDevice::StartPeriodicMsg(std::uint32_t channelId, const PASSTHRU_MSG* msg,
                                                unsigned long* msgId, std::uint32_t timeInterval) {
    CCallScope call(m_gate);
    std::uint32_t status = CheckChannel(call, channelId, m_periodic != nullptr);
    if (status != 0) return status;
    if (msgId == nullptr || msg == nullptr) return ERR_NULL_PARAMETER;
    status = zeph::CheckPeriodicMessage(m_protocolId, *msg);
    if (status != 0) return status;
    if (timeInterval > zeph::kMaxPeriodicInterval) return ERR_INVALID_TIME_INTERVAL;
    std::uint32_t id = 0;
    status = m_periodic->Start(msg, &id, timeInterval);
    if (status == 0) *msgId = id;
    return status;
}

std::uint32_t CPassThruDevice::StopPeriodicMsg(std::uint32_t channelId, std::uint32_t msgId) {
    CCallScope call(m_gate);
    std::uint32_t status = CheckChannel(call, channelId, m_periodic != nullptr);
    if (status != 0) return status;
    return m_periodic->Stop(msgId);
}

std::uint32_t CPassThruDevice::StartMsgFilter(std::uint32_t channelId, std::uint32_t filterType,
                                              const PASSTHRU_MSG* mask, const PASSTHRU_MSG* pattern,
                                              const PASSTHRU_MSG* flowControl, unsigned long* filterId) {
    CCallScope call(m_gate);
    std::uint32_t status = CheckChannel(call, channelId, m_filters != nullptr);
    if (status != 0) return status;
    if (filterId == nullptr) return ERR_NULL_PARAMETER;
    if (filterType != PASS_FILTER && filterType != BLOCK_FILTER) return ERR_NOT_SUPPORTED;
    if (mask == nullptr || pattern == nullptr) return ERR_NULL_PARAMETER;
    status = zeph::CheckFilter(m_protocolId, *mask, *pattern, flowControl);
    if (status != 0) return status;
    std::uint32_t id = 0;
    status = m_filters->Start(filterType, mask, pattern, &id);
    if (status == 0) *filterId = id;
    return status;
}

std::uint32_t CPassThruDevice::StopMsgFilter(std::uint32_t channelId, std::uint32_t filterId) {
    CCallScope call(m_gate);
    std::uint32_t status = CheckChannel(call, channelId, m_filters != nullptr);
    if (status != 0) return status;
    return m_filters->Stop(filterId);
}

std::uint32_t CPassThruDevice::SetProgrammingVoltage(std::uint32_t pinNumber, std::uint32_t voltage) {
    CCallScope call(m_gate);
    if (!call.Entered() || !m_connected) return ERR_DEVICE_NOT_CONNECTED;
    if (voltage != 0xFFFFFFFFu && (voltage < 5000 || voltage > 20000)) return ERR_NOT_SUPPORTED;
    auto request = std::make_shared<CProgVoltageRequest>();
    request->Pin = pinNumber;
    request->Millivolts = voltage;
    return Run(PTM_SET_PROG_VOLTAGE, request);
}

std::uint32_t CPassThruDevice::ReadFirmwareVersion(char* text) {
    CCallScope call(m_gate);
    if (!call.Entered() || !m_connected) return ERR_DEVICE_NOT_CONNECTED;
    if (text == nullptr) return ERR_NULL_PARAMETER;
    auto request = std::make_shared<CReadVersionRequest>();
    std::uint32_t status = Run(PTM_READ_VERSION, request);
    if (status == 0) std::memcpy(text, request->Text, sizeof request->Text);
    return status;
}

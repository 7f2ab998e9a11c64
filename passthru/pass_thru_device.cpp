#include "passthru/pass_thru_device.h"

#include <cstring>
#include <system_error>

#include "passthru/box_commands.h"
#include "passthru/device_operations.h"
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
    std::lock_guard<std::recursive_mutex> opening(m_CloseLock);
    if (m_bClosedForGood) return ERR_DEVICE_NOT_CONNECTED;
    CPassThruDevice::Close(false);
    m_pFilters = std::make_unique<CMsgFilterTable>();
    m_pPeriodic = std::make_unique<CPeriodicMsgTable>(this);
    m_pTxQueue = std::make_unique<CMsgQueue>();
    m_pRxQueue = std::make_unique<CMsgQueue>();
    if (!m_pTxQueue->Init(txQueueSize) || !m_pRxQueue->Init(rxQueueSize)) {
        CPassThruDevice::Close(false);
        return ERR_ORG_MEMORY_ALLOC_FAILED;
    }
    m_pReceiverStarted = MakeEvent(platform::CEvent::Mode::kManualReset);
    m_pReceiverStop = MakeEvent(platform::CEvent::Mode::kManualReset);
    m_pCommandStarted = MakeEvent(platform::CEvent::Mode::kManualReset);
    m_pCommandStop = MakeEvent(platform::CEvent::Mode::kManualReset);
    m_pResponseArrived = MakeEvent(platform::CEvent::Mode::kAutoReset);
    m_pLinkDead = MakeEvent(platform::CEvent::Mode::kManualReset);
    m_pPosted = MakeEvent(platform::CEvent::Mode::kAutoReset);
    if (!m_pReceiverStarted || !m_pReceiverStop || !m_pCommandStarted || !m_pCommandStop ||
        !m_pResponseArrived || !m_pLinkDead || !m_pPosted) {
        CPassThruDevice::Close(false);
        return ERR_ORG_EVENT_CREATE_FAILED;
    }
    {
        CAutoLock lock(m_FifoLock);
        m_bAccepting = true;
    }
    // Each thread gets a second to say it runs; one that cannot be made ends the open at once.
    auto start = [this](std::thread& thread, void (CPassThruDevice::*loop)(), platform::CEvent& started) {
        try {
            thread = std::thread(loop, this);
        } catch (const std::system_error&) {
            return ERR_ORG_THREAD_CREATE_FAILED;
        }
        return started.Wait(1000) ? 0u : ERR_ORG_THREAD_START_FAILED;
    };
    const std::uint32_t command = start(m_CommandThread, &CPassThruDevice::CommandLoop, *m_pCommandStarted);
    const std::uint32_t receiver =
        command == ERR_ORG_THREAD_CREATE_FAILED
            ? command
            : start(m_ReceiverThread, &CPassThruDevice::ReceiverLoop, *m_pReceiverStarted);
    if (command == ERR_ORG_THREAD_CREATE_FAILED || receiver == ERR_ORG_THREAD_CREATE_FAILED) {
        CPassThruDevice::Close(false);
        return ERR_ORG_THREAD_CREATE_FAILED;
    }
    if (command != 0 || receiver != 0) {
        CPassThruDevice::Close(false);
        return ERR_ORG_THREAD_START_FAILED;
    }
    m_Gate.Open();
    return 0;
}

void CPassThruDevice::Close(bool force) {
    std::lock_guard<std::recursive_mutex> closing(m_CloseLock);
    if (force) m_bClosedForGood = true;
    m_Gate.Shut();
    // Callers waiting on a queue wake now; those waiting for the box are answered when the
    // command thread stops.
    if (m_pTxQueue) m_pTxQueue->Shutdown();
    if (m_pRxQueue) m_pRxQueue->Shutdown();
    // Periodic threads post to the command thread: end them first.
    if (m_pPeriodic) m_pPeriodic->Clear();
    if (m_pReceiverStop) m_pReceiverStop->Set();
    if (m_ReceiverThread.joinable()) m_ReceiverThread.join();
    {
        CAutoLock lock(m_FifoLock);
        m_bAccepting = false;
    }
    if (m_pCommandStop) m_pCommandStop->Set();
    if (m_CommandThread.joinable()) m_CommandThread.join();
    // Whatever was still posted is answered, so that no waiter is left behind.
    std::deque<Posted> left;
    {
        CAutoLock lock(m_FifoLock);
        left.swap(m_Fifo);
    }
    for (Posted& p : left) {
        if (p.Request) p.Request->Complete(ERR_ORG_ERROR_EVENT_OCCURED);
    }
    m_Gate.Drain();
    m_pPeriodic.reset();
    m_pFilters.reset();
    m_pTxQueue.reset();
    m_pRxQueue.reset();
    m_pReceiverStarted.reset();
    m_pReceiverStop.reset();
    m_pCommandStarted.reset();
    m_pCommandStop.reset();
    m_pResponseArrived.reset();
    m_pLinkDead.reset();
    m_pPosted.reset();
    m_bConnected = false;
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
    m_nChannelId = NextChannelId();
    m_nProtocolId = protocolId;
    m_nKind = kind;
    m_nCommandCounter = 0;
    m_nLastBoxSequence = 255;
    m_nRxStatusMask = ZEPH32_DEFAULT_RXSTATUS_MASK;
    m_bConnected = true;
    *channelId = m_nChannelId;
}

std::uint32_t CPassThruDevice::CheckChannel(const CCallScope& call, std::uint32_t channelId) const {
    if (!call.Entered() || !m_bConnected) return ERR_DEVICE_NOT_CONNECTED;
    if (channelId != m_nChannelId) return ERR_INVALID_CHANNEL_ID;
    return 0;
}

std::uint32_t CPassThruDevice::Post(std::uint32_t message, const RequestPtr& request) {
    {
        CAutoLock lock(m_FifoLock);
        if (m_bAccepting && m_pPosted) {
            m_Fifo.push_back(Posted{message, request, 0, 0});
            m_pPosted->Set();
            return 0;
        }
    }
    if (request) request->Complete(ERR_DEVICE_NOT_CONNECTED);
    return ERR_DEVICE_NOT_CONNECTED;
}

void CPassThruDevice::PostAck(std::uint8_t command, std::uint32_t status) {
    CAutoLock lock(m_FifoLock);
    if (!m_bAccepting || !m_pPosted) return;
    m_Fifo.push_back(Posted{PTM_ACK_BOX_FRAME, nullptr, command, status});
    m_pPosted->Set();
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
    EventPtr stop = m_pCommandStop;
    EventPtr posted = m_pPosted;
    m_pCommandStarted->Set();
    platform::CEvent* waits[2] = {stop.get(), posted.get()};
    for (;;) {
        if (stop->IsSet()) return;
        int which = platform::WaitAny(waits, 2, -1);
        if (which == 0) return;
        for (;;) {
            Posted item;
            {
                CAutoLock lock(m_FifoLock);
                if (m_Fifo.empty()) break;
                item = std::move(m_Fifo.front());
                m_Fifo.pop_front();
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
    request->AddWaitHandles(1, &m_pCommandStop);
    if (request->IsCancelled()) {
        // The caller gave up before its turn came: nothing is sent. A blocking transmit's message
        // leaves the queue with it, so the next transmit sends its own message.
        if (message == PTM_TRANSMIT && m_pTxQueue) m_pTxQueue->Pop(nullptr);
        request->Complete(ERR_ORG_ERROR_EVENT_OCCURED);
        return;
    }
    const zeph::ThreadOperation* row = zeph::FindThreadOperation(message);
    std::uint32_t status = row != nullptr ? row->run(*this, *request) : ERR_NOT_SUPPORTED;
    request->Complete(status);
}

void CPassThruDevice::ReceiverLoop() {
    EventPtr stop = m_pReceiverStop;
    m_pReceiverStarted->Set();
    CLinkFrame frame;
    std::uint8_t previousCommand = 0x80;
    std::uint32_t previousStatus = 0;
    while (!stop->IsSet()) {
        std::uint32_t status = ReadFrame(&frame, stop.get());
        if (status == ERR_ORG_ERROR_EVENT_OCCURED) break;
        if (status == ERR_DEVICE_NOT_CONNECTED) {
            // The line is gone: say so to waiting transactions and sleep until stopped.
            m_pLinkDead->Set();
            stop->Wait(-1);
            break;
        }
        if (status != 0) continue;
        if ((frame.Command & box::kReplyBit) != 0) {
            StoreResponse(frame);
            continue;
        }
        bool repetition = frame.Sequence == m_nLastBoxSequence && frame.Command == previousCommand;
        // A repetition of an accepted frame is answered again but not processed twice; one of a
        // refused frame is decoded afresh, since the refusal (a full queue) may no longer hold.
        if (!repetition || previousStatus != 0) {
            m_nLastBoxSequence = frame.Sequence;
            previousStatus = frame.Command == box::kCmdRxMessage ? DecodeRxMessage(frame) : ERR_NOT_SUPPORTED;
        }
        PostAck(frame.Command, previousStatus);
        previousCommand = frame.Command;
    }
}

std::uint32_t CPassThruDevice::DecodeRxMessage(const CLinkFrame& frame) {
    box::MsgBlockHeader header;
    if (!box::ReadMsgBlockHeader(frame, &header)) return ERR_BUFFER_OVERFLOW;
    std::uint32_t mask = m_nRxStatusMask.load();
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
    if (m_pFilters && !m_pFilters->Accepts(&msg)) return 0;
    if (!m_pRxQueue || !m_pRxQueue->Push(&msg)) return ERR_BUFFER_OVERFLOW;
    return 0;
}

void CPassThruDevice::BeginWait(std::uint8_t command) {
    CAutoLock lock(m_ResponseLock);
    m_bWaiting = true;
    m_nWaitCommand = command;
    m_bResponseValid = false;
    if (m_pResponseArrived) m_pResponseArrived->TryTake();
}

void CPassThruDevice::EndWait() {
    CAutoLock lock(m_ResponseLock);
    m_bWaiting = false;
    m_bResponseValid = false;
}

void CPassThruDevice::StoreResponse(const CLinkFrame& frame) {
    {
        CAutoLock lock(m_ResponseLock);
        // A reply nobody waits for (late, duplicate, or for another command) must not be taken as
        // the answer to the next command.
        if (!m_bWaiting || box::ClassifyReply(m_nWaitCommand, frame, nullptr) == box::ReplyKind::Other) {
            ++m_nStrayReplies;
            return;
        }
        m_Response = frame;
        m_bResponseValid = true;
    }
    m_pResponseArrived->Set();
}

bool CPassThruDevice::FetchResponse(CLinkFrame* frame) {
    CAutoLock lock(m_ResponseLock);
    if (!m_bResponseValid) return false;
    *frame = m_Response;
    m_bResponseValid = false;
    return true;
}

std::uint32_t CPassThruDevice::Disconnect(std::uint32_t channelId) {
    {
        CCallScope call(m_Gate);
        std::uint32_t status = CheckChannel(call, channelId);
        if (status != 0) return status;
        // From here no new call is admitted; a second closer finds the gate shut.
        if (!m_Gate.Shut()) return ERR_DEVICE_NOT_CONNECTED;
        Run(PTM_DISCONNECT, std::make_shared<CDisconnectRequest>());
    }
    Close(false);
    m_bConnected = false;
    return 0;
}

std::uint32_t CPassThruDevice::ReadMsgs(std::uint32_t channelId, PASSTHRU_MSG* msgs, unsigned long* numMsgs,
                                        std::uint32_t timeout) {
    CCallScope call(m_Gate);
    std::uint32_t status = CheckChannel(call, channelId);
    if (status != 0) return status;
    if (msgs == nullptr || numMsgs == nullptr) return ERR_NULL_PARAMETER;
    std::uint64_t start = platform::MonotonicMs();
    unsigned long wanted = *numMsgs;
    unsigned long taken = 0;
    bool early = false;
    bool gone = false;
    while (taken < wanted) {
        if (m_pRxQueue->Pop(&msgs[taken])) {
            ++taken;
            continue;
        }
        // What arrived before the line died is still handed out; then nothing more can come.
        if (m_pLinkDead->IsSet()) {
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
        int woken = m_pRxQueue->WaitNotEmpty(static_cast<std::uint32_t>(wait), m_pLinkDead.get());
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
    if (m_pRxQueue->TestAndClearOverflow()) return ERR_BUFFER_OVERFLOW;
    // Messages taken are handed out first; the next read reports the loss.
    if (gone && taken == 0) return ERR_DEVICE_NOT_CONNECTED;
    if (taken == 0) return ERR_BUFFER_EMPTY;
    if (gone) return ERR_TIMEOUT;
    if (early) return ERR_TIMEOUT;
    return 0;
}

std::uint32_t CPassThruDevice::WriteMsgs(std::uint32_t channelId, const PASSTHRU_MSG* msgs,
                                         unsigned long* numMsgs, std::uint32_t timeout) {
    CCallScope call(m_Gate);
    std::uint32_t status = CheckChannel(call, channelId);
    if (status != 0) return status;
    if (msgs == nullptr || numMsgs == nullptr) return ERR_NULL_PARAMETER;
    std::uint64_t start = platform::MonotonicMs();
    unsigned long wanted = *numMsgs;
    unsigned long sent = 0;
    // A message that can never be sent refuses the whole call before anything is queued.
    for (unsigned long i = 0; i < wanted; ++i) {
        status = zeph::CheckTxMessage(m_nProtocolId, msgs[i]);
        if (status != 0) {
            *numMsgs = 0;
            return status;
        }
    }
    if (m_pLinkDead->IsSet()) {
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
        while (!m_pTxQueue->Push(&msg)) {
            m_pTxQueue->TestAndClearOverflow();  // a full transmit queue is not a receive overflow
            if (timeout == 0) {
                status = sent > 0 ? ERR_TIMEOUT : ERR_BUFFER_FULL;
                break;
            }
            std::uint64_t left;
            if (!remaining(&left)) {
                status = ERR_TIMEOUT;
                break;
            }
            int woken = m_pTxQueue->WaitNotFull(static_cast<std::uint32_t>(left), m_pLinkDead.get());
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
    CCallScope call(m_Gate);
    std::uint32_t status = CheckChannel(call, channelId);
    if (status != 0) return status;
    if (!m_pPeriodic) return ERR_DEVICE_NOT_CONNECTED;
    if (msgId == nullptr || msg == nullptr) return ERR_NULL_PARAMETER;
    status = zeph::CheckPeriodicMessage(m_nProtocolId, *msg);
    if (status != 0) return status;
    if (timeInterval > zeph::kMaxPeriodicInterval) return ERR_INVALID_TIME_INTERVAL;
    std::uint32_t id = 0;
    status = m_pPeriodic->Start(msg, &id, timeInterval);
    if (status == 0) *msgId = id;
    return status;
}

template <class TTable>
std::uint32_t CPassThruDevice::StopOnChannel(std::uint32_t channelId, const std::unique_ptr<TTable>& table,
                                             std::uint32_t id) {
    CCallScope call(m_Gate);
    std::uint32_t status = CheckChannel(call, channelId);
    if (status != 0) return status;
    if (!table) return ERR_DEVICE_NOT_CONNECTED;
    return table->Stop(id);
}

std::uint32_t CPassThruDevice::StopPeriodicMsg(std::uint32_t channelId, std::uint32_t msgId) {
    return StopOnChannel(channelId, m_pPeriodic, msgId);
}

std::uint32_t CPassThruDevice::StartMsgFilter(std::uint32_t channelId, std::uint32_t filterType,
                                              const PASSTHRU_MSG* mask, const PASSTHRU_MSG* pattern,
                                              const PASSTHRU_MSG* flowControl, unsigned long* filterId) {
    CCallScope call(m_Gate);
    std::uint32_t status = CheckChannel(call, channelId);
    if (status != 0) return status;
    if (!m_pFilters) return ERR_DEVICE_NOT_CONNECTED;
    if (filterId == nullptr) return ERR_NULL_PARAMETER;
    if (filterType != PASS_FILTER && filterType != BLOCK_FILTER) return ERR_NOT_SUPPORTED;
    if (mask == nullptr || pattern == nullptr) return ERR_NULL_PARAMETER;
    status = zeph::CheckFilter(m_nProtocolId, *mask, *pattern, flowControl);
    if (status != 0) return status;
    std::uint32_t id = 0;
    status = m_pFilters->Start(filterType, mask, pattern, &id);
    if (status == 0) *filterId = id;
    return status;
}

std::uint32_t CPassThruDevice::StopMsgFilter(std::uint32_t channelId, std::uint32_t filterId) {
    return StopOnChannel(channelId, m_pFilters, filterId);
}

std::uint32_t CPassThruDevice::SetProgrammingVoltage(std::uint32_t pinNumber, std::uint32_t voltage) {
    CCallScope call(m_Gate);
    if (!call.Entered() || !m_bConnected) return ERR_DEVICE_NOT_CONNECTED;
    if (voltage != 0xFFFFFFFFu && (voltage < 5000 || voltage > 20000)) return ERR_NOT_SUPPORTED;
    auto request = std::make_shared<CProgVoltageRequest>();
    request->Pin = pinNumber;
    request->Millivolts = voltage;
    return Run(PTM_SET_PROG_VOLTAGE, request);
}

std::uint32_t CPassThruDevice::ReadFirmwareVersion(char* text) {
    CCallScope call(m_Gate);
    if (!call.Entered() || !m_bConnected) return ERR_DEVICE_NOT_CONNECTED;
    if (text == nullptr) return ERR_NULL_PARAMETER;
    auto request = std::make_shared<CReadVersionRequest>();
    std::uint32_t status = Run(PTM_READ_VERSION, request);
    if (status == 0) std::memcpy(text, request->Text, sizeof request->Text);
    return status;
}

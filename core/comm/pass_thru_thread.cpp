#include "core/comm/pass_thru_thread.h"

#include <algorithm>
#include <cstring>
#include <system_error>
#include <utility>
#include <vector>

#include "core/comm/obd_messages.h"
#include "core/comm/request_builder.h"
#include "core/comm/result_code.h"
#include "passthru/zeph32_vendor.h"
#include "platform/byte_order.h"

namespace {

// Internal marker queued by PostQuit; never a request.
constexpr std::uint32_t kQuitMarker = 0x0012;
constexpr std::uint32_t kKeepAliveStartMarker = 0x0013;
constexpr std::uint32_t kKeepAliveStopMarker = 0x0014;

bool IsRequest(std::uint32_t message) {
    return message >= WM_PT_OPEN && message <= WM_PT_NOP;
}

bool IsIgnoredQuery(std::uint32_t message) {
    return message == WM_PT_QUERY_ANSWER || message == WM_PT_QUERY_ANSWER2;
}

std::uint32_t Status(long status) {
    return static_cast<std::uint32_t>(status);
}

void CopyVersion(char* to, const char* from) {
    std::size_t n = strnlen(from, 79);
    std::memcpy(to, from, n);
    to[n] = '\0';
}

}  // namespace

CPassThruThread::CPassThruThread(Poster poster) : m_Poster(std::move(poster)) {}

CPassThruThread::~CPassThruThread() {
    PostQuit();
    Join();
}

bool CPassThruThread::Start() {
    std::lock_guard<std::mutex> lock(m_Mutex);
    if (m_Thread.joinable() || m_QuitRequested) return false;
    try {
        m_Thread = std::thread(&CPassThruThread::Run, this);
    } catch (const std::system_error&) {
        return false;
    }
    return true;
}

bool CPassThruThread::Post(std::uint32_t message, void* request) {
    if (!IsRequest(message) && !IsIgnoredQuery(message)) return false;
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        if (m_QuitRequested) return false;
        m_Queue.push_back(QueuedRequest{message, request, nullptr});
    }
    m_Wake.notify_one();
    return true;
}

void CPassThruThread::PostQuit() {
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        if (m_QuitRequested) return;
        m_QuitRequested = true;
        m_Queue.push_back(QueuedRequest{kQuitMarker, nullptr, nullptr});
    }
    m_Wake.notify_one();
}

void CPassThruThread::StartKeepAlive(const PASSTHRU_MSG& testerPresent, std::chrono::milliseconds interval,
                                     std::chrono::milliseconds p3Max) {
    auto copy = std::make_shared<const KeepAliveOrder>(KeepAliveOrder{testerPresent, interval, p3Max});
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        if (m_QuitRequested) return;
        m_Queue.push_back(QueuedRequest{kKeepAliveStartMarker, nullptr, std::move(copy)});
    }
    m_Wake.notify_one();
}

void CPassThruThread::StopKeepAlive() {
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        if (m_QuitRequested) return;
        m_Queue.push_back(QueuedRequest{kKeepAliveStopMarker, nullptr, nullptr});
    }
    m_Wake.notify_one();
}

void CPassThruThread::Join() {
    if (m_Thread.joinable() && m_Thread.get_id() != std::this_thread::get_id()) {
        m_Thread.join();
    }
}

void CPassThruThread::Run() {
    Clock::time_point lastKeepAlive{};
    for (;;) {
        QueuedRequest next{};
        bool keepAliveDue = false;
        {
            std::unique_lock<std::mutex> lock(m_Mutex);
            const auto queued = [this] { return !m_Queue.empty(); };
            if (m_KeepAlive) {
                // After an unanswered testerPresent the next one follows soon, but never at once.
                const Clock::time_point due =
                    std::max(m_LastAnswer + m_KeepAlive->Interval, lastKeepAlive + m_KeepAlive->Interval / 4);
                keepAliveDue = !m_Wake.wait_until(lock, due, queued);
            } else {
                m_Wake.wait(lock, queued);
            }
            if (!keepAliveDue) {
                next = std::move(m_Queue.front());
                m_Queue.pop_front();
            }
        }
        if (keepAliveDue) {
            lastKeepAlive = Clock::now();
            SendKeepAlive();
            continue;
        }
        if (next.Message == kQuitMarker) break;
        if (next.Message == kKeepAliveStartMarker || next.Message == kKeepAliveStopMarker) {
            m_KeepAlive = std::move(next.KeepAlive);
            m_LastAnswer = Clock::now();
            continue;
        }
        if (IsIgnoredQuery(next.Message)) continue;
        StopKeepAliveFor(next.Message, next.Request);
        const std::uint32_t result = Handle(next.Message, next.Request);
        if (result == 0) m_LastAnswer = Clock::now();
        if (m_Poster) {
            m_Poster(WM_PT_DONE + (next.Message - WM_PT_OPEN), next.Request, result);
        }
    }
    m_Library.Unload();
    m_ChannelId = 0;
}

void CPassThruThread::StopKeepAliveFor(std::uint32_t message, const void* request) {
    if (!m_KeepAlive) return;
    switch (message) {
        case WM_PT_TRANSACT:
            if (request != nullptr && HoldsStopCommunication(*static_cast<const PT_TRANSACTION*>(request)))
                m_KeepAlive.reset();
            return;
        case WM_PT_READMSGS:
        case WM_PT_SETCONFIG:
        case WM_PT_READVERSION:
        case WM_PT_NOP:
            return;
        default:  // the session ends or starts anew (a raw write may hold anything)
            m_KeepAlive.reset();
            return;
    }
}

void CPassThruThread::SendKeepAlive() {
    PASSTHRU_MSG request = m_KeepAlive->TesterPresent;
    PASSTHRU_MSG response;
    std::memset(&response, 0, sizeof response);
    const PT_TRANSACTION transaction{0, 1, 1000, 1000, 1, &request, &response};
    if (TransactMessage(request, response, transaction) == 0) {
        m_LastAnswer = Clock::now();
        return;
    }
    // Unanswered for P3max: the ECU has ended the session and there is nothing left to keep.
    if (Clock::now() - m_LastAnswer >= m_KeepAlive->P3Max) m_KeepAlive.reset();
}

std::uint32_t CPassThruThread::Handle(std::uint32_t message, void* request) {
    switch (message) {
        case WM_PT_OPEN:
            return OnOpen(static_cast<const PT_OPEN*>(request));
        case WM_PT_CLOSE:
            m_Library.Unload();
            m_ChannelId = 0;
            return 0;
        case WM_PT_CONNECT:
            return OnConnect(static_cast<const PT_CONNECT*>(request));
        case WM_PT_DISCONNECT:
            return OnDisconnect();
        case WM_PT_WRITEMSGS:
            return OnWriteMsgs(static_cast<PT_MSGS*>(request));
        case WM_PT_READMSGS:
            return OnReadMsgs(static_cast<PT_MSGS*>(request));
        case WM_PT_TRANSACT:
            return OnTransact(static_cast<PT_TRANSACTION*>(request));
        case WM_PT_FASTINIT:
            return OnFastInit(static_cast<PT_FASTINIT*>(request));
        case WM_PT_FIVEBAUDINIT:
            return OnFiveBaudInit(static_cast<PT_FIVEBAUD*>(request));
        case WM_PT_SETCONFIG:
            return OnSetConfig(static_cast<const SCONFIG_LIST*>(request));
        case WM_PT_READVERSION:
            return OnReadVersion(static_cast<PT_VERSION*>(request));
        default:  // WM_PT_NOP
            return 0;
    }
}

std::uint32_t CPassThruThread::OnOpen(const PT_OPEN* open) {
    // A new library never inherits the old one's channel.
    m_ChannelId = 0;
    if (open == nullptr) {
        m_Library.Unload();
        return ERR_APP_LIBRARY_OPEN;
    }
    return m_Library.Load(open->VendorKey, open->DeviceKey) ? 0 : ERR_APP_LIBRARY_OPEN;
}

std::uint32_t CPassThruThread::OnConnect(const PT_CONNECT* connect) {
    if (connect == nullptr) return ERR_NULL_PARAMETER;
    // Only the library's registration says whether its box reaches CAN at all.
    if (connect->ProtocolID == ISO15765 && !m_Library.SupportsProtocol("ISO15765"))
        return ERR_INVALID_PROTOCOL_ID;
    // The vendor ioctls may be refused by another vendor's library; their results do not matter.
    unsigned char extendedOn[1] = {0x01};
    SBYTE_ARRAY extended{1, extendedOn};
    m_Library.PassThruIoctl(0, IOCTL_EXTENDED_ERRORS, &extended, nullptr);
    unsigned char searchOne[4] = {0x01, 0x00, 0x00, 0x00};
    SBYTE_ARRAY search{4, searchOne};
    m_Library.PassThruIoctl(0, IOCTL_SET_PORT_SEARCH, &search, nullptr);

    unsigned long channel = 0;
    long status = m_Library.PassThruConnect(connect->ProtocolID, connect->Flags, &channel);

    unsigned char allBits[4] = {0xFF, 0xFF, 0xFF, 0xFF};
    SBYTE_ARRAY mask{4, allBits};
    m_Library.PassThruIoctl(channel, IOCTL_SET_RXSTATUS_MASK, &mask, nullptr);

    if (status == STATUS_NOERROR && connect->ProtocolID == ISO15765) {
        status = StartObdCanFilters(channel);
        if (status != STATUS_NOERROR) m_Library.PassThruDisconnect(channel);
    }
    if (status == STATUS_NOERROR) m_ChannelId = channel;
    // Only the library knows why its port did not open (no permission: the dialout group).
    const std::uint32_t code = Status(status);
    if (code == ERR_ORG_PORT_OPEN_FAILED) {
        NoteLibraryErrorText(code, m_Library.LastErrorText());
    } else if (code == STATUS_NOERROR) {
        NoteLibraryErrorText(0, std::string());
    }
    return code;
}

long CPassThruThread::StartObdCanFilters(unsigned long channel) {
    // ISO 15765-4: the ECU answering from 0x7E8 + n takes its flow control at 0x7E0 + n.
    for (std::uint32_t answerId = kObdCanFirstAnswerId; answerId <= kObdCanLastAnswerId; ++answerId) {
        PASSTHRU_MSG filter[3];
        const std::uint32_t ids[3] = {0xFFFFFFFF, answerId, answerId - 8};
        for (int k = 0; k < 3; ++k) {
            std::memset(&filter[k], 0, sizeof filter[k]);
            filter[k].ProtocolID = ISO15765;
            filter[k].TxFlags = ISO15765_FRAME_PAD;
            platform::WriteU32BE(filter[k].Data, ids[k]);
            filter[k].DataSize = 4;
            filter[k].ExtraDataIndex = 4;
        }
        unsigned long filterId = 0;
        const long status = m_Library.PassThruStartMsgFilter(channel, FLOW_CONTROL_FILTER, &filter[0],
                                                             &filter[1], &filter[2], &filterId);
        if (status != STATUS_NOERROR) return status;
    }
    return STATUS_NOERROR;
}

std::uint32_t CPassThruThread::OnDisconnect() {
    const long status = m_Library.PassThruDisconnect(m_ChannelId);
    // The channel is gone when the library says so; after any other failure it
    // still holds it, and so does this thread.
    const long standard = status & 0xFFFF;
    if (status == STATUS_NOERROR || standard == ERR_INVALID_CHANNEL_ID ||
        standard == ERR_DEVICE_NOT_CONNECTED) {
        m_ChannelId = 0;
    }
    return Status(status);
}

std::uint32_t CPassThruThread::OnWriteMsgs(PT_MSGS* msgs) {
    if (msgs == nullptr) return ERR_NULL_PARAMETER;
    unsigned long count = msgs->NumMsgs;
    const long status = m_Library.PassThruWriteMsgs(m_ChannelId, msgs->Msgs, &count, msgs->Timeout);
    msgs->NumMsgs = static_cast<std::uint32_t>(count);
    return Status(status);
}

std::uint32_t CPassThruThread::OnReadMsgs(PT_MSGS* msgs) {
    if (msgs == nullptr) return ERR_NULL_PARAMETER;
    unsigned long count = msgs->NumMsgs;
    const long status = m_Library.PassThruReadMsgs(m_ChannelId, msgs->Msgs, &count, msgs->Timeout);
    // A library never returns more messages than asked for; do not let one claim it.
    msgs->NumMsgs = static_cast<std::uint32_t>(count <= msgs->NumMsgs ? count : msgs->NumMsgs);
    return Status(status);
}

std::uint32_t CPassThruThread::OnFastInit(PT_FASTINIT* init) {
    if (init == nullptr) return ERR_NULL_PARAMETER;
    return Status(m_Library.PassThruIoctl(m_ChannelId, FAST_INIT, init->Input, init->Output));
}

std::uint32_t CPassThruThread::OnFiveBaudInit(PT_FIVEBAUD* init) {
    if (init == nullptr) return ERR_NULL_PARAMETER;
    unsigned char address[1] = {init->Address};
    unsigned char keys[2] = {0, 0};
    SBYTE_ARRAY input{1, address};
    SBYTE_ARRAY output{2, keys};
    const long status = m_Library.PassThruIoctl(m_ChannelId, FIVE_BAUD_INIT, &input, &output);
    init->KeyByte1 = keys[0];
    init->KeyByte2 = keys[1];
    return Status(status);
}

std::uint32_t CPassThruThread::OnSetConfig(const SCONFIG_LIST* list) {
    if (list == nullptr) return ERR_NULL_PARAMETER;
    if (list->NumOfParams != 0 && list->ConfigPtr == nullptr) return ERR_NULL_PARAMETER;
    // The library gets a copy, so it can never write into the requester's list.
    std::vector<SCONFIG> copy(list->ConfigPtr, list->ConfigPtr + list->NumOfParams);
    SCONFIG_LIST input{list->NumOfParams, copy.data()};
    return Status(m_Library.PassThruIoctl(m_ChannelId, SET_CONFIG, &input, nullptr));
}

std::uint32_t CPassThruThread::OnReadVersion(PT_VERSION* version) {
    if (version == nullptr) return ERR_NULL_PARAMETER;
    // Roomy buffers: a library that writes past 80 characters cannot reach the requester's record.
    char firmware[256] = {};
    char library[256] = {};
    char api[256] = {};
    const long status = m_Library.PassThruReadVersion(firmware, library, api);
    firmware[255] = library[255] = api[255] = '\0';
    CopyVersion(version->Firmware, firmware);
    CopyVersion(version->Library, library);
    CopyVersion(version->Api, api);
    return Status(status);
}

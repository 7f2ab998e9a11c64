#include "elmlink/elm_device.h"

#include <algorithm>
#include <chrono>
#include <cstring>

#include "passthru/msg_checks.h"
#include "passthru/zeph32_vendor.h"
#include "platform/event.h"

namespace elm {

namespace {

// A request's answer: the ISO 14230 P2 window and pending answers of the ECU, bounded.
constexpr int kRequestTimeoutMs = 5000;
constexpr int kInitTimeoutMs = 4000;
constexpr int kSlowInitTimeoutMs = 6000;
constexpr std::uint8_t kTesterPresent = 0x3E;
constexpr std::uint8_t kStartCommunication = 0x81;
constexpr std::uint8_t kStartCommunicationOk = 0xC1;
constexpr std::uint8_t kReadDtcByStatus = 0x18;
constexpr std::uint8_t kIso9141Functional[] = {0x68, 0x6A};

// Defaults of the configuration, J2534-1 units (times in 0.5 ms for P1..P4, ms for the others).
const std::pair<std::uint32_t, std::uint32_t> kDefaultConfig[] = {
    {DATA_RATE, 10400}, {LOOPBACK, 0}, {P1_MIN, 0},  {P1_MAX, 40}, {P2_MIN, 50}, {P2_MAX, 100}, {P3_MIN, 110},
    {P3_MAX, 10000},    {P4_MIN, 10},  {P4_MAX, 40}, {W1, 300},    {W2, 20},     {W3, 20},      {W4, 50},
    {W5, 300},          {TIDLE, 300},  {TINIL, 25},  {TWUP, 50},   {PARITY, 0},
};
const std::pair<std::uint32_t, std::uint32_t> kDefaultCanConfig[] = {
    {DATA_RATE, 500000},
    {LOOPBACK, 0},
    {ISO15765_BS, 0},
    {ISO15765_STMIN, 0},
};
// What an ECU may take on CAN before it answers (ISO 15765-4's P2 of 50 ms), doubled.
constexpr std::uint32_t kCanAnswerWaitMs = 100;

std::uint8_t Sum(const std::uint8_t* bytes, std::size_t n) {
    std::uint8_t s = 0;
    for (std::size_t i = 0; i < n; ++i) s = static_cast<std::uint8_t>(s + bytes[i]);
    return s;
}

unsigned long long NowMs() {
    return platform::MonotonicMs();
}

// Header and data of a message to send; the checksum, when the caller appended one, is the
// adapter's to add. False when the adapter cannot carry the header form.
bool SplitTx(const PASSTHRU_MSG& msg, std::uint32_t protocolId, std::vector<std::uint8_t>& header,
             std::vector<std::uint8_t>& data) {
    std::size_t size = std::min<std::size_t>(msg.DataSize, sizeof msg.Data);
    if (size < 4) return false;
    if (msg.ExtraDataIndex + 1 == size && Sum(msg.Data, size - 1) == msg.Data[size - 1]) --size;
    const std::uint8_t format = msg.Data[0];
    // The adapter builds three-byte headers only: no length byte, no header without addresses.
    if (protocolId == ISO14230 && ((format & 0xC0) == 0 || (format & 0x3F) == 0)) return false;
    header.assign(msg.Data, msg.Data + 3);
    data.assign(msg.Data + 3, msg.Data + size);
    return !data.empty();
}

}  // namespace

CElmDevice::CElmDevice() = default;

CElmDevice::~CElmDevice() {
    StopPeriodicThread();
    std::lock_guard<std::mutex> lock(m_adapterMutex);
    m_Adapter.Close();
}

std::uint32_t CElmDevice::CheckChannel(std::uint32_t channelId) const {
    if (channelId != kChannelId) return ERR_INVALID_CHANNEL_ID;
    return m_bDead ? static_cast<std::uint32_t>(ERR_DEVICE_NOT_CONNECTED) : 0u;
}

std::uint32_t CElmDevice::Alive(std::uint32_t status) {
    if (status == ERR_DEVICE_NOT_CONNECTED) {
        m_bDead = true;
        m_Adapter.Close();
        std::lock_guard<std::mutex> lock(m_stateMutex);
        m_strFailure = "The adapter does not answer any more: check that it is plugged in and powered.";
    }
    return status;
}

std::string CElmDevice::FailureText() {
    std::lock_guard<std::mutex> lock(m_stateMutex);
    return m_strFailure;
}

std::uint32_t CElmDevice::Connect(const ElmSettings& settings, std::uint32_t protocolId, std::uint32_t flags,
                                  std::uint32_t* channelId) {
    if (channelId == nullptr) return ERR_NULL_PARAMETER;
    if (protocolId < J1850VPW || protocolId > SCI_B_TRANS) return ERR_INVALID_PROTOCOL_ID;
    if (protocolId != ISO14230 && protocolId != ISO9141 && protocolId != ISO15765) return ERR_NOT_SUPPORTED;
    if (const std::uint32_t bad = zeph::CheckConnectFlags(flags)) return bad;
    // The adapter always checks and adds the checksum and listens on the K-line only; on CAN this
    // library speaks 11-bit ids only.
    if (protocolId != ISO15765 && (flags & ISO9141_NO_CHECKSUM)) return ERR_NOT_SUPPORTED;
    if (protocolId == ISO15765 && (flags & (CAN_29BIT_ID | CAN_ID_BOTH))) return ERR_NOT_SUPPORTED;
    std::lock_guard<std::mutex> lock(m_adapterMutex);
    if (m_bConnected) return ERR_CHANNEL_IN_USE;
    std::uint32_t status = m_Adapter.Open(settings.Port, settings.BaudRate);
    if (status == kErrPortDenied) {
        std::lock_guard<std::mutex> state(m_stateMutex);
        m_strFailure = "No permission to open " + settings.Port +
                       ": add the user to the dialout group (sudo adduser $USER dialout) and log in again.";
        return ERR_ORG_PORT_OPEN_FAILED;
    }
    if (status != 0) {
        std::lock_guard<std::mutex> state(m_stateMutex);
        m_strFailure = "No ELM327 adapter answers at " + settings.Port + ".";
        return status == ERR_DEVICE_NOT_CONNECTED ? static_cast<std::uint32_t>(ERR_DEVICE_NOT_CONNECTED)
                                                  : status;
    }
    m_protocolId = protocolId;
    m_elmProtocol = 0;
    m_Header.clear();
    m_Config.clear();
    m_AnswerLines.clear();
    if (protocolId == ISO15765) {
        for (const auto& [parameter, value] : kDefaultCanConfig) m_Config[parameter] = value;
    } else {
        for (const auto& [parameter, value] : kDefaultConfig) m_Config[parameter] = value;
    }
    m_nTimeout = 0;
    if (protocolId == ISO15765) {
        status = ConnectCan(flags);
    } else {
        status = SelectProtocol(protocolId == ISO9141 ? kProtocolIso9141 : kProtocolKwpFast);
    }
    if (status == 0) status = ApplyTimeout();
    if (status == 0) status = m_Adapter.Command(Line(Cmd::kAdaptiveTiming, 1));
    if (status != 0) {
        m_Adapter.Close();
        return status;
    }
    m_bConnected = true;
    m_bDead = false;
    m_bKeepAliveOwn = true;
    {
        std::lock_guard<std::mutex> state(m_stateMutex);
        m_Rx.clear();
        m_bOverflow = false;
        m_bStopPeriodic = false;
        for (Periodic& p : m_Periodic) p = Periodic{};
    }
    m_Filters.Clear();
    {
        std::lock_guard<std::mutex> state(m_stateMutex);
        m_flowFilters.Clear();
    }
    m_periodicThread = std::thread([this] { RunPeriodic(); });
    *channelId = kChannelId;
    return 0;
}

std::uint32_t CElmDevice::Disconnect(std::uint32_t channelId) {
    if (channelId != kChannelId) return ERR_INVALID_CHANNEL_ID;
    StopPeriodicThread();
    std::lock_guard<std::mutex> lock(m_adapterMutex);
    if (!m_bDead && m_Adapter.IsOpen()) m_Adapter.Command(Line(Cmd::kProtocolClose));
    m_Adapter.Close();
    m_bConnected = false;
    return 0;
}

std::uint32_t CElmDevice::SelectProtocol(unsigned protocol) {
    if (m_elmProtocol == protocol) return 0;
    const std::uint32_t status = Alive(m_Adapter.Command(Line(Cmd::kSetProtocol, protocol)));
    if (status == 0) {
        m_elmProtocol = protocol;
        m_Header.clear();
    }
    return status;
}

std::uint32_t CElmDevice::SelectHeader(const std::vector<std::uint8_t>& header) {
    if (header == m_Header) return 0;
    const std::uint32_t status = Alive(m_Adapter.Command(Line(Cmd::kSetHeader, header)));
    if (status == 0) m_Header = header;
    return status;
}

std::uint32_t CElmDevice::ApplyTimeout() {
    // P2max (0.5 ms units) with a quarter more for the answer's own bytes, in the adapter's 4 ms steps.
    const std::uint32_t ms = m_protocolId == ISO15765 ? kCanAnswerWaitMs * 4 / 5 : m_Config[P2_MAX] / 2;
    const std::uint32_t steps =
        std::clamp<std::uint32_t>((ms * 5 / 4 + kTimeoutUnitMs - 1) / kTimeoutUnitMs, 1, 0xFF);
    if (steps == m_nTimeout) return 0;
    const std::uint32_t status = Alive(m_Adapter.Command(Line(Cmd::kSetTimeout, steps)));
    if (status == 0) m_nTimeout = static_cast<std::uint8_t>(steps);
    return status;
}

void CElmDevice::Queue(const std::vector<std::uint8_t>& bytes, std::uint32_t rxStatus) {
    PASSTHRU_MSG msg;
    std::memset(&msg, 0, sizeof msg);
    msg.ProtocolID = m_protocolId;
    msg.RxStatus = rxStatus;
    msg.Timestamp = static_cast<unsigned long>(NowMs() * 1000);
    msg.DataSize = std::min(bytes.size(), sizeof msg.Data);
    std::memcpy(msg.Data, bytes.data(), msg.DataSize);
    msg.ExtraDataIndex = msg.DataSize ? msg.DataSize - 1 : 0;  // the checksum
    Push(msg);
}

void CElmDevice::Push(const PASSTHRU_MSG& msg) {
    if (!m_Filters.Accepts(&msg)) return;
    std::lock_guard<std::mutex> lock(m_stateMutex);
    if (m_Rx.size() >= kRxQueueSize) {
        m_bOverflow = true;
        return;
    }
    m_Rx.push_back(msg);
    m_rxReady.notify_all();
}

std::uint32_t CElmDevice::Transmit(const PASSTHRU_MSG& msg, bool periodic) {
    if (m_protocolId == ISO15765) return TransmitCan(msg, periodic);
    std::vector<std::uint8_t> header;
    std::vector<std::uint8_t> data;
    if (!SplitTx(msg, m_protocolId, header, data)) return ERR_INVALID_MSG;
    if (data.size() > kMaxLongDataBytes) return ERR_INVALID_MSG;
    if (std::uint32_t status = SelectHeader(header)) return status;
    // One answer is expected, except from a functional request (ISO 14230's functional address mode,
    // ISO 9141-2's OBD header 68 6A) or a DTC read (several frames); the adapter then waits its
    // time-out after the last one.
    const bool functional =
        (header[0] & 0xC0) == 0xC0 ||
        (m_protocolId == ISO9141 && header[0] == kIso9141Functional[0] && header[1] == kIso9141Functional[1]);
    const bool several = functional || data[0] == kReadDtcByStatus;
    const std::vector<std::uint8_t> key = RequestKey(header, data);
    const bool learn = several && IsRepeatableRead(data);
    const unsigned learnt = !several ? 1 : learn ? ExpectedLines(key) : 0;
    std::vector<std::vector<std::uint8_t>> answers;
    bool busInit = false;
    const std::uint32_t status =
        Alive(m_Adapter.Request(RequestLine(data, learnt), answers, kRequestTimeoutMs, &busInit));
    if (learn && (status == 0 || status == ERR_TIMEOUT)) LearnLines(key, answers.size(), learnt == 0);
    if (m_Config[LOOPBACK] != 0 && !periodic) {
        std::vector<std::uint8_t> echo(msg.Data,
                                       msg.Data + std::min<std::size_t>(msg.DataSize, sizeof msg.Data));
        Queue(echo, TX_MSG_TYPE);
    }
    for (const std::vector<std::uint8_t>& a : answers) Queue(a, 0);
    // NO DATA is no failure of the write: the read finds nothing.
    if (status == ERR_TIMEOUT) return 0;
    if (status == ERR_FAILED) {
        std::lock_guard<std::mutex> lock(m_stateMutex);
        m_strFailure = "The adapter's answer could not be read (a disturbed line?).";
    }
    return status;
}

std::uint32_t CElmDevice::ReadMsgs(std::uint32_t channelId, PASSTHRU_MSG* msgs, unsigned long* numMsgs,
                                   std::uint32_t timeoutMs) {
    if (msgs == nullptr || numMsgs == nullptr) return ERR_NULL_PARAMETER;
    const unsigned long wanted = *numMsgs;
    *numMsgs = 0;
    if (const std::uint32_t bad = CheckChannel(channelId)) return bad;
    std::unique_lock<std::mutex> lock(m_stateMutex);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (m_Rx.size() < wanted && m_rxReady.wait_until(lock, deadline) != std::cv_status::timeout) {
    }
    unsigned long n = 0;
    while (n < wanted && !m_Rx.empty()) {
        msgs[n++] = m_Rx.front();
        m_Rx.pop_front();
    }
    *numMsgs = n;
    if (m_bOverflow) {
        m_bOverflow = false;
        return ERR_BUFFER_OVERFLOW;
    }
    if (n == 0) return m_bDead ? static_cast<std::uint32_t>(ERR_DEVICE_NOT_CONNECTED) : ERR_BUFFER_EMPTY;
    return 0;
}

std::uint32_t CElmDevice::WriteMsgs(std::uint32_t channelId, PASSTHRU_MSG* msgs, unsigned long* numMsgs,
                                    std::uint32_t /*timeoutMs*/) {
    if (msgs == nullptr || numMsgs == nullptr) return ERR_NULL_PARAMETER;
    const unsigned long wanted = *numMsgs;
    *numMsgs = 0;
    std::lock_guard<std::mutex> lock(m_adapterMutex);
    if (const std::uint32_t bad = CheckChannel(channelId)) return bad;
    // Each message goes out and is answered before the call returns: the adapter has no queue.
    for (unsigned long i = 0; i < wanted; ++i) {
        if (msgs[i].ProtocolID != m_protocolId) return ERR_MSG_PROTOCOL_ID;
        if (const std::uint32_t bad = zeph::CheckTxMessage(m_protocolId, msgs[i])) return bad;
        if (const std::uint32_t status = Transmit(msgs[i], false)) return status;
        *numMsgs = i + 1;
    }
    return 0;
}

std::uint32_t CElmDevice::StartPeriodicMsg(std::uint32_t channelId, const PASSTHRU_MSG* msg,
                                           unsigned long* msgId, std::uint32_t intervalMs) {
    if (msg == nullptr || msgId == nullptr) return ERR_NULL_PARAMETER;
    std::lock_guard<std::mutex> adapter(m_adapterMutex);
    if (const std::uint32_t bad = CheckChannel(channelId)) return bad;
    if (msg->ProtocolID != m_protocolId) return ERR_MSG_PROTOCOL_ID;
    if (const std::uint32_t bad = zeph::CheckPeriodicMessage(m_protocolId, *msg)) return bad;
    std::vector<std::uint8_t> header;
    std::vector<std::uint8_t> data;
    if (m_protocolId == ISO15765) {
        std::uint32_t id = 0;
        if (const std::uint32_t bad = CheckCanMessage(*msg, &id, data)) return bad;
    } else if (!SplitTx(*msg, m_protocolId, header, data) || data.size() > kMaxLongDataBytes) {
        return ERR_INVALID_MSG;
    }
    if (intervalMs < kMinPeriodicIntervalMs || intervalMs > zeph::kMaxPeriodicInterval)
        return ERR_INVALID_TIME_INTERVAL;
    std::lock_guard<std::mutex> lock(m_stateMutex);
    for (std::uint32_t i = 0; i < kPeriodicSlots; ++i) {
        Periodic& p = m_Periodic[i];
        if (p.Id != 0) continue;
        p.Id = i + 1;
        p.Msg = *msg;
        p.IntervalMs = intervalMs;
        p.DueMs = NowMs() + intervalMs;
        *msgId = p.Id;
        m_periodicWake.notify_all();
        return 0;
    }
    return ERR_EXCEEDED_LIMIT;
}

std::uint32_t CElmDevice::StopPeriodicMsg(std::uint32_t channelId, std::uint32_t msgId) {
    if (const std::uint32_t bad = CheckChannel(channelId)) return bad;
    std::lock_guard<std::mutex> lock(m_stateMutex);
    if (msgId == 0 || msgId > kPeriodicSlots || m_Periodic[msgId - 1].Id == 0) return ERR_INVALID_MSG_ID;
    m_Periodic[msgId - 1] = Periodic{};
    return 0;
}

void CElmDevice::SetKeepAlive(bool own) {
    // While the caller keeps the session alive itself, the adapter's own wake-up messages stop.
    if (own == m_bKeepAliveOwn || m_bDead) return;
    const std::uint32_t status =
        m_Adapter.Command(Line(Cmd::kWakeupInterval, own ? kDefaultWakeupInterval : 0));
    if (status == 0 || status == ERR_NOT_SUPPORTED) m_bKeepAliveOwn = own;
    Alive(status);
}

void CElmDevice::RunPeriodic() {
    for (;;) {
        PASSTHRU_MSG msg;
        bool send = false;
        bool any = false;
        {
            std::unique_lock<std::mutex> lock(m_stateMutex);
            if (m_bStopPeriodic) return;
            Periodic* next = nullptr;
            for (Periodic& p : m_Periodic) {
                if (p.Id == 0) continue;
                any = true;
                if (next == nullptr || p.DueMs < next->DueMs) next = &p;
            }
            const unsigned long long now = NowMs();
            if (next != nullptr && next->DueMs <= now) {
                // The next transmission is one interval after this one was due.
                next->DueMs = std::max(next->DueMs + next->IntervalMs, now);
                msg = next->Msg;
                send = true;
            } else {
                const unsigned long long wait = next != nullptr ? next->DueMs - now : 200;
                m_periodicWake.wait_for(lock, std::chrono::milliseconds(wait));
                // With the last periodic message gone the adapter keeps the bus awake again.
                if (any || m_bKeepAliveOwn) continue;
            }
        }
        std::lock_guard<std::mutex> adapter(m_adapterMutex);
        if (!m_bConnected || m_bDead) continue;
        SetKeepAlive(!any);
        if (send) Transmit(msg, true);
    }
}

void CElmDevice::StopPeriodicThread() {
    {
        std::lock_guard<std::mutex> lock(m_stateMutex);
        m_bStopPeriodic = true;
        m_periodicWake.notify_all();
    }
    if (m_periodicThread.joinable()) m_periodicThread.join();
}

std::uint32_t CElmDevice::StartMsgFilter(std::uint32_t channelId, std::uint32_t type,
                                         const PASSTHRU_MSG* mask, const PASSTHRU_MSG* pattern,
                                         const PASSTHRU_MSG* flowControl, unsigned long* filterId) {
    if (filterId == nullptr || mask == nullptr || pattern == nullptr) return ERR_NULL_PARAMETER;
    if (const std::uint32_t bad = CheckChannel(channelId)) return bad;
    if (type == FLOW_CONTROL_FILTER) {
        if (m_protocolId != ISO15765) return ERR_NOT_SUPPORTED;
        return StartFlowFilter(mask, pattern, flowControl, filterId);
    }
    if (const std::uint32_t bad = zeph::CheckFilter(m_protocolId, *mask, *pattern, flowControl)) return bad;
    std::uint32_t id = 0;
    const std::uint32_t status = m_Filters.Start(type, mask, pattern, &id);
    if (status == 0) *filterId = id;
    return status;
}

std::uint32_t CElmDevice::StopMsgFilter(std::uint32_t channelId, std::uint32_t filterId) {
    if (const std::uint32_t bad = CheckChannel(channelId)) return bad;
    if (filterId >= CFlowFilters::kFirstId) {
        std::lock_guard<std::mutex> lock(m_stateMutex);
        return m_flowFilters.Stop(filterId);
    }
    return m_Filters.Stop(filterId);
}

std::uint32_t CElmDevice::FastInit(const PASSTHRU_MSG* input, PASSTHRU_MSG* output) {
    if (input == nullptr || output == nullptr) return ERR_NULL_PARAMETER;
    if (m_protocolId != ISO14230) return ERR_INVALID_IOCTL_ID;
    if (input->ProtocolID != ISO14230) return ERR_MSG_PROTOCOL_ID;
    if (const std::uint32_t bad = zeph::CheckTxMessage(m_protocolId, *input)) return bad;
    std::vector<std::uint8_t> header;
    std::vector<std::uint8_t> data;
    if (!SplitTx(*input, m_protocolId, header, data) || data.size() != 1 || data[0] != kStartCommunication)
        return ERR_INVALID_MSG;
    // A new initiation: the bus is closed first, whatever protocol ran.
    std::uint32_t status = SelectProtocol(kProtocolKwpFast);
    if (status == 0) status = Alive(m_Adapter.Command(Line(Cmd::kProtocolClose)));
    if (status == 0) status = SelectHeader(header);
    if (status != 0) return status;
    // The adapter's own keep-alive goes to the ECU just woken, from the same tester.
    const std::uint8_t format = static_cast<std::uint8_t>((header[0] & 0xC0) | 1);
    status =
        Alive(m_Adapter.Command(Line(Cmd::kWakeupMessage, {format, header[1], header[2], kTesterPresent})));
    if (status != 0 && status != ERR_NOT_SUPPORTED) return status;

    std::vector<std::uint8_t> answer;
    if (m_Adapter.Info().FastInit) {
        std::vector<std::string> lines;
        status = Alive(m_Adapter.Query(Line(Cmd::kFastInit), lines, kInitTimeoutMs));
        if (status == ERR_NOT_SUPPORTED) {
            m_Adapter.MarkNoFastInit();
        } else if (status != 0) {
            return status;
        } else {
            if (lines.empty() || Classify(lines.back()) != LineKind::kBusInitOk)
                return ERR_ORG_ECU_INIT_FAILED;
            std::uint8_t key1 = 0;
            std::uint8_t key2 = 0;
            status = Alive(m_Adapter.Query(Line(Cmd::kKeyWords), lines));
            if (status != 0) return status;
            if (lines.empty() || !ParseKeyWords(lines.back(), &key1, &key2)) return ERR_FAILED;
            // The adapter does not show the ECU's answer; it is rebuilt from the key bytes it read.
            answer = {static_cast<std::uint8_t>((header[0] & 0xC0) | 3),
                      header[2],
                      header[1],
                      kStartCommunicationOk,
                      key1,
                      key2};
            answer.push_back(Sum(answer.data(), answer.size()));
        }
    }
    if (answer.empty()) {
        // Without ATFI the first request initiates the bus; startCommunication itself is that request.
        std::vector<std::vector<std::uint8_t>> answers;
        bool busInit = false;
        status = Alive(m_Adapter.Request(RequestLine(data, 1), answers, kInitTimeoutMs, &busInit));
        if (status == ERR_TIMEOUT) return ERR_ORG_ECU_INIT_FAILED;
        if (status != 0) return status;
        for (const std::vector<std::uint8_t>& a : answers) {
            const std::size_t h = (a[0] & 0x3F) ? 3 : 4;
            if (a.size() > h && a[h] == kStartCommunicationOk) answer = a;
        }
        if (answer.empty()) return ERR_ORG_ECU_INIT_FAILED;
    }
    std::memset(output, 0, sizeof *output);
    output->ProtocolID = ISO14230;
    output->DataSize = answer.size();
    output->ExtraDataIndex = answer.size() - 1;
    std::memcpy(output->Data, answer.data(), answer.size());
    return 0;
}

std::uint32_t CElmDevice::FiveBaudInit(const SBYTE_ARRAY* input, SBYTE_ARRAY* output) {
    if (input == nullptr || output == nullptr || input->BytePtr == nullptr || output->BytePtr == nullptr)
        return ERR_NULL_PARAMETER;
    if (input->NumOfBytes != 1 || output->NumOfBytes < 2) return ERR_INVALID_IOCTL_VALUE;
    const std::uint8_t address = input->BytePtr[0];
    std::uint32_t status = SelectProtocol(m_protocolId == ISO9141 ? kProtocolIso9141 : kProtocolKwp5Baud);
    if (status == 0) status = Alive(m_Adapter.Command(Line(Cmd::kProtocolClose)));
    if (status != 0) return status;
    status = Alive(m_Adapter.Command(Line(Cmd::kIsoInitAddress, address)));
    // Without ATIIA the adapter wakes its default address only.
    if (status == ERR_NOT_SUPPORTED && address != kDefaultIsoInitAddress) return ERR_NOT_SUPPORTED;
    if (status != 0 && status != ERR_NOT_SUPPORTED) return status;
    std::vector<std::string> lines;
    status = Alive(m_Adapter.Query(Line(Cmd::kSlowInit), lines, kSlowInitTimeoutMs));
    if (status != 0) return status;
    if (lines.empty() || Classify(lines.back()) != LineKind::kBusInitOk) return ERR_ORG_ECU_INIT_FAILED;
    std::uint8_t key1 = 0;
    std::uint8_t key2 = 0;
    status = Alive(m_Adapter.Query(Line(Cmd::kKeyWords), lines));
    if (status != 0) return status;
    if (lines.empty() || !ParseKeyWords(lines.back(), &key1, &key2)) return ERR_FAILED;
    output->BytePtr[0] = key1;
    output->BytePtr[1] = key2;
    output->NumOfBytes = 2;
    return 0;
}

std::uint32_t CElmDevice::ReadVbatt(unsigned long* millivolts) {
    if (millivolts == nullptr) return ERR_NULL_PARAMETER;
    std::vector<std::string> lines;
    const std::uint32_t status = Alive(m_Adapter.Query(Line(Cmd::kReadVoltage), lines));
    if (status != 0) return status;
    std::uint32_t mv = 0;
    if (lines.empty() || !ParseVoltage(lines.back(), &mv)) return ERR_FAILED;
    *millivolts = mv;
    return 0;
}

std::uint32_t CElmDevice::GetConfig(SCONFIG_LIST* list) {
    if (list == nullptr || (list->NumOfParams > 0 && list->ConfigPtr == nullptr)) return ERR_NULL_PARAMETER;
    for (unsigned long i = 0; i < list->NumOfParams; ++i) {
        const auto it = m_Config.find(static_cast<std::uint32_t>(list->ConfigPtr[i].Parameter));
        if (it == m_Config.end()) return ERR_NOT_SUPPORTED;
        list->ConfigPtr[i].Value = it->second;
    }
    return 0;
}

std::uint32_t CElmDevice::SetConfig(const SCONFIG_LIST* list) {
    if (list == nullptr || (list->NumOfParams > 0 && list->ConfigPtr == nullptr)) return ERR_NULL_PARAMETER;
    // Checked whole before anything changes, so a refused list leaves the configuration as it was.
    for (unsigned long i = 0; i < list->NumOfParams; ++i) {
        const auto parameter = static_cast<std::uint32_t>(list->ConfigPtr[i].Parameter);
        const auto value = static_cast<std::uint32_t>(list->ConfigPtr[i].Value);
        if (m_Config.find(parameter) == m_Config.end()) return ERR_NOT_SUPPORTED;
        if (const std::uint32_t bad = zeph::CheckConfigValue(parameter, value)) return bad;
        // The adapter runs the K-line at 10400 baud with 8N1 only, CAN at 500 or 250 kbit/s.
        const bool can = m_protocolId == ISO15765;
        if (parameter == DATA_RATE && can && value != 500000 && value != 250000) return ERR_NOT_SUPPORTED;
        if ((parameter == DATA_RATE && !can && value != 10400) || (parameter == PARITY && value != 0) ||
            (parameter == LOOPBACK && value > 1))
            return ERR_NOT_SUPPORTED;
    }
    for (unsigned long i = 0; i < list->NumOfParams; ++i) {
        m_Config[static_cast<std::uint32_t>(list->ConfigPtr[i].Parameter)] =
            static_cast<std::uint32_t>(list->ConfigPtr[i].Value);
    }
    // P2max is what the adapter can follow (ATST); the other times are kept and reported: the
    // adapter keeps its own ISO timing for them. On CAN the adapter's flow control always asks for
    // everything at once (block size and separation time 0), whatever is kept here.
    if (m_protocolId == ISO15765) {
        if (const std::uint32_t status = SetCanRate(m_Config[DATA_RATE])) return status;
    }
    return ApplyTimeout();
}

std::uint32_t CElmDevice::ClearTxBuffer() {
    return 0;  // nothing waits: every write is sent before it returns
}

std::uint32_t CElmDevice::ClearRxBuffer() {
    std::lock_guard<std::mutex> state(m_stateMutex);
    m_Rx.clear();
    m_bOverflow = false;
    return 0;
}

std::uint32_t CElmDevice::ClearPeriodicMsgs() {
    std::lock_guard<std::mutex> state(m_stateMutex);
    for (Periodic& p : m_Periodic) p = Periodic{};
    return 0;
}

std::uint32_t CElmDevice::ClearMsgFilters() {
    std::lock_guard<std::mutex> state(m_stateMutex);
    m_flowFilters.Clear();
    return m_Filters.Clear();
}

std::uint32_t CElmDevice::Ioctl(std::uint32_t channelId, std::uint32_t ioctlId, void* input, void* output) {
    const IoctlOperation* row = FindIoctl(ioctlId);
    std::lock_guard<std::mutex> lock(m_adapterMutex);
    if (row != nullptr && row->AnyChannel && channelId == 0 && !m_bDead && m_bConnected) {
        return row->Run(*this, input, output);
    }
    if (const std::uint32_t bad = CheckChannel(channelId)) return bad;
    if (row == nullptr) return ERR_INVALID_IOCTL_ID;
    return row->Run(*this, input, output);
}

std::string CElmDevice::FirmwareVersion() {
    std::lock_guard<std::mutex> lock(m_adapterMutex);
    const AdapterInfo& info = m_Adapter.Info();
    if (info.StnIdentity.empty()) return info.Identity;
    return info.Identity + " / " + info.StnIdentity;
}

}  // namespace elm

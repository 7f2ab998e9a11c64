#include "passthru/box_link_device.h"

#include <vector>

#include "passthru/box_commands.h"
#include "passthru/msg_checks.h"
#include "passthru/port_settings.h"
#include "passthru/zeph32_vendor.h"

CBoxLinkDevice::CBoxLinkDevice() = default;

CBoxLinkDevice::~CBoxLinkDevice() {
    CBoxLinkDevice::Close(true);
}

void CBoxLinkDevice::LoadPortSettings() {
    zeph::PortSettings settings = zeph::LoadPortSettings();
    m_strPortName = settings.ComPort;
    m_nBaud = settings.BaudRate;
    m_strUsbPath = settings.UsbPath;
}

void CBoxLinkDevice::SavePortSettings() {
    zeph::PortSettings settings;
    settings.ComPort = m_strPortName;
    settings.BaudRate = m_nBaud;
    zeph::SavePortSettings(settings);
}

bool CBoxLinkDevice::IsPresent() {
    if (m_strPortName == "USB") return zeph::IsUsbBoxPresent();
    return true;
}

bool CBoxLinkDevice::ConfigureComPort(std::uint32_t baud) {
    if (m_nPortKind != kPortCom) {
        m_nReplyTimeout = zeph::kUsbTimeoutMs;
        m_nWriteStall = zeph::kUsbTimeoutMs;
        return false;
    }
    if (!m_Port.Configure(baud)) return false;
    m_nReplyTimeout = zeph::ReplyTimeoutMs(baud);
    m_nWriteStall = zeph::WriteStallTimeoutMs(baud);
    return true;
}

bool CBoxLinkDevice::OpenPort(const std::string& name) {
    m_Port.Close();
    m_nPortKind = kPortNone;
    if (name == "USB") {
        if (m_strUsbPath.empty() || !m_Port.OpenStream(m_strUsbPath)) return false;
        m_nPortKind = kPortUsb;
        m_nReplyTimeout = zeph::kUsbTimeoutMs;
        m_nWriteStall = zeph::kUsbTimeoutMs;
        m_nReadChunk = 64;
        return true;
    }
    if (!m_Port.Open(zeph::PortDevicePath(name))) return false;
    m_nPortKind = kPortCom;
    if (!ConfigureComPort(zeph::kOpeningBaud)) {
        m_Port.Close();
        m_nPortKind = kPortNone;
        return false;
    }
    // Reads return what has arrived, so a larger chunk costs no latency.
    m_nReadChunk = sizeof m_ReadBuffer;
    return true;
}

std::uint32_t CBoxLinkDevice::Open(std::uint32_t txQueueSize, std::uint32_t rxQueueSize) {
    std::lock_guard<std::recursive_mutex> opening(m_CloseLock);
    if (m_bClosedForGood) return ERR_DEVICE_NOT_CONNECTED;
    if (m_strPortName.empty()) LoadPortSettings();
    if (!OpenPort(m_strPortName)) {
        Close(false);
        return ERR_ORG_PORT_OPEN_FAILED;
    }
    m_pPortReady = std::make_shared<platform::CEvent>(platform::CEvent::Mode::kAutoReset);
    if (!m_pPortReady->Valid()) {
        Close(false);
        return ERR_ORG_EVENT_CREATE_FAILED;
    }
    m_Parser.Reset();
    return CPassThruDevice::Open(txQueueSize, rxQueueSize);
}

void CBoxLinkDevice::Close(bool force) {
    std::lock_guard<std::recursive_mutex> closing(m_CloseLock);
    CPassThruDevice::Close(force);
    m_pPortReady.reset();
    m_Port.Close();
    m_nPortKind = kPortNone;
}

std::uint32_t CBoxLinkDevice::Connect(std::uint32_t kind, std::uint32_t protocolId, std::uint32_t txQueueSize,
                                      std::uint32_t rxQueueSize, std::uint32_t flags,
                                      std::uint32_t* channelId) {
    if (channelId == nullptr) return ERR_NULL_PARAMETER;
    if (kind != 1 && kind != 2) return ERR_INVALID_IOCTL_VALUE;
    if (std::uint32_t status = zeph::CheckConnectFlags(flags); status != 0) return status;
    LoadPortSettings();
    std::uint32_t firstError = 0;
    bool connected = false;
    bool refused = false;
    for (const zeph::PortAttempt& attempt : zeph::PortSearchOrder(m_strPortName, m_nSearchCount)) {
        Close(false);
        if (attempt.Skipped) continue;
        m_strPortName = attempt.Name;
        std::uint32_t status = Open(txQueueSize, rxQueueSize);
        if (status == 0) {
            if (m_nPortKind == kPortCom) {
                m_Port.PurgeOutput();
                m_Port.SetBreak(true);
                platform::SleepMs(100);
                m_Port.SetBreak(false);
                m_Port.PurgeInput();
            }
            m_pPortReady->Set();
            if (m_nPortKind == kPortCom) platform::SleepMs(100);
            RequestPtr request;
            if (kind == 1) {
                auto connect = std::make_shared<CConnectRequest>();
                connect->Kind = kind;
                connect->ProtocolId = protocolId;
                connect->Flags = flags;
                connect->Baud = m_nBaud;
                request = connect;
                status = Run(PTM_CONNECT, request);
            } else {
                auto open = std::make_shared<CRawCommandRequest>();
                box::BuildOpenSession(open->Command, 0, m_nBaud);
                request = open;
                status = Run(PTM_RAW_COMMAND, request);
            }
            // A box that answered was found: its refusal is the answer, and no other port is
            // tried.
            refused = status != 0 && request->Answered();
        }
        if (status == 0) {
            connected = true;
            break;
        }
        if (refused) {
            firstError = status;
            break;
        }
        if (firstError == 0) firstError = status;
    }
    if (!connected) {
        Close(false);
        return firstError != 0 ? firstError : ERR_ORG_PORT_OPEN_FAILED;
    }
    SavePortSettings();
    if (m_nPortKind == kPortCom) {
        if (!ConfigureComPort(m_nBaud)) {
            Close(false);
            return ERR_ORG_PORT_OPEN_FAILED;
        }
        platform::SleepMs(100);
    }
    std::uint32_t status = Run(PTM_CHECK_LINK, std::make_shared<CLinkCheckRequest>());
    if (status != 0) {
        Close(false);
        return status;
    }
    MarkConnected(kind, protocolId, channelId);
    if (kind == 2) m_nReplyTimeout += zeph::kBoxSessionExtraMs;
    return 0;
}

std::uint32_t CBoxLinkDevice::OnConnect(CConnectRequest& request) {
    CLinkFrame frame;
    box::BuildConnect(frame, request.ProtocolId, request.Flags, request.Baud);
    return Command(frame, nullptr, request);
}

std::uint32_t CBoxLinkDevice::WriteBytes(const std::uint8_t* bytes, std::size_t size) {
    // The whole frame under one lock: a refusal from the receiver never lands inside a command.
    CAutoLock lock(m_WriteLock);
    std::uint64_t lastProgress = platform::MonotonicMs();
    while (size > 0) {
        if (m_pLinkDead && m_pLinkDead->IsSet()) return ERR_DEVICE_NOT_CONNECTED;
        long written = m_Port.WriteSome(bytes, size, static_cast<int>(m_nWriteStall));
        if (written < 0) return ERR_DEVICE_NOT_CONNECTED;
        if (written > 0) {
            bytes += written;
            size -= static_cast<std::size_t>(written);
            lastProgress = platform::MonotonicMs();
            continue;
        }
        if (platform::MonotonicMs() - lastProgress > m_nWriteStall) return ERR_DEVICE_NOT_CONNECTED;
    }
    return 0;
}

std::uint32_t CBoxLinkDevice::WriteRaw(const CLinkFrame& frame) {
    CLinkFrame copy(frame);
    copy.Sequence = 0;
    std::uint8_t bytes[kLinkMaxWireSize];
    std::size_t size = copy.Encode(bytes, sizeof bytes);
    if (size == 0) return ERR_INVALID_MSG;
    return WriteBytes(bytes, size);
}

std::uint32_t CBoxLinkDevice::Transact(const CLinkFrame& frame, CLinkFrame* reply, CRequest* request,
                                       bool wait) {
    CLinkFrame copy(frame);
    std::uint8_t bytes[kLinkMaxWireSize];
    std::size_t size = copy.Encode(bytes, sizeof bytes);
    if (size == 0) return ERR_INVALID_MSG;
    if (m_pLinkDead && m_pLinkDead->IsSet()) return ERR_DEVICE_NOT_CONNECTED;
    if (wait) BeginWait(frame.Command);
    std::uint32_t status = WriteBytes(bytes, size);
    if (status != 0 || !wait) {
        if (wait) EndWait();
        return status;
    }
    std::vector<EventPtr> handles;
    handles.push_back(m_pResponseArrived);
    handles.push_back(m_pLinkDead);
    if (request != nullptr) {
        for (const EventPtr& h : request->GetWaitHandles()) handles.push_back(h);
    }
    std::vector<platform::CEvent*> waits;
    for (const EventPtr& h : handles) waits.push_back(h.get());
    int sendings = 1;
    for (;;) {
        int which = platform::WaitAny(waits.data(), waits.size(), static_cast<int>(m_nReplyTimeout));
        if (which == platform::kWaitTimeout) {
            if (sendings >= 3) {
                status = ERR_DEVICE_NOT_CONNECTED;
                break;
            }
            ++sendings;
            status = WriteBytes(bytes, size);  // the identical bytes, same sequence bits
            if (status != 0) break;
            continue;
        }
        if (which == 1) {
            status = ERR_DEVICE_NOT_CONNECTED;
            break;
        }
        if (which != 0) {
            status = ERR_ORG_ERROR_EVENT_OCCURED;
            break;
        }
        CLinkFrame answer;
        if (!FetchResponse(&answer)) continue;
        std::uint32_t code = 0;
        box::ReplyKind kind = box::ClassifyReply(frame.Command, answer, &code);
        if (kind != box::ReplyKind::Other && request != nullptr) request->MarkAnswered();
        if (kind == box::ReplyKind::Reply) {
            if (reply != nullptr) *reply = answer;
            status = 0;
            break;
        }
        if (kind == box::ReplyKind::Refusal) {
            status = code;
            break;
        }
    }
    EndWait();
    return status;
}

std::uint32_t CBoxLinkDevice::RecoverLineError(platform::CEvent* stopEvent) {
    CLinkFrame refusal;
    box::BuildLineErrorRefusal(refusal);
    WriteRaw(refusal);
    {
        // The quiet period keeps the command thread from writing while the box calms down.
        CAutoLock lock(m_WriteLock);
        if (stopEvent->Wait(static_cast<int>(m_nReplyTimeout * 3 / 4))) return ERR_ORG_ERROR_EVENT_OCCURED;
        m_Port.PurgeInput();
        if (stopEvent->Wait(static_cast<int>(m_nReplyTimeout / 4))) return ERR_ORG_ERROR_EVENT_OCCURED;
    }
    m_Parser.Reset();
    return 0;
}

std::uint32_t CBoxLinkDevice::ReadFrame(CLinkFrame* frame, platform::CEvent* stopEvent) {
    for (;;) {
        if (m_Parser.Next(frame)) return 0;
        if (m_nPortKind == kPortCom && m_Port.TakeLineErrors()) {
            std::uint32_t status = RecoverLineError(stopEvent);
            if (status != 0) return status;
            continue;
        }
        std::size_t got = 0;
        std::size_t chunk = m_nReadChunk <= sizeof m_ReadBuffer ? m_nReadChunk : sizeof m_ReadBuffer;
        switch (m_Port.Read(m_ReadBuffer, chunk, &got, stopEvent, m_pPortReady.get())) {
            case platform::CSerialPort::ReadResult::kData:
                m_Parser.Feed(m_ReadBuffer, got);
                break;
            case platform::CSerialPort::ReadResult::kStopped:
                return ERR_ORG_ERROR_EVENT_OCCURED;
            case platform::CSerialPort::ReadResult::kWoken:
                m_Parser.Reset();
                break;
            case platform::CSerialPort::ReadResult::kClosed:
                return ERR_DEVICE_NOT_CONNECTED;
        }
    }
}

#include "elmlink/elm_port.h"

#include "elmlink/elm_commands.h"
#include "platform/event.h"
#include "platform/stream_io.h"
#include "platform/tcp_socket.h"

namespace elm {

namespace {

constexpr int kConnectTimeoutMs = 3000;
constexpr int kWriteTimeoutMs = 1000;
constexpr std::size_t kMaxAnswerBytes = 16384;  // beyond this the adapter is babbling

}  // namespace

PortStatus CElmPort::Open(const std::string& port, std::uint32_t baud) {
    Close();
    std::string host;
    std::uint16_t tcpPort = 0;
    if (platform::ParseHostPort(port, host, tcpPort)) {
        m_Socket.Reset(platform::TcpConnect(host, tcpPort, kConnectTimeoutMs));
        return m_Socket.Valid() ? PortStatus::kOk : PortStatus::kOpenFailed;
    }
    if (platform::IsAccessDenied(port)) return PortStatus::kDenied;
    if (!m_Serial.Open(port)) return PortStatus::kOpenFailed;
    // A pseudo-terminal (the simulator) takes no line settings; a real device must.
    if (m_Serial.IsTerminal() && !SetBaud(baud)) {
        m_Serial.Close();
        return PortStatus::kOpenFailed;
    }
    return PortStatus::kOk;
}

bool CElmPort::SetBaud(std::uint32_t baud) {
    return m_Serial.IsOpen() && m_Serial.Configure(baud, false);
}

void CElmPort::Close() {
    m_Serial.Close();
    m_Socket.Reset();
    m_strPending.clear();
}

PortStatus CElmPort::WriteLine(const std::string& line) {
    return WriteText(line + kCr);
}

PortStatus CElmPort::WriteText(const std::string& text) {
    if (!IsOpen()) return PortStatus::kClosed;
    const auto* data = reinterpret_cast<const std::uint8_t*>(text.data());
    if (m_Socket.Valid()) {
        return platform::WriteAll(m_Socket.Get(), data, text.size(), kWriteTimeoutMs) ? PortStatus::kOk
                                                                                      : PortStatus::kClosed;
    }
    std::size_t done = 0;
    const unsigned long long end = platform::MonotonicMs() + kWriteTimeoutMs;
    while (done < text.size()) {
        const long n = m_Serial.WriteSome(data + done, text.size() - done, kWriteTimeoutMs);
        if (n < 0) return PortStatus::kClosed;
        done += static_cast<std::size_t>(n);
        if (done < text.size() && platform::MonotonicMs() >= end) return PortStatus::kTimeout;
    }
    return PortStatus::kOk;
}

void CElmPort::Discard() {
    m_strPending.clear();
    if (!IsOpen()) return;
    std::uint8_t buffer[512];
    while (platform::ReadAvailable(Fd(), buffer, sizeof buffer) > 0) {
    }
}

PortStatus CElmPort::ReadAnswer(std::vector<std::string>& lines, int timeoutMs) {
    lines.clear();
    if (!IsOpen()) return PortStatus::kClosed;
    const unsigned long long end = platform::MonotonicMs() + static_cast<unsigned long long>(timeoutMs);
    std::string text = std::move(m_strPending);
    m_strPending.clear();
    std::uint8_t buffer[1024];
    for (;;) {
        const std::size_t prompt = text.find(kPrompt);
        if (prompt != std::string::npos) {
            m_strPending = text.substr(prompt + 1);
            text.resize(prompt);
            break;
        }
        if (text.size() > kMaxAnswerBytes) return PortStatus::kTimeout;
        const unsigned long long now = platform::MonotonicMs();
        if (now >= end) {
            m_strPending = text;  // a late prompt still ends this answer
            return PortStatus::kTimeout;
        }
        const platform::StreamWait w = platform::WaitReadable(Fd(), static_cast<int>(end - now));
        if (w == platform::StreamWait::kTimeout || w == platform::StreamWait::kInterrupted) continue;
        const long n = platform::ReadAvailable(Fd(), buffer, sizeof buffer);
        if (n < 0) return PortStatus::kClosed;
        // A clone may send NULs or stray bytes at power-up; they are not text.
        for (long i = 0; i < n; ++i) {
            if (buffer[i] != 0) text.push_back(static_cast<char>(buffer[i]));
        }
    }
    std::string line;
    for (char c : text) {
        if (c == '\r' || c == '\n') {
            if (Classify(line) != LineKind::kBlank) lines.push_back(line);
            line.clear();
        } else {
            line.push_back(c);
        }
    }
    if (Classify(line) != LineKind::kBlank) lines.push_back(line);
    return PortStatus::kOk;
}

}  // namespace elm

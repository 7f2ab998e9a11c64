#include "elmlink/elm_adapter.h"

#include "passthru/zeph32_vendor.h"
#include "platform/j2534.h"

namespace elm {

namespace {

const std::uint32_t kBaudSearch[] = {38400, 115200, 9600, 57600, 230400};
constexpr int kProbeTimeoutMs = 400;
constexpr int kStopTimeoutMs = 300;
// A line every adapter answers at once ("?") and that sends nothing to the vehicle; a bare CR would
// repeat the last request.
constexpr const char* kProbe = "AT";

}  // namespace

std::uint32_t CElmAdapter::Open(const std::string& port, std::uint32_t baud) {
    Close();
    std::vector<std::uint32_t> rates;
    if (baud != 0) rates.push_back(baud);
    if (baud == 0) rates.assign(std::begin(kBaudSearch), std::end(kBaudSearch));
    const PortStatus opened = m_Port.Open(port, rates.front());
    if (opened == PortStatus::kDenied) return kErrPortDenied;
    if (opened != PortStatus::kOk) return ERR_DEVICE_NOT_CONNECTED;
    if (m_Port.IsSerial() && baud == 0) {
        // Found by trying: the rate at which a bare CR brings the prompt.
        bool found = false;
        for (std::uint32_t rate : rates) {
            if (!m_Port.SetBaud(rate)) continue;
            m_Port.Discard();
            std::vector<std::string> lines;
            if (m_Port.WriteLine(kProbe) == PortStatus::kOk &&
                m_Port.ReadAnswer(lines, kProbeTimeoutMs) == PortStatus::kOk) {
                m_Info.Baud = rate;
                found = true;
                break;
            }
        }
        if (!found) {
            Close();
            return ERR_DEVICE_NOT_CONNECTED;
        }
    } else if (m_Port.IsSerial()) {
        m_Info.Baud = baud;
    }
    const std::uint32_t status = Reset();
    if (status != 0) Close();
    return status;
}

std::uint32_t CElmAdapter::Reset() {
    m_Port.Discard();
    std::vector<std::string> lines;
    // Whatever it was doing, a character stops it; then the reset, which echoes and takes its time.
    m_Port.WriteLine(kProbe);
    m_Port.ReadAnswer(lines, kStopTimeoutMs);
    m_Port.Discard();
    std::uint32_t status = Exchange(Line(Cmd::kReset), lines, kResetTimeoutMs);
    if (status != 0) return status;
    for (Cmd c : {Cmd::kEcho, Cmd::kLinefeeds}) {
        if ((status = Command(Line(c, 0))) != 0) return status;
    }
    if ((status = Command(Line(Cmd::kSpaces, 1))) != 0) return status;
    if ((status = Command(Line(Cmd::kHeaders, 1))) != 0) return status;
    if ((status = Command(Line(Cmd::kAllowLong))) != 0) return status;
    if ((status = Query(Line(Cmd::kIdentify), lines)) != 0) return status;
    m_Info.Identity = lines.empty() ? std::string() : lines.back();
    m_Info.StnIdentity.clear();
    if (Query(Line(Cmd::kStnIdentify), lines) == 0 && !lines.empty()) m_Info.StnIdentity = lines.back();
    // Clones answer ATI with any version; what they can do is found by asking.
    m_Info.IsoInitAddress = Command(Line(Cmd::kIsoInitAddress, kDefaultIsoInitAddress)) == 0;
    // Whether ATFI is there shows only when it is used (it would wake the bus here).
    m_Info.FastInit = true;
    return Command(Line(Cmd::kProtocolClose));
}

void CElmAdapter::MarkNoFastInit() {
    m_Info.FastInit = false;
}

void CElmAdapter::Close() {
    m_Port.Close();
    m_Info = AdapterInfo{};
}

std::uint32_t CElmAdapter::Recover() {
    // No prompt in time. A busy adapter is stopped by any character ("STOPPED" and the prompt); an
    // idle one that lost the line answers the probe. Without either it is gone.
    std::vector<std::string> lines;
    if (m_Port.WriteText(" ") != PortStatus::kOk) return ERR_DEVICE_NOT_CONNECTED;
    PortStatus s = m_Port.ReadAnswer(lines, kStopTimeoutMs);
    if (s == PortStatus::kTimeout) {
        if (m_Port.WriteLine(kProbe) != PortStatus::kOk) return ERR_DEVICE_NOT_CONNECTED;
        s = m_Port.ReadAnswer(lines, kStopTimeoutMs);
    }
    m_Port.Discard();
    return s == PortStatus::kOk ? static_cast<std::uint32_t>(ERR_TIMEOUT) : ERR_DEVICE_NOT_CONNECTED;
}

std::uint32_t CElmAdapter::Exchange(const std::string& line, std::vector<std::string>& lines, int timeoutMs) {
    lines.clear();
    const PortStatus w = m_Port.WriteLine(line);
    if (w != PortStatus::kOk) return ERR_DEVICE_NOT_CONNECTED;
    const PortStatus r = m_Port.ReadAnswer(lines, timeoutMs);
    if (r == PortStatus::kClosed) return ERR_DEVICE_NOT_CONNECTED;
    if (r == PortStatus::kTimeout) return Recover();
    // An echo (echo still on, or a clone that keeps it) repeats the line first.
    if (!lines.empty() && Normalise(lines.front()) == Normalise(line) && !line.empty())
        lines.erase(lines.begin());
    return 0;
}

std::uint32_t CElmAdapter::Query(const std::string& line, std::vector<std::string>& lines, int timeoutMs) {
    const std::uint32_t status = Exchange(line, lines, timeoutMs);
    if (status != 0) return status;
    if (lines.empty()) return ERR_FAILED;
    const LineKind kind = Classify(lines.back());
    if (kind == LineKind::kUnknown) return ERR_NOT_SUPPORTED;
    if (kind == LineKind::kStopped) return ERR_TIMEOUT;
    return 0;
}

std::uint32_t CElmAdapter::Command(const std::string& line, int timeoutMs) {
    std::vector<std::string> lines;
    const std::uint32_t status = Exchange(line, lines, timeoutMs);
    if (status != 0) return status;
    // A reset answers with the identity; everything else with OK.
    for (const std::string& l : lines) {
        switch (Classify(l)) {
            case LineKind::kOk:
                return 0;
            case LineKind::kUnknown:
                return ERR_NOT_SUPPORTED;
            default:
                break;
        }
    }
    return line == Line(Cmd::kReset) && !lines.empty() ? 0 : static_cast<std::uint32_t>(ERR_FAILED);
}

std::uint32_t CElmAdapter::Request(const std::string& line, std::vector<std::vector<std::uint8_t>>& messages,
                                   int timeoutMs, bool* busInitOk) {
    messages.clear();
    std::vector<std::string> lines;
    const std::uint32_t status = Exchange(line, lines, timeoutMs);
    if (status != 0) return status;
    std::uint32_t failure = 0;
    for (const std::string& l : lines) {
        switch (Classify(l)) {
            case LineKind::kData: {
                std::vector<std::uint8_t> bytes;
                ParseHexBytes(l, bytes);
                messages.push_back(std::move(bytes));
                break;
            }
            case LineKind::kSearching:
            case LineKind::kBlank:
                break;
            case LineKind::kBusInitOk:
            case LineKind::kOk:
                if (busInitOk) *busInitOk = true;
                break;
            case LineKind::kNoData:
                failure = failure ? failure : static_cast<std::uint32_t>(ERR_TIMEOUT);
                break;
            case LineKind::kBufferFull:
                failure = ERR_BUFFER_OVERFLOW;
                break;
            case LineKind::kBusInitError:
            case LineKind::kUnableToConnect:
                failure = ERR_ORG_ECU_INIT_FAILED;
                break;
            case LineKind::kUnknown:
                failure = ERR_NOT_SUPPORTED;
                break;
            case LineKind::kStopped:
                failure = ERR_TIMEOUT;
                break;
            default:
                // Garbled characters or an error text from the bus.
                failure = failure ? failure : static_cast<std::uint32_t>(ERR_FAILED);
                break;
        }
    }
    if (!messages.empty() && failure != ERR_BUFFER_OVERFLOW && failure != ERR_FAILED) return 0;
    return failure ? failure : static_cast<std::uint32_t>(ERR_TIMEOUT);
}

}  // namespace elm

#include "tools/elmsim/elm_sim.h"

#include <algorithm>
#include <charconv>

#include "elmlink/elm_can.h"
#include "elmlink/elm_commands.h"

namespace elmsim {

namespace {

const AdapterProfile kProfiles[] = {
    {"v1.4b", "ELM327 v1.4b", true, true, "", 300, 0},
    // A clone that calls itself v1.5 but has the command set of an early version.
    {"v1.5-clone", "ELM327 v1.5", false, false, "", 1200, 1},
    {"v2.1", "ELM327 v2.1", true, true, "", 250, 0},
    {"stn", "ELM327 v1.4b", true, true, "STN1110 v4.2.1", 100, 0},
};

uint8_t Sum(const std::vector<uint8_t>& bytes) {
    uint8_t s = 0;
    for (uint8_t b : bytes) s = static_cast<uint8_t>(s + b);
    return s;
}

bool IsPending(const std::vector<uint8_t>& message) {
    // Header of three bytes (or four with a length byte), then 7F <sid> 78.
    if (message.size() < 4) return false;
    const size_t h = (message[0] & 0x3F) ? 3 : 4;
    return message.size() >= h + 3 && message[h] == 0x7F && message[h + 2] == 0x78;
}

bool ParseNumber(const std::string& text, uint32_t& n) {
    auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
    return ec == std::errc() && ptr == text.data() + text.size();
}

}  // namespace

const AdapterProfile* FindProfile(const std::string& name) {
    for (const AdapterProfile& p : kProfiles) {
        if (p.Name == name) return &p;
    }
    return nullptr;
}

std::string ProfileNames() {
    std::string names;
    for (const AdapterProfile& p : kProfiles) names += (names.empty() ? "" : "|") + p.Name;
    return names;
}

bool ParseFaultRule(const std::string& text, FaultRule& rule, std::string& error) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        const size_t comma = text.find(',', start);
        parts.push_back(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    FaultRule r;
    static const std::pair<const char*, FaultAction> kActions[] = {{"silent", FaultAction::kSilent},
                                                                   {"garbled", FaultAction::kGarbled},
                                                                   {"dropped", FaultAction::kDropped},
                                                                   {"pulled", FaultAction::kPulled}};
    bool known = false;
    for (const auto& [name, action] : kActions) {
        if (parts[0] == name) {
            r.action = action;
            known = true;
        }
    }
    if (!known || parts.size() < 2 || !ParseNumber(parts[1], r.first) || r.first == 0) {
        error = "fault rule \"" + text + "\": expected ACTION,N with ACTION silent|garbled|dropped|pulled";
        return false;
    }
    for (size_t i = 2; i < parts.size(); ++i) {
        if (parts[i] == "data") {
            r.dataOnly = true;
        } else if (parts[i].rfind("count=", 0) == 0 && ParseNumber(parts[i].substr(6), r.count) &&
                   r.count > 0) {
        } else {
            error = "fault rule \"" + text + "\": unknown part \"" + parts[i] + "\"";
            return false;
        }
    }
    rule = r;
    return true;
}

CElmSim::CElmSim(const SimSettings& settings, std::unique_ptr<ecusim::VehicleSim> vehicle,
                 std::vector<FaultRule> faults, boxsim::CFrameLog& log, boxsim::IBoxLine& line)
    : m_Settings(settings),
      m_KLine(std::move(vehicle), settings.klineTiming),
      m_Faults(std::move(faults)),
      m_Log(log),
      m_Line(line) {
    ResetSettings();
    ecusim::VehicleSim* sim = m_KLine.Vehicle();
    bool obdOnCan = false;
    for (const ecusim::EcuModel& e : sim->Model().ecus)
        obdOnCan = obdOnCan || (e.obd.enabled && e.obd.canId != 0);
    if (obdOnCan) {
        m_canNodes = [sim](uint32_t id, const std::vector<uint8_t>& data) {
            std::vector<CanAnswer> out;
            for (const ecusim::ObdAnswer& a :
                 sim->ObdRequest(ecusim::ObdBus::kCan, data, static_cast<uint16_t>(id)))
                out.push_back(CanAnswer{a.canId, a.data, uint64_t{a.delayMs} * 1000});
            return out;
        };
    }
}

void CElmSim::ResetSettings() {
    m_bEcho = true;
    m_bLinefeeds = true;
    m_bSpaces = true;
    m_bHeaders = false;
    m_allowLong = false;
    m_nProtocol = elm::kProtocolAuto;
    m_autoProtocol = true;
    m_Header.clear();
    m_initAddress = elm::kDefaultIsoInitAddress;
    m_nTimeout = elm::kDefaultTimeout;
    m_nAdaptive = 1;
    m_Wakeup.clear();
    m_wakeupInterval = elm::kDefaultWakeupInterval;
    m_keyWordCheck = true;
    m_canFormat = true;
    m_busUp = false;
}

uint64_t CElmSim::SerialUs(size_t chars) const {
    if (!m_Settings.klineTiming || m_Settings.serialBaud == 0) return 0;
    return chars * 10ull * 1000000ull / m_Settings.serialBaud;
}

void CElmSim::Say(uint64_t atUs, const std::string& text) {
    std::string t = text;
    if (m_bGarble) {
        // A noisy line: every third character arrives as something else.
        for (size_t i = 0; i < t.size(); i += 3) {
            if (t[i] != '\r' && t[i] != '\n') t[i] = static_cast<char>('g' + (i % 7));
        }
    }
    const uint64_t start = std::max(atUs, m_serialFreeUs);
    m_serialFreeUs = start + SerialUs(t.size());
    m_Output.push_back(Output{m_serialFreeUs, t, false});
}

void CElmSim::Prompt(uint64_t atUs) {
    Say(atUs, Eol() + std::string(1, elm::kPrompt));
    m_Output.back().prompt = true;
}

void CElmSim::OnLineOpened(uint64_t nowUs) {
    if (m_bClosed) {
        // Pulled and plugged in again: the adapter starts from its power-on state.
        m_bClosed = false;
        m_bSilent = false;
        ResetSettings();
        m_KLine.Reset();
    }
    m_strInput.clear();
    m_Output.clear();
    m_serialFreeUs = nowUs;
    m_Log.Line(nowUs, "NOTE", "peer connected");
}

void CElmSim::Stop(uint64_t nowUs) {
    m_Output.clear();
    m_serialFreeUs = nowUs;
    m_Log.Line(nowUs, "NOTE", "stopped by a character from the PC");
    SayLine(nowUs, elm::kAnswerStopped);
    Prompt(nowUs);
}

void CElmSim::OnBytes(const uint8_t* data, size_t size, uint64_t nowUs) {
    if (m_bClosed || m_bSilent) return;
    if (!m_Output.empty()) {
        // The adapter is working: any character stops it and is lost.
        Stop(nowUs);
        return;
    }
    for (size_t i = 0; i < size; ++i) {
        const char c = static_cast<char>(data[i]);
        if (c == elm::kCr) {
            const std::string line = m_strInput;
            m_strInput.clear();
            RunLine(line, nowUs + SerialUs(line.size() + 1));
            // What followed the line in the same read would stop the answer.
            if (i + 1 < size && !m_Output.empty()) Stop(nowUs);
            return;
        }
        if (c != '\0' && c != '\n' && m_strInput.size() < 128) m_strInput.push_back(c);
    }
}

std::optional<FaultAction> CElmSim::FaultFor(bool data) {
    ++m_nLines;
    if (data) ++m_dataLines;
    for (const FaultRule& r : m_Faults) {
        if (r.dataOnly && !data) continue;
        const uint32_t n = r.dataOnly ? m_dataLines : m_nLines;
        if (n >= r.first && n < r.first + r.count) return r.action;
    }
    return std::nullopt;
}

void CElmSim::RunLine(const std::string& raw, uint64_t nowUs) {
    std::string line = elm::Normalise(raw);
    if (line.empty()) line = m_lastLine;  // a bare CR repeats the last command
    m_Log.Line(nowUs, "PC>ELM", raw);
    const bool data = !line.empty() && line.rfind("AT", 0) != 0 && line.rfind("ST", 0) != 0;
    m_bGarble = false;
    if (const std::optional<FaultAction> fault = FaultFor(data)) {
        switch (*fault) {
            case FaultAction::kSilent:
                m_Log.Line(nowUs, "FAULT", "silent from here on");
                m_bSilent = true;
                return;
            case FaultAction::kDropped:
                m_Log.Line(nowUs, "FAULT", "line dropped");
                return;
            case FaultAction::kPulled:
                m_Log.Line(nowUs, "FAULT", "adapter pulled");
                m_Output.clear();
                m_Line.Close();
                m_bClosed = true;
                return;
            case FaultAction::kGarbled:
                m_Log.Line(nowUs, "FAULT", "answer garbled");
                m_bGarble = true;
                break;
        }
    }
    m_serialFreeUs = std::max(m_serialFreeUs, nowUs);
    if (m_bEcho) Say(nowUs, raw + Eol());
    for (uint32_t i = 0; i < m_Settings.profile.BlankLines; ++i) Say(nowUs, Eol());
    if (line.empty()) {
        Prompt(nowUs);
        return;
    }
    m_lastLine = line;
    if (!data) {
        RunCommand(line, nowUs);
        return;
    }
    std::vector<uint8_t> bytes;
    unsigned answers = 0;
    const size_t limit = m_allowLong ? elm::kMaxLongDataBytes : elm::kMaxDataBytes;
    if (!elm::ParseRequestLine(line, bytes, &answers) || bytes.size() > limit) {
        SayLine(nowUs, elm::kAnswerUnknown);
        Prompt(nowUs);
        return;
    }
    RunRequest(bytes, answers, nowUs);
}

void CElmSim::RunCommand(const std::string& line, uint64_t nowUs) {
    const std::optional<elm::ParsedCommand> cmd = elm::ParseCommand(line);
    const AdapterProfile& profile = m_Settings.profile;
    auto answer = [&](const std::string& text) {
        SayLine(nowUs, text);
        Prompt(nowUs);
    };
    if (!cmd) return answer(elm::kAnswerUnknown);
    switch (cmd->Id) {
        case elm::Cmd::kReset:
        case elm::Cmd::kWarmStart: {
            ResetSettings();
            m_KLine.Reset();
            const uint64_t t = nowUs + uint64_t{cmd->Id == elm::Cmd::kReset ? profile.ResetMs : 50} * 1000;
            Say(t, Eol() + Eol() + profile.Identity + Eol());
            Prompt(t);
            return;
        }
        case elm::Cmd::kDefaults: {
            const bool echo = m_bEcho;
            const bool lf = m_bLinefeeds;
            ResetSettings();
            m_bEcho = echo;
            m_bLinefeeds = lf;
            return answer(elm::kAnswerOk);
        }
        case elm::Cmd::kEcho:
            m_bEcho = cmd->Digit != 0;
            return answer(elm::kAnswerOk);
        case elm::Cmd::kLinefeeds:
            m_bLinefeeds = cmd->Digit != 0;
            return answer(elm::kAnswerOk);
        case elm::Cmd::kSpaces:
            m_bSpaces = cmd->Digit != 0;
            return answer(elm::kAnswerOk);
        case elm::Cmd::kHeaders:
            m_bHeaders = cmd->Digit != 0;
            return answer(elm::kAnswerOk);
        case elm::Cmd::kAllowLong:
            m_allowLong = true;
            return answer(elm::kAnswerOk);
        case elm::Cmd::kIdentify:
            return answer(profile.Identity);
        case elm::Cmd::kDescription:
            return answer("OBDII to RS232 Interpreter");
        case elm::Cmd::kReadVoltage:
            return answer(elm::FormatVoltage(m_Settings.batteryMv));
        case elm::Cmd::kSetProtocol:
            if (cmd->Digit > 0xC) return answer(elm::kAnswerUnknown);
            m_nProtocol = cmd->Digit;
            m_autoProtocol = cmd->Digit == elm::kProtocolAuto;
            m_busUp = false;
            return answer(elm::kAnswerOk);
        case elm::Cmd::kDescribeProtocol:
            return answer(
                std::string(m_autoProtocol ? "A" : "").append(1, "0123456789ABC"[m_nProtocol % 13]));
        case elm::Cmd::kSetHeader:
            // Three digits (two bytes here) name an 11-bit CAN id; the K-line takes three bytes.
            if (cmd->Bytes.size() != 3 && cmd->Bytes.size() != 2) return answer(elm::kAnswerUnknown);
            m_Header = cmd->Bytes;
            return answer(elm::kAnswerOk);
        case elm::Cmd::kIsoInitAddress:
            if (!profile.IsoInitAddress) return answer(elm::kAnswerUnknown);
            m_initAddress = cmd->Bytes[0];
            return answer(elm::kAnswerOk);
        case elm::Cmd::kFastInit:
        case elm::Cmd::kSlowInit: {
            const bool fast = cmd->Id == elm::Cmd::kFastInit;
            if (fast && !profile.FastInit) return answer(elm::kAnswerUnknown);
            if (fast != (m_nProtocol == elm::kProtocolKwpFast) ||
                (!fast && m_nProtocol != elm::kProtocolIso9141 && m_nProtocol != elm::kProtocolKwp5Baud)) {
                return answer(elm::kAnswerError);
            }
            m_busUp = false;
            uint64_t t = nowUs;
            InitBus(&t);
            Prompt(t);
            return;
        }
        case elm::Cmd::kKeyWords:
            return answer(elm::FormatKeyWords(m_key1, m_key2));
        case elm::Cmd::kKeyWordCheck:
            m_keyWordCheck = cmd->Digit != 0;
            return answer(elm::kAnswerOk);
        case elm::Cmd::kSetTimeout:
            m_nTimeout = cmd->Bytes[0] ? cmd->Bytes[0] : elm::kDefaultTimeout;
            return answer(elm::kAnswerOk);
        case elm::Cmd::kAdaptiveTiming:
            if (cmd->Digit > 2) return answer(elm::kAnswerUnknown);
            m_nAdaptive = cmd->Digit;
            return answer(elm::kAnswerOk);
        case elm::Cmd::kWakeupMessage:
            m_Wakeup = cmd->Bytes;
            return answer(elm::kAnswerOk);
        case elm::Cmd::kWakeupInterval:
            m_wakeupInterval = cmd->Bytes[0];
            return answer(elm::kAnswerOk);
        case elm::Cmd::kProtocolClose:
            m_busUp = false;
            return answer(elm::kAnswerOk);
        case elm::Cmd::kStnIdentify:
            return answer(profile.StnIdentity.empty() ? elm::kAnswerUnknown : profile.StnIdentity);
        case elm::Cmd::kCanAutoFormat:
            m_canFormat = cmd->Digit != 0;
            return answer(elm::kAnswerOk);
    }
    answer(elm::kAnswerUnknown);
}

uint64_t CElmSim::AnswerWaitUs() const {
    // Adaptive timing waits about twice the longest gap it has seen, never longer than ATST.
    const uint64_t timeoutUs = uint64_t{m_nTimeout} * elm::kTimeoutUnitMs * 1000;
    return m_nAdaptive ? std::min(timeoutUs, std::max<uint64_t>(2 * m_longestWaitUs, 20000)) : timeoutUs;
}

std::vector<uint8_t> CElmSim::RequestMessage(const std::vector<uint8_t>& data) const {
    std::vector<uint8_t> header = m_Header;
    const bool kwp = m_nProtocol == elm::kProtocolKwpFast || m_nProtocol == elm::kProtocolKwp5Baud;
    if (header.empty())
        header = kwp ? std::vector<uint8_t>{0xC1, 0x33, 0xF1} : std::vector<uint8_t>{0x68, 0x6A, 0xF1};
    // The keyword protocols carry the data length in the format byte; the adapter puts it there.
    if (kwp) header[0] = static_cast<uint8_t>((header[0] & 0xC0) | (data.size() & 0x3F));
    std::vector<uint8_t> message = header;
    message.insert(message.end(), data.begin(), data.end());
    message.push_back(Sum(message));
    return message;
}

bool CElmSim::InitBus(uint64_t* t) {
    if (m_nProtocol == elm::kProtocolKwpFast) {
        std::vector<uint8_t> start = RequestMessage({0x81});
        Say(*t, elm::kBusInit);
        m_Log.Bytes(*t, "KLINE>", start, "(fast init)");
        const boxsim::TimedMessage answer = m_KLine.FastInit(start, *t);
        const std::vector<uint8_t>& m = answer.message;
        *t = std::max(*t, answer.atUs);
        m_lastBusUs = *t;
        if (!m.empty()) m_Log.Bytes(*t, "KLINE<", m);
        const size_t h = !m.empty() && (m[0] & 0x3F) == 0 ? 4 : 3;
        if (m.size() < h + 4 || m[h] != 0xC1) {
            SayLine(*t, "ERROR");
            return false;
        }
        m_key1 = m[h + 1];
        m_key2 = m[h + 2];
    } else {
        Say(*t, elm::kBusInitSlow);
        uint64_t done = 0;
        const std::vector<uint8_t> keys = m_KLine.FiveBaudInit(m_initAddress, *t, &done);
        m_Log.Line(done, "KLINE>", "5-baud address " + elm::FormatHex({m_initAddress}, false));
        *t = std::max(*t, done);
        m_lastBusUs = *t;
        if (keys.size() != 3) {
            SayLine(*t, "ERROR");
            return false;
        }
        m_key1 = keys[1];
        m_key2 = keys[2];
    }
    SayLine(*t, elm::kAnswerOk);
    m_busUp = true;
    return true;
}

std::string CElmSim::AnswerLine(const std::vector<uint8_t>& message) const {
    if (m_bHeaders) return elm::FormatHex(message, m_bSpaces);
    const size_t h = !message.empty() && (message[0] & 0x3F) == 0 ? 4 : 3;
    if (message.size() <= h + 1) return std::string();
    return elm::FormatHex(std::vector<uint8_t>(message.begin() + h, message.end() - 1), m_bSpaces);
}

void CElmSim::RunRequest(const std::vector<uint8_t>& data, unsigned answers, uint64_t nowUs) {
    uint64_t t = nowUs;
    if (m_nProtocol == elm::kProtocolAuto) {
        SayLine(t, elm::kAnswerSearching);
        // The search ends on CAN when CAN nodes answer the OBD request for the supported PIDs.
        const bool can = m_canNodes && !m_canNodes(elm::kCanFunctionalId, {0x01, 0x00}).empty();
        m_nProtocol = can ? elm::kProtocolCan11At500 : elm::kProtocolKwpFast;
    }
    if (IsCanProtocol()) {
        RunCanRequest(data, answers, t);
        return;
    }
    if (m_nProtocol != elm::kProtocolIso9141 && m_nProtocol != elm::kProtocolKwp5Baud &&
        m_nProtocol != elm::kProtocolKwpFast) {
        SayLine(t, elm::kAnswerUnableToConnect);
        Prompt(t);
        return;
    }
    if (!m_busUp && !InitBus(&t)) {
        if (m_autoProtocol) {
            m_nProtocol = elm::kProtocolAuto;
            SayLine(t, elm::kAnswerUnableToConnect);
        }
        Prompt(t);
        return;
    }
    const std::vector<uint8_t> message = RequestMessage(data);
    uint64_t txEnd = 0;
    m_Log.Bytes(t, "KLINE>", message);
    const std::vector<boxsim::TimedMessage> replies = m_KLine.Transmit(message, t, &txEnd);
    uint64_t last = txEnd;
    unsigned counted = 0;
    size_t shown = 0;
    const uint64_t timeoutUs = uint64_t{m_nTimeout} * elm::kTimeoutUnitMs * 1000;
    for (const boxsim::TimedMessage& r : replies) {
        // The timer runs until an answer begins; its bytes restart it as they come.
        const uint64_t bytesUs = m_KLine.TimingOn() ? m_KLine.ByteTimeUs() * r.message.size() : 0;
        const uint64_t gap = r.atUs - bytesUs > last ? r.atUs - bytesUs - last : 0;
        const uint64_t wait = AnswerWaitUs();
        if (gap > (IsPending(r.message) ? 5000000 : std::max(wait, timeoutUs))) break;
        m_longestWaitUs = std::max(m_longestWaitUs, std::min(gap, timeoutUs));
        m_Log.Bytes(r.atUs, "KLINE<", r.message);
        SayLine(r.atUs, AnswerLine(r.message));
        ++shown;
        last = r.atUs;
        // An answer pending (7F xx 78) does not count: the real answer is still to come.
        if (!IsPending(r.message)) ++counted;
        if (answers > 0 && counted >= answers) break;
    }
    m_lastBusUs = last;
    if (shown == 0) {
        last = txEnd + timeoutUs;
        SayLine(last, elm::kAnswerNoData);
    } else if (answers == 0 || counted < answers) {
        last += AnswerWaitUs();
    }
    Prompt(last);
}

void CElmSim::SendWakeup(uint64_t nowUs) {
    std::vector<uint8_t> message = m_Wakeup;
    if (message.empty()) message = {0xC1, 0x33, 0xF1, 0x3E};
    message.push_back(Sum(message));
    uint64_t txEnd = 0;
    m_Log.Bytes(nowUs, "KLINE>", message, "(wakeup)");
    for (const boxsim::TimedMessage& r : m_KLine.Transmit(message, nowUs, &txEnd)) {
        m_Log.Bytes(r.atUs, "KLINE<", r.message, "(wakeup)");
        m_lastBusUs = r.atUs;
    }
    m_lastBusUs = std::max(m_lastBusUs, txEnd);
}

std::optional<uint64_t> CElmSim::NextDeadline() const {
    std::optional<uint64_t> next;
    if (!m_Output.empty()) next = m_Output.front().atUs;
    if (m_busUp && m_wakeupInterval != 0 && m_Output.empty()) {
        const uint64_t wake = m_lastBusUs + uint64_t{m_wakeupInterval} * elm::kWakeupUnitMs * 1000;
        next = next ? std::min(*next, wake) : wake;
    }
    return next;
}

void CElmSim::OnTimer(uint64_t nowUs) {
    if (m_bClosed) return;
    std::string out;
    while (!m_Output.empty() && m_Output.front().atUs <= nowUs) {
        out += m_Output.front().text;
        m_Output.pop_front();
    }
    if (!out.empty()) {
        std::string shown = out;
        std::replace(shown.begin(), shown.end(), '\r', '|');
        shown.erase(std::remove(shown.begin(), shown.end(), '\n'), shown.end());
        m_Log.Line(nowUs, "ELM>PC", shown);
        m_Line.Write(std::vector<uint8_t>(out.begin(), out.end()));
    }
    if (m_busUp && m_wakeupInterval != 0 && m_Output.empty() &&
        nowUs >= m_lastBusUs + uint64_t{m_wakeupInterval} * elm::kWakeupUnitMs * 1000) {
        SendWakeup(nowUs);
    }
}

}  // namespace elmsim

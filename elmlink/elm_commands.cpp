#include "elmlink/elm_commands.h"

#include <cctype>
#include <cstdio>
#include <cstring>

namespace elm {

const CommandRow kCommands[] = {
    {Cmd::kReset, "ATZ", ArgKind::kNone},
    {Cmd::kWarmStart, "ATWS", ArgKind::kNone},
    {Cmd::kWakeupMessage, "ATWM", ArgKind::kBytes},
    {Cmd::kDefaults, "ATD", ArgKind::kNone},
    {Cmd::kDescribeProtocol, "ATDPN", ArgKind::kNone},
    {Cmd::kEcho, "ATE", ArgKind::kDigit},
    {Cmd::kLinefeeds, "ATL", ArgKind::kDigit},
    {Cmd::kSetHeader, "ATSH", ArgKind::kBytes},
    {Cmd::kSetProtocol, "ATSP", ArgKind::kDigit},
    {Cmd::kSetTimeout, "ATST", ArgKind::kByte},
    {Cmd::kWakeupInterval, "ATSW", ArgKind::kByte},
    {Cmd::kSlowInit, "ATSI", ArgKind::kNone},
    {Cmd::kSpaces, "ATS", ArgKind::kDigit},
    {Cmd::kHeaders, "ATH", ArgKind::kDigit},
    {Cmd::kAllowLong, "ATAL", ArgKind::kNone},
    {Cmd::kAdaptiveTiming, "ATAT", ArgKind::kDigit},
    {Cmd::kIsoInitAddress, "ATIIA", ArgKind::kByte},
    {Cmd::kIdentify, "ATI", ArgKind::kNone},
    {Cmd::kDescription, "AT@1", ArgKind::kNone},
    {Cmd::kReadVoltage, "ATRV", ArgKind::kNone},
    {Cmd::kFastInit, "ATFI", ArgKind::kNone},
    {Cmd::kKeyWords, "ATKW", ArgKind::kNone},
    {Cmd::kKeyWordCheck, "ATKW", ArgKind::kDigit},
    {Cmd::kProtocolClose, "ATPC", ArgKind::kNone},
    {Cmd::kStnIdentify, "STI", ArgKind::kNone},
    {Cmd::kCanAutoFormat, "ATCAF", ArgKind::kDigit},
};
const std::size_t kCommandCount = sizeof kCommands / sizeof kCommands[0];

namespace {

bool StartsWith(std::string_view text, std::string_view head) {
    return text.size() >= head.size() && text.substr(0, head.size()) == head;
}

}  // namespace

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

const CommandRow& Row(Cmd id) {
    for (const CommandRow& s : kCommands) {
        if (s.Id == id) return s;
    }
    return kCommands[0];
}

std::string Line(Cmd id) {
    return Row(id).Text;
}

std::string Line(Cmd id, unsigned digit) {
    const CommandRow& s = Row(id);
    char buffer[16];
    if (s.Arg == ArgKind::kByte) {
        std::snprintf(buffer, sizeof buffer, "%s%02X", s.Text, digit & 0xFFu);
    } else {
        std::snprintf(buffer, sizeof buffer, "%s%X", s.Text, digit & 0xFu);
    }
    return buffer;
}

std::string Line(Cmd id, const std::vector<std::uint8_t>& bytes) {
    return std::string(Row(id).Text) + FormatHex(bytes, false);
}

std::string Normalise(std::string_view line) {
    std::string out;
    out.reserve(line.size());
    for (char c : line) {
        const auto u = static_cast<unsigned char>(c);
        if (u <= ' ' || u >= 0x7F) continue;
        out.push_back(static_cast<char>(std::toupper(u)));
    }
    return out;
}

std::optional<ParsedCommand> ParseCommand(std::string_view line) {
    const std::string text = Normalise(line);
    for (const CommandRow& s : kCommands) {
        if (!StartsWith(text, s.Text)) continue;
        const std::string_view arg = std::string_view(text).substr(std::strlen(s.Text));
        ParsedCommand parsed{s.Id, {}, 0};
        switch (s.Arg) {
            case ArgKind::kNone:
                if (!arg.empty()) continue;
                return parsed;
            case ArgKind::kDigit:
                if (arg.size() != 1 || HexValue(arg[0]) < 0) continue;
                parsed.Digit = static_cast<unsigned>(HexValue(arg[0]));
                return parsed;
            case ArgKind::kByte:
                if (arg.size() != 2 || !ParseHexBytes(arg, parsed.Bytes)) continue;
                return parsed;
            case ArgKind::kBytes:
                if (s.Id == Cmd::kSetHeader && arg.size() == 3) {
                    // A three-digit CAN id: a leading zero makes it whole bytes. Built char by
                    // char: "0" + std::string trips GCC 12's -Wrestrict at -O3.
                    std::string id(1, '0');
                    id.append(arg.begin(), arg.end());
                    if (!ParseHexBytes(id, parsed.Bytes)) continue;
                    return parsed;
                }
                if (arg.empty() || arg.size() > 12 || !ParseHexBytes(arg, parsed.Bytes)) continue;
                return parsed;
        }
    }
    return std::nullopt;
}

LineKind Classify(std::string_view line) {
    while (!line.empty() && static_cast<unsigned char>(line.back()) <= ' ') line.remove_suffix(1);
    while (!line.empty() && static_cast<unsigned char>(line.front()) <= ' ') line.remove_prefix(1);
    if (line.empty()) return LineKind::kBlank;
    if (line == kAnswerOk) return LineKind::kOk;
    if (line == kAnswerUnknown) return LineKind::kUnknown;
    if (line == kAnswerNoData) return LineKind::kNoData;
    if (line == kAnswerStopped) return LineKind::kStopped;
    if (line == kAnswerBufferFull) return LineKind::kBufferFull;
    if (line == kAnswerUnableToConnect) return LineKind::kUnableToConnect;
    if (line == kAnswerSearching) return LineKind::kSearching;
    if (StartsWith(line, "BUS INIT:")) {
        return line.find("ERROR") != std::string_view::npos ? LineKind::kBusInitError
               : line.find("OK") != std::string_view::npos  ? LineKind::kBusInitOk
                                                            : LineKind::kText;
    }
    if (line.find("ERROR") != std::string_view::npos) return LineKind::kError;
    std::vector<std::uint8_t> bytes;
    if (ParseHexBytes(line, bytes)) return LineKind::kData;
    return LineKind::kText;
}

bool ParseHexBytes(std::string_view text, std::vector<std::uint8_t>& bytes) {
    bytes.clear();
    int high = -1;
    for (char c : text) {
        if (c == ' ') {
            if (high >= 0) return false;  // a lone digit before a space
            continue;
        }
        const int v = HexValue(c);
        if (v < 0) return false;
        if (high < 0) {
            high = v;
        } else {
            bytes.push_back(static_cast<std::uint8_t>(high << 4 | v));
            high = -1;
        }
    }
    return high < 0 && !bytes.empty();
}

std::string FormatHex(const std::vector<std::uint8_t>& bytes, bool spaces) {
    static const char kDigits[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(bytes.size() * 3);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (spaces && i > 0) out.push_back(' ');
        out.push_back(kDigits[bytes[i] >> 4]);
        out.push_back(kDigits[bytes[i] & 0xF]);
    }
    return out;
}

std::string RequestLine(const std::vector<std::uint8_t>& data, unsigned answers) {
    std::string line = FormatHex(data, false);
    if (answers > 0) line.push_back("0123456789ABCDEF"[answers & 0xF]);
    return line;
}

bool ParseRequestLine(std::string_view normalised, std::vector<std::uint8_t>& data, unsigned* answers) {
    *answers = 0;
    if (normalised.size() % 2 == 1) {
        const int v = HexValue(normalised.back());
        if (v <= 0) return false;
        *answers = static_cast<unsigned>(v);
        normalised.remove_suffix(1);
    }
    return ParseHexBytes(normalised, data);
}

bool ParseKeyWords(std::string_view line, std::uint8_t* key1, std::uint8_t* key2) {
    unsigned a = 0;
    unsigned b = 0;
    const std::string text(line);
    char tail = 0;
    if (std::sscanf(text.c_str(), " 1:%2x 2:%2x%c", &a, &b, &tail) != 2) return false;
    *key1 = static_cast<std::uint8_t>(a);
    *key2 = static_cast<std::uint8_t>(b);
    return true;
}

std::string FormatKeyWords(std::uint8_t key1, std::uint8_t key2) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "1:%02X 2:%02X", key1, key2);
    return buffer;
}

bool ParseVoltage(std::string_view line, std::uint32_t* millivolts) {
    const std::string text(line);
    unsigned whole = 0;
    unsigned tenths = 0;
    char v = 0;
    char tail = 0;
    if (std::sscanf(text.c_str(), " %2u.%1u%c%c", &whole, &tenths, &v, &tail) != 3 || (v != 'V' && v != 'v'))
        return false;
    *millivolts = whole * 1000 + tenths * 100;
    return true;
}

std::string FormatVoltage(std::uint32_t millivolts) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%u.%uV", millivolts / 1000, (millivolts % 1000) / 100);
    return buffer;
}

}  // namespace elm

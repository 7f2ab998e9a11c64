#include "tools/ecusim/script_rule_text.h"

#include <charconv>
#include <cstdint>
#include <sstream>
#include <vector>

namespace ecusim {

namespace {

bool ParseNumber(std::string text, int base, uint32_t max, uint32_t& value) {
    if (base == 16 && text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))
        text = text.substr(2);
    if (text.empty()) return false;
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value, base);
    return ec == std::errc() && ptr == end && value <= max;
}

bool ParseByte(const std::string& text, uint8_t& value) {
    uint32_t n = 0;
    if (!ParseNumber(text, 16, 0xFF, n)) return false;
    value = static_cast<uint8_t>(n);
    return true;
}

}  // namespace

bool ParseScriptRule(const std::string& text, ScriptRule& rule, std::string& error) {
    std::vector<std::string> parts;
    std::istringstream in(text);
    for (std::string part; std::getline(in, part, ',');) parts.push_back(part);
    const std::string what = "ecu rule \"" + text + "\": ";
    if (parts.size() < 2) {
        error = what + "expected SID[:PARAM],ACTION[,count=K][,ecu=AA]";
        return false;
    }
    ScriptRule r;
    const size_t colon = parts[0].find(':');
    if (!ParseByte(parts[0].substr(0, colon), r.serviceId) || r.serviceId == 0) {
        error = what + "the service id must be a hexadecimal byte from 01 to FF";
        return false;
    }
    if (colon != std::string::npos) {
        uint8_t parameter = 0;
        if (!ParseByte(parts[0].substr(colon + 1), parameter)) {
            error = what + "the parameter must be a hexadecimal byte";
            return false;
        }
        r.parameter = parameter;
    }
    bool action = false;
    for (size_t i = 1; i < parts.size(); ++i) {
        const std::string& p = parts[i];
        const size_t eq = p.find('=');
        const std::string key = p.substr(0, eq);
        const std::string value = eq == std::string::npos ? std::string() : p.substr(eq + 1);
        uint32_t n = 0;
        const bool isAction = key == "neg" || key == "pending" || key == "silence";
        if (isAction && action) {
            error = what + "more than one action";
            return false;
        }
        if (key == "neg" && ParseByte(value, r.code)) {
            r.kind = FaultKind::kNegative;
        } else if (key == "pending" && ParseNumber(value, 10, 1000, n) && n > 0) {
            r.kind = FaultKind::kPending;
            r.pendingCount = n;
        } else if (p == "silence") {
            r.kind = FaultKind::kSilence;
        } else if (key == "count" && ParseNumber(value, 10, 1000000000u, n)) {
            r.times = n;
        } else if (key == "ecu" && ParseByte(value, r.ecuAddress) && r.ecuAddress != 0) {
        } else {
            error = what + "bad part \"" + p + "\"";
            return false;
        }
        action = action || isAction;
    }
    if (!action) {
        error = what + "no action (neg=CODE, pending=N or silence)";
        return false;
    }
    rule = r;
    return true;
}

}  // namespace ecusim

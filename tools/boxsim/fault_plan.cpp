#include "tools/boxsim/fault_plan.h"

#include <charconv>
#include <sstream>

namespace boxsim {
namespace {

bool ParseNumber(const std::string& text, int base, uint32_t max, uint32_t& value) {
    if (text.empty()) return false;
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value, base);
    return ec == std::errc() && ptr == end && value <= max;
}

std::vector<std::string> Split(const std::string& text) {
    std::vector<std::string> parts;
    std::string part;
    std::istringstream in(text);
    while (std::getline(in, part, ',')) parts.push_back(part);
    return parts;
}

}  // namespace

const char* FaultActionName(FaultAction action) {
    switch (action) {
        case FaultAction::kDrop:
            return "drop";
        case FaultAction::kCorrupt:
            return "corrupt";
        case FaultAction::kDelay:
            return "delay";
        case FaultAction::kDuplicate:
            return "dup";
        case FaultAction::kSilent:
            return "silent";
        case FaultAction::kClose:
            return "close";
        case FaultAction::kNone:
            break;
    }
    return "none";
}

bool ParseFaultRule(const std::string& text, FaultRule& rule, std::string& error) {
    const std::vector<std::string> parts = Split(text);
    if (parts.size() < 3) {
        error = "fault \"" + text + "\": expected ACTION,DIR,N[,cmd=XX][,count=K][,ms=M]";
        return false;
    }
    FaultRule r;
    static const FaultAction kActions[] = {FaultAction::kDrop,   FaultAction::kCorrupt,
                                           FaultAction::kDelay,  FaultAction::kDuplicate,
                                           FaultAction::kSilent, FaultAction::kClose};
    for (FaultAction a : kActions) {
        if (parts[0] == FaultActionName(a)) r.action = a;
    }
    if (r.action == FaultAction::kNone) {
        error = "fault \"" + text + "\": unknown action \"" + parts[0] + "\"";
        return false;
    }
    if (parts[1] == "pc") {
        r.direction = Direction::kPcToBox;
    } else if (parts[1] == "box") {
        r.direction = Direction::kBoxToPc;
    } else {
        error = "fault \"" + text + "\": direction must be pc or box";
        return false;
    }
    if (!ParseNumber(parts[2], 10, 1000000000u, r.first) || r.first == 0) {
        error = "fault \"" + text + "\": frame number must be 1 or more";
        return false;
    }
    for (size_t i = 3; i < parts.size(); ++i) {
        const std::string& p = parts[i];
        const size_t eq = p.find('=');
        const std::string key = p.substr(0, eq);
        const std::string value = eq == std::string::npos ? std::string() : p.substr(eq + 1);
        uint32_t n = 0;
        if (key == "cmd" && ParseNumber(value, 16, 0xFF, n)) {
            r.command = static_cast<uint8_t>(n);
        } else if (key == "count" && ParseNumber(value, 10, 1000000000u, n) && n > 0) {
            r.count = n;
        } else if (key == "ms" && ParseNumber(value, 10, 600000u, n)) {
            r.delayMs = n;
        } else {
            error = "fault \"" + text + "\": bad option \"" + p + "\"";
            return false;
        }
    }
    rule = r;
    return true;
}

CFaultPlan::CFaultPlan(std::vector<FaultRule> rules) {
    for (FaultRule& r : rules) m_Entries.push_back(Entry{r, 0});
}

FaultDecision CFaultPlan::Next(Direction direction, uint8_t command) {
    FaultDecision decision;
    for (Entry& e : m_Entries) {
        if (e.rule.direction != direction) continue;
        if (e.rule.command && *e.rule.command != command) continue;
        ++e.seen;
        const bool covered = e.seen >= e.rule.first && e.seen - e.rule.first < e.rule.count;
        if (covered && decision.action == FaultAction::kNone) {
            decision.action = e.rule.action;
            decision.delayMs = e.rule.delayMs;
        }
    }
    return decision;
}

}  // namespace boxsim

#include "core/text/number_text.h"

#include <charconv>
#include <cmath>

namespace {

std::string_view TrimBlanks(std::string_view t) {
    while (!t.empty() && (t.front() == ' ' || t.front() == '\t')) t.remove_prefix(1);
    while (!t.empty() && (t.back() == ' ' || t.back() == '\t')) t.remove_suffix(1);
    return t;
}

}  // namespace

bool TryParseDecimal(std::string_view text, double& value) {
    std::string_view t = text;
    while (!t.empty() && (t.front() == ' ' || t.front() == '\t')) t.remove_prefix(1);
    bool negative = false;
    if (!t.empty() && (t.front() == '+' || t.front() == '-')) {
        negative = t.front() == '-';
        t.remove_prefix(1);
    }
    // Only digits or a point may start a number: no "inf", "nan" or hex.
    if (t.empty() || !((t.front() >= '0' && t.front() <= '9') || t.front() == '.')) return false;
    double v = 0;
    const auto [ptr, ec] = std::from_chars(t.data(), t.data() + t.size(), v, std::chars_format::general);
    if (ec != std::errc() || !std::isfinite(v)) return false;
    (void)ptr;
    value = negative ? -v : v;
    return true;
}

double ParseDecimal(std::string_view text) {
    double v = 0;
    return TryParseDecimal(text, v) ? v : 0.0;
}

bool TryParseU32(std::string_view text, std::uint32_t& value, int base) {
    const std::string_view t = TrimBlanks(text);
    if (t.empty() || (base != 10 && base != 16)) return false;
    std::uint32_t v = 0;
    const auto [ptr, ec] = std::from_chars(t.data(), t.data() + t.size(), v, base);
    if (ec != std::errc() || ptr != t.data() + t.size()) return false;
    value = v;
    return true;
}

std::string FormatDecimal(double value, int decimals) {
    if (decimals < 0) decimals = 0;
    if (decimals > 17) decimals = 17;
    if (!std::isfinite(value)) return value != value ? "nan" : (value < 0 ? "-inf" : "inf");
    char buf[400];
    const auto [ptr, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, decimals);
    if (ec != std::errc()) return "0";
    std::string out(buf, ptr);
    // A value that rounds to zero prints without a minus sign.
    if (!out.empty() && out.front() == '-' && out.find_first_not_of("-0.") == std::string::npos)
        out.erase(0, 1);
    return out;
}

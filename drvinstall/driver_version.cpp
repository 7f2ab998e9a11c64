// Driver versions and target decorations.
#include "drvinstall/driver_version.h"

#include <cstddef>
#include <limits>

#include "drvinstall/inf_file.h"

namespace drvinstall {

namespace {

constexpr std::uint64_t kFileTimePerDay = 864000000000ull;

std::string_view TrimBlanks(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

// Leading decimal digits of `s`; `whole` tells whether nothing else followed.
std::uint64_t LeadingNumber(std::string_view s, bool& whole, bool& any) {
    std::uint64_t value = 0;
    std::size_t i = 0;
    for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
        if (value < std::numeric_limits<std::uint32_t>::max())
            value = value * 10 + static_cast<unsigned>(s[i] - '0');
    }
    any = i > 0;
    whole = any && i == s.size();
    return value;
}

bool IsLeapYear(std::uint64_t y) {
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

// Days from 1601-01-01 to the given date of the Gregorian calendar.
std::uint64_t DaysSince1601(std::uint64_t year, std::uint64_t month, std::uint64_t day) {
    static const unsigned kCumulative[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
    std::uint64_t y = year - 1601;
    std::uint64_t days = y * 365 + y / 4 - y / 100 + y / 400;
    days += kCumulative[month - 1];
    if (month > 2 && IsLeapYear(year)) ++days;
    return days + day - 1;
}

}  // namespace

std::uint64_t ParseDriverDate(std::string_view text) {
    std::uint64_t parts[3] = {};
    std::size_t count = 0;
    std::size_t pos = 0;
    while (count < 3) {
        std::size_t slash = text.find('/', pos);
        std::string_view part =
            TrimBlanks(text.substr(pos, slash == std::string_view::npos ? slash : slash - pos));
        bool whole = false;
        bool any = false;
        parts[count++] = LeadingNumber(part, whole, any);
        if (!whole) return 0;
        if (slash == std::string_view::npos) break;
        pos = slash + 1;
    }
    if (count < 3) return 0;  // parts after the year are not read
    static const unsigned kDaysInMonth[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const std::uint64_t month = parts[0], day = parts[1], year = parts[2];
    if (year < 1601 || year > 30827 || month < 1 || month > 12 || day < 1) return 0;
    std::uint64_t monthDays = kDaysInMonth[month - 1] + ((month == 2 && IsLeapYear(year)) ? 1 : 0);
    if (day > monthDays) return 0;
    return DaysSince1601(year, month, day) * kFileTimePerDay;
}

std::array<std::uint16_t, 4> ParseDriverVersionParts(std::string_view text) {
    std::array<std::uint16_t, 4> parts{};
    std::size_t pos = 0;
    for (std::size_t n = 0; n < parts.size() && pos <= text.size(); ++n) {
        std::size_t dot = text.find('.', pos);
        std::string_view part = TrimBlanks(text.substr(pos, dot == std::string_view::npos ? dot : dot - pos));
        bool whole = false;
        bool any = false;
        parts[n] = static_cast<std::uint16_t>(LeadingNumber(part, whole, any));
        if (dot == std::string_view::npos) break;
        pos = dot + 1;
    }
    return parts;
}

DriverVersion ParseDriverVer(std::string_view date, std::string_view version) {
    return {ParseDriverDate(date), ParseDriverVersionParts(version)};
}

int CompareDriverVersion(const DriverVersion& a, const DriverVersion& b) {
    if (a.nDate != b.nDate) return a.nDate < b.nDate ? -1 : 1;
    for (std::size_t i = 0; i < a.parts.size(); ++i) {
        if (a.parts[i] != b.parts[i]) return a.parts[i] < b.parts[i] ? -1 : 1;
    }
    return 0;
}

bool DecorationApplies(std::string_view decoration, const SystemFacts& facts) {
    if (decoration.empty()) return true;
    if (!facts.bNtFamily || decoration.size() < 2 || !EqualNoCase(decoration.substr(0, 2), "NT"))
        return false;
    std::string_view rest = decoration.substr(2);
    // The architecture is optional: "NT" and "NT.6" name every processor.
    if (!rest.empty() && rest.front() != '.') {
        std::string_view arch;
        switch (facts.nProcessorArchitecture) {
            case kProcessorX86:
                arch = "x86";
                break;
            case kProcessorIa64:
                arch = "ia64";
                break;
            case kProcessorAmd64:
                arch = "amd64";
                break;
            default:
                return false;
        }
        if (rest.size() < arch.size() || !EqualNoCase(rest.substr(0, arch.size()), arch)) return false;
        rest.remove_prefix(arch.size());
    }
    if (rest.empty()) return true;
    if (rest.front() != '.') return false;
    rest.remove_prefix(1);
    std::size_t digits = 0;
    while (digits < rest.size() && rest[digits] >= '0' && rest[digits] <= '9') ++digits;
    bool whole = false;
    bool any = false;
    std::uint64_t major = LeadingNumber(rest, whole, any);
    if (major > facts.nMajorVersion) return false;
    if (major < facts.nMajorVersion) return true;
    rest.remove_prefix(digits);
    if (rest.empty()) return true;
    if (rest.front() != '.') return false;
    rest.remove_prefix(1);
    std::uint64_t minor = LeadingNumber(rest, whole, any);
    return minor <= facts.nMinorVersion;
}

}  // namespace drvinstall

// Driver versions of INF files ([Version] DriverVer) and the target
// decorations of [Manufacturer] lines.
#ifndef QUENTA_DRVINSTALL_DRIVER_VERSION_H
#define QUENTA_DRVINSTALL_DRIVER_VERSION_H

#include <array>
#include <cstdint>
#include <string_view>

#include "platform/system_facts.h"

namespace drvinstall {

struct DriverVersion {
    std::uint64_t nDate = 0;               // file time (100 ns since 1601-01-01) at midnight
    std::array<std::uint16_t, 4> parts{};  // missing parts are 0
};

// "month/day/year" as a file time at midnight. A date with fewer than three
// parts, a part that is not a decimal number, or a day that does not exist
// (month 13, 30 February, a year before 1601) counts as 0.
std::uint64_t ParseDriverDate(std::string_view text);

// "a.b.c.d": up to four decimal parts, each taken as an unsigned 16-bit
// value; missing or non-numeric parts are 0.
std::array<std::uint16_t, 4> ParseDriverVersionParts(std::string_view text);

DriverVersion ParseDriverVer(std::string_view date, std::string_view version);

// Negative, zero or positive as `a` is older than, the same as or newer
// than `b`: the date decides first, then the four parts in order.
int CompareDriverVersion(const DriverVersion& a, const DriverVersion& b);

// What the decoration test needs to know of the running system.
using platform::kProcessorAmd64;
using platform::kProcessorIa64;
using platform::kProcessorX86;
using platform::SystemFacts;

// Whether a target decoration NT[architecture][.major[.minor]] applies to
// the system `facts` describes. An empty decoration always applies.
bool DecorationApplies(std::string_view decoration, const SystemFacts& facts);

}  // namespace drvinstall

#endif

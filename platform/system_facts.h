// What the driver installation action needs to know of the running system,
// and where installed driver packages are kept.
#ifndef QUENTA_PLATFORM_SYSTEM_FACTS_H
#define QUENTA_PLATFORM_SYSTEM_FACTS_H

#include <cstdint>
#include <optional>
#include <string>

namespace platform {

struct SystemFacts {
    bool bNtFamily = false;
    std::uint32_t nMajorVersion = 0;
    std::uint32_t nMinorVersion = 0;
    std::uint16_t nProcessorArchitecture = 0;  // 0 x86, 6 ia64, 9 amd64
};

constexpr std::uint16_t kProcessorX86 = 0;
constexpr std::uint16_t kProcessorIa64 = 6;
constexpr std::uint16_t kProcessorAmd64 = 9;
constexpr std::uint16_t kProcessorUnknown = 0xFFFF;

// The running system: never of the NT family; the kernel release's major and
// minor numbers; the machine's processor (one the table does not know is
// kProcessorUnknown). Tests may set other facts for this process.
SystemFacts CurrentSystemFacts();
void SetSystemFactsForTests(std::optional<SystemFacts> facts);

// The facts of a kernel release text ("6.1.0-18-amd64") and machine name ("x86_64").
SystemFacts SystemFactsOf(const std::string& release, const std::string& machine);

// The driver store: $QUENTA_DRIVER_STORE, else the machine root's "DriverStore".
std::string DriverStoreFolder();

}  // namespace platform

#endif

#include "platform/system_facts.h"

#include <sys/utsname.h>

#include <cstdlib>
#include <mutex>

#include "platform/settings_store.h"

namespace platform {

namespace {

std::mutex g_overrideMutex;
std::optional<SystemFacts> g_override;

std::uint32_t LeadingNumber(const std::string& text, std::size_t& at) {
    std::uint32_t value = 0;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
        if (value < 100000) value = value * 10 + static_cast<std::uint32_t>(text[at] - '0');
        ++at;
    }
    return value;
}

}  // namespace

SystemFacts SystemFactsOf(const std::string& release, const std::string& machine) {
    SystemFacts facts;
    std::size_t at = 0;
    facts.nMajorVersion = LeadingNumber(release, at);
    if (at < release.size() && release[at] == '.') {
        ++at;
        facts.nMinorVersion = LeadingNumber(release, at);
    }
    if (machine == "x86_64")
        facts.nProcessorArchitecture = kProcessorAmd64;
    else if (machine == "ia64")
        facts.nProcessorArchitecture = kProcessorIa64;
    else if (machine.size() == 4 && machine[0] == 'i' && machine.substr(2) == "86")
        facts.nProcessorArchitecture = kProcessorX86;
    else
        facts.nProcessorArchitecture = kProcessorUnknown;
    return facts;
}

SystemFacts CurrentSystemFacts() {
    {
        std::lock_guard<std::mutex> lock(g_overrideMutex);
        if (g_override) return *g_override;
    }
    utsname name{};
    if (uname(&name) != 0) return SystemFactsOf("", "");
    return SystemFactsOf(name.release, name.machine);
}

void SetSystemFactsForTests(std::optional<SystemFacts> facts) {
    std::lock_guard<std::mutex> lock(g_overrideMutex);
    g_override = facts;
}

std::string DriverStoreFolder() {
    const char* env = std::getenv("QUENTA_DRIVER_STORE");
    if (env && *env) return env;
    std::string folder = CSettingsStore::MachineFolder();
    folder += "/DriverStore";
    return folder;
}

}  // namespace platform

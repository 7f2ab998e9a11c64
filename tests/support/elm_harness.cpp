/*
 * Runs elmsim as a child process and points the ELM library's settings at the port it prints.
 * Start goes through StartSimulator and then SetElmPort, as the port is known only after the
 * launch, and the log queries hand the stored path to the shared helpers.
 */
#include "tests/support/elm_harness.h"

#include "elmlink/elm_settings.h"
#include "platform/settings_store.h"
#include "tests/support/e2e_harness.h"

namespace e2e {

namespace {
int g_adapterCount = 0;
}

bool SetElmPort(const std::string& port, uint32_t baud) {
    platform::CSettingsStore store(platform::CSettingsStore::UserFolder());
    return store.SetString(elm::kSettingsKey, elm::kValuePort, port) &&
           store.SetU32(elm::kSettingsKey, elm::kValueBaudRate, baud);
}

CElmProcess::~CElmProcess() {
    m_child.Stop(1000);
    m_portKeep.Reset();
}

// Clearing the path leaves PortPath empty until the next Start, which also moves to a newly
// numbered log.
void CElmProcess::Stop() {
    m_child.Stop(500);
    m_portKeep.Reset();
    m_port.clear();
}

bool CElmProcess::Start(const std::vector<std::string>& extraArgs, std::string& error, bool tcp) {
    m_log = UsePrivateSettingsRoots() + "/elm-" + std::to_string(++g_adapterCount) + ".log";
    std::vector<std::string> args;
    // Port 0 conventionally asks the system for a free port; m_port takes the name elmsim prints.
    if (tcp) args = {"--tcp", "0"};
    args.insert(args.end(), extraArgs.begin(), extraArgs.end());
    if (!StartSimulator(m_child, "elmsim", m_log, args, m_port, m_portKeep, error)) return false;
    if (!SetElmPort(m_port)) {
        error = "cannot write the library's port settings";
        return false;
    }
    return true;
}

size_t CElmProcess::CountLog(const std::vector<std::string>& texts) const {
    return CountLogLines(m_log, texts);
}

bool CElmProcess::WaitForLog(const std::vector<std::string>& texts, size_t count, int timeoutMs) const {
    return WaitForLogLines(m_log, texts, count, timeoutMs);
}

}  // namespace e2e

// Equipment of the ELM327 library's end-to-end tests: an elmsim child on a pseudo-terminal or a
// loopback TCP port, the library's settings pointed at it in the private settings roots, and its log.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/child_process.h"
#include "platform/unique_fd.h"

namespace e2e {

// Writes the ELM library's port settings: a tty path or host:port, and the serial rate (0: found by
// trying).
bool SetElmPort(const std::string& port, uint32_t baud = 38400);

class CElmProcess {
public:
    ~CElmProcess();
    // Starts elmsim with the demo vehicle, a log and the extra options (later options win), and points
    // the library at it.
    bool Start(const std::vector<std::string>& extraArgs, std::string& error, bool tcp = false);
    const std::string& PortPath() const { return m_port; }
    const std::string& LogPath() const { return m_log; }
    size_t CountLog(const std::vector<std::string>& texts) const;
    bool WaitForLog(const std::vector<std::string>& texts, size_t count, int timeoutMs) const;
    bool Running() { return m_child.Running(); }
    int WaitExit(int timeoutMs) { return m_child.Wait(timeoutMs); }
    void Kill() { m_child.Stop(500); }
    // Ends the adapter and frees its port, so that Start can run again.
    void Stop();

private:
    platform::CChildProcess m_child;
    platform::CUniqueFd m_portKeep;  // the pseudo-terminal's number stays taken until the test ends
    std::string m_port;
    std::string m_log;
};

}  // namespace e2e

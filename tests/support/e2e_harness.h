// Shared equipment of the end-to-end tests: the real libzeph32.so loaded from the build's bin
// folder, a boxsim child on a pseudo-terminal that the library is pointed at through a private
// settings root, the box's frame log, and a watchdog that ends a hanging test.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/child_process.h"
#include "platform/dynamic_library.h"
#include "platform/j2534.h"
#include "platform/unique_fd.h"

namespace e2e {

// QUENTA_BIN_DIR, QUENTA_SOURCE_DIR, or empty.
std::string BinDir();
std::string SourceDir();

// A program folder `dir` beside the build's: the program as a hard link (so
// that it finds its folders beside the link) and the build's other entries as
// links, but for those named in `own`, which the caller puts there. The
// folder is made afresh; returns the program's path.
std::string LinkedInstallation(const std::string& dir, const std::vector<std::string>& own);

// boxsim options that serve a test-only vehicle of tests/fixtures/vehicles (its name without
// ".vehicle") instead of the demonstration vehicle, e.g. FixtureVehicleArgs("busy").
std::vector<std::string> FixtureVehicleArgs(const std::string& name);

// Points the settings roots at a fresh temporary folder. Call before the library is loaded.
// Returns the folder.
std::string UsePrivateSettingsRoots();
// Writes the library's port settings: the port path and the link baud rate.
bool SetBoxPort(const std::string& path, uint32_t baud = 57600);
// Points the library's "USB" port at a Unix-domain socket path.
bool SetUsbSocket(const std::string& path);

struct J2534Api {
    PTCONNECT Connect = nullptr;
    PTDISCONNECT Disconnect = nullptr;
    PTREADMSGS ReadMsgs = nullptr;
    PTWRITEMSGS WriteMsgs = nullptr;
    PTSTARTPERIODICMSG StartPeriodicMsg = nullptr;
    PTSTOPPERIODICMSG StopPeriodicMsg = nullptr;
    PTSTARTMSGFILTER StartMsgFilter = nullptr;
    PTSTOPMSGFILTER StopMsgFilter = nullptr;
    PTSETPROGRAMMINGVOLTAGE SetProgrammingVoltage = nullptr;
    PTREADVERSION ReadVersion = nullptr;
    PTGETLASTERROR GetLastError = nullptr;
    PTIOCTL Ioctl = nullptr;
};

// Loads a J2534 library of the build's bin folder (e.g. "libzeph32.so") once for the process and
// binds the twelve functions; false with a message when it cannot be bound.
bool LoadJ2534(const std::string& fileName, J2534Api& api, std::string& error);
// Loads libzeph32.so.
bool LoadZeph32(J2534Api& api, std::string& error);

// Lines of a log file containing every one of the texts, and a wait until there are count of them.
size_t CountLogLines(const std::string& path, const std::vector<std::string>& texts);
bool WaitForLogLines(const std::string& path, const std::vector<std::string>& texts, size_t count,
                     int timeoutMs);

// Starts a simulator (boxsim, elmsim) of the build's bin folder serving the demo vehicle with a log
// and the extra options (later options win), and reads the line it names its port with. keep holds a
// pseudo-terminal's number (a path under /dev/pts) until the caller lets it go: once the simulator is
// gone its path must stay gone, not become another program's terminal.
bool StartSimulator(platform::CChildProcess& child, const std::string& program, const std::string& log,
                    const std::vector<std::string>& extraArgs, std::string& port, platform::CUniqueFd& keep,
                    std::string& error);

class CBoxProcess {
public:
    ~CBoxProcess();
    // Starts boxsim on a pseudo-terminal (or on a Unix-domain socket that the library reaches as its
    // "USB" port) with the demo vehicle, a log, and the extra options (later options win, so
    // FixtureVehicleArgs serves a test vehicle instead).
    bool Start(const std::vector<std::string>& extraArgs, std::string& error, bool socket = false);
    const std::string& PortPath() const { return m_port; }
    const std::string& LogPath() const { return m_log; }
    std::vector<std::string> LogLines() const;
    // Lines of the log containing every one of the texts.
    size_t CountLog(const std::vector<std::string>& texts) const;
    // Waits up to timeoutMs until CountLog(texts) reaches count.
    bool WaitForLog(const std::vector<std::string>& texts, size_t count, int timeoutMs) const;
    bool Running() { return m_child.Running(); }
    int WaitExit(int timeoutMs) { return m_child.Wait(timeoutMs); }
    void Kill() { m_child.Stop(500); }

private:
    platform::CChildProcess m_child;
    // Holds the pseudo-terminal's number until the test ends: once boxsim is gone its path must
    // stay gone, not become another program's terminal.
    platform::CUniqueFd m_portKeep;
    std::string m_port;
    std::string m_log;
};

// Kills the box and fails the test when the test does not end in time; ends the process when
// even that does not free it.
class CWatchdog {
public:
    CWatchdog(CBoxProcess* box, int seconds);
    // kill ends the simulator the test talks to.
    CWatchdog(std::function<void()> kill, int seconds);
    ~CWatchdog();

private:
    std::mutex m_mutex;
    std::condition_variable m_cv;
    bool m_done = false;
    std::thread m_thread;
};

// A K-line message in a PASSTHRU_MSG as the main program builds it (checksum appended).
PASSTHRU_MSG KMessage(const std::vector<uint8_t>& headerAndData, unsigned long txFlags = 0x10000);
std::vector<uint8_t> Bytes(const PASSTHRU_MSG& msg);
std::string Hex(const std::vector<uint8_t>& bytes);

}  // namespace e2e

// A pseudo-terminal in raw mode: the master side for a simulated device, the slave path for the
// program that opens it as its serial port.
#ifndef QUENTA_PLATFORM_PSEUDO_TERMINAL_H
#define QUENTA_PLATFORM_PSEUDO_TERMINAL_H

#include <string>

#include "platform/unique_fd.h"

namespace platform {

class CPseudoTerminal {
public:
    CPseudoTerminal() = default;
    ~CPseudoTerminal();
    CPseudoTerminal(const CPseudoTerminal&) = delete;
    CPseudoTerminal& operator=(const CPseudoTerminal&) = delete;

    // Creates the pair; the master is non-blocking. False on failure.
    bool Open();
    // Closing the master hangs up the line for the slave's user.
    void Close();
    int MasterFd() const { return m_Master.Get(); }
    const std::string& SlavePath() const { return m_strSlavePath; }

private:
    CUniqueFd m_Master;
    CUniqueFd m_slaveKeep;  // keeps the line up between the peer's close and open
    std::string m_strSlavePath;
};

}  // namespace platform

#endif  // QUENTA_PLATFORM_PSEUDO_TERMINAL_H

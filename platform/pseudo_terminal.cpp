#include "platform/pseudo_terminal.h"

#include <fcntl.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <utility>

namespace platform {

CPseudoTerminal::~CPseudoTerminal() {
    Close();
}

bool CPseudoTerminal::Open() {
    Close();
    CUniqueFd owned(posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC));
    const int master = owned.Get();
    if (master < 0) return false;
    char name[128];
    if (grantpt(master) != 0 || unlockpt(master) != 0 || ptsname_r(master, name, sizeof name) != 0)
        return false;
    termios tio{};
    if (tcgetattr(master, &tio) == 0) {
        cfmakeraw(&tio);
        tcsetattr(master, TCSANOW, &tio);
    }
    fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
    m_slaveKeep.Reset(open(name, O_RDWR | O_NOCTTY | O_CLOEXEC));
    if (m_slaveKeep.Valid() && tcgetattr(m_slaveKeep.Get(), &tio) == 0) {
        cfmakeraw(&tio);
        tcsetattr(m_slaveKeep.Get(), TCSANOW, &tio);
    }
    m_Master = std::move(owned);
    m_strSlavePath = name;
    return true;
}

void CPseudoTerminal::Close() {
    m_slaveKeep.Reset();
    m_Master.Reset();
    m_strSlavePath.clear();
}

}  // namespace platform

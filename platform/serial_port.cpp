#include "platform/serial_port.h"

#include <fcntl.h>
#include <linux/serial.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "platform/unix_socket.h"

namespace platform {

namespace {

speed_t SpeedOf(std::uint32_t baud) {
    switch (baud) {
        case 1200:
            return B1200;
        case 2400:
            return B2400;
        case 4800:
            return B4800;
        case 9600:
            return B9600;
        case 19200:
            return B19200;
        case 38400:
            return B38400;
        case 57600:
            return B57600;
        case 115200:
            return B115200;
        case 230400:
            return B230400;
        default:
            return 0;
    }
}

}  // namespace

CSerialPort::~CSerialPort() {
    Close();
}

bool CSerialPort::Open(const std::string& path) {
    Close();
    CUniqueFd fd(open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
    if (!fd.Valid()) return false;
    // A terminal's exclusive mode does not hold against a privileged opener; the lock does. It is
    // taken first, so a refused opener never touches the holder's terminal settings.
    if (flock(fd.Get(), LOCK_EX | LOCK_NB) != 0) return false;
    const bool terminal = isatty(fd.Get()) != 0;
    if (terminal && ioctl(fd.Get(), TIOCEXCL) != 0) return false;
    m_bTerminal = terminal;
    m_Fd = std::move(fd);
    m_nErrorCount = 0;
    m_bCountsKept = true;
    TakeLineErrors();
    return true;
}

bool CSerialPort::OpenStream(const std::string& path) {
    if (!IsUnixSocketPath(path)) return Open(path);
    Close();
    CUniqueFd claim(UnixSocketClaim(path));
    if (!claim.Valid()) return false;
    m_Fd.Reset(UnixSocketConnect(path));
    if (!m_Fd.Valid()) return false;
    m_socketClaim = std::move(claim);
    m_bSocket = true;
    return true;
}

void CSerialPort::Close() {
    if (m_Fd.Valid() && m_bTerminal) ioctl(m_Fd.Get(), TIOCNXCL);
    m_Fd.Reset();
    m_socketClaim.Reset();
    m_bTerminal = false;
    m_bSocket = false;
}

bool IsStreamPath(const std::string& path) {
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) return false;
    return S_ISSOCK(st.st_mode) || S_ISCHR(st.st_mode);
}

bool IsAccessDenied(const std::string& path) {
    return access(path.c_str(), F_OK) == 0 && access(path.c_str(), R_OK | W_OK) != 0 && errno == EACCES;
}

bool CSerialPort::IsSupportedBaud(std::uint32_t baud) {
    return SpeedOf(baud) != 0;
}

bool CSerialPort::Configure(std::uint32_t baud, bool handshake) {
    speed_t speed = SpeedOf(baud);
    if (!m_Fd.Valid() || !m_bTerminal || speed == 0) return false;
    termios tio{};
    if (tcgetattr(m_Fd.Get(), &tio) != 0) return false;
    cfmakeraw(&tio);
    tio.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | CSTOPB);
    tio.c_cflag |= CS8 | CREAD | CLOCAL;
    if (handshake) tio.c_cflag |= CRTSCTS;
    tio.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY);
    tio.c_iflag |= INPCK;
    tio.c_cc[VMIN] = 0;
    tio.c_cc[VTIME] = 0;
    if (cfsetispeed(&tio, speed) != 0 || cfsetospeed(&tio, speed) != 0) return false;
    if (tcsetattr(m_Fd.Get(), TCSANOW, &tio) != 0) return false;
    int lines = TIOCM_DTR | TIOCM_RTS;
    ioctl(m_Fd.Get(), TIOCMBIS,
          &lines);  // not every line driver has modem lines (a pseudo-terminal has none)
    return true;
}

bool CSerialPort::SetBreak(bool on) {
    if (!m_Fd.Valid() || !m_bTerminal) return false;
    return ioctl(m_Fd.Get(), on ? TIOCSBRK : TIOCCBRK) == 0;
}

bool CSerialPort::PurgeInput() {
    if (!m_Fd.Valid()) return false;
    if (m_bTerminal) return tcflush(m_Fd.Get(), TCIFLUSH) == 0;
    return true;
}

bool CSerialPort::PurgeOutput() {
    if (!m_Fd.Valid()) return false;
    if (m_bTerminal) return tcflush(m_Fd.Get(), TCOFLUSH) == 0;
    return true;
}

bool CSerialPort::TakeLineErrors() {
    if (!m_Fd.Valid() || !m_bTerminal || !m_bCountsKept) return false;
    serial_icounter_struct counts{};
    if (ioctl(m_Fd.Get(), TIOCGICOUNT, &counts) != 0) {
        m_bCountsKept = false;  // a pseudo-terminal keeps no counts
        return false;
    }
    std::uint32_t total = static_cast<std::uint32_t>(counts.frame) +
                          static_cast<std::uint32_t>(counts.overrun) +
                          static_cast<std::uint32_t>(counts.parity) + static_cast<std::uint32_t>(counts.brk) +
                          static_cast<std::uint32_t>(counts.buf_overrun);
    bool changed = total != m_nErrorCount;
    m_nErrorCount = total;
    return changed;
}

long CSerialPort::WriteSome(const std::uint8_t* data, std::size_t size, int timeoutMs) {
    if (!m_Fd.Valid()) return -1;
    if (size == 0) return 0;
    pollfd p{m_Fd.Get(), POLLOUT, 0};
    int rc;
    do {
        rc = poll(&p, 1, timeoutMs);
    } while (rc < 0 && errno == EINTR);
    if (rc < 0) return -1;
    if (rc == 0) return 0;
    if ((p.revents & (POLLERR | POLLNVAL)) != 0) return -1;
    if ((p.revents & POLLHUP) != 0 && (p.revents & POLLOUT) == 0) return -1;
    // A library must not let a peer that hung up end its host: the write fails instead.
    ssize_t n = m_bSocket ? send(m_Fd.Get(), data, size, MSG_NOSIGNAL) : write(m_Fd.Get(), data, size);
    if (n < 0) {
        if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) return 0;
        return -1;
    }
    return static_cast<long>(n);
}

CSerialPort::ReadResult CSerialPort::Read(std::uint8_t* buffer, std::size_t capacity, std::size_t* got,
                                          CEvent* stop, CEvent* wake) {
    *got = 0;
    for (;;) {
        if (stop != nullptr && stop->IsSet()) return ReadResult::kStopped;
        if (wake != nullptr && wake->TryTake()) return ReadResult::kWoken;
        if (!m_Fd.Valid()) return ReadResult::kClosed;
        pollfd fds[3];
        nfds_t n = 0;
        fds[n++] = pollfd{m_Fd.Get(), POLLIN, 0};
        if (stop != nullptr && stop->Valid()) fds[n++] = pollfd{stop->Fd(), POLLIN, 0};
        if (wake != nullptr && wake->Valid()) fds[n++] = pollfd{wake->Fd(), POLLIN, 0};
        int rc = poll(fds, n, -1);
        if (rc < 0) {
            if (errno == EINTR) continue;
            return ReadResult::kClosed;
        }
        if (n > 1 && (fds[1].revents & POLLIN) != 0) continue;  // checked at the top
        if (n > 2 && (fds[2].revents & POLLIN) != 0) continue;
        if ((fds[0].revents & POLLIN) != 0) {
            ssize_t r = read(m_Fd.Get(), buffer, capacity);
            if (r > 0) {
                *got = static_cast<std::size_t>(r);
                return ReadResult::kData;
            }
            if (r == 0) return ReadResult::kClosed;
            if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) continue;
            return ReadResult::kClosed;
        }
        if ((fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) return ReadResult::kClosed;
    }
}

}  // namespace platform

// The owning type for file descriptors: it closes what it holds when it goes away, so no error
// path can leak one.
//
// Error rule of the platform layer: calls answer bool (or a handle that may be invalid) and give
// an error text where the caller reports one; byte transfers on a line (ReadAvailable,
// CSerialPort::WriteSome) answer as read(2) does: the bytes moved, 0 for none yet, -1 when the
// line is dead; a wait answers an enum of its outcomes (StreamWait, CSerialPort::ReadResult);
// only the archive reader throws. OS handles are owned by small types like this one
// (CDynamicLibrary for a loaded library).
#ifndef QUENTA_PLATFORM_UNIQUE_FD_H
#define QUENTA_PLATFORM_UNIQUE_FD_H

namespace platform {

// A file descriptor; -1 means none. Move-only.
class CUniqueFd {
public:
    CUniqueFd() = default;
    explicit CUniqueFd(int fd) noexcept : m_nFd(fd) {}
    ~CUniqueFd() { Reset(); }
    CUniqueFd(CUniqueFd&& other) noexcept : m_nFd(other.Release()) {}
    CUniqueFd& operator=(CUniqueFd&& other) noexcept {
        if (this != &other) Reset(other.Release());
        return *this;
    }
    CUniqueFd(const CUniqueFd&) = delete;
    CUniqueFd& operator=(const CUniqueFd&) = delete;

    int Get() const noexcept { return m_nFd; }
    bool Valid() const noexcept { return m_nFd >= 0; }
    // Gives up ownership without closing.
    int Release() noexcept {
        const int fd = m_nFd;
        m_nFd = -1;
        return fd;
    }
    // Closes what is held (if anything) and takes fd.
    void Reset(int fd = -1) noexcept;
    // Closes now and returns 0 or the errno of close(), for callers that must know whether
    // buffered data reached the file.
    int Close() noexcept;

private:
    int m_nFd = -1;
};

}  // namespace platform

#endif  // QUENTA_PLATFORM_UNIQUE_FD_H

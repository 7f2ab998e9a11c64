#include "platform/unique_fd.h"

#include <unistd.h>

#include <cerrno>

namespace platform {

void CUniqueFd::Reset(int fd) noexcept {
    if (m_nFd >= 0 && m_nFd != fd) ::close(m_nFd);
    m_nFd = fd;
}

int CUniqueFd::Close() noexcept {
    const int fd = Release();
    if (fd < 0) return 0;
    return ::close(fd) == 0 ? 0 : errno;
}

}  // namespace platform

#include "platform/unix_socket.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <string>

#include "platform/unique_fd.h"

namespace platform {

namespace {

bool FillAddress(const std::string& path, sockaddr_un* addr) {
    std::memset(addr, 0, sizeof *addr);
    addr->sun_family = AF_UNIX;
    if (path.empty() || path.size() >= sizeof addr->sun_path) return false;
    std::memcpy(addr->sun_path, path.c_str(), path.size() + 1);
    return true;
}

}  // namespace

bool IsUnixSocketPath(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISSOCK(st.st_mode);
}

int UnixSocketConnect(const std::string& path) {
    sockaddr_un addr;
    if (!FillAddress(path, &addr)) return -1;
    CUniqueFd fd(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!fd.Valid()) return -1;
    if (connect(fd.Get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) return -1;
    fcntl(fd.Get(), F_SETFL, fcntl(fd.Get(), F_GETFL) | O_NONBLOCK);
    return fd.Release();
}

int UnixSocketClaim(const std::string& path) {
    struct stat st {};
    if (stat(path.c_str(), &st) != 0 || !S_ISSOCK(st.st_mode)) return -1;
    const std::string name =
        "quenta-port-claim:" + std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino);
    sockaddr_un addr;
    std::memset(&addr, 0, sizeof addr);
    addr.sun_family = AF_UNIX;
    // The leading zero byte puts the name in the abstract namespace.
    std::memcpy(addr.sun_path + 1, name.data(), name.size());
    const socklen_t size = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
    CUniqueFd fd(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!fd.Valid() || bind(fd.Get(), reinterpret_cast<sockaddr*>(&addr), size) != 0) return -1;
    return fd.Release();
}

int UnixSocketListen(const std::string& path) {
    sockaddr_un addr;
    if (!FillAddress(path, &addr)) return -1;
    if (IsUnixSocketPath(path)) unlink(path.c_str());
    CUniqueFd fd(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!fd.Valid()) return -1;
    if (bind(fd.Get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || listen(fd.Get(), 4) != 0)
        return -1;
    return fd.Release();
}

int UnixSocketAccept(int listenFd, int timeoutMs) {
    pollfd p{listenFd, POLLIN, 0};
    int rc;
    do {
        rc = poll(&p, 1, timeoutMs);
    } while (rc < 0 && errno == EINTR);
    if (rc <= 0) return -1;
    int fd = accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    return fd;
}

}  // namespace platform

#include "platform/stream_io.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>

namespace platform {

StreamWait WaitReadable(int fd, int timeoutMs, int otherFd, bool* otherReady) {
    pollfd fds[2] = {{fd, POLLIN, 0}, {otherFd, POLLIN, 0}};
    const nfds_t count = otherFd >= 0 ? 2 : 1;
    if (otherReady) *otherReady = false;
    const int n = poll(fds, count, timeoutMs < 0 ? -1 : timeoutMs);
    if (n < 0) return errno == EINTR ? StreamWait::kInterrupted : StreamWait::kClosed;
    if (n == 0) return StreamWait::kTimeout;
    if (count == 2 && (fds[1].revents & POLLIN) && otherReady) *otherReady = true;
    if (fds[0].revents & POLLIN) return StreamWait::kReadable;
    if (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) return StreamWait::kClosed;
    return count == 2 && otherReady && *otherReady ? StreamWait::kReadable : StreamWait::kTimeout;
}

long ReadAvailable(int fd, std::uint8_t* buffer, std::size_t capacity) {
    for (;;) {
        const ssize_t n = read(fd, buffer, capacity);
        if (n > 0) return static_cast<long>(n);
        if (n == 0) return -1;
        if (errno == EINTR) continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) return 0;
        return -1;
    }
}

bool WriteAll(int fd, const std::uint8_t* data, std::size_t size, int timeoutMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    // A socket whose peer has gone must not raise SIGPIPE in a process that did not ignore it.
    struct stat st {};
    const bool socket = fstat(fd, &st) == 0 && S_ISSOCK(st.st_mode);
    while (size > 0) {
        const ssize_t n = socket ? send(fd, data, size, MSG_NOSIGNAL) : write(fd, data, size);
        if (n > 0) {
            data += n;
            size -= static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) return false;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return false;
        pollfd p{fd, POLLOUT, 0};
        if (poll(&p, 1, static_cast<int>(left.count())) < 0 && errno != EINTR) return false;
        if (p.revents & (POLLHUP | POLLERR | POLLNVAL)) return false;
    }
    return true;
}

void IgnoreBrokenPipe() {
    signal(SIGPIPE, SIG_IGN);
}

bool SetNonBlocking(int fd) {
    const int flags = fcntl(fd, F_GETFL);
    return flags >= 0 && fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0;
}

}  // namespace platform

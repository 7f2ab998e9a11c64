// Unix-domain stream sockets at a path: the library connects, a simulated box listens.
#ifndef QUENTA_PLATFORM_UNIX_SOCKET_H
#define QUENTA_PLATFORM_UNIX_SOCKET_H

#include <string>

namespace platform {

bool IsUnixSocketPath(const std::string& path);
// Connected, non-blocking descriptor, or -1.
int UnixSocketConnect(const std::string& path);
// A claim on the socket at path, exclusive on this machine while the returned descriptor is open
// (a name in the abstract namespace, given up by the system when its holder ends); -1 when another
// holds it or the path names no socket. A socket cannot be flock()ed through its path.
int UnixSocketClaim(const std::string& path);
// Listening descriptor bound at path (an old socket file there is replaced), or -1.
int UnixSocketListen(const std::string& path);
// Waits up to timeoutMs (negative: no limit) for a peer; its descriptor or -1.
int UnixSocketAccept(int listenFd, int timeoutMs);

}  // namespace platform

#endif  // QUENTA_PLATFORM_UNIX_SOCKET_H

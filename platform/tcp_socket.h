// TCP stream sockets: the library reaches a WiFi adapter at host:port, a simulated adapter listens
// on the loopback interface. Every descriptor is non-blocking; write them with WriteAll
// (platform/stream_io.h), which never raises SIGPIPE.
#ifndef QUENTA_PLATFORM_TCP_SOCKET_H
#define QUENTA_PLATFORM_TCP_SOCKET_H

#include <cstdint>
#include <string>

namespace platform {

// "host:port" with a dotted IPv4 address or "localhost" and a port 1..65535; false for anything else
// (names that would need a resolver are refused, so no lookup can hang).
bool ParseHostPort(const std::string& text, std::string& host, std::uint16_t& port);
// Connected descriptor within timeoutMs, or -1.
int TcpConnect(const std::string& host, std::uint16_t port, int timeoutMs);
// Listening descriptor on 127.0.0.1 (port 0: any free port, written to boundPort), or -1.
int TcpListenLoopback(std::uint16_t port, std::uint16_t* boundPort);
// Accepted non-blocking peer, or -1.
int TcpAccept(int listenFd);

}  // namespace platform

#endif  // QUENTA_PLATFORM_TCP_SOCKET_H

// Plain descriptor I/O for a program that serves a byte stream itself (a simulated device on the
// master side of a pseudo-terminal or on an accepted socket).
#ifndef QUENTA_PLATFORM_STREAM_IO_H
#define QUENTA_PLATFORM_STREAM_IO_H

#include <cstddef>
#include <cstdint>

namespace platform {

enum class StreamWait { kReadable, kTimeout, kClosed, kInterrupted };

// Waits up to timeoutMs (negative: no limit) for bytes on fd, or for a second descriptor
// (otherFd >= 0, e.g. a listening socket) to become readable, which is reported as kReadable too.
StreamWait WaitReadable(int fd, int timeoutMs, int otherFd = -1, bool* otherReady = nullptr);
// Reads what is there without waiting: bytes read, 0 when nothing is there, -1 when the line is
// closed or failed.
long ReadAvailable(int fd, std::uint8_t* buffer, std::size_t capacity);
// Writes all bytes, waiting up to timeoutMs in all for room. Returns false when the line is dead or
// stayed full; what could not be written is dropped. A socket is written without SIGPIPE.
bool WriteAll(int fd, const std::uint8_t* data, std::size_t size, int timeoutMs);
// Writing to a line whose peer has gone gives an error instead of ending the process.
void IgnoreBrokenPipe();
// Makes a descriptor non-blocking.
bool SetNonBlocking(int fd);

}  // namespace platform

#endif  // QUENTA_PLATFORM_STREAM_IO_H

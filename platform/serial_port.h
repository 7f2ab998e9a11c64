// A byte-stream port: a serial line (termios), a character device or a Unix-domain stream socket.
// All I/O is non-blocking underneath; reads wait together with events so a thread can be stopped.
#ifndef QUENTA_PLATFORM_SERIAL_PORT_H
#define QUENTA_PLATFORM_SERIAL_PORT_H

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/event.h"
#include "platform/unique_fd.h"

namespace platform {

// True when path names a character device or a Unix-domain socket, what OpenStream can open.
bool IsStreamPath(const std::string& path);
// True when the path exists but this user may not read and write it (a tty of the dialout group).
bool IsAccessDenied(const std::string& path);

class CSerialPort {
public:
    CSerialPort() = default;
    ~CSerialPort();
    CSerialPort(const CSerialPort&) = delete;
    CSerialPort& operator=(const CSerialPort&) = delete;

    // Opens an existing device for reading and writing, exclusively: an advisory lock on the
    // device (flock, as serial tools take it) that holds against every process, and a terminal's
    // exclusive mode besides. False when another holds the device; that holder is left alone.
    bool Open(const std::string& path);
    // Opens a device path, or connects when the path is a Unix-domain socket; a socket is taken
    // exclusively too, among the processes of this machine that open it through this class.
    bool OpenStream(const std::string& path);
    void Close();
    bool IsOpen() const { return m_Fd.Valid(); }
    bool IsTerminal() const { return m_bTerminal; }
    int Fd() const { return m_Fd.Get(); }

    // Raw 8N1, RTS/CTS handshake (unless handshake is false), DTR on, receiver on, no XON/XOFF.
    // False for a rate the system does not know or when the line cannot be set.
    bool Configure(std::uint32_t baud, bool handshake = true);
    static bool IsSupportedBaud(std::uint32_t baud);
    bool SetBreak(bool on);
    bool PurgeInput();
    bool PurgeOutput();
    // Framing, overrun, parity or break errors counted by the driver since the last call.
    bool TakeLineErrors();

    // Writes what the port takes within timeoutMs. Returns the bytes written (0 after a stall),
    // or -1 when the line is dead; a socket whose peer has gone never raises SIGPIPE.
    long WriteSome(const std::uint8_t* data, std::size_t size, int timeoutMs);

    enum class ReadResult { kData, kStopped, kWoken, kClosed };
    // Waits without limit for bytes, the stop event or the wake event (taken when auto-reset).
    // kClosed: the line was hung up or failed.
    ReadResult Read(std::uint8_t* buffer, std::size_t capacity, std::size_t* got, CEvent* stop, CEvent* wake);

private:
    CUniqueFd m_Fd;
    CUniqueFd m_socketClaim;  // held while a socket is open: see UnixSocketClaim
    bool m_bTerminal = false;
    bool m_bSocket = false;
    std::uint32_t m_nErrorCount = 0;
    bool m_bCountsKept = true;  // false once the driver said it keeps no error counts
};

}  // namespace platform

#endif  // QUENTA_PLATFORM_SERIAL_PORT_H

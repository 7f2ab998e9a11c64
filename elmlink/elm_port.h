// The line to the adapter: a serial device (USB, Bluetooth rfcomm) opened exclusively, or a TCP
// connection to a WiFi adapter at host:port. Writes a command line, reads an answer up to the
// prompt; every wait is bounded.
#ifndef QUENTA_ELMLINK_ELM_PORT_H
#define QUENTA_ELMLINK_ELM_PORT_H

#include <cstdint>
#include <string>
#include <vector>

#include "platform/serial_port.h"
#include "platform/unique_fd.h"

namespace elm {

enum class PortStatus {
    kOk,
    kTimeout,     // no prompt in time
    kClosed,      // the line is gone (pulled, hung up, peer closed)
    kDenied,      // no permission on the device
    kOpenFailed,  // no such device, in use, or nobody listening
};

class CElmPort {
public:
    // A tty path or host:port; baud applies to a serial device only.
    PortStatus Open(const std::string& port, std::uint32_t baud);
    void Close();
    bool IsOpen() const { return m_Serial.IsOpen() || m_Socket.Valid(); }
    bool IsSerial() const { return m_Serial.IsOpen(); }
    bool SetBaud(std::uint32_t baud);

    // Sends the line and CR; kClosed when the line is dead, kTimeout when it stayed full.
    PortStatus WriteLine(const std::string& line);
    // Sends the characters as they are.
    PortStatus WriteText(const std::string& text);
    // Collects answer lines (blank ones dropped) until the prompt, within timeoutMs.
    PortStatus ReadAnswer(std::vector<std::string>& lines, int timeoutMs);
    // Drops what has arrived and is not read yet.
    void Discard();

private:
    int Fd() const { return m_Serial.IsOpen() ? m_Serial.Fd() : m_Socket.Get(); }

    platform::CSerialPort m_Serial;
    platform::CUniqueFd m_Socket;
    std::string m_strPending;  // bytes after the last prompt, kept for the next answer
};

}  // namespace elm

#endif  // QUENTA_ELMLINK_ELM_PORT_H

// The dialogue with the adapter: reset and set-up, its identity and abilities, AT commands, bus
// initiation and vehicle requests, each answer checked and turned into a J2534 status.
// Not thread-safe: the device serialises every use.
#ifndef QUENTA_ELMLINK_ELM_ADAPTER_H
#define QUENTA_ELMLINK_ELM_ADAPTER_H

#include <cstdint>
#include <string>
#include <vector>

#include "elmlink/elm_commands.h"
#include "elmlink/elm_port.h"

namespace elm {

struct AdapterInfo {
    std::string Identity;         // ATI: "ELM327 v1.5"
    std::string StnIdentity;      // STI where the adapter has it, else empty
    std::uint32_t Baud = 0;       // the rate that answered (0 over TCP)
    bool FastInit = false;        // ATFI not yet found missing
    bool IsoInitAddress = false;  // ATIIA known
};

// Extended code of the library for a tty this user may not open.
inline constexpr std::uint32_t kErrPortDenied = 0x80140007u;

class CElmAdapter {
public:
    // Opens the port (baud 0: 38400, then 115200, then the other usual rates) and resets and sets up
    // the adapter. 0, ERR_DEVICE_NOT_CONNECTED (no adapter answers), kErrPortDenied.
    std::uint32_t Open(const std::string& port, std::uint32_t baud);
    void Close();
    bool IsOpen() const { return m_Port.IsOpen(); }
    const AdapterInfo& Info() const { return m_Info; }
    // ATFI answered "?": the bus is woken by the first request from now on.
    void MarkNoFastInit();

    // One AT command; 0 when it was answered with OK (or, for queries, with any text: lines receive
    // them). ERR_NOT_SUPPORTED for "?", ERR_FAILED for another answer, ERR_DEVICE_NOT_CONNECTED when
    // the adapter is gone or stays silent.
    std::uint32_t Command(const std::string& line, int timeoutMs = kCommandTimeoutMs);
    std::uint32_t Query(const std::string& line, std::vector<std::string>& lines,
                        int timeoutMs = kCommandTimeoutMs);

    // Sends a request line and gives the vehicle messages of the answer (hex lines) in order.
    // 0 with messages; ERR_TIMEOUT for NO DATA; ERR_BUFFER_OVERFLOW for BUFFER FULL; the extended
    // ECU-init code for a failed bus initiation or UNABLE TO CONNECT; ERR_FAILED for garbage;
    // ERR_DEVICE_NOT_CONNECTED when the adapter is gone.
    std::uint32_t Request(const std::string& line, std::vector<std::vector<std::uint8_t>>& messages,
                          int timeoutMs, bool* busInitOk = nullptr);

    // Sends a line and gives the answer's lines as they came (echo and blank lines dropped): for
    // answers the caller reads itself (CAN frames). 0, ERR_TIMEOUT when the adapter had to be
    // stopped, ERR_DEVICE_NOT_CONNECTED when it is gone.
    std::uint32_t Lines(const std::string& line, std::vector<std::string>& lines, int timeoutMs) {
        return Exchange(line, lines, timeoutMs);
    }

    // The adapter's ATST unit and the command time-outs.
    static constexpr int kCommandTimeoutMs = 1000;
    static constexpr int kResetTimeoutMs = 3000;

private:
    std::uint32_t Exchange(const std::string& line, std::vector<std::string>& lines, int timeoutMs);
    std::uint32_t Recover();
    std::uint32_t Reset();

    CElmPort m_Port;
    AdapterInfo m_Info;
};

}  // namespace elm

#endif  // QUENTA_ELMLINK_ELM_ADAPTER_H

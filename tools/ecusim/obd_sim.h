// The legislated OBD-II services (SAE J1979 / ISO 15031-5) of one simulated ECU, in a form
// that does not depend on the bus: a request is the service byte and its parameters (no
// header, no checksum), an answer is the same. The K-line front (VehicleSim::Request) and
// the ELM327 simulator's CAN front (VehicleSim::ObdRequest) put the headers around them.
//
// What differs between the buses is the message form J1979 asks for:
//   0x01 current data   CAN: up to six PIDs in one request, answered in one message
//                       (41 PID data PID data ...); K-line: one PID per request.
//   0x02 freeze frame   PID and frame number pairs (CAN: up to three, K-line: one); only
//                       frame 0. PID 0x02 (the DTC that stored the frame) answers 00 00 while
//                       no frame is stored; the other PIDs of the frame are silent then.
//   0x03/0x07/0x0A      stored, pending, permanent DTCs. CAN: 43 <count> codes, one message.
//                       K-line: 43 and three codes per message padded with 00 00, as many
//                       messages as needed, one message of padding when there are none.
//   0x04 clear          clears stored and pending DTCs and the freeze frame, MIL off;
//                       permanent DTCs stay. Answer 44. The counters since the clear and
//                       with the MIL on (PIDs 0x21, 0x30, 0x31, 0x4D, 0x4E) read 0 from then on.
//   0x09 vehicle info   infotypes 0x00 (bitmap), 0x02 VIN, 0x04 CALIDs, 0x06 CVNs. CAN:
//                       49 <infotype> <item count> items, one message. K-line: a message
//                       number byte and four data bytes per message (49 02 01..05 for the
//                       VIN, the first message padded with zeros; 49 04 01.. four messages
//                       per CALID; 49 06 01.. one per CVN; 49 00 01 <bitmap>), and the
//                       message counts 0x01, 0x03, 0x05 that only the K-line has.
// A request for a service, PID or infotype the ECU does not support, or one of a wrong
// length, gets no answer (a functional request is silent where nothing applies).
#pragma once

#include <cstdint>
#include <vector>

#include "tools/ecusim/vehicle_model.h"

namespace ecusim {

enum class ObdBus : uint8_t { kKLine, kCan };

// One ECU's answer message to an OBD request (service byte first), to be sent delayMs after
// the previous answer (the first: after the request). ecuAddress is the K-line source
// address, canId the ISO 15765-4 response id.
struct ObdAnswer {
    uint8_t ecuAddress = 0;
    uint16_t canId = 0;
    std::vector<uint8_t> data;
    uint32_t delayMs = 0;
};

// The functional request id of ISO 15765-4 (11-bit).
inline constexpr uint16_t kObdFunctionalCanId = 0x7DF;

// True for the services this layer answers (0x01-0x0A).
bool IsObdService(uint8_t sid);

// One ECU's OBD-II state (what a clear changes) and its answers.
class ObdEcu {
public:
    explicit ObdEcu(const ObdModel& model);

    bool Enabled() const { return m_Model.enabled; }
    uint16_t CanId() const { return m_Model.canId; }

    // The ECU's answer messages to one request at simulation time nowMs; empty: silence.
    std::vector<std::vector<uint8_t>> Answer(ObdBus bus, const std::vector<uint8_t>& request, uint64_t nowMs);

    // Inspection for tests and tools.
    bool Mil() const { return m_Model.mil; }
    const std::vector<uint16_t>& Codes(uint8_t service) const;
    bool FreezeFrameStored() const { return m_Model.freezeDtc != 0; }

private:
    // The data bytes of a mode 0x01 PID at time nowMs, or false when it is not supported.
    bool PidData(uint8_t pid, uint64_t nowMs, std::vector<uint8_t>& out) const;
    bool FreezeData(uint8_t pid, std::vector<uint8_t>& out) const;
    bool Supported(uint8_t pid) const;
    bool FreezeSupported(uint8_t pid) const;
    bool InfoSupported(ObdBus bus, uint8_t infoType) const;
    std::vector<std::vector<uint8_t>> CurrentData(ObdBus bus, const std::vector<uint8_t>& request,
                                                  uint64_t nowMs);
    std::vector<std::vector<uint8_t>> FreezeFrame(ObdBus bus, const std::vector<uint8_t>& request);
    std::vector<std::vector<uint8_t>> TroubleCodes(ObdBus bus, uint8_t service) const;
    std::vector<std::vector<uint8_t>> VehicleInfo(ObdBus bus, uint8_t infoType) const;

    ObdModel m_Model;
    bool m_bCleared = false;
};

}  // namespace ecusim

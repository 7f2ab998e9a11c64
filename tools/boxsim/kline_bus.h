// The box's K-line: hands tester messages to the simulated vehicle and works out when every byte
// is on the line. With timing on, a byte takes 10 bit times at the data rate, the tester's bytes
// are P4_MIN apart, an ECU answers after the delay it asks for (P2), the next tester message waits
// P3_MIN after the last answer, and a fast initialisation waits until the line has been idle for
// TIDLE before its wake-up pattern (TINIL low, TWUP in all). The box's other stored times bound
// what it accepts from an ECU (P1, P2 and P4 maxima) or time a five-baud exchange (W0-W5), which
// the simulated ECUs always meet and which is not waited for (see FiveBaudInit).
// With timing off everything happens at once.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "tools/ecusim/vehicle_sim.h"

namespace boxsim {

struct TimedMessage {
    uint64_t atUs = 0;  // when its last byte has been received
    std::vector<uint8_t> message;
};

struct KLineTiming {
    uint32_t dataRate = 10400;  // baud
    uint32_t p3MinUs = 55000;   // gap between the last answer and the next request
    uint32_t p4MinUs = 5000;    // gap between two bytes of a tester message
    uint32_t tidleUs = 300000;  // idle line before a fast-init wake-up pattern
    uint32_t tinilUs = 25000;   // fast-init wake-up: low time
    uint32_t twupUs = 50000;    // fast-init wake-up: whole pattern
};

class CKLineBus {
public:
    // vehicle may be null: a line with nothing on it.
    CKLineBus(std::unique_ptr<ecusim::VehicleSim> vehicle, bool timing);

    bool TimingOn() const { return m_bTiming; }
    void SetTiming(const KLineTiming& timing) { m_Params = timing; }
    const KLineTiming& Timing() const { return m_Params; }
    uint64_t ByteTimeUs() const;

    // Sends a tester message at nowUs (later if the line is still busy). Returns the ECU answers
    // in order, each stamped with the time it is complete; txEndUs receives when the request
    // itself was complete.
    std::vector<TimedMessage> Transmit(const std::vector<uint8_t>& message, uint64_t nowUs,
                                       uint64_t* txEndUs);

    // Wake-up pattern and startCommunication. The answer (empty when nobody answered) is stamped
    // with the end of the exchange.
    TimedMessage FastInit(const std::vector<uint8_t>& request, uint64_t nowUs);

    // Address at 5 baud; empty when no ECU answers, else {0x55, key 1, key 2}. doneUs receives the
    // end of the exchange.
    std::vector<uint8_t> FiveBaudInit(uint8_t address, uint64_t nowUs, uint64_t* doneUs);

    // Ends every ECU session and frees the line.
    void Reset();

    ecusim::VehicleSim* Vehicle() { return m_pVehicle.get(); }

private:
    void AdvanceVehicle(uint64_t nowUs);
    uint64_t Bytes(size_t count) const;
    // A tester message: its bytes with P4_MIN between them.
    uint64_t TesterBytes(size_t count) const;

    std::unique_ptr<ecusim::VehicleSim> m_pVehicle;
    bool m_bTiming;
    KLineTiming m_Params;
    uint64_t m_lineFreeUs = 0;
    uint64_t m_lastTrafficUs = 0;  // end of the last byte on the line
    uint64_t m_vehicleMs = 0;
};

}  // namespace boxsim

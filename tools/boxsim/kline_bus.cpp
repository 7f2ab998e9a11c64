#include "tools/boxsim/kline_bus.h"

#include <algorithm>

namespace boxsim {

CKLineBus::CKLineBus(std::unique_ptr<ecusim::VehicleSim> vehicle, bool timing)
    : m_vehicle(std::move(vehicle)), m_timing(timing) {}

uint64_t CKLineBus::ByteTimeUs() const {
    const uint64_t rate = m_params.dataRate ? m_params.dataRate : 10400;
    return (10ull * 1000000ull + rate / 2) / rate;
}

uint64_t CKLineBus::Bytes(size_t count) const {
    return m_timing ? count * ByteTimeUs() : 0;
}

uint64_t CKLineBus::TesterBytes(size_t count) const {
    if (!m_timing || count == 0) return 0;
    return Bytes(count) + (count - 1) * uint64_t{m_params.p4MinUs};
}

void CKLineBus::AdvanceVehicle(uint64_t nowUs) {
    const uint64_t ms = nowUs / 1000;
    if (m_vehicle && ms > m_vehicleMs) m_vehicle->Advance(static_cast<uint32_t>(ms - m_vehicleMs));
    m_vehicleMs = std::max(m_vehicleMs, ms);
}

std::vector<TimedMessage> CKLineBus::Transmit(const std::vector<uint8_t>& message, uint64_t nowUs,
                                              uint64_t* txEndUs) {
    const uint64_t start = m_timing ? std::max(nowUs, m_lineFreeUs) : nowUs;
    uint64_t t = start + TesterBytes(message.size());
    *txEndUs = t;
    std::vector<TimedMessage> out;
    if (m_vehicle) {
        AdvanceVehicle(t);
        for (ecusim::SimAnswer& a : m_vehicle->Request(message)) {
            if (m_timing) t += uint64_t{a.delayMs} * 1000 + Bytes(a.message.size());
            out.push_back(TimedMessage{t, std::move(a.message)});
        }
    }
    if (m_timing) m_lineFreeUs = t + m_params.p3MinUs;
    m_lastTrafficUs = t;
    return out;
}

TimedMessage CKLineBus::FastInit(const std::vector<uint8_t>& request, uint64_t nowUs) {
    const uint64_t idle = m_lastTrafficUs == 0 ? 0 : m_lastTrafficUs + m_params.tidleUs;
    const uint64_t start = m_timing ? std::max({nowUs, m_lineFreeUs, idle}) : nowUs;
    uint64_t t = start + (m_timing ? m_params.twupUs : 0) + TesterBytes(request.size());
    TimedMessage answer;
    if (m_vehicle) {
        AdvanceVehicle(t);
        for (ecusim::SimAnswer& a : m_vehicle->FastInit(request)) {
            if (m_timing) t += uint64_t{a.delayMs} * 1000 + Bytes(a.message.size());
            answer.message = std::move(a.message);
        }
    }
    answer.atUs = t;
    if (m_timing) m_lineFreeUs = t + m_params.p3MinUs;
    m_lastTrafficUs = t;
    return answer;
}

std::vector<uint8_t> CKLineBus::FiveBaudInit(uint8_t address, uint64_t nowUs, uint64_t* doneUs) {
    // The 2 s address byte at 5 baud is not waited for: the library gives a box command at most
    // three reply time-outs, far less than a real five-baud exchange.
    const uint64_t start = m_timing ? std::max(nowUs, m_lineFreeUs) : nowUs;
    uint64_t t = start + Bytes(3);
    std::vector<uint8_t> keys;
    if (m_vehicle) {
        AdvanceVehicle(t);
        keys = m_vehicle->FiveBaudInit(address);
    }
    *doneUs = t;
    if (m_timing) m_lineFreeUs = t + m_params.p3MinUs;
    m_lastTrafficUs = t;
    return keys;
}

void CKLineBus::Reset() {
    if (m_vehicle) m_vehicle->SleepAll();
    m_lineFreeUs = 0;
    m_lastTrafficUs = 0;
}

}  // namespace boxsim

#include "tools/boxsim/kline_bus.h"

#include <algorithm>

namespace boxsim {

CKLineBus::CKLineBus(std::unique_ptr<ecusim::VehicleSim> vehicle, bool timing)
    : m_pVehicle(std::move(vehicle)), m_bTiming(timing) {}

uint64_t CKLineBus::ByteTimeUs() const {
    const uint64_t rate = m_Params.dataRate ? m_Params.dataRate : 10400;
    return (10ull * 1000000ull + rate / 2) / rate;
}

uint64_t CKLineBus::Bytes(size_t count) const {
    return m_bTiming ? count * ByteTimeUs() : 0;
}

uint64_t CKLineBus::TesterBytes(size_t count) const {
    if (!m_bTiming || count == 0) return 0;
    return Bytes(count) + (count - 1) * uint64_t{m_Params.p4MinUs};
}

void CKLineBus::AdvanceVehicle(uint64_t nowUs) {
    const uint64_t ms = nowUs / 1000;
    if (m_pVehicle && ms > m_vehicleMs) m_pVehicle->Advance(static_cast<uint32_t>(ms - m_vehicleMs));
    m_vehicleMs = std::max(m_vehicleMs, ms);
}

std::vector<TimedMessage> CKLineBus::Transmit(const std::vector<uint8_t>& message, uint64_t nowUs,
                                              uint64_t* txEndUs) {
    const uint64_t start = m_bTiming ? std::max(nowUs, m_lineFreeUs) : nowUs;
    uint64_t t = start + TesterBytes(message.size());
    *txEndUs = t;
    std::vector<TimedMessage> out;
    if (m_pVehicle) {
        AdvanceVehicle(t);
        for (ecusim::SimAnswer& a : m_pVehicle->Request(message)) {
            if (m_bTiming) t += uint64_t{a.delayMs} * 1000 + Bytes(a.message.size());
            out.push_back(TimedMessage{t, std::move(a.message)});
        }
    }
    if (m_bTiming) m_lineFreeUs = t + m_Params.p3MinUs;
    m_lastTrafficUs = t;
    return out;
}

TimedMessage CKLineBus::FastInit(const std::vector<uint8_t>& request, uint64_t nowUs) {
    const uint64_t idle = m_lastTrafficUs == 0 ? 0 : m_lastTrafficUs + m_Params.tidleUs;
    const uint64_t start = m_bTiming ? std::max({nowUs, m_lineFreeUs, idle}) : nowUs;
    uint64_t t = start + (m_bTiming ? m_Params.twupUs : 0) + TesterBytes(request.size());
    TimedMessage answer;
    if (m_pVehicle) {
        AdvanceVehicle(t);
        for (ecusim::SimAnswer& a : m_pVehicle->FastInit(request)) {
            if (m_bTiming) t += uint64_t{a.delayMs} * 1000 + Bytes(a.message.size());
            answer.message = std::move(a.message);
        }
    }
    answer.atUs = t;
    if (m_bTiming) m_lineFreeUs = t + m_Params.p3MinUs;
    m_lastTrafficUs = t;
    return answer;
}

std::vector<uint8_t> CKLineBus::FiveBaudInit(uint8_t address, uint64_t nowUs, uint64_t* doneUs) {
    // The 2 s address byte at 5 baud is not waited for: the library gives a box command at most
    // three reply time-outs, far less than a real five-baud exchange.
    const uint64_t start = m_bTiming ? std::max(nowUs, m_lineFreeUs) : nowUs;
    uint64_t t = start + Bytes(3);
    std::vector<uint8_t> keys;
    if (m_pVehicle) {
        AdvanceVehicle(t);
        keys = m_pVehicle->FiveBaudInit(address);
    }
    *doneUs = t;
    if (m_bTiming) m_lineFreeUs = t + m_Params.p3MinUs;
    m_lastTrafficUs = t;
    return keys;
}

void CKLineBus::Reset() {
    if (m_pVehicle) m_pVehicle->SleepAll();
    m_lineFreeUs = 0;
    m_lastTrafficUs = 0;
}

}  // namespace boxsim

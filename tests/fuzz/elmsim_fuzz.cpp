// Fuzz target of the simulated ELM327 adapter fed from the PC side. The input
// is a script of steps: a command line ended by CR, raw bytes, or time
// passing. Whatever arrives, the adapter answers each line and ends the
// answer with its prompt, and its output stays bounded.
#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "tests/fuzz/fuzz_support.h"
#include "tools/boxsim/frame_log.h"
#include "tools/ecusim/vehicle_sim.h"
#include "tools/elmsim/elm_sim.h"

namespace {

class CCollectingLine : public boxsim::IBoxLine {
public:
    void Write(const std::vector<uint8_t>& bytes) override { m_strOut.append(bytes.begin(), bytes.end()); }
    void Close() override { m_bClosed = true; }
    std::string Take() { return std::exchange(m_strOut, std::string()); }
    bool Closed() const { return m_bClosed; }

private:
    std::string m_strOut;
    bool m_bClosed = false;
};

ecusim::VehicleModel Vehicle() {
    ecusim::VehicleModel vehicle;
    ecusim::EcuModel ecu;
    ecu.name = "engine";
    ecu.address = 0x12;
    ecusim::RecordModel record;
    record.localId = 0x01;
    record.size = 4;
    record.fill = 0x5A;
    ecu.records.push_back(record);
    ecu.dtcs.push_back({0x0105, 0x60});
    vehicle.ecus.push_back(ecu);
    return vehicle;
}

// Runs the adapter's clock until its answer ends with the prompt (the keep-alive may keep it
// busy for ever, so "no deadline left" is not the end); false when no prompt came within 30 s.
bool RunToPrompt(elmsim::CElmSim& sim, CCollectingLine& line, std::string& answer, std::uint64_t& now) {
    const std::uint64_t end = now + 30ull * 1000000ull;
    for (;;) {
        answer += line.Take();
        if (line.Closed() || (!answer.empty() && answer.back() == '>')) return true;
        const std::optional<std::uint64_t> next = sim.NextDeadline();
        if (!next || *next > end) return false;
        now = std::max(now, *next);
        sim.OnTimer(now);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::CInput in(data, size);
    elmsim::SimSettings settings;
    const std::string profiles[] = {"v1.4b", "v1.5-clone", "v2.1", "stn"};
    settings.profile = *elmsim::FindProfile(profiles[in.U8() % 4]);
    settings.klineTiming = in.Bool();
    boxsim::CFrameLog log;
    CCollectingLine line;
    elmsim::CElmSim sim(settings, ecusim::VehicleSim::FromModel(Vehicle()), {}, log, line);
    std::uint64_t now = 1000;
    while (!in.Empty() && !line.Closed()) {
        switch (in.U8() % 3) {
            case 0: {
                std::string text = in.Text(48);
                text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
                text += '\r';
                sim.OnBytes(reinterpret_cast<const std::uint8_t*>(text.data()), text.size(), now);
                std::string answer;
                fuzz::Require(RunToPrompt(sim, line, answer, now),
                              "every command line is answered up to the prompt");
                fuzz::Require(answer.size() < 64 * 1024, "an answer stays bounded");
                break;
            }
            case 1: {
                const std::span<const std::uint8_t> raw = in.Bytes(in.U8());
                sim.OnBytes(raw.data(), raw.size(), now);
                break;
            }
            case 2:
                now += static_cast<std::uint64_t>(in.U16()) * 100;
                sim.OnTimer(now);
                if (const std::optional<std::uint64_t> next = sim.NextDeadline())
                    fuzz::Require(*next < now + 60ull * 1000000ull, "the adapter's next deadline is near");
                fuzz::Require(line.Take().size() < 64 * 1024, "output stays bounded");
                break;
        }
    }
    return 0;
}

// Fuzz target of the box simulator fed from the PC side. The input is a
// script of steps: a well-formed frame (any command and data), raw bytes,
// time passing, or an acknowledgement of the box's own frame. Whatever
// arrives, the box writes only well-formed frames the library can take.
#include <memory>
#include <vector>

#include "passthru/box_commands.h"
#include "passthru/link_frame.h"
#include "tests/fuzz/fuzz_support.h"
#include "tools/boxsim/box_sim.h"
#include "tools/ecusim/vehicle_sim.h"

namespace {

class CCheckedLine : public boxsim::IBoxLine {
public:
    void Write(const std::vector<uint8_t>& bytes) override {
        m_nBytes += bytes.size();
        m_Parser.Feed(bytes.data(), bytes.size());
        CLinkFrame frame;
        while (m_Parser.Next(&frame))
            fuzz::Require(frame.Length <= kLinkMaxRxData, "box frames fit the library");
        fuzz::Require(m_Parser.DroppedFrames() == 0, "the box writes only well-formed frames");
    }
    void Close() override {}
    std::size_t Bytes() const { return m_nBytes; }

private:
    CLinkFrameParser m_Parser;
    std::size_t m_nBytes = 0;
};

ecusim::VehicleModel Vehicle() {
    ecusim::VehicleModel vehicle;
    ecusim::EcuModel ecu;
    ecu.name = "engine";
    ecu.address = 0x12;
    ecu.p2Ms = 25;
    ecusim::RecordModel record;
    record.localId = 0x01;
    record.size = 2;
    record.fill = 0x5A;
    ecu.records.push_back(record);
    // OBD-II too, so functional ISO 14230-4 and ISO 9141-2 requests reach answers.
    ecu.obd.enabled = true;
    ecu.obd.canId = 0x7E8;
    ecusim::ObdPidModel pid;
    pid.pid = 0x0C;
    pid.size = 2;
    pid.values.push_back({0, 2, 0, 0, ecusim::Behaviour::kRamp, 0, 16000, 4000, 1, {}});
    ecu.obd.pids.push_back(pid);
    ecu.obd.stored = {0x0301, 0x0420, 0x0171, 0x0700};
    ecu.obd.freezeDtc = 0x0301;
    ecu.obd.freezePids = {0x0C};
    ecu.obd.vin = "WKTDEM0ENG1N00042";
    ecu.obd.calIds = {"CAL"};
    ecu.obd.cvns = {0x12345678};
    vehicle.ecus.push_back(ecu);
    return vehicle;
}

void Send(boxsim::CBoxSim& box, CLinkFrame& frame, std::uint64_t now) {
    const std::vector<std::uint8_t> wire = frame.Encode();
    box.OnBytes(wire.data(), wire.size(), now);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::CInput in(data, size);
    boxsim::BoxSettings settings;
    settings.klineTiming = in.Bool();
    boxsim::CFrameLog log;
    CCheckedLine line;
    boxsim::CBoxSim box(settings, ecusim::VehicleSim::FromModel(Vehicle()), boxsim::CFaultPlan(), log, line);
    std::uint64_t now = 1000;
    while (!in.Empty()) {
        const std::uint8_t step = in.U8();
        CLinkFrame frame;
        frame.Sequence = static_cast<std::uint8_t>(step >> 5);
        switch (step & 3) {
            case 0: {
                frame.Start(in.U8());
                const std::span<const std::uint8_t> body = in.Bytes(in.U16() % (kLinkMaxData + 1));
                frame.AppendBytes(body.data(), body.size());
                Send(box, frame, now);
                break;
            }
            case 1: {
                const std::span<const std::uint8_t> raw = in.Bytes(in.U8());
                box.OnBytes(raw.data(), raw.size(), now);
                break;
            }
            case 2:
                now += static_cast<std::uint64_t>(in.U16()) * 100;
                box.OnTimer(now);
                break;
            case 3:
                box::BuildAnswer(frame, box::kCmdRxMessage, (step & 4) != 0 ? 0 : ERR_BUFFER_OVERFLOW);
                Send(box, frame, now);
                break;
        }
        if (const std::optional<std::uint64_t> next = box.NextDeadline())
            fuzz::Require(*next < now + 3600ull * 1000000ull, "the box's next deadline is near");
        fuzz::Require(box.PendingUnsolicited() <= size + 16, "unsolicited frames stay bounded");
    }
    return 0;
}

// The commands the simulated box carries out. Beyond what the library relies on, the choices here
// are the simulated box's own: a K-line only box (ISO 9141 and ISO 14230), J2534 default
// parameters, and for the maintenance commands a small memory that 0x22 writes and 0x25 / 0x3D
// read, with the other maintenance commands echoing their fields.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "passthru/box_commands.h"
#include "passthru/zeph32_vendor.h"
#include "tools/boxsim/box_sim.h"

namespace boxsim {
namespace {

void PutU32(std::vector<uint8_t>& out, uint32_t value) {
    out.push_back(static_cast<uint8_t>(value >> 24));
    out.push_back(static_cast<uint8_t>(value >> 16));
    out.push_back(static_cast<uint8_t>(value >> 8));
    out.push_back(static_cast<uint8_t>(value));
}

bool IsKnownParameter(uint32_t parameter) {
    return parameter == DATA_RATE || (parameter >= LOOPBACK && parameter <= PARITY) || parameter == W0;
}

}  // namespace

void CBoxSim::ResetConfig() {
    m_Config = {
        {DATA_RATE, 10400}, {LOOPBACK, 0}, {NODE_ADDRESS, 0}, {NETWORK_LINE, 0}, {P1_MIN, 0},  {P1_MAX, 40},
        {P2_MIN, 50},       {P2_MAX, 100}, {P3_MIN, 110},     {P3_MAX, 10000},   {P4_MIN, 10}, {P4_MAX, 40},
        {W1, 300},          {W2, 20},      {W3, 20},          {W4, 50},          {W5, 300},    {TIDLE, 300},
        {TINIL, 25},        {TWUP, 50},    {PARITY, 0},       {W0, 300},
    };
    ApplyTiming();
}

void CBoxSim::ApplyTiming() {
    KLineTiming t;
    t.dataRate = m_Config[DATA_RATE];
    t.p3MinUs = m_Config[P3_MIN] * 500;  // P-times count half milliseconds
    t.p4MinUs = m_Config[P4_MIN] * 500;
    t.tidleUs = m_Config[TIDLE] * 1000;
    t.tinilUs = m_Config[TINIL] * 1000;
    t.twupUs = m_Config[TWUP] * 1000;
    m_KLine.SetTiming(t);
}

CBoxSim::Reply CBoxSim::Execute(const CLinkFrame& frame, uint64_t nowUs) {
    Reply reply;
    auto refuse = [&reply](uint32_t code) {
        reply.refuse = true;
        reply.code = code;
        return reply;
    };
    // What each command of the shared command table does here; the table says which exist and
    // which need a connected vehicle protocol.
    using Handler = Reply (*)(CBoxSim & sim, const CLinkFrame& frame, uint64_t nowUs);
    struct HandlerRow {
        uint8_t command;
        Handler run;
    };
    static constexpr Handler kVendor = [](CBoxSim& sim, const CLinkFrame& f, uint64_t) {
        return sim.Vendor(f);
    };
    static constexpr HandlerRow kHandlers[] = {
        {box::kCmdConnect,
         [](CBoxSim& sim, const CLinkFrame& f, uint64_t now) { return sim.Connect(f, now); }},
        {box::kCmdCheckLink,
         [](CBoxSim&, const CLinkFrame& f, uint64_t) {
             Reply r;
             r.data.assign(f.Data, f.Data + f.Length);
             return r;
         }},
        {box::kCmdTransmit,
         [](CBoxSim& sim, const CLinkFrame& f, uint64_t now) { return sim.Transmit(f, now); }},
        {box::kCmdSetProgVoltage,
         [](CBoxSim&, const CLinkFrame& f, uint64_t) {
             Reply r;
             uint32_t pin = 0, mv = 0;
             r.refuse = true;
             if (!f.ReadU32(0, &pin) || !f.ReadU32(4, &mv)) {
                 r.code = ERR_INVALID_MSG;
                 return r;
             }
             static const uint32_t kPins[] = {0, 6, 9, 11, 12, 13, 14, 15};
             const bool off = mv == 0xFFFFFFFFu, ground = mv == 0xFFFFFFFEu && pin == 15;
             if (std::find(std::begin(kPins), std::end(kPins), pin) == std::end(kPins)) {
                 r.code = ERR_PIN_INVALID;
             } else if (!off && !ground && (mv < 5000 || mv > 20000)) {
                 r.code = ERR_NOT_SUPPORTED;
             } else {
                 r.refuse = false;
             }
             return r;
         }},
        {box::kCmdGetConfig, [](CBoxSim& sim, const CLinkFrame& f, uint64_t) { return sim.GetConfig(f); }},
        {box::kCmdSetConfig, [](CBoxSim& sim, const CLinkFrame& f, uint64_t) { return sim.SetConfig(f); }},
        {box::kCmdReadVbatt,
         [](CBoxSim& sim, const CLinkFrame&, uint64_t) {
             Reply r;
             PutU32(r.data, sim.m_Settings.batteryMv);
             return r;
         }},
        {box::kCmdFiveBaudInit,
         [](CBoxSim& sim, const CLinkFrame& f, uint64_t now) { return sim.FiveBaudInit(f, now); }},
        {box::kCmdFastInit,
         [](CBoxSim& sim, const CLinkFrame& f, uint64_t now) { return sim.FastInit(f, now); }},
        // No data clears, [op][address] adds or deletes; a K-line box keeps no functional table.
        {box::kCmdFunctTable,
         [](CBoxSim&, const CLinkFrame& f, uint64_t) {
             Reply r;
             if (f.Length != 0 && (f.Length != 2 || (f.Data[0] != box::kFunctTableAdd &&
                                                     f.Data[0] != box::kFunctTableDelete))) {
                 r.refuse = true;
                 r.code = ERR_INVALID_MSG;
             }
             return r;
         }},
        {box::kCmdOpenSession,
         [](CBoxSim& sim, const CLinkFrame& f, uint64_t) {
             Reply r;
             if (f.Length < 8) {
                 r.refuse = true;
                 r.code = ERR_INVALID_MSG;
             } else {
                 sim.m_bSession = true;
             }
             return r;
         }},
        {box::kCmdCloseSession,
         [](CBoxSim& sim, const CLinkFrame&, uint64_t) {
             sim.m_bSession = false;
             return Reply();
         }},
        {box::kCmdBox21, kVendor},
        {box::kCmdBox22, kVendor},
        {box::kCmdBox23, kVendor},
        {box::kCmdBox24, kVendor},
        {box::kCmdBox25, kVendor},
        {box::kCmdBox30, kVendor},
        {box::kCmdBox31, kVendor},
        {box::kCmdBox32, kVendor},
        {box::kCmdBox3D, kVendor},
        {box::kCmdReadVersion,
         [](CBoxSim& sim, const CLinkFrame&, uint64_t) {
             Reply r;
             r.data.assign(sim.m_Settings.firmware.begin(), sim.m_Settings.firmware.end());
             return r;
         }},
        {box::kCmdDisconnect,
         [](CBoxSim& sim, const CLinkFrame&, uint64_t now) {
             sim.Disconnect(now);
             return Reply();
         }},
    };

    const box::CommandRow* row = box::FindCommand(frame.Command);
    if (row == nullptr) return refuse(ERR_NOT_SUPPORTED);
    if (row->needsChannel && !m_bConnected) return refuse(ERR_INVALID_CHANNEL_ID);
    for (const HandlerRow& handler : kHandlers) {
        if (handler.command == frame.Command) return handler.run(*this, frame, nowUs);
    }
    return refuse(ERR_NOT_SUPPORTED);
}

CBoxSim::Reply CBoxSim::Connect(const CLinkFrame& frame, uint64_t nowUs) {
    Reply reply;
    uint32_t protocol = 0, flags = 0;
    if (!frame.ReadU32(0, &protocol) || !frame.ReadU32(4, &flags)) {
        reply.refuse = true;
        reply.code = ERR_INVALID_MSG;
        return reply;
    }
    if (protocol != ISO9141 && protocol != ISO14230) {
        reply.refuse = true;
        reply.code = ERR_INVALID_PROTOCOL_ID;
        return reply;
    }
    Disconnect(nowUs);
    m_bConnected = true;
    m_protocolId = protocol;
    m_connectFlags = flags;
    std::string note = "connected, protocol ";
    note += std::to_string(protocol);
    // The link rate the library asked for: what its port settings chose.
    if (uint32_t baud = 0; frame.ReadU32(8, &baud)) {
        note += ", link baud ";
        note += std::to_string(baud);
    }
    m_Log.Line(nowUs, "NOTE", note);
    return reply;
}

void CBoxSim::Disconnect(uint64_t nowUs) {
    if (m_bConnected) m_Log.Line(nowUs, "NOTE", "disconnected");
    m_bConnected = false;
    m_protocolId = 0;
    DropLinkState();
    m_KLine.Reset();
    ResetConfig();
}

CBoxSim::Reply CBoxSim::Transmit(const CLinkFrame& frame, uint64_t nowUs) {
    Reply reply;
    static PASSTHRU_MSG msg;  // large; the box runs on one thread
    std::memset(&msg, 0, sizeof msg);
    if (!box::ReadMsgBlock(frame, &msg)) {
        reply.refuse = true;
        reply.code = ERR_INVALID_MSG;
        return reply;
    }
    if (msg.ProtocolID != m_protocolId) {
        reply.refuse = true;
        reply.code = ERR_MSG_PROTOCOL_ID;
        return reply;
    }
    const std::vector<uint8_t> request(msg.Data, msg.Data + msg.DataSize);
    m_Log.Bytes(nowUs, "KLINE>", request);
    uint64_t txEnd = nowUs;
    std::vector<TimedMessage> answers = m_KLine.Transmit(request, nowUs, &txEnd);
    LogSessionTimeouts(nowUs);
    if (m_Config[LOOPBACK] != 0) {
        At(
            txEnd, [this, request](uint64_t t) { DeliverVehicleMessage(request, TX_MSG_TYPE, t); }, true);
    }
    for (TimedMessage& a : answers) {
        At(
            a.atUs,
            [this, m = std::move(a.message)](uint64_t t) {
                m_Log.Bytes(t, "KLINE<", m);
                DeliverVehicleMessage(m, 0, t);
            },
            true);
    }
    // The box takes the message at once; the answers follow as they come off the line.
    return reply;
}

void CBoxSim::LogSessionTimeouts(uint64_t nowUs) {
    ecusim::VehicleSim* vehicle = m_KLine.Vehicle();
    if (vehicle == nullptr) return;
    for (const ecusim::SessionTimeout& t : vehicle->TakeSessionTimeouts()) {
        char text[160];
        std::snprintf(text, sizeof text,
                      "ECU %02X session timed out at %llu.%03llu: no request for %llu ms after its last "
                      "answer (P3max)",
                      t.address, static_cast<unsigned long long>(t.atMs / 1000),
                      static_cast<unsigned long long>(t.atMs % 1000),
                      static_cast<unsigned long long>(t.idleMs));
        m_Log.Line(nowUs, "NOTE", text);
    }
}

void CBoxSim::DeliverVehicleMessage(const std::vector<uint8_t>& message, uint32_t rxStatus, uint64_t nowUs) {
    static PASSTHRU_MSG msg;
    std::memset(&msg, 0, sizeof msg);
    msg.ProtocolID = m_protocolId;
    msg.RxStatus = rxStatus;
    msg.DataSize = static_cast<unsigned long>(std::min(message.size(), sizeof msg.Data));
    msg.ExtraDataIndex = msg.DataSize ? msg.DataSize - 1 : 0;  // the checksum
    std::memcpy(msg.Data, message.data(), msg.DataSize);
    CLinkFrame frame;
    if (!box::BuildRxMessage(frame, msg)) {
        m_Log.Line(nowUs, "NOTE", "vehicle message too long for one frame, not sent");
        return;
    }
    QueueUnsolicited(frame, nowUs);
}

CBoxSim::Reply CBoxSim::GetConfig(const CLinkFrame& frame) {
    Reply reply;
    uint32_t parameter = 0;
    if (!frame.ReadU32(0, &parameter)) {
        reply.refuse = true;
        reply.code = ERR_INVALID_MSG;
    } else if (!IsKnownParameter(parameter)) {
        reply.refuse = true;
        reply.code = ERR_NOT_SUPPORTED;
    } else {
        PutU32(reply.data, m_Config[parameter]);
    }
    return reply;
}

CBoxSim::Reply CBoxSim::SetConfig(const CLinkFrame& frame) {
    Reply reply;
    uint32_t parameter = 0, value = 0;
    reply.refuse = true;
    if (!frame.ReadU32(0, &parameter) || !frame.ReadU32(4, &value)) {
        reply.code = ERR_INVALID_MSG;
        return reply;
    }
    if (!IsKnownParameter(parameter)) {
        reply.code = ERR_NOT_SUPPORTED;
        return reply;
    }
    const bool valid = parameter == DATA_RATE  ? value >= 4800 && value <= 115200
                       : parameter == LOOPBACK ? value <= 1
                       : parameter == PARITY   ? value <= 2
                                               : value <= 0xFFFF;
    if (!valid) {
        reply.code = ERR_INVALID_IOCTL_VALUE;
        return reply;
    }
    m_Config[parameter] = value;
    ApplyTiming();
    reply.refuse = false;
    return reply;
}

CBoxSim::Reply CBoxSim::FiveBaudInit(const CLinkFrame& frame, uint64_t nowUs) {
    Reply reply;
    uint8_t address = 0;
    if (!frame.ReadU8(4, &address)) {
        reply.refuse = true;
        reply.code = ERR_INVALID_MSG;
        return reply;
    }
    m_Log.Line(nowUs, "KLINE>", "5-baud address " + HexBytes(&address, 1));
    uint64_t done = nowUs;
    const std::vector<uint8_t> keys = m_KLine.FiveBaudInit(address, nowUs, &done);
    LogSessionTimeouts(nowUs);
    reply.delayUs = done - nowUs;
    if (keys.size() < 3) {
        m_Log.Line(nowUs, "KLINE<", "(no answer)");
        reply.refuse = true;
        reply.code = ERR_ORG_ECU_INIT_FAILED;
        return reply;
    }
    m_Log.Bytes(nowUs, "KLINE<", keys);
    PutU32(reply.data, 0);
    reply.data.push_back(keys[1]);
    reply.data.push_back(keys[2]);
    return reply;
}

CBoxSim::Reply CBoxSim::FastInit(const CLinkFrame& frame, uint64_t nowUs) {
    Reply reply;
    static PASSTHRU_MSG msg;
    std::memset(&msg, 0, sizeof msg);
    if (!box::ReadMsgBlock(frame, &msg)) {
        reply.refuse = true;
        reply.code = ERR_INVALID_MSG;
        return reply;
    }
    const std::vector<uint8_t> request(msg.Data, msg.Data + msg.DataSize);
    m_Log.Bytes(nowUs, "KLINE>", request, "after wake-up pattern");
    const TimedMessage answer = m_KLine.FastInit(request, nowUs);
    LogSessionTimeouts(nowUs);
    reply.delayUs = answer.atUs - nowUs;
    if (answer.message.empty()) {
        m_Log.Line(nowUs, "KLINE<", "(no answer)");
        reply.refuse = true;
        reply.code = ERR_ORG_ECU_INIT_FAILED;
        return reply;
    }
    m_Log.Bytes(nowUs, "KLINE<", answer.message);
    PASSTHRU_MSG& out = msg;
    std::memset(&out, 0, sizeof out);
    out.ProtocolID = m_protocolId;
    out.DataSize = static_cast<unsigned long>(std::min(answer.message.size(), box::kMaxRxBlockData));
    out.ExtraDataIndex = out.DataSize ? out.DataSize - 1 : 0;
    std::memcpy(out.Data, answer.message.data(), out.DataSize);
    CLinkFrame block;
    box::BuildReply(block, box::kCmdFastInit);
    box::AppendMsgBlock(block, out);
    reply.data.assign(block.Data, block.Data + block.Length);
    return reply;
}

CBoxSim::Reply CBoxSim::Vendor(const CLinkFrame& frame) {
    // The maintenance commands: a small memory that 0x22 writes and 0x25 / 0x3D read; the others
    // echo their fields. false refuses the command as a bad value.
    using VendorHandler = bool (*)(CBoxSim & sim, const CLinkFrame& frame, std::vector<uint8_t>& out);
    struct VendorRow {
        uint8_t command;
        VendorHandler run;
    };
    static constexpr VendorHandler kReadMemory = [](CBoxSim& sim, const CLinkFrame& f,
                                                    std::vector<uint8_t>& out) {
        uint32_t a = 0, b = 0;
        uint8_t n = 0;
        if (!f.ReadU32(0, &a) || !f.ReadU32(4, &b) || !f.ReadU8(8, &n)) return false;
        if (uint64_t{b} + n > sim.m_Memory.size()) return false;
        PutU32(out, n);
        out.insert(out.end(), sim.m_Memory.begin() + b, sim.m_Memory.begin() + b + n);
        return true;
    };
    static constexpr VendorHandler kEchoOrComplement = [](CBoxSim&, const CLinkFrame& f,
                                                          std::vector<uint8_t>& out) {
        uint32_t a = 0;
        if (!f.ReadU32(0, &a)) return false;
        PutU32(out, f.Command == box::kCmdBox30 ? a : ~a);
        return true;
    };
    static constexpr VendorRow kVendorRows[] = {
        {box::kCmdBox21,
         [](CBoxSim&, const CLinkFrame& f, std::vector<uint8_t>& out) {
             uint32_t a = 0, b = 0, c = 0;
             if (!f.ReadU32(0, &a) || !f.ReadU32(4, &b) || !f.ReadU32(8, &c)) return false;
             PutU32(out, a ^ b ^ c);
             return true;
         }},
        {box::kCmdBox22,
         [](CBoxSim& sim, const CLinkFrame& f, std::vector<uint8_t>& out) {
             uint32_t a = 0, b = 0;
             uint8_t n = 0;
             if (!f.ReadU32(0, &a) || !f.ReadU32(4, &b) || !f.ReadU8(8, &n)) return false;
             if (f.Length != 9u + n || uint64_t{b} + n > sim.m_Memory.size()) return false;
             std::memcpy(sim.m_Memory.data() + b, f.Data + 9, n);
             PutU32(out, n);
             return true;
         }},
        {box::kCmdBox23,
         [](CBoxSim&, const CLinkFrame& f, std::vector<uint8_t>& out) {
             uint32_t a = 0;
             uint16_t b16 = 0;
             if (!f.ReadU32(0, &a) || !f.ReadU16(4, &b16)) return false;
             PutU32(out, a);
             out.push_back(static_cast<uint8_t>(b16 >> 8));
             out.push_back(static_cast<uint8_t>(b16));
             return true;
         }},
        {box::kCmdBox24,
         [](CBoxSim&, const CLinkFrame& f, std::vector<uint8_t>& out) {
             uint32_t a = 0, b = 0;
             if (!f.ReadU32(0, &a) || !f.ReadU32(4, &b)) return false;
             PutU32(out, a);
             out.push_back(static_cast<uint8_t>(b >> 8));
             out.push_back(static_cast<uint8_t>(b));
             return true;
         }},
        {box::kCmdBox25, kReadMemory},
        {box::kCmdBox3D, kReadMemory},
        {box::kCmdBox30, kEchoOrComplement},
        {box::kCmdBox31, kEchoOrComplement},
        {box::kCmdBox32,
         [](CBoxSim&, const CLinkFrame& f, std::vector<uint8_t>& out) {
             if (f.Length < 5) return false;
             out.assign(f.Data, f.Data + f.Length);
             return true;
         }},
    };
    Reply reply;
    for (const VendorRow& row : kVendorRows) {
        if (row.command != frame.Command) continue;
        if (row.run(*this, frame, reply.data)) return reply;
        break;
    }
    reply.data.clear();
    reply.refuse = true;
    reply.code = ERR_INVALID_IOCTL_VALUE;
    return reply;
}

}  // namespace boxsim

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
    m_config = {
        {DATA_RATE, 10400}, {LOOPBACK, 0}, {NODE_ADDRESS, 0}, {NETWORK_LINE, 0}, {P1_MIN, 0},  {P1_MAX, 40},
        {P2_MIN, 50},       {P2_MAX, 100}, {P3_MIN, 110},     {P3_MAX, 10000},   {P4_MIN, 10}, {P4_MAX, 40},
        {W1, 300},          {W2, 20},      {W3, 20},          {W4, 50},          {W5, 300},    {TIDLE, 300},
        {TINIL, 25},        {TWUP, 50},    {PARITY, 0},       {W0, 300},
    };
    ApplyTiming();
}

void CBoxSim::ApplyTiming() {
    KLineTiming t;
    t.dataRate = m_config[DATA_RATE];
    t.p3MinUs = m_config[P3_MIN] * 500;  // P-times count half milliseconds
    t.p4MinUs = m_config[P4_MIN] * 500;
    t.tidleUs = m_config[TIDLE] * 1000;
    t.tinilUs = m_config[TINIL] * 1000;
    t.twupUs = m_config[TWUP] * 1000;
    m_kline.SetTiming(t);
}

CBoxSim::Reply CBoxSim::Execute(const CLinkFrame& frame, uint64_t nowUs) {
    Reply reply;
    auto refuse = [&reply](uint32_t code) {
        reply.refuse = true;
        reply.code = code;
        return reply;
    };
    const bool needsVehicle = frame.Command >= box::kCmdTransmit && frame.Command <= box::kCmdFunctTable &&
                              frame.Command != box::kCmdReadVbatt && frame.Command != box::kCmdSetProgVoltage;
    if (needsVehicle && !m_connected) return refuse(ERR_INVALID_CHANNEL_ID);

    switch (frame.Command) {
        case box::kCmdConnect:
            return Connect(frame, nowUs);
        case box::kCmdCheckLink:
            reply.data.assign(frame.Data, frame.Data + frame.Length);
            return reply;
        case box::kCmdTransmit:
            return Transmit(frame, nowUs);
        case box::kCmdSetProgVoltage: {
            uint32_t pin = 0, mv = 0;
            if (!frame.ReadU32(0, &pin) || !frame.ReadU32(4, &mv)) return refuse(ERR_INVALID_MSG);
            static const uint32_t kPins[] = {0, 6, 9, 11, 12, 13, 14, 15};
            if (std::find(std::begin(kPins), std::end(kPins), pin) == std::end(kPins))
                return refuse(ERR_PIN_INVALID);
            const bool off = mv == 0xFFFFFFFFu, ground = mv == 0xFFFFFFFEu && pin == 15;
            if (!off && !ground && (mv < 5000 || mv > 20000)) return refuse(ERR_NOT_SUPPORTED);
            return reply;
        }
        case box::kCmdGetConfig:
            return GetConfig(frame);
        case box::kCmdSetConfig:
            return SetConfig(frame);
        case box::kCmdReadVbatt:
            PutU32(reply.data, m_settings.batteryMv);
            return reply;
        case box::kCmdFiveBaudInit:
            return FiveBaudInit(frame, nowUs);
        case box::kCmdFastInit:
            return FastInit(frame, nowUs);
        case box::kCmdFunctTable:
            // No data clears, [op][address] adds or deletes; a K-line box keeps no functional table.
            if (frame.Length != 0 && (frame.Length != 2 || (frame.Data[0] != box::kFunctTableAdd &&
                                                            frame.Data[0] != box::kFunctTableDelete)))
                return refuse(ERR_INVALID_MSG);
            return reply;
        case box::kCmdOpenSession:
            if (frame.Length < 8) return refuse(ERR_INVALID_MSG);
            m_session = true;
            return reply;
        case box::kCmdCloseSession:
            m_session = false;
            return reply;
        case box::kCmdBox21:
        case box::kCmdBox22:
        case box::kCmdBox23:
        case box::kCmdBox24:
        case box::kCmdBox25:
        case box::kCmdBox30:
        case box::kCmdBox31:
        case box::kCmdBox32:
        case box::kCmdBox3D:
            return Vendor(frame);
        case box::kCmdReadVersion:
            reply.data.assign(m_settings.firmware.begin(), m_settings.firmware.end());
            return reply;
        case box::kCmdDisconnect:
            Disconnect(nowUs);
            return reply;
        default:
            return refuse(ERR_NOT_SUPPORTED);
    }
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
    m_connected = true;
    m_protocolId = protocol;
    m_connectFlags = flags;
    std::string note = "connected, protocol ";
    note += std::to_string(protocol);
    // The link rate the library asked for: what its port settings chose.
    if (uint32_t baud = 0; frame.ReadU32(8, &baud)) {
        note += ", link baud ";
        note += std::to_string(baud);
    }
    m_log.Line(nowUs, "NOTE", note);
    return reply;
}

void CBoxSim::Disconnect(uint64_t nowUs) {
    if (m_connected) m_log.Line(nowUs, "NOTE", "disconnected");
    m_connected = false;
    m_protocolId = 0;
    DropLinkState();
    m_kline.Reset();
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
    m_log.Bytes(nowUs, "KLINE>", request);
    uint64_t txEnd = nowUs;
    std::vector<TimedMessage> answers = m_kline.Transmit(request, nowUs, &txEnd);
    LogSessionTimeouts(nowUs);
    if (m_config[LOOPBACK] != 0) {
        At(
            txEnd, [this, request](uint64_t t) { DeliverVehicleMessage(request, TX_MSG_TYPE, t); }, true);
    }
    for (TimedMessage& a : answers) {
        At(
            a.atUs,
            [this, m = std::move(a.message)](uint64_t t) {
                m_log.Bytes(t, "KLINE<", m);
                DeliverVehicleMessage(m, 0, t);
            },
            true);
    }
    // The box takes the message at once; the answers follow as they come off the line.
    return reply;
}

void CBoxSim::LogSessionTimeouts(uint64_t nowUs) {
    ecusim::VehicleSim* vehicle = m_kline.Vehicle();
    if (vehicle == nullptr) return;
    for (const ecusim::SessionTimeout& t : vehicle->TakeSessionTimeouts()) {
        char text[160];
        std::snprintf(text, sizeof text,
                      "ECU %02X session timed out at %llu.%03llu: no request for %llu ms after its last "
                      "answer (P3max)",
                      t.address, static_cast<unsigned long long>(t.atMs / 1000),
                      static_cast<unsigned long long>(t.atMs % 1000),
                      static_cast<unsigned long long>(t.idleMs));
        m_log.Line(nowUs, "NOTE", text);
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
        m_log.Line(nowUs, "NOTE", "vehicle message too long for one frame, not sent");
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
        PutU32(reply.data, m_config[parameter]);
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
    m_config[parameter] = value;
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
    m_log.Line(nowUs, "KLINE>", "5-baud address " + HexBytes(&address, 1));
    uint64_t done = nowUs;
    const std::vector<uint8_t> keys = m_kline.FiveBaudInit(address, nowUs, &done);
    LogSessionTimeouts(nowUs);
    reply.delayUs = done - nowUs;
    if (keys.size() < 3) {
        m_log.Line(nowUs, "KLINE<", "(no answer)");
        reply.refuse = true;
        reply.code = ERR_ORG_ECU_INIT_FAILED;
        return reply;
    }
    m_log.Bytes(nowUs, "KLINE<", keys);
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
    m_log.Bytes(nowUs, "KLINE>", request, "after wake-up pattern");
    const TimedMessage answer = m_kline.FastInit(request, nowUs);
    LogSessionTimeouts(nowUs);
    reply.delayUs = answer.atUs - nowUs;
    if (answer.message.empty()) {
        m_log.Line(nowUs, "KLINE<", "(no answer)");
        reply.refuse = true;
        reply.code = ERR_ORG_ECU_INIT_FAILED;
        return reply;
    }
    m_log.Bytes(nowUs, "KLINE<", answer.message);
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
    Reply reply;
    uint32_t a = 0, b = 0, c = 0;
    uint16_t b16 = 0;
    uint8_t n = 0;
    auto bad = [&reply]() {
        reply.refuse = true;
        reply.code = ERR_INVALID_IOCTL_VALUE;
        return reply;
    };
    switch (frame.Command) {
        case box::kCmdBox21:
            if (!frame.ReadU32(0, &a) || !frame.ReadU32(4, &b) || !frame.ReadU32(8, &c)) return bad();
            PutU32(reply.data, a ^ b ^ c);
            return reply;
        case box::kCmdBox22:
            if (!frame.ReadU32(0, &a) || !frame.ReadU32(4, &b) || !frame.ReadU8(8, &n)) return bad();
            if (frame.Length != 9u + n || uint64_t{b} + n > m_memory.size()) return bad();
            std::memcpy(m_memory.data() + b, frame.Data + 9, n);
            PutU32(reply.data, n);
            return reply;
        case box::kCmdBox23:
            if (!frame.ReadU32(0, &a) || !frame.ReadU16(4, &b16)) return bad();
            PutU32(reply.data, a);
            reply.data.push_back(static_cast<uint8_t>(b16 >> 8));
            reply.data.push_back(static_cast<uint8_t>(b16));
            return reply;
        case box::kCmdBox24:
            if (!frame.ReadU32(0, &a) || !frame.ReadU32(4, &b)) return bad();
            PutU32(reply.data, a);
            reply.data.push_back(static_cast<uint8_t>(b >> 8));
            reply.data.push_back(static_cast<uint8_t>(b));
            return reply;
        case box::kCmdBox25:
        case box::kCmdBox3D:
            if (!frame.ReadU32(0, &a) || !frame.ReadU32(4, &b) || !frame.ReadU8(8, &n)) return bad();
            if (uint64_t{b} + n > m_memory.size()) return bad();
            PutU32(reply.data, n);
            reply.data.insert(reply.data.end(), m_memory.begin() + b, m_memory.begin() + b + n);
            return reply;
        case box::kCmdBox30:
        case box::kCmdBox31:
            if (!frame.ReadU32(0, &a)) return bad();
            PutU32(reply.data, frame.Command == box::kCmdBox30 ? a : ~a);
            return reply;
        case box::kCmdBox32:
            if (frame.Length < 5) return bad();
            reply.data.assign(frame.Data, frame.Data + frame.Length);
            return reply;
        default:
            return bad();
    }
}

}  // namespace boxsim

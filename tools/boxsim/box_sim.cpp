#include "tools/boxsim/box_sim.h"

#include <cstdio>

#include "passthru/box_commands.h"

namespace boxsim {
namespace {

constexpr const char* kFromPc = "PC>BOX";
constexpr const char* kToPc = "BOX>PC";

std::string Hex2(uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "%02X", value & 0xFFu);
    return text;
}

std::vector<uint8_t> Wire(CLinkFrame frame) {
    return frame.Encode();
}

}  // namespace

CBoxSim::CBoxSim(const BoxSettings& settings, std::unique_ptr<ecusim::VehicleSim> vehicle, CFaultPlan faults,
                 CFrameLog& log, IBoxLine& line)
    : m_Settings(settings),
      m_KLine(std::move(vehicle), settings.klineTiming),
      m_Faults(std::move(faults)),
      m_Log(log),
      m_Line(line),
      m_Memory(1024, 0) {
    ResetConfig();
}

void CBoxSim::At(uint64_t timeUs, std::function<void(uint64_t)> action, bool cancelledByReset) {
    m_Timers.emplace(timeUs, Timer{std::move(action), cancelledByReset ? m_nGeneration : 0});
}

void CBoxSim::OnBytes(const uint8_t* data, size_t size, uint64_t nowUs) {
    if (m_bClosed) return;
    m_Parser.Feed(data, size);
    CLinkFrame frame;
    while (!m_bClosed && m_Parser.Next(&frame)) {
        if (m_Parser.DroppedFrames() != m_badFrames) {
            m_badFrames = m_Parser.DroppedFrames();
            m_Log.Line(nowUs, kFromPc, "(bad frame skipped)");
        }
        ReceiveFrame(frame, nowUs);
    }
    if (!m_bClosed && m_Parser.DroppedFrames() != m_badFrames) {
        m_badFrames = m_Parser.DroppedFrames();
        m_Log.Line(nowUs, kFromPc, "(bad frame skipped)");
    }
    // What the commands made due now (vehicle answers without K-line timing) follows their replies.
    OnTimer(nowUs);
}

void CBoxSim::ReceiveFrame(const CLinkFrame& frame, uint64_t nowUs) {
    const std::vector<uint8_t> wire = Wire(frame);
    if (m_bSilent) {
        m_Log.Bytes(nowUs, kFromPc, wire, "ignored, silent");
        return;
    }
    const FaultDecision fault = m_Faults.Next(Direction::kPcToBox, frame.Command);
    switch (fault.action) {
        case FaultAction::kDrop:
            m_Log.Bytes(nowUs, kFromPc, wire, "dropped");
            return;
        case FaultAction::kCorrupt:
            // A spoiled checksum never passes the box's parser, so the frame is lost.
            m_Log.Bytes(nowUs, kFromPc, wire, "corrupted");
            return;
        case FaultAction::kDelay:
            m_Log.Bytes(nowUs, kFromPc, wire, "delayed " + std::to_string(fault.delayMs) + " ms");
            At(
                nowUs + uint64_t{fault.delayMs} * 1000, [this, frame](uint64_t t) { HandleFrame(frame, t); },
                false);
            return;
        case FaultAction::kDuplicate:
            m_Log.Bytes(nowUs, kFromPc, wire);
            HandleFrame(frame, nowUs);
            m_Log.Bytes(nowUs, kFromPc, wire, "duplicate");
            HandleFrame(frame, nowUs);
            return;
        case FaultAction::kSilent:
            m_Log.Bytes(nowUs, kFromPc, wire, "ignored, silent");
            m_Log.Line(nowUs, "FAULT", "box goes silent");
            m_bSilent = true;
            return;
        case FaultAction::kClose:
            m_Log.Bytes(nowUs, kFromPc, wire);
            HandleFrame(frame, nowUs);
            CloseLine(nowUs);
            return;
        case FaultAction::kNone:
            break;
    }
    m_Log.Bytes(nowUs, kFromPc, wire);
    HandleFrame(frame, nowUs);
}

void CBoxSim::HandleFrame(const CLinkFrame& frame, uint64_t nowUs) {
    if (m_bClosed || m_bSilent) return;
    if (frame.Command >= box::kCmdConnect && frame.Command <= 0x3F) {
        HandleCommand(frame, nowUs);
    } else if (frame.Command >= box::kReplyBit) {
        HandlePcAnswer(frame, nowUs);
    } else {
        // Only the box sends frames 0x40 to 0x7F; the PC gets the not-supported refusal.
        CLinkFrame refusal;
        box::BuildRefusal(refusal, frame.Command, ERR_NOT_SUPPORTED);
        SendFrame(refusal, nowUs);
    }
}

void CBoxSim::HandleCommand(const CLinkFrame& frame, uint64_t nowUs) {
    const std::vector<uint8_t> wire = Wire(frame);
    const std::string name = Hex2(frame.Command) + " seq " + std::to_string(frame.Sequence & 7);
    if (m_Last.valid && m_Last.wire == wire) {
        // The PC did not get the answer and sent the same frame again.
        if (m_Last.answered) {
            m_Log.Line(nowUs, "REPEAT", name + " (answered again, not executed)");
            SendFrame(m_Last.reply, nowUs, "repeat");
        } else {
            m_Log.Line(nowUs, "REPEAT", name + " (answer still pending)");
        }
        return;
    }
    m_Log.Line(nowUs, "EXEC", name);
    ++m_Executed[frame.Command];
    m_Last.valid = true;
    m_Last.wire = wire;
    m_Last.answered = false;

    const Reply reply = Execute(frame, nowUs);
    CLinkFrame out;
    if (reply.refuse) {
        box::BuildRefusal(out, frame.Command, reply.code);
    } else {
        box::BuildReply(out, frame.Command);
        out.AppendBytes(reply.data.data(), reply.data.size());
    }
    out.Sequence = frame.Sequence;
    auto send = [this, out, wire](uint64_t t) {
        if (m_Last.valid && m_Last.wire == wire) {
            m_Last.answered = true;
            m_Last.reply = out;
        }
        SendFrame(out, t);
    };
    if (reply.delayUs > 0) {
        At(nowUs + reply.delayUs, send, false);
    } else {
        send(nowUs);
    }
}

void CBoxSim::HandlePcAnswer(const CLinkFrame& frame, uint64_t nowUs) {
    const bool refusal = frame.Command == box::kCmdRefusal;
    uint8_t answered = static_cast<uint8_t>(frame.Command & 0x7F);
    uint32_t status = 0;
    if (refusal) {
        if (!frame.ReadU8(0, &answered) || !frame.ReadU32(1, &status)) {
            m_Log.Line(nowUs, "NOTE", "short refusal from the PC ignored");
            return;
        }
        if (answered == 0xFF) {
            m_Log.Line(nowUs, "NOTE", "line-error refusal from the PC");
            return;
        }
    }
    if (!m_bOutstanding || m_Unsolicited.empty() || m_Unsolicited.front().Command != answered) {
        m_Log.Line(nowUs, "NOTE", "answer to no outstanding frame ignored");
        return;
    }
    if (refusal) {
        // The PC has seen the frame and will not take it (its queue is full): it is not sent again.
        m_Log.Line(nowUs, "NOTE", "PC refused " + Hex2(answered) + " with status " + std::to_string(status));
    }
    m_Unsolicited.pop_front();
    m_bOutstanding = false;
    SendNextUnsolicited(nowUs);
}

void CBoxSim::SendFrame(CLinkFrame frame, uint64_t nowUs, const std::string& tag) {
    if (m_bClosed || m_bSilent) return;
    std::vector<uint8_t> wire = frame.Encode();
    if (wire.empty()) {
        m_Log.Line(nowUs, "NOTE", "frame too long, not sent");
        return;
    }
    const FaultDecision fault = m_Faults.Next(Direction::kBoxToPc, frame.Command);
    const std::string sep = tag.empty() ? "" : ", ";
    switch (fault.action) {
        case FaultAction::kDrop:
            m_Log.Bytes(nowUs, kToPc, wire, tag + sep + "dropped");
            return;
        case FaultAction::kCorrupt:
            wire.back() = static_cast<uint8_t>(wire.back() ^ 0xFF);
            WriteWire(wire, nowUs, tag + sep + "corrupted");
            return;
        case FaultAction::kDelay: {
            const std::string delayed = tag + sep + "delayed " + std::to_string(fault.delayMs) + " ms";
            At(
                nowUs + uint64_t{fault.delayMs} * 1000,
                [this, wire, delayed](uint64_t t) {
                    if (!m_bClosed && !m_bSilent) WriteWire(wire, t, delayed);
                },
                false);
            return;
        }
        case FaultAction::kDuplicate:
            WriteWire(wire, nowUs, tag);
            WriteWire(wire, nowUs, tag + sep + "duplicate");
            return;
        case FaultAction::kSilent:
            m_Log.Bytes(nowUs, kToPc, wire, tag + sep + "not sent, silent");
            m_Log.Line(nowUs, "FAULT", "box goes silent");
            m_bSilent = true;
            return;
        case FaultAction::kClose:
            WriteWire(wire, nowUs, tag);
            CloseLine(nowUs);
            return;
        case FaultAction::kNone:
            break;
    }
    WriteWire(wire, nowUs, tag);
}

void CBoxSim::WriteWire(const std::vector<uint8_t>& wire, uint64_t nowUs, const std::string& tag) {
    m_Log.Bytes(nowUs, kToPc, wire, tag);
    m_Line.Write(wire);
}

void CBoxSim::CloseLine(uint64_t nowUs) {
    if (m_bClosed) return;
    m_Log.Line(nowUs, "FAULT", "line closed");
    m_bClosed = true;
    m_Timers.clear();
    m_Line.Close();
}

void CBoxSim::QueueUnsolicited(const CLinkFrame& frame, uint64_t nowUs) {
    m_Unsolicited.push_back(frame);
    if (!m_bOutstanding) SendNextUnsolicited(nowUs);
}

void CBoxSim::SendNextUnsolicited(uint64_t nowUs) {
    if (m_bOutstanding || m_Unsolicited.empty()) return;
    m_boxSequence = static_cast<uint8_t>((m_boxSequence + 1) & 7);
    m_Unsolicited.front().Sequence = m_boxSequence;
    m_bOutstanding = true;
    m_sentAtUs = nowUs;
    SendFrame(m_Unsolicited.front(), nowUs);
}

void CBoxSim::DropLinkState() {
    m_Unsolicited.clear();
    m_bOutstanding = false;
    ++m_nGeneration;
    for (auto it = m_Timers.begin(); it != m_Timers.end();) {
        it = it->second.generation != 0 ? m_Timers.erase(it) : std::next(it);
    }
}

void CBoxSim::OnLineOpened(uint64_t nowUs) {
    m_Log.Line(nowUs, "NOTE", "line opened");
    m_Parser.Reset();
    m_Last = LastCommand();
    Disconnect(nowUs);
}

std::optional<uint64_t> CBoxSim::NextDeadline() const {
    if (m_bClosed) return std::nullopt;
    std::optional<uint64_t> next;
    if (!m_Timers.empty()) next = m_Timers.begin()->first;
    if (m_bOutstanding && !m_bSilent) {
        const uint64_t resend = m_sentAtUs + uint64_t{m_Settings.resendMs} * 1000;
        if (!next || resend < *next) next = resend;
    }
    return next;
}

void CBoxSim::OnTimer(uint64_t nowUs) {
    while (!m_bClosed && !m_Timers.empty() && m_Timers.begin()->first <= nowUs) {
        auto it = m_Timers.begin();
        Timer timer = std::move(it->second);
        m_Timers.erase(it);
        if (timer.generation == 0 || timer.generation == m_nGeneration) timer.action(nowUs);
    }
    if (!m_bClosed && !m_bSilent && m_bOutstanding && !m_Unsolicited.empty() &&
        nowUs >= m_sentAtUs + uint64_t{m_Settings.resendMs} * 1000) {
        m_sentAtUs = nowUs;
        SendFrame(m_Unsolicited.front(), nowUs, "resent");
    }
}

}  // namespace boxsim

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
    : m_settings(settings),
      m_kline(std::move(vehicle), settings.klineTiming),
      m_faults(std::move(faults)),
      m_log(log),
      m_line(line),
      m_memory(1024, 0) {
    ResetConfig();
}

void CBoxSim::At(uint64_t timeUs, std::function<void(uint64_t)> action, bool cancelledByReset) {
    m_timers.emplace(timeUs, Timer{std::move(action), cancelledByReset ? m_generation : 0});
}

void CBoxSim::OnBytes(const uint8_t* data, size_t size, uint64_t nowUs) {
    if (m_closed) return;
    m_parser.Feed(data, size);
    CLinkFrame frame;
    while (!m_closed && m_parser.Next(&frame)) {
        if (m_parser.DroppedFrames() != m_badFrames) {
            m_badFrames = m_parser.DroppedFrames();
            m_log.Line(nowUs, kFromPc, "(bad frame skipped)");
        }
        ReceiveFrame(frame, nowUs);
    }
    if (!m_closed && m_parser.DroppedFrames() != m_badFrames) {
        m_badFrames = m_parser.DroppedFrames();
        m_log.Line(nowUs, kFromPc, "(bad frame skipped)");
    }
    // What the commands made due now (vehicle answers without K-line timing) follows their replies.
    OnTimer(nowUs);
}

void CBoxSim::ReceiveFrame(const CLinkFrame& frame, uint64_t nowUs) {
    const std::vector<uint8_t> wire = Wire(frame);
    if (m_silent) {
        m_log.Bytes(nowUs, kFromPc, wire, "ignored, silent");
        return;
    }
    const FaultDecision fault = m_faults.Next(Direction::kPcToBox, frame.Command);
    switch (fault.action) {
        case FaultAction::kDrop:
            m_log.Bytes(nowUs, kFromPc, wire, "dropped");
            return;
        case FaultAction::kCorrupt:
            // A spoiled checksum never passes the box's parser, so the frame is lost.
            m_log.Bytes(nowUs, kFromPc, wire, "corrupted");
            return;
        case FaultAction::kDelay:
            m_log.Bytes(nowUs, kFromPc, wire, "delayed " + std::to_string(fault.delayMs) + " ms");
            At(
                nowUs + uint64_t{fault.delayMs} * 1000, [this, frame](uint64_t t) { HandleFrame(frame, t); },
                false);
            return;
        case FaultAction::kDuplicate:
            m_log.Bytes(nowUs, kFromPc, wire);
            HandleFrame(frame, nowUs);
            m_log.Bytes(nowUs, kFromPc, wire, "duplicate");
            HandleFrame(frame, nowUs);
            return;
        case FaultAction::kSilent:
            m_log.Bytes(nowUs, kFromPc, wire, "ignored, silent");
            m_log.Line(nowUs, "FAULT", "box goes silent");
            m_silent = true;
            return;
        case FaultAction::kClose:
            m_log.Bytes(nowUs, kFromPc, wire);
            HandleFrame(frame, nowUs);
            CloseLine(nowUs);
            return;
        case FaultAction::kNone:
            break;
    }
    m_log.Bytes(nowUs, kFromPc, wire);
    HandleFrame(frame, nowUs);
}

void CBoxSim::HandleFrame(const CLinkFrame& frame, uint64_t nowUs) {
    if (m_closed || m_silent) return;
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
    if (m_last.valid && m_last.wire == wire) {
        // The PC did not get the answer and sent the same frame again.
        if (m_last.answered) {
            m_log.Line(nowUs, "REPEAT", name + " (answered again, not executed)");
            SendFrame(m_last.reply, nowUs, "repeat");
        } else {
            m_log.Line(nowUs, "REPEAT", name + " (answer still pending)");
        }
        return;
    }
    m_log.Line(nowUs, "EXEC", name);
    ++m_executed[frame.Command];
    m_last.valid = true;
    m_last.wire = wire;
    m_last.answered = false;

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
        if (m_last.valid && m_last.wire == wire) {
            m_last.answered = true;
            m_last.reply = out;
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
            m_log.Line(nowUs, "NOTE", "short refusal from the PC ignored");
            return;
        }
        if (answered == 0xFF) {
            m_log.Line(nowUs, "NOTE", "line-error refusal from the PC");
            return;
        }
    }
    if (!m_outstanding || m_unsolicited.empty() || m_unsolicited.front().Command != answered) {
        m_log.Line(nowUs, "NOTE", "answer to no outstanding frame ignored");
        return;
    }
    if (refusal) {
        // The PC has seen the frame and will not take it (its queue is full): it is not sent again.
        m_log.Line(nowUs, "NOTE", "PC refused " + Hex2(answered) + " with status " + std::to_string(status));
    }
    m_unsolicited.pop_front();
    m_outstanding = false;
    SendNextUnsolicited(nowUs);
}

void CBoxSim::SendFrame(CLinkFrame frame, uint64_t nowUs, const std::string& tag) {
    if (m_closed || m_silent) return;
    std::vector<uint8_t> wire = frame.Encode();
    if (wire.empty()) {
        m_log.Line(nowUs, "NOTE", "frame too long, not sent");
        return;
    }
    const FaultDecision fault = m_faults.Next(Direction::kBoxToPc, frame.Command);
    const std::string sep = tag.empty() ? "" : ", ";
    switch (fault.action) {
        case FaultAction::kDrop:
            m_log.Bytes(nowUs, kToPc, wire, tag + sep + "dropped");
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
                    if (!m_closed && !m_silent) WriteWire(wire, t, delayed);
                },
                false);
            return;
        }
        case FaultAction::kDuplicate:
            WriteWire(wire, nowUs, tag);
            WriteWire(wire, nowUs, tag + sep + "duplicate");
            return;
        case FaultAction::kSilent:
            m_log.Bytes(nowUs, kToPc, wire, tag + sep + "not sent, silent");
            m_log.Line(nowUs, "FAULT", "box goes silent");
            m_silent = true;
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
    m_log.Bytes(nowUs, kToPc, wire, tag);
    m_line.Write(wire);
}

void CBoxSim::CloseLine(uint64_t nowUs) {
    if (m_closed) return;
    m_log.Line(nowUs, "FAULT", "line closed");
    m_closed = true;
    m_timers.clear();
    m_line.Close();
}

void CBoxSim::QueueUnsolicited(const CLinkFrame& frame, uint64_t nowUs) {
    m_unsolicited.push_back(frame);
    if (!m_outstanding) SendNextUnsolicited(nowUs);
}

void CBoxSim::SendNextUnsolicited(uint64_t nowUs) {
    if (m_outstanding || m_unsolicited.empty()) return;
    m_boxSequence = static_cast<uint8_t>((m_boxSequence + 1) & 7);
    m_unsolicited.front().Sequence = m_boxSequence;
    m_outstanding = true;
    m_sentAtUs = nowUs;
    SendFrame(m_unsolicited.front(), nowUs);
}

void CBoxSim::DropLinkState() {
    m_unsolicited.clear();
    m_outstanding = false;
    ++m_generation;
    for (auto it = m_timers.begin(); it != m_timers.end();) {
        it = it->second.generation != 0 ? m_timers.erase(it) : std::next(it);
    }
}

void CBoxSim::OnLineOpened(uint64_t nowUs) {
    m_log.Line(nowUs, "NOTE", "line opened");
    m_parser.Reset();
    m_last = LastCommand();
    Disconnect(nowUs);
}

std::optional<uint64_t> CBoxSim::NextDeadline() const {
    if (m_closed) return std::nullopt;
    std::optional<uint64_t> next;
    if (!m_timers.empty()) next = m_timers.begin()->first;
    if (m_outstanding && !m_silent) {
        const uint64_t resend = m_sentAtUs + uint64_t{m_settings.resendMs} * 1000;
        if (!next || resend < *next) next = resend;
    }
    return next;
}

void CBoxSim::OnTimer(uint64_t nowUs) {
    while (!m_closed && !m_timers.empty() && m_timers.begin()->first <= nowUs) {
        auto it = m_timers.begin();
        Timer timer = std::move(it->second);
        m_timers.erase(it);
        if (timer.generation == 0 || timer.generation == m_generation) timer.action(nowUs);
    }
    if (!m_closed && !m_silent && m_outstanding && !m_unsolicited.empty() &&
        nowUs >= m_sentAtUs + uint64_t{m_settings.resendMs} * 1000) {
        m_sentAtUs = nowUs;
        SendFrame(m_unsolicited.front(), nowUs, "resent");
    }
}

}  // namespace boxsim

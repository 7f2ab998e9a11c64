// The simulated adapter on CAN (ISO 15765-4, 11-bit ids, 500 or 250 kbit/s): requests go out as
// single frames, answers are segmented by their nodes, the adapter sends the flow control and prints
// each frame as its formatting settings say.
#include <algorithm>
#include <cstdio>

#include "elmlink/elm_can.h"
#include "elmlink/elm_commands.h"
#include "tools/elmsim/elm_sim.h"

namespace elmsim {

namespace {

// A frame with eight data bytes and an 11-bit id, stuff bits included, at 500 kbit/s.
constexpr uint64_t kCanFrameUsAt500 = 250;
// When the first node answers after the request, and how much later each further node does.
constexpr uint64_t kNodeAnswerUs = 2000;
constexpr uint64_t kNodeStaggerUs = 300;
constexpr uint8_t kPadding = 0x55;

struct FrameEvent {
    uint64_t atUs;
    uint32_t id;
    size_t index;   // in its message: 0 single or first frame
    size_t length;  // of the whole message
    std::vector<uint8_t> frame;
};

}  // namespace

bool CElmSim::IsCanProtocol() const {
    return m_nProtocol == elm::kProtocolCan11At500 || m_nProtocol == elm::kProtocolCan11At250;
}

uint64_t CElmSim::CanFrameUs() const {
    return m_nProtocol == elm::kProtocolCan11At250 ? 2 * kCanFrameUsAt500 : kCanFrameUsAt500;
}

std::vector<std::string> CElmSim::CanFrameLines(uint32_t id, const std::vector<uint8_t>& frame, size_t index,
                                                size_t length) const {
    if (m_bHeaders) return {elm::FormatCanLine(id, frame, m_bSpaces)};
    if (!m_canFormat) return {elm::FormatHex(frame, m_bSpaces)};
    // Formatted without headers: a single frame's data alone; a long message as its length, then
    // each frame's data after its number and a colon.
    if (length <= elm::kCanSingleFrameData) {
        return {
            elm::FormatHex(std::vector<uint8_t>(frame.begin() + 1, frame.begin() + 1 + length), m_bSpaces)};
    }
    const size_t start = index == 0 ? 2 : 1;
    const size_t before = index == 0 ? 0 : 6 + (index - 1) * 7;
    const size_t n = std::min(frame.size() - start, length - before);
    char number[8];
    std::snprintf(number, sizeof number, "%X:", static_cast<unsigned>(index & 0xF));
    std::string line = number;
    if (m_bSpaces) line.push_back(' ');
    line += elm::FormatHex(std::vector<uint8_t>(frame.begin() + start, frame.begin() + start + n), m_bSpaces);
    if (index != 0) return {line};
    char total[24];
    std::snprintf(total, sizeof total, "%03zX", length);
    return {total, line};
}

void CElmSim::RunCanRequest(const std::vector<uint8_t>& data, unsigned answers, uint64_t nowUs) {
    uint64_t t = nowUs;
    if (!m_canNodes) {
        // Nobody on the bus acknowledges the frame.
        m_Log.Line(t, "NOTE", "no CAN nodes on this vehicle");
        SayLine(t, elm::kCanError);
        if (m_autoProtocol) m_nProtocol = elm::kProtocolAuto;
        Prompt(t);
        return;
    }
    if (data.size() > elm::kCanSingleFrameData) {
        SayLine(t, elm::kAnswerUnknown);
        Prompt(t);
        return;
    }
    uint32_t id = elm::kCanFunctionalId;
    if (m_Header.size() == 2) id = (uint32_t{m_Header[0]} << 8 | m_Header[1]) & elm::kCanMaxId;
    if (m_Header.size() == 3) id = (uint32_t{m_Header[1]} << 8 | m_Header[2]) & elm::kCanMaxId;
    const bool timing = m_Settings.klineTiming;
    const uint64_t frameUs = CanFrameUs();
    m_Log.Line(t, "CAN>", elm::FormatCanLine(id, elm::SegmentIsoTp(data, kPadding).front(), true));
    const uint64_t sentUs = t + frameUs;

    // Every node's frames on one time line: its first frame, the adapter's flow control, then its
    // consecutive frames back to back (block size and separation time 0); frames of several nodes
    // share the bus and so interleave.
    std::vector<FrameEvent> events;
    const std::vector<CanAnswer> replies = m_canNodes(id, data);
    for (size_t node = 0; node < replies.size(); ++node) {
        const CanAnswer& r = replies[node];
        const std::vector<std::vector<uint8_t>> frames = elm::SegmentIsoTp(r.data, kPadding);
        uint64_t at = sentUs + (r.delayUs ? r.delayUs : kNodeAnswerUs + node * kNodeStaggerUs);
        for (size_t i = 0; i < frames.size(); ++i) {
            events.push_back(FrameEvent{at, r.id, i, r.data.size(), frames[i]});
            // After the first frame the adapter's flow control takes the bus once.
            at += i == 0 && frames.size() > 1 ? 2 * frameUs : frameUs;
        }
    }
    std::stable_sort(events.begin(), events.end(),
                     [](const FrameEvent& a, const FrameEvent& b) { return a.atUs < b.atUs; });

    uint64_t last = sentUs;
    unsigned counted = 0;
    const uint64_t timeoutUs = uint64_t{m_nTimeout} * elm::kTimeoutUnitMs * 1000;
    for (const FrameEvent& e : events) {
        const uint64_t gap = e.atUs > last ? e.atUs - last : 0;
        if (gap > timeoutUs) break;
        m_longestWaitUs = std::max(m_longestWaitUs, std::min(gap, timeoutUs));
        const uint64_t shownAt = timing ? e.atUs : t;
        m_Log.Line(shownAt, "CAN<", elm::FormatCanLine(e.id, e.frame, true));
        if (e.index == 0 && e.length > elm::kCanSingleFrameData)
            m_Log.Line(
                shownAt, "CAN>",
                elm::FormatCanLine(e.id - elm::kCanAnswerOffset, {0x30, 0, 0}, true) + " (flow control)");
        for (const std::string& line : CanFrameLines(e.id, e.frame, e.index, e.length))
            SayLine(shownAt, line);
        last = e.atUs;
        ++counted;
        if (answers > 0 && counted >= answers) break;
    }
    uint64_t end = timing ? last : t;
    if (counted == 0) {
        end = timing ? sentUs + timeoutUs : t;
        SayLine(end, elm::kAnswerNoData);
    } else if ((answers == 0 || counted < answers) && timing) {
        end += AnswerWaitUs();
    }
    Prompt(end);
}

}  // namespace elmsim

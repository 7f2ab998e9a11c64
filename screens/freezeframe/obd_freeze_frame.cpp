#include "screens/freezeframe/obd_freeze_frame.h"

#include <algorithm>

namespace {

constexpr std::uint8_t kFreezeFrameAnswer = 0x42;
constexpr std::uint8_t kPidFrameDtc = 0x02;
constexpr std::uint8_t kFrameZero = 0;
constexpr std::size_t kAnswerHead = 3;  // 42 PID frame

bool IsBitmapPid(unsigned pid) {
    return pid % 0x20 == 0;
}

}  // namespace

void CObdFreezeFrameReader::Restart() {
    m_Reading.clear();
    m_nBitmap = 0;
    m_bValues = false;
    m_StepPids = {kPidFrameDtc, 0x00};
}

OBD_FREEZE_FRAME* CObdFreezeFrameReader::FrameOf(std::uint32_t ecu) {
    for (OBD_FREEZE_FRAME& f : m_Reading)
        if (f.nEcu == ecu) return &f;
    return nullptr;
}

bool CObdFreezeFrameReader::Take(const std::vector<OBD_ANSWER>& answers) {
    if (m_StepPids.empty()) return true;
    for (const OBD_ANSWER& a : answers) {
        // Only frame 0 is asked; another frame's or service's answer is not this read's.
        if (a.data.size() < kAnswerHead || a.data[0] != kFreezeFrameAnswer || a.data[2] != kFrameZero)
            continue;
        const std::uint8_t pid = a.data[1];
        if (std::find(m_StepPids.begin(), m_StepPids.end(), pid) == m_StepPids.end()) continue;
        OBD_FREEZE_FRAME* frame = FrameOf(a.nEcu);
        if (pid == kPidFrameDtc) {
            if (a.data.size() < kAnswerHead + 2) continue;
            if (frame == nullptr) {
                m_Reading.push_back({});
                frame = &m_Reading.back();
                frame->nEcu = a.nEcu;
            }
            frame->wDtc = static_cast<std::uint16_t>(a.data[3] << 8 | a.data[4]);
            continue;
        }
        // An ECU that did not name the frame's DTC has no frame to show.
        if (frame == nullptr) continue;
        if (IsBitmapPid(pid)) {
            DecodeSupportedPids(a.data, frame->Pids);
            continue;
        }
        frame->Data[pid].assign(a.data.begin() + kAnswerHead, a.data.end());
    }
    if (!m_bValues && NextBitmap()) return false;
    if (!m_bValues) {
        // The values every ECU's frame names, as far as they are wanted.
        m_bValues = true;
        m_StepPids.clear();
        for (unsigned pid = 1; pid < 256; ++pid) {
            if (IsBitmapPid(pid) || pid == kPidFrameDtc || !m_Wanted.test(pid)) continue;
            for (const OBD_FREEZE_FRAME& f : m_Reading)
                if (f.wDtc != 0 && f.Pids.test(pid)) {
                    m_StepPids.push_back(static_cast<std::uint8_t>(pid));
                    break;
                }
        }
        if (!m_StepPids.empty()) return false;
    }
    Finish();
    return true;
}

bool CObdFreezeFrameReader::NextBitmap() {
    const unsigned next = m_nBitmap + 0x20u;
    if (next > 0xE0) return false;
    // Bitmap n names whether bitmap n + 0x20 is there; it is asked where any ECU's frame says so.
    const bool named = std::any_of(m_Reading.begin(), m_Reading.end(), [next](const OBD_FREEZE_FRAME& f) {
        return f.wDtc != 0 && f.Pids.test(next);
    });
    if (!named) return false;
    m_nBitmap = static_cast<std::uint8_t>(next);
    m_StepPids = {m_nBitmap};
    return true;
}

void CObdFreezeFrameReader::Finish() {
    std::sort(m_Reading.begin(), m_Reading.end(),
              [](const OBD_FREEZE_FRAME& a, const OBD_FREEZE_FRAME& b) { return a.nEcu < b.nEcu; });
    m_Frames = std::move(m_Reading);
    m_Reading.clear();
    m_StepPids.clear();
}

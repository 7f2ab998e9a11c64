// Generic OBD-II freeze frame 0 of every ECU that answers (service 0x02): the
// DTC that stored the frame (PID 0x02), the frame's supported-PID bitmaps and
// the supported PIDs' data, read in steps of functional requests.
// Error rule of the screens (see freeze_frame_logic.h); answers that cannot be
// used are skipped, never trusted.
#ifndef QUENTA_SCREENS_FREEZEFRAME_OBD_FREEZE_FRAME_H
#define QUENTA_SCREENS_FREEZEFRAME_OBD_FREEZE_FRAME_H

#include <bitset>
#include <cstdint>
#include <map>
#include <vector>

#include "core/comm/obd_messages.h"

// One ECU's frame 0 as it answered.
struct OBD_FREEZE_FRAME {
    std::uint32_t nEcu = 0;
    std::uint16_t wDtc = 0;                                  // 0: no frame stored
    std::bitset<256> Pids;                                   // what the frame's bitmaps name
    std::map<std::uint8_t, std::vector<std::uint8_t>> Data;  // PID -> the bytes after PID and frame
};

class CObdFreezeFrameReader {
public:
    // `wanted`: the PIDs worth reading (those the program has items for).
    explicit CObdFreezeFrameReader(const std::bitset<256>& wanted = {}) : m_Wanted(wanted) {}
    void SetWanted(const std::bitset<256>& wanted) { m_Wanted = wanted; }

    // Starts a new read from the DTC step; the frames of the last whole read stay.
    void Restart();
    // The PIDs of the current step, each asked as 02 <PID> 00; empty when the read is whole.
    const std::vector<std::uint8_t>& StepPids() const { return m_StepPids; }
    // Takes the current step's answers (every ECU's). True when the read is whole:
    // Frames() then holds it.
    bool Take(const std::vector<OBD_ANSWER>& answers);
    // The ECUs that answered PID 0x02 in the last whole read, by address.
    const std::vector<OBD_FREEZE_FRAME>& Frames() const { return m_Frames; }

private:
    OBD_FREEZE_FRAME* FrameOf(std::uint32_t ecu);
    bool NextBitmap();
    void Finish();

    std::bitset<256> m_Wanted;
    std::vector<OBD_FREEZE_FRAME> m_Reading;
    std::vector<OBD_FREEZE_FRAME> m_Frames;
    std::vector<std::uint8_t> m_StepPids;
    std::uint8_t m_nBitmap = 0;
    bool m_bValues = false;
};

#endif

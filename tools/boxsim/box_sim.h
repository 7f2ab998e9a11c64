// The simulated interface box: reads link frames from the PC, carries out each command once,
// answers it, and sends the vehicle's answers as unsolicited 0x40 frames, one outstanding at a
// time, resent until the PC acknowledges it. A command that arrives again with the same sequence
// bits and bytes is answered again without being carried out a second time.
//
// The box is driven from one thread: bytes in (OnBytes), time passing (OnTimer), bytes out
// through IBoxLine. Times are microseconds on one monotonic clock.
// Error rule of the simulator: option and fault-rule parsers answer bool with an error text, which
// main prints on stderr before exiting 1 (2 for bad usage); nothing is thrown.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "passthru/link_frame.h"
#include "tools/boxsim/fault_plan.h"
#include "tools/boxsim/frame_log.h"
#include "tools/boxsim/kline_bus.h"

namespace boxsim {

// The line to the PC.
class IBoxLine {
public:
    virtual ~IBoxLine() = default;
    virtual void Write(const std::vector<uint8_t>& bytes) = 0;
    virtual void Close() = 0;
};

struct BoxSettings {
    bool klineTiming = false;
    uint32_t resendMs = 200;  // an unacknowledged unsolicited frame goes again after this
    std::string firmware = "BOXSIM 01.00";
    uint32_t batteryMv = 12600;
};

class CBoxSim {
public:
    CBoxSim(const BoxSettings& settings, std::unique_ptr<ecusim::VehicleSim> vehicle, CFaultPlan faults,
            CFrameLog& log, IBoxLine& line);

    void OnBytes(const uint8_t* data, size_t size, uint64_t nowUs);
    void OnTimer(uint64_t nowUs);
    // The earliest time OnTimer has work, if any.
    std::optional<uint64_t> NextDeadline() const;
    // A new peer on the line (a socket accepted): forget half frames and the link state.
    void OnLineOpened(uint64_t nowUs);

    bool LineClosed() const { return m_bClosed; }
    bool Connected() const { return m_bConnected; }
    // How often a command was carried out (resends that were only answered again do not count).
    uint32_t Executed(uint8_t command) const { return m_Executed[command]; }
    size_t PendingUnsolicited() const { return m_Unsolicited.size(); }
    CKLineBus& KLine() { return m_KLine; }

private:
    struct Reply {
        bool refuse = false;
        uint32_t code = 0;
        std::vector<uint8_t> data;
        uint64_t delayUs = 0;
    };
    struct LastCommand {
        bool valid = false;
        std::vector<uint8_t> wire;  // the command as it came, sequence bits included
        bool answered = false;
        CLinkFrame reply;
    };

    // Link layer (box_sim.cpp).
    void ReceiveFrame(const CLinkFrame& frame, uint64_t nowUs);
    void HandleFrame(const CLinkFrame& frame, uint64_t nowUs);
    void HandleCommand(const CLinkFrame& frame, uint64_t nowUs);
    void HandlePcAnswer(const CLinkFrame& frame, uint64_t nowUs);
    void SendFrame(CLinkFrame frame, uint64_t nowUs, const std::string& tag = std::string());
    void WriteWire(const std::vector<uint8_t>& wire, uint64_t nowUs, const std::string& tag);
    void CloseLine(uint64_t nowUs);
    void QueueUnsolicited(const CLinkFrame& frame, uint64_t nowUs);
    void SendNextUnsolicited(uint64_t nowUs);
    void DropLinkState();
    void At(uint64_t timeUs, std::function<void(uint64_t)> action, bool cancelledByReset);

    // Commands (box_command_set.cpp).
    Reply Execute(const CLinkFrame& frame, uint64_t nowUs);
    Reply Connect(const CLinkFrame& frame, uint64_t nowUs);
    Reply Transmit(const CLinkFrame& frame, uint64_t nowUs);
    Reply GetConfig(const CLinkFrame& frame);
    Reply SetConfig(const CLinkFrame& frame);
    Reply FiveBaudInit(const CLinkFrame& frame, uint64_t nowUs);
    Reply FastInit(const CLinkFrame& frame, uint64_t nowUs);
    Reply Vendor(const CLinkFrame& frame);
    void Disconnect(uint64_t nowUs);
    void DeliverVehicleMessage(const std::vector<uint8_t>& message, uint32_t rxStatus, uint64_t nowUs);
    void ApplyTiming();
    // Notes every ECU session that ended by P3max since the last call.
    void LogSessionTimeouts(uint64_t nowUs);
    void ResetConfig();

    BoxSettings m_Settings;
    CKLineBus m_KLine;
    CFaultPlan m_Faults;
    CFrameLog& m_Log;
    IBoxLine& m_Line;
    CLinkFrameParser m_Parser{kLinkMaxData};
    uint32_t m_badFrames = 0;

    bool m_bClosed = false;
    bool m_bSilent = false;
    LastCommand m_Last;
    uint32_t m_Executed[256] = {};

    // Unsolicited frames: the first is outstanding once sent.
    std::deque<CLinkFrame> m_Unsolicited;
    bool m_bOutstanding = false;
    uint64_t m_sentAtUs = 0;
    uint8_t m_boxSequence = 0;

    struct Timer {
        std::function<void(uint64_t)> action;
        uint64_t generation = 0;  // 0: survives a link reset
    };
    std::multimap<uint64_t, Timer> m_Timers;
    uint64_t m_nGeneration = 1;

    // Vehicle connection.
    bool m_bConnected = false;
    bool m_bSession = false;
    uint32_t m_protocolId = 0;
    uint32_t m_connectFlags = 0;
    std::map<uint32_t, uint32_t> m_Config;
    std::vector<uint8_t> m_Memory;  // the box's maintenance memory (vendor commands)
};

}  // namespace boxsim

// The simulated ELM327-family adapter: reads command lines from the PC, answers them as the
// adapter's data sheet describes, and carries vehicle requests to the simulated K-line (the same
// K-line and ECUs as boxsim's) with the adapter's bus initiation, answer collection and time-outs,
// or to the CAN nodes (ISO 15765-4, 11-bit) with the adapter's segmentation and flow control.
//
// Driven from one thread like the box simulator: bytes in (OnBytes), time passing (OnTimer), bytes
// out through boxsim::IBoxLine. Times are microseconds on one monotonic clock.
// Error rule: option and fault-rule parsers answer bool with an error text; nothing is thrown.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tools/boxsim/box_sim.h"
#include "tools/boxsim/frame_log.h"
#include "tools/boxsim/kline_bus.h"

namespace elmsim {

// What differs between the adapters on the market.
struct AdapterProfile {
    std::string Name;            // option value
    std::string Identity;        // ATI and the reset banner
    bool FastInit = true;        // ATFI
    bool IsoInitAddress = true;  // ATIIA
    std::string StnIdentity;     // STI; empty: "?"
    uint32_t ResetMs = 300;      // ATZ takes this long
    uint32_t BlankLines = 0;     // extra blank lines before every answer
};

// "v1.4b", "v1.5-clone", "v2.1", "stn"; null for another name.
const AdapterProfile* FindProfile(const std::string& name);
std::string ProfileNames();

enum class FaultAction : uint8_t {
    kSilent,   // from this command line on nothing is answered
    kGarbled,  // the answer's characters are spoiled (the prompt still comes)
    kDropped,  // the line is lost: no answer, no prompt
    kPulled,   // the line is closed (the adapter was pulled)
};

// Command lines number `first` to `first + count - 1` (counting vehicle requests only when
// `dataOnly`) get `action`.
struct FaultRule {
    FaultAction action = FaultAction::kDropped;
    uint32_t first = 1;
    uint32_t count = 1;
    bool dataOnly = false;
};
// "ACTION,N[,count=K][,data]" with ACTION silent|garbled|dropped|pulled.
bool ParseFaultRule(const std::string& text, FaultRule& rule, std::string& error);

// One CAN node's answer to a request: its CAN id and the whole message (segmented on the bus).
struct CanAnswer {
    uint32_t id = 0;
    std::vector<uint8_t> data;
    uint64_t delayUs = 0;  // after the request (or the node's previous answer)
};
// The CAN nodes of the vehicle: the answers to a request sent to `id` (0x7DF: every OBD node).
// Unset: the vehicle has no CAN.
using CanNodes = std::function<std::vector<CanAnswer>(uint32_t id, const std::vector<uint8_t>& data)>;

struct SimSettings {
    AdapterProfile profile;
    bool klineTiming = false;  // bus frames and bytes, P2, P3 and the serial line's own rate take time
    uint32_t serialBaud = 38400;
    uint32_t batteryMv = 12600;
};

class CElmSim {
public:
    CElmSim(const SimSettings& settings, std::unique_ptr<ecusim::VehicleSim> vehicle,
            std::vector<FaultRule> faults, boxsim::CFrameLog& log, boxsim::IBoxLine& line);

    void OnBytes(const uint8_t* data, size_t size, uint64_t nowUs);
    void OnTimer(uint64_t nowUs);
    std::optional<uint64_t> NextDeadline() const;
    // A new peer on the line (a socket accepted): a half line is forgotten, the adapter keeps its
    // settings as a powered adapter does.
    void OnLineOpened(uint64_t nowUs);
    bool LineClosed() const { return m_bClosed; }
    boxsim::CKLineBus& KLine() { return m_KLine; }
    // Another set of CAN nodes than the vehicle's OBD-II ECUs (which answer when it has any).
    void SetCanNodes(CanNodes nodes) { m_canNodes = std::move(nodes); }

private:
    struct Output {
        uint64_t atUs;
        std::string text;
        bool prompt;  // the answer ends here
    };

    void RunLine(const std::string& line, uint64_t nowUs);
    void RunCommand(const std::string& normalised, uint64_t nowUs);
    void RunRequest(const std::vector<uint8_t>& data, unsigned answers, uint64_t nowUs);
    bool InitBus(uint64_t* t);
    // CAN (elm_sim_can.cpp).
    bool IsCanProtocol() const;
    void RunCanRequest(const std::vector<uint8_t>& data, unsigned answers, uint64_t nowUs);
    // The lines one received frame prints as, after the formatting settings (ATH, ATCAF, ATS).
    std::vector<std::string> CanFrameLines(uint32_t id, const std::vector<uint8_t>& frame, size_t index,
                                           size_t length) const;
    uint64_t CanFrameUs() const;
    uint64_t AnswerWaitUs() const;
    void Say(uint64_t atUs, const std::string& text);
    void SayLine(uint64_t atUs, const std::string& text) { Say(atUs, text + Eol()); }
    void Prompt(uint64_t atUs);
    void Stop(uint64_t nowUs);
    void ResetSettings();
    std::string Eol() const { return m_bLinefeeds ? "\r\n" : "\r"; }
    std::string AnswerLine(const std::vector<uint8_t>& message) const;
    std::vector<uint8_t> RequestMessage(const std::vector<uint8_t>& data) const;
    uint64_t SerialUs(size_t chars) const;
    void SendWakeup(uint64_t nowUs);
    std::optional<FaultAction> FaultFor(bool data);

    SimSettings m_Settings;
    boxsim::CKLineBus m_KLine;
    std::vector<FaultRule> m_Faults;
    boxsim::CFrameLog& m_Log;
    boxsim::IBoxLine& m_Line;

    bool m_bClosed = false;
    bool m_bSilent = false;
    bool m_bGarble = false;
    uint32_t m_nLines = 0;
    uint32_t m_dataLines = 0;
    std::string m_strInput;
    std::string m_lastLine;
    std::deque<Output> m_Output;
    uint64_t m_serialFreeUs = 0;

    // Settings the host changes.
    bool m_bEcho = true;
    bool m_bLinefeeds = true;
    bool m_bSpaces = true;
    bool m_bHeaders = false;
    bool m_allowLong = false;
    unsigned m_nProtocol = 0;
    bool m_autoProtocol = true;
    std::vector<uint8_t> m_Header;  // empty: the protocol's default
    uint8_t m_initAddress = 0x33;
    uint8_t m_nTimeout = 0x32;
    unsigned m_nAdaptive = 1;
    std::vector<uint8_t> m_Wakeup;  // empty: the protocol's default
    uint8_t m_wakeupInterval = 0x92;
    bool m_keyWordCheck = true;
    bool m_canFormat = true;
    CanNodes m_canNodes;

    // Bus state.
    bool m_busUp = false;
    uint8_t m_key1 = 0;
    uint8_t m_key2 = 0;
    uint64_t m_lastBusUs = 0;
    uint64_t m_longestWaitUs = 0;
};

}  // namespace elmsim

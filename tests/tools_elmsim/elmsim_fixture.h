// The simulated adapter driven in-process: what it writes to the PC is captured, a command line is
// sent and simulated time passes until the prompt.
#pragma once

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "tools/elmsim/elm_sim.h"

namespace elmsimtest {

class CCapturedLine : public boxsim::IBoxLine {
public:
    void Write(const std::vector<uint8_t>& bytes) override { m_text.append(bytes.begin(), bytes.end()); }
    void Close() override { m_bClosed = true; }
    std::string Take() {
        std::string t;
        t.swap(m_text);
        return t;
    }
    bool Closed() const { return m_bClosed; }

private:
    std::string m_text;
    bool m_bClosed = false;
};

// Lets simulated time pass until the prompt (or 10 s); what came, and nowUs moved on.
inline std::string RunToPrompt(elmsim::CElmSim& sim, CCapturedLine& line, uint64_t& nowUs) {
    std::string out;
    const uint64_t end = nowUs + 10000000;
    while (out.find('>') == std::string::npos && nowUs < end) {
        const std::optional<uint64_t> next = sim.NextDeadline();
        nowUs = next && *next > nowUs ? std::min(*next, end) : nowUs + 1000;
        sim.OnTimer(nowUs);
        out += line.Take();
    }
    return out;
}

// Sends a command line (CR added) and runs to the prompt.
inline std::string SayToPrompt(elmsim::CElmSim& sim, CCapturedLine& line, uint64_t& nowUs,
                               const std::string& text) {
    const std::string bytes = text + "\r";
    sim.OnBytes(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), nowUs);
    return RunToPrompt(sim, line, nowUs);
}

}  // namespace elmsimtest

// Scripted faults on the box line: which frames to drop, corrupt, delay or duplicate, when to go
// silent and when to close the line.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace boxsim {

enum class Direction : uint8_t { kPcToBox, kBoxToPc };

enum class FaultAction : uint8_t {
    kNone,
    kDrop,       // the frame is lost
    kCorrupt,    // the frame's checksum is spoiled
    kDelay,      // the frame travels `delayMs` later
    kDuplicate,  // the frame travels twice
    kSilent,     // from this frame on the box neither reads nor writes
    kClose,      // the line is closed once this frame has been handled
};

// One rule: frames number `first` to `first + count - 1` in `direction`, counted among the frames
// whose command is `command` (every frame when unset), get `action`.
struct FaultRule {
    FaultAction action = FaultAction::kNone;
    Direction direction = Direction::kPcToBox;
    uint32_t first = 1;
    uint32_t count = 1;
    std::optional<uint8_t> command;
    uint32_t delayMs = 0;
};

// Parses "ACTION,DIR,N[,cmd=XX][,count=K][,ms=M]" with ACTION drop|corrupt|delay|dup|silent|close and
// DIR pc (frames from the PC) or box (frames to the PC). False with a message on bad text.
bool ParseFaultRule(const std::string& text, FaultRule& rule, std::string& error);

const char* FaultActionName(FaultAction action);

struct FaultDecision {
    FaultAction action = FaultAction::kNone;
    uint32_t delayMs = 0;
};

class CFaultPlan {
public:
    CFaultPlan() = default;
    explicit CFaultPlan(std::vector<FaultRule> rules);

    // Counts one frame of `direction` with `command` and tells what happens to it. The first
    // rule that covers the frame wins.
    FaultDecision Next(Direction direction, uint8_t command);

private:
    struct Entry {
        FaultRule rule;
        uint32_t seen = 0;
    };
    std::vector<Entry> m_Entries;
};

}  // namespace boxsim

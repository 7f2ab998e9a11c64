// The ecusim program's command line and the lines it reads from standard input, parsed apart from
// the program so that tests and the fuzz target reach them.
// Error rule: the argument parser answers bool with an error text; a line that is no command
// parses to nothing. Nothing is thrown.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ecusim {

struct ConsoleArgs {
    bool help = false;
    bool p3max = true;  // false: --no-p3max
    std::string vehicleFile;
    std::string descriptionsDir;
};

// [--no-p3max] VEHICLE-FILE [DESCRIPTIONS-FOLDER], or --help / -h alone.
bool ParseConsoleArgs(const std::vector<std::string>& args, ConsoleArgs& out, std::string& error);
extern const char* const kConsoleUsage;

enum class ConsoleVerb : uint8_t {
    kBlank,     // nothing to do
    kWait,      // move the clock on by waitMs
    kFastInit,  // bytes: the startCommunication message without its checksum
    kFiveBaud,  // bytes[0]: the address
    kCan,       // bytes: an OBD-II request to canId
    kKLine,     // bytes: a K-line message without its checksum
};

struct ConsoleCommand {
    ConsoleVerb verb = ConsoleVerb::kBlank;
    uint32_t waitMs = 0;
    uint16_t canId = 0;
    std::vector<uint8_t> bytes;
};

// One input line; nothing when it is not a command the program knows.
std::optional<ConsoleCommand> ParseConsoleLine(std::string_view line);

}  // namespace ecusim

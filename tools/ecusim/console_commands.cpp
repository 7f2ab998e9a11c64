#include "tools/ecusim/console_commands.h"

#include <sstream>

#include "tools/ecusim/obd_sim.h"

namespace ecusim {

const char* const kConsoleUsage =
    "usage: ecusim [--no-p3max] VEHICLE-FILE [DESCRIPTIONS-FOLDER]\n"
    "  --no-p3max     keep every session open however long the tester stays silent\n"
    "Reads lines from standard input and prints the answers with their delays:\n"
    "  init HH ..     fast initialisation with this startCommunication (checksum added)\n"
    "  5baud HH       five-baud initialisation of an address (33: the OBD-II ECUs)\n"
    "  wait MS        move the simulation clock on\n"
    "  can [ID] HH .. an OBD-II request on CAN to 7DF or the physical id ID (7E0-7E7)\n"
    "  HH ..          a K-line request, checksum added (OBD-II: C2 33 F1 01 00 after\n"
    "                 init C1 33 F1 81, or 68 6A F1 01 00 after 5baud 33)\n";

bool ParseConsoleArgs(const std::vector<std::string>& args, ConsoleArgs& out, std::string& error) {
    out = ConsoleArgs();
    if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
        out.help = true;
        return true;
    }
    std::size_t first = 0;
    if (!args.empty() && args[0] == "--no-p3max") {
        out.p3max = false;
        first = 1;
    }
    const std::size_t count = args.size() - first;
    if (count == 0 || count > 2) {
        error = count == 0 ? "no vehicle file given" : "too many arguments";
        return false;
    }
    if (args[first].empty() || args[first][0] == '-') {
        error = "unknown option " + args[first];
        return false;
    }
    out.vehicleFile = args[first];
    if (count == 2) out.descriptionsDir = args[first + 1];
    return true;
}

namespace {

bool IsHexWord(const std::string& word, std::size_t maxDigits) {
    return !word.empty() && word.size() <= maxDigits &&
           word.find_first_not_of("0123456789abcdefABCDEF") == std::string::npos;
}

// The remaining words as bytes; false when one is not one or two hex digits.
bool ReadBytes(std::istringstream& in, std::vector<uint8_t>& out) {
    std::string word;
    while (in >> word) {
        if (!IsHexWord(word, 2)) return false;
        out.push_back(static_cast<uint8_t>(std::stoul(word, nullptr, 16)));
    }
    return true;
}

}  // namespace

std::optional<ConsoleCommand> ParseConsoleLine(std::string_view line) {
    std::istringstream in{std::string(line)};
    ConsoleCommand command;
    std::string first;
    if (!(in >> first)) return command;
    if (first == "wait") {
        std::string word;
        if (!(in >> word) || word.size() > 10 || word.find_first_not_of("0123456789") != std::string::npos)
            return std::nullopt;
        const unsigned long long ms = std::stoull(word);
        if (ms > 0xFFFFFFFFull) return std::nullopt;
        command.verb = ConsoleVerb::kWait;
        command.waitMs = static_cast<uint32_t>(ms);
        return command;
    }
    if (first == "init" || first == "5baud") {
        if (!ReadBytes(in, command.bytes)) return std::nullopt;
        if (first == "5baud" && command.bytes.size() != 1) return std::nullopt;
        command.verb = first == "init" ? ConsoleVerb::kFastInit : ConsoleVerb::kFiveBaud;
        return command;
    }
    if (first == "can") {
        // An optional three-digit CAN id, then the request.
        command.verb = ConsoleVerb::kCan;
        command.canId = kObdFunctionalCanId;
        std::string word;
        std::vector<std::string> words;
        while (in >> word) words.push_back(word);
        std::size_t next = 0;
        if (!words.empty() && words[0].size() == 3 && IsHexWord(words[0], 3)) {
            command.canId = static_cast<uint16_t>(std::stoul(words[0], nullptr, 16));
            next = 1;
        }
        for (; next < words.size(); ++next) {
            if (!IsHexWord(words[next], 2)) return std::nullopt;
            command.bytes.push_back(static_cast<uint8_t>(std::stoul(words[next], nullptr, 16)));
        }
        if (command.bytes.empty()) return std::nullopt;
        return command;
    }
    std::istringstream all{std::string(line)};
    if (!ReadBytes(all, command.bytes)) return std::nullopt;
    command.verb = ConsoleVerb::kKLine;
    return command;
}

}  // namespace ecusim

// The ecusim program's arguments and input lines.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "tools/ecusim/console_commands.h"

namespace ecusim {
namespace {

struct LineCase {
    const char* line;
    std::optional<ConsoleVerb> verb;  // nothing: the line is refused
    std::vector<uint8_t> bytes;
    uint16_t canId = 0;
    uint32_t waitMs = 0;
};

TEST(ConsoleLine, EachVerbParsesAndBadLinesAreRefused) {
    const LineCase cases[] = {
        {"", ConsoleVerb::kBlank, {}},
        {"   ", ConsoleVerb::kBlank, {}},
        {"wait 250", ConsoleVerb::kWait, {}, 0, 250},
        {"wait 4294967295", ConsoleVerb::kWait, {}, 0, 4294967295u},
        {"wait 4294967296", std::nullopt, {}},
        {"wait -1", std::nullopt, {}},
        {"wait", std::nullopt, {}},
        {"init C1 33 f1 81", ConsoleVerb::kFastInit, {0xC1, 0x33, 0xF1, 0x81}},
        {"init C1 133", std::nullopt, {}},
        {"5baud 33", ConsoleVerb::kFiveBaud, {0x33}},
        {"5baud", std::nullopt, {}},
        {"5baud 33 12", std::nullopt, {}},
        {"can 01 00", ConsoleVerb::kCan, {0x01, 0x00}, 0x7DF},
        {"can 7e0 09 02", ConsoleVerb::kCan, {0x09, 0x02}, 0x7E0},
        {"can 7E0", std::nullopt, {}},
        {"can", std::nullopt, {}},
        {"can 01 xyz", std::nullopt, {}},
        {"82 12 F1 21 01", ConsoleVerb::kKLine, {0x82, 0x12, 0xF1, 0x21, 0x01}},
        {"  C2 33 F1 01 0C  ", ConsoleVerb::kKLine, {0xC2, 0x33, 0xF1, 0x01, 0x0C}},
        {"82 12 F1 2101", std::nullopt, {}},
        {"hello", std::nullopt, {}},
    };
    for (const LineCase& c : cases) {
        SCOPED_TRACE(c.line);
        const std::optional<ConsoleCommand> command = ParseConsoleLine(c.line);
        ASSERT_EQ(command.has_value(), c.verb.has_value());
        if (!command) continue;
        EXPECT_EQ(command->verb, *c.verb);
        EXPECT_EQ(command->bytes, c.bytes);
        if (command->verb == ConsoleVerb::kCan) {
            EXPECT_EQ(command->canId, c.canId);
        }
        if (command->verb == ConsoleVerb::kWait) {
            EXPECT_EQ(command->waitMs, c.waitMs);
        }
    }
}

TEST(ConsoleArgs, FileAndFolderWithOptionalNoP3maxOrHelp) {
    struct Case {
        std::vector<std::string> args;
        bool ok;
        bool help;
        bool p3max;
        const char* vehicle;
        const char* folder;
    };
    const Case cases[] = {
        {{"v.vehicle"}, true, false, true, "v.vehicle", ""},
        {{"--no-p3max", "v.vehicle", "data/vehicles"}, true, false, false, "v.vehicle", "data/vehicles"},
        {{"--help"}, true, true, true, "", ""},
        {{"-h"}, true, true, true, "", ""},
        {{}, false, false, true, "", ""},
        {{"--no-p3max"}, false, false, true, "", ""},
        {{"a", "b", "c"}, false, false, true, "", ""},
        {{"--bogus", "v.vehicle"}, false, false, true, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.empty() ? std::string("(none)") : c.args[0]);
        ConsoleArgs args;
        std::string error;
        ASSERT_EQ(ParseConsoleArgs(c.args, args, error), c.ok);
        EXPECT_EQ(error.empty(), c.ok);
        if (!c.ok) continue;
        EXPECT_EQ(args.help, c.help);
        EXPECT_EQ(args.p3max, c.p3max);
        EXPECT_EQ(args.vehicleFile, c.vehicle);
        EXPECT_EQ(args.descriptionsDir, c.folder);
    }
}

}  // namespace
}  // namespace ecusim

// Fuzz target of the tools' command lines: the box simulator's options with
// their fault rules and scripted ECU answers, and the simulated ELM327
// adapter's options and fault rules, and ecusim's arguments and input lines. The input is the argument list,
// NUL-separated. Every call succeeds with no message or fails with one.
#include <string>
#include <vector>

#include "tests/fuzz/fuzz_support.h"
#include "tools/boxsim/box_options.h"
#include "tools/boxsim/fault_plan.h"
#include "tools/ecusim/console_commands.h"
#include "tools/ecusim/script_rule_text.h"
#include "tools/elmsim/elm_options.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::string> args;
    std::string_view rest(reinterpret_cast<const char*>(data), size);
    while (!rest.empty()) {
        const std::size_t end = std::min(rest.find('\0'), rest.size());
        args.emplace_back(rest.substr(0, end));
        rest.remove_prefix(std::min(end + 1, rest.size()));
    }

    boxsim::BoxOptions options;
    std::string error;
    const bool ok = boxsim::ParseBoxOptions(args, options, error);
    fuzz::Require(ok == error.empty(), "options are taken, or refused with a message");
    ecusim::ConsoleArgs consoleArgs;
    std::string consoleError;
    fuzz::Require(ecusim::ParseConsoleArgs(args, consoleArgs, consoleError) == consoleError.empty(),
                  "ecusim's arguments are taken, or refused with a message");
    elmsim::ElmOptions elmOptions;
    std::string elmError;
    fuzz::Require(elmsim::ParseElmOptions(args, elmOptions, elmError) == elmError.empty(),
                  "adapter options are taken, or refused with a message");
    for (const std::string& arg : args) {
        boxsim::FaultRule fault;
        std::string faultError;
        fuzz::Require(boxsim::ParseFaultRule(arg, fault, faultError) == faultError.empty(),
                      "a fault rule is taken, or refused with a message");
        ecusim::ScriptRule rule;
        std::string ruleError;
        fuzz::Require(ecusim::ParseScriptRule(arg, rule, ruleError) == ruleError.empty(),
                      "an ECU rule is taken, or refused with a message");
        if (const std::optional<ecusim::ConsoleCommand> command = ecusim::ParseConsoleLine(arg)) {
            fuzz::Require(command->verb != ecusim::ConsoleVerb::kFiveBaud || command->bytes.size() == 1,
                          "a five-baud line names one address");
            fuzz::Require(command->verb != ecusim::ConsoleVerb::kCan || !command->bytes.empty(),
                          "a CAN line holds a request");
            fuzz::Require(command->bytes.size() <= arg.size(), "a line gives at most a byte a character");
        }
        elmsim::FaultRule elmFault;
        std::string elmFaultError;
        fuzz::Require(elmsim::ParseFaultRule(arg, elmFault, elmFaultError) == elmFaultError.empty(),
                      "an adapter fault rule is taken, or refused with a message");
    }
    return 0;
}

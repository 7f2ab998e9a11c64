#include "tools/elmsim/elm_options.h"

#include <charconv>

#include "tools/ecusim/script_rule_text.h"

namespace elmsim {

namespace {

bool Number(const std::string& text, uint32_t low, uint32_t high, uint32_t& n) {
    auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
    return ec == std::errc() && ptr == text.data() + text.size() && n >= low && n <= high;
}

}  // namespace

std::string ElmUsage() {
    return "usage: elmsim [options]\n"
           "Serves an ELM327-family adapter on a pseudo-terminal (its path is the first line of output)\n"
           "or on a loopback TCP port (\"127.0.0.1:PORT\" is the first line).\n"
           "  --vehicle FILE        vehicle file (default data/vehicles/demo.vehicle)\n"
           "  --descriptions DIR    folder of the vehicle descriptions (default data/vehicles)\n"
           "  --tcp PORT            listen on 127.0.0.1:PORT instead (0: any free port)\n"
           "  --profile NAME        adapter: " +
           ProfileNames() +
           " (default v1.4b)\n"
           "  --kline-timing on|off keep bus timing: on the K-line 10400 baud bytes, P2, P3; on CAN\n"
           "                        (protocols 6 and 8) the frames at 500/250 kbit/s and the ECUs'\n"
           "                        answer times; and the serial line's own rate (default off)\n"
           "  --serial-baud N       the rate of the line to the PC for the timing (default 38400)\n"
           "  --battery-mv N        what ATRV reads (default 12600)\n"
           "  --log FILE            write every line and K-line or CAN message with a timestamp to FILE\n"
           "  --fault RULE          ACTION,N[,count=K][,data] (repeatable): the N-th command line (the\n"
           "                        N-th vehicle request with \"data\") gets ACTION:\n"
           "                        silent (nothing is answered from then on), garbled (the answer is\n"
           "                        spoiled), dropped (no answer, no prompt), pulled (the line closes)\n"
           "  --ecu-rule RULE       as boxsim's: how the ECUs answer a service\n";
}

bool ParseElmOptions(const std::vector<std::string>& args, ElmOptions& options, std::string& error) {
    ElmOptions o;
    o.settings.profile = *FindProfile("v1.4b");
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--help" || arg == "-h") {
            o.help = true;
            continue;
        }
        if (i + 1 >= args.size()) {
            error = arg.rfind("--", 0) == 0 ? "option " + arg + " needs a value (or is unknown)"
                                            : "unexpected argument \"" + arg + "\"";
            return false;
        }
        const std::string& value = args[++i];
        uint32_t n = 0;
        if (arg == "--vehicle") {
            o.vehicleFile = value;
        } else if (arg == "--descriptions") {
            o.descriptionsDir = value;
        } else if (arg == "--log") {
            o.logFile = value;
        } else if (arg == "--tcp") {
            if (!Number(value, 0, 65535, n)) {
                error = "--tcp takes a port number from 0 to 65535";
                return false;
            }
            o.tcpPort = static_cast<uint16_t>(n);
        } else if (arg == "--profile") {
            const AdapterProfile* profile = FindProfile(value);
            if (profile == nullptr) {
                error = "--profile takes " + ProfileNames();
                return false;
            }
            o.settings.profile = *profile;
        } else if (arg == "--kline-timing") {
            if (value != "on" && value != "off") {
                error = "--kline-timing takes on or off";
                return false;
            }
            o.settings.klineTiming = value == "on";
        } else if (arg == "--serial-baud") {
            if (!Number(value, 1200, 4000000, n)) {
                error = "--serial-baud takes a rate from 1200 to 4000000";
                return false;
            }
            o.settings.serialBaud = n;
        } else if (arg == "--battery-mv") {
            if (!Number(value, 0, 99900, n)) {
                error = "--battery-mv takes millivolts from 0 to 99900";
                return false;
            }
            o.settings.batteryMv = n;
        } else if (arg == "--fault") {
            FaultRule rule;
            if (!ParseFaultRule(value, rule, error)) return false;
            o.faults.push_back(rule);
        } else if (arg == "--ecu-rule") {
            ecusim::ScriptRule rule;
            if (!ecusim::ParseScriptRule(value, rule, error)) return false;
            o.ecuRules.push_back(rule);
        } else {
            error = "unknown option " + arg;
            return false;
        }
    }
    options = std::move(o);
    return true;
}

}  // namespace elmsim

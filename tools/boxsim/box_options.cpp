#include "tools/boxsim/box_options.h"

#include <charconv>

#include "tools/ecusim/script_rule_text.h"

namespace boxsim {

const char* BoxUsage() {
    return "usage: boxsim [options]\n"
           "Serves the interface box on a pseudo-terminal (its path is the first line of output)\n"
           "or on a Unix-domain stream socket. The vehicle's OBD-II ECUs answer functional\n"
           "requests after a fast init to 33 (ISO 14230-4: C1 33 F1 81, then C2 33 F1 01 00)\n"
           "or a five-baud init to 33 on ISO9141 (ISO 9141-2: 68 6A F1 01 00).\n"
           "  --vehicle FILE        vehicle file (default data/vehicles/demo.vehicle)\n"
           "  --descriptions DIR    folder of the vehicle descriptions (default data/vehicles)\n"
           "  --socket PATH         listen on a Unix-domain socket at PATH instead\n"
           "  --kline-timing on|off keep K-line timing: bytes at the data rate, P4 between the\n"
           "                        tester's bytes, the ECU's P2, P3, the fast-init idle time\n"
           "                        and wake-up pattern (default off)\n"
           "  --p3max on|off        an ECU ends its session when no request reached it for\n"
           "                        P3max (5000 ms) after its last answer, as a real ECU does;\n"
           "                        the log says when (default on)\n"
           "  --log FILE            write every frame with a timestamp to FILE\n"
           "  --resend-ms N         resend an unacknowledged vehicle message after N ms (default 200)\n"
           "  --fault RULE          ACTION,DIR,N[,cmd=XX][,count=K][,ms=M] (repeatable)\n"
           "                        ACTION drop|corrupt|delay|dup|silent|close, DIR pc|box,\n"
           "                        N the n-th frame in that direction (of command XX when given)\n"
           "  --ecu-rule RULE       SID[:PARAM],ACTION[,count=K][,ecu=AA] (repeatable): how the ECUs\n"
           "                        answer a service instead of the normal answer\n"
           "                        SID the service id and PARAM the first parameter byte (local\n"
           "                        identifier, control number; any when left out), both hex;\n"
           "                        ACTION neg=CODE (7F SID CODE, CODE hex), pending=N (N times\n"
           "                        7F SID 78, then the answer) or silence (no answer);\n"
           "                        count=K the next K matching requests (default 1, 0 = all),\n"
           "                        then normal answers resume; ecu=AA only the ECU at address AA.\n"
           "                        The first rule that matches a request is used.\n"
           "                        e.g. --ecu-rule 21:01,neg=22,count=2  --ecu-rule 14,pending=3\n"
           "                        (OBD-II services too: --ecu-rule 03,silence,ecu=19)\n";
}

bool ParseBoxOptions(const std::vector<std::string>& args, BoxOptions& options, std::string& error) {
    BoxOptions o;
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
        if (arg == "--vehicle") {
            o.vehicleFile = value;
        } else if (arg == "--descriptions") {
            o.descriptionsDir = value;
        } else if (arg == "--socket") {
            o.socketPath = value;
        } else if (arg == "--log") {
            o.logFile = value;
        } else if (arg == "--kline-timing") {
            if (value != "on" && value != "off") {
                error = "--kline-timing takes on or off";
                return false;
            }
            o.klineTiming = value == "on";
        } else if (arg == "--p3max") {
            if (value != "on" && value != "off") {
                error = "--p3max takes on or off";
                return false;
            }
            o.p3max = value == "on";
        } else if (arg == "--resend-ms") {
            uint32_t n = 0;
            auto [ptr, ec] = std::from_chars(value.data(), value.data() + value.size(), n);
            if (ec != std::errc() || ptr != value.data() + value.size() || n < 10 || n > 60000) {
                error = "--resend-ms takes a number from 10 to 60000";
                return false;
            }
            o.resendMs = n;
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
    options = o;
    return true;
}

}  // namespace boxsim

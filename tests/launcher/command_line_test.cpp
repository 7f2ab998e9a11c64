// The launcher's one command-line flag.
#include "launcher/command_line.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct CommandLineCase {
    std::vector<const char*> args;
    bool autoRun;
};

TEST(LauncherCommandLine, AutoRunFlagOnlyWithSlashOrDash) {
    const CommandLineCase cases[] = {
        {{"lumora"}, false},
        {{"lumora", "/B=AutoRun"}, true},
        {{"lumora", "-b=autorun"}, true},
        {{"lumora", "/B=AUTORUN"}, true},
        {{"lumora", "other", "-B=AutoRun", "x"}, true},
        {{"lumora", "B=AutoRun"}, false},
        {{"lumora", "/B=AutoRunX"}, false},
        {{"lumora", "/B = AutoRun"}, false},
        {{"lumora", "/A=AutoRun"}, false},
        {{"lumora", "/"}, false},
        {{"lumora", ""}, false},
    };
    for (const CommandLineCase& c : cases) {
        CLauncherCommandLineInfo info;
        info.Parse(static_cast<int>(c.args.size()), c.args.data());
        EXPECT_EQ(info.IsAutoRun(), c.autoRun) << (c.args.size() > 1 ? c.args[1] : "(none)");
    }
}

}  // namespace

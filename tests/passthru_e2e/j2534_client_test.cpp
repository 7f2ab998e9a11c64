// Runs the conformance client against libzeph32.so and a boxsim on a pseudo-terminal.
#include <gtest/gtest.h>

#include "tests/passthru_e2e/e2e_harness.h"

namespace {

TEST(J2534Client, ConformanceRunAgainstTheBox) {
    e2e::UsePrivateSettingsRoots();
    e2e::CBoxProcess box;
    std::string error;
    ASSERT_TRUE(box.Start({}, error)) << error;
    e2e::CWatchdog watchdog(&box, 60);
    platform::CChildProcess client;
    // The client runs as a process of its own and loads the library by path; the last argument is
    // the ECU address in hexadecimal.
    ASSERT_TRUE(client.Start({e2e::BinDir() + "/j2534_client", e2e::BinDir() + "/libzeph32.so", "12"}, error))
        << error;
    // The output is collected before the exit status is checked, so that a failure can show the
    // whole transcript.
    std::string line, output;
    while (client.ReadLine(line, 30000)) output += line + "\n";
    EXPECT_EQ(client.Wait(5000), 0) << output;
    EXPECT_EQ(output.find("FAIL"), std::string::npos) << output;
    EXPECT_NE(output.find("0 failure(s)"), std::string::npos) << output;
}

}  // namespace

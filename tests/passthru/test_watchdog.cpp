// Ends the test program when one test runs too long, so that a hang fails instead of stalling.
#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr unsigned kPerTestSeconds = 60;

void OnAlarm(int) {
    const char text[] = "passthru_tests: a test did not finish in time\n";
    ssize_t n = write(2, text, sizeof text - 1);
    (void)n;
    _exit(3);
}

class CWatchdog : public testing::EmptyTestEventListener {
    void OnTestStart(const testing::TestInfo&) override {
        std::signal(SIGALRM, OnAlarm);
        alarm(kPerTestSeconds);
    }
    void OnTestEnd(const testing::TestInfo&) override { alarm(0); }
};

const bool g_installed = [] {
    testing::UnitTest::GetInstance()->listeners().Append(new CWatchdog);
    return true;
}();

}  // namespace

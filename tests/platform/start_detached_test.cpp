#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "platform/child_process.h"
#include "tests/support/test_folder.h"

namespace {

// PATH of this process set for one test, restored afterwards.
class PathFor {
public:
    explicit PathFor(const std::string& path) : old_(std::getenv("PATH") ? std::getenv("PATH") : "") {
        platform::SetEnvironmentVariable("PATH", path);
    }
    ~PathFor() { platform::SetEnvironmentVariable("PATH", old_); }

private:
    std::string old_;
};

std::string WaitForFile(const std::string& path) {
    for (int i = 0; i < 500 && !std::filesystem::exists(path + ".done"); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return ReadText(path);
}

TEST(StartDetached, ProgramOnPathGetsEachArgumentAsItIs) {
    TestFolder dir;
    const std::string out = dir.File("args.txt");
    // A stand-in that writes one argument per line.
    WriteText(dir.File("viewer"), "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" + out +
                                      "'\ntouch '" + out + ".done'\n");
    ::chmod(dir.File("viewer").c_str(), 0755);
    PathFor path(dir.Path() + ":/usr/bin:/bin");
    std::string error;
    const std::string tricky = dir.Path() + "/a b; touch " + dir.File("injected") + " $(id) `id` *.pdf";
    ASSERT_TRUE(platform::StartDetached({"viewer", tricky, "-x"}, error)) << error;
    EXPECT_EQ(WaitForFile(out), tricky + "\n-x\n");
    EXPECT_FALSE(std::filesystem::exists(dir.File("injected")));
}

TEST(StartDetached, MissingProgramIsReported) {
    TestFolder dir;
    PathFor path(dir.Path());
    for (const std::vector<std::string>& argv : {std::vector<std::string>{"no-such-viewer", "x"},
                                                 std::vector<std::string>{}, std::vector<std::string>{""}}) {
        std::string error;
        EXPECT_FALSE(platform::StartDetached(argv, error));
        EXPECT_FALSE(error.empty());
    }
}

}  // namespace

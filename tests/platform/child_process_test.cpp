// Starting programs without a shell: the working folder, the PATH search,
// and a program that cannot run reported as a failure.
#include "platform/child_process.h"

#include <gtest/gtest.h>

#include "tests/support/test_folder.h"

namespace {

TEST(ChildProcessStart, WorkingFolderAndPathSearch) {
    TestFolder folder;
    platform::CChildProcess child;
    platform::SpawnOptions options;
    options.workingFolder = folder.Path();
    options.searchPath = true;
    std::string error;
    ASSERT_TRUE(child.Start({"pwd"}, options, error)) << error;
    std::string line;
    ASSERT_TRUE(child.ReadLine(line, 5000));
    EXPECT_EQ(line, folder.Path());
    EXPECT_EQ(child.Wait(5000), 0);
}

TEST(ChildProcessStart, ProgramThatCannotRunIsAFailure) {
    TestFolder folder;
    WriteText(folder.File("not-executable.sh"), "#!/bin/sh\nexit 0\n");
    const struct {
        const char* name;
        std::vector<std::string> argv;
        platform::SpawnOptions options;
    } cases[] = {
        {"missing program", {folder.File("missing")}, {}},
        {"not executable", {folder.File("not-executable.sh")}, {}},
        {"not on PATH", {"quenta-no-such-program"}, {"", true, true}},
        {"missing working folder", {"/bin/true"}, {folder.File("gone"), false, true}},
    };
    for (const auto& c : cases) {
        platform::CChildProcess child;
        std::string error;
        EXPECT_FALSE(child.Start(c.argv, c.options, error)) << c.name;
        EXPECT_FALSE(error.empty()) << c.name;
    }
}

TEST(ChildProcessStart, OwnProgramAndExecutableCheck) {
    const std::string self = platform::OwnProgramPath();
    ASSERT_FALSE(self.empty());
    EXPECT_EQ(self.front(), '/');
    EXPECT_TRUE(platform::IsExecutableFile(self));
    TestFolder folder;
    WriteText(folder.File("data.txt"), "x");
    EXPECT_FALSE(platform::IsExecutableFile(folder.File("data.txt")));
    EXPECT_FALSE(platform::IsExecutableFile(folder.Path())) << "a folder is no program";
}

}  // namespace

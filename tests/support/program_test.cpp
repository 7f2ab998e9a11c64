#include "tests/support/program_test.h"

#include <filesystem>

namespace e2e {

std::string ArtifactPath(const std::string& name) {
    const std::string path = std::string(QUENTA_TEST_ARTIFACTS) + "/" + name;
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
    return path;
}

void ExpectCleanEnd(const QuentaRun& run) {
    EXPECT_EQ(EndProblems(run), "") << run.Output;
    EXPECT_FALSE(run.Has("Gtk-")) << run.Output;
    EXPECT_FALSE(run.Has("GLib-")) << run.Output;
}

void ProgramTest::SetUp() {
    std::string error;
    ASSERT_TRUE(RegisterZeph32(error)) << error;
}

void ProgramTest::StartBox(const std::vector<std::string>& args, bool socket) {
    std::string error;
    ASSERT_TRUE(box_.Start(args, error, socket)) << error;
}

}  // namespace e2e

// The module tools: krmxinfo, the lister the demo runs (its listing of the built modules
// and its answers to empty folders, odd names and broken files), and krmxgen.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/dbmodule/module_fixture.h"
#include "tests/support/test_folder.h"

namespace {

namespace fs = std::filesystem;

struct RunResult {
    int exitCode = -1;
    std::string output;
};

// A shell word in single quotes (the paths of the tests hold no quote).
std::string Quoted(const std::string& text) {
    std::string q(1, '\'');
    q.append(text);
    q.push_back('\'');
    return q;
}

// Runs a tool of the build through the shell; the shell writes the exit code after the output.
RunResult RunTool(const std::string& tool, const std::string& arguments) {
    const fs::path out =
        fs::temp_directory_path() /
        ("krmxinfo_test_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) +
         ".txt");
    std::string command = Quoted(dbtest::EnvOr("QUENTA_BIN_DIR", ".") + "/" + tool);
    command.append(" ").append(arguments).append(" > ").append(Quoted(out.string()));
    command.append(" 2>&1; echo \"exit=$?\" >> ").append(Quoted(out.string()));
    RunResult r;
    if (std::system(command.c_str()) == -1) {
        return r;
    }
    std::ifstream in(out);
    std::stringstream text;
    text << in.rdbuf();
    r.output = text.str();
    fs::remove(out);
    const size_t at = r.output.rfind("exit=");
    if (at != std::string::npos) {
        r.exitCode = std::atoi(r.output.c_str() + at + 5);
        r.output.erase(at);
    }
    return r;
}

RunResult RunKrmxinfo(const std::string& folder) {
    return RunTool("krmxinfo", Quoted(folder));
}

class ScratchFolder : public ::testing::Test {
protected:
    TestFolder folder_;
    const fs::path dir_{folder_.Path()};
};

TEST(Krmxinfo, ListsEveryBuiltModuleInNameOrder) {
    const RunResult r = RunKrmxinfo(dbtest::DatabaseDir());
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_NE(r.output.find("18 database module(s)"), std::string::npos) << r.output;
    size_t last = 0;
    for (const auto& shape : dbtest::AllBuiltShapes()) {
        const size_t at = r.output.find(std::string(shape.name) + ".so");
        ASSERT_NE(at, std::string::npos) << shape.name;
        EXPECT_GT(at, last) << shape.name << " out of order";
        last = at;
    }
    EXPECT_NE(
        r.output.find("KRMX0000.so (engine)\n  tables: 0:21 1:21 2:21 3:2 4:1 5:1 6:1 7:1 8:14 9:47 10:105 "
                      "11:44 12:10 13:14 14:11 15:1 17:19\n"),
        std::string::npos)
        << r.output;
    EXPECT_NE(r.output.find(
                  "KRMX1000.so (transmission)\n  tables: 0:1 1:1 2:1 3:1 4:1 5:1 6:1 9:40 10:10 11:9 16:1\n"),
              std::string::npos);
    EXPECT_NE(r.output.find("23710-00A0"), std::string::npos);
    EXPECT_NE(
        r.output.find("KRMX9000.so (OBD-II)\n  tables: 0:1 1:1 2:1 3:1 4:1 5:1 6:1 7:1 9:45 10:9 11:57\n"),
        std::string::npos)
        << r.output;
}

TEST_F(ScratchFolder, AnEmptyFolderIsAFailure) {
    const RunResult r = RunKrmxinfo(dir_.string());
    EXPECT_NE(r.exitCode, 0);
    EXPECT_NE(r.output.find("0 database module(s)"), std::string::npos) << r.output;
}

TEST_F(ScratchFolder, AMissingFolderIsReported) {
    const RunResult r = RunKrmxinfo((dir_ / "none").string());
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.output.find("none"), std::string::npos) << r.output;
}

TEST_F(ScratchFolder, MatchesNamesWithoutCaseAndSurvivesABrokenFile) {
    fs::copy_file(fs::path(dbtest::DatabaseDir()) / "KRMX0007.so", dir_ / "krmx0007.so");
    std::ofstream(dir_ / "KRMX9999.so") << "not a shared library";
    std::ofstream(dir_ / "KRMX0001.txt") << "ignored";
    const RunResult r = RunKrmxinfo(dir_.string());
    EXPECT_EQ(r.exitCode, 1) << "a module that does not load is a failure";
    EXPECT_NE(r.output.find("2 database module(s)"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("krmx0007.so (engine)"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("KRMX9999.so: not loaded"), std::string::npos) << r.output;
    EXPECT_EQ(r.output.find("KRMX0001.txt"), std::string::npos);
}

// The table generator refuses a bad description with its line and leaves no source behind.
TEST_F(ScratchFolder, KrmxgenRefusesABadDescriptionWithoutWritingASource) {
    std::ofstream(dir_ / "KRMX0000.veh") << "module name=KRMX0000 system=engine serves=0-16\n"
                                            "states id=0x220001\n  state kind=display text=IDL_SEV_ON\n";
    const fs::path out = dir_ / "tables.cpp";
    const RunResult r =
        RunTool("krmxgen", Quoted((dir_ / "KRMX0000.veh").string()) + " " + Quoted(out.string()));
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.output.find("KRMX0000.veh:2: state list 0x220001 has no 'end' record"), std::string::npos)
        << r.output;
    EXPECT_FALSE(fs::exists(out));
}

TEST_F(ScratchFolder, KrmxgenWritesTheTablesOfAGoodDescription) {
    std::ofstream(dir_ / "KRMX0000.veh") << "module name=KRMX0000 system=engine serves=0-15,17\n"
                                            "ecu id=0x310001 ident=23710-00A0 link=0x320001\n"
                                            "partno pattern=23710-00?? model=IDL_MODEL_X\n";
    const fs::path out = dir_ / "tables.cpp";
    const RunResult r =
        RunTool("krmxgen", Quoted((dir_ / "KRMX0000.veh").string()) + " " + Quoted(out.string()));
    ASSERT_EQ(r.exitCode, 0) << r.output;
    std::ifstream in(out);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_NE(text.str().find("{true, kTable0, 1}"), std::string::npos) << text.str();
    EXPECT_NE(text.str().find("{false, kTable16, 1}"), std::string::npos) << "carried, not served";
    EXPECT_NE(text.str().find("\"IDL_MODEL_X\""), std::string::npos);
}

}  // namespace

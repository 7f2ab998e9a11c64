// A fresh temporary folder for one test, removed with its content afterwards.
#ifndef QUENTA_TESTS_SUPPORT_TEST_FOLDER_H
#define QUENTA_TESTS_SUPPORT_TEST_FOLDER_H

#include <filesystem>
#include <string>
#include <vector>

class TestFolder {
public:
    TestFolder();
    ~TestFolder();
    TestFolder(const TestFolder&) = delete;
    TestFolder& operator=(const TestFolder&) = delete;

    const std::string& Path() const { return path_; }
    std::string File(const std::string& name) const { return path_ + "/" + name; }
    // Names of the entries in the folder, sorted.
    std::vector<std::string> List() const;

private:
    std::string path_;
};

// A folder named after the running test (the prefix, the process id and the
// test's name), emptied at the start; removed at the end unless the test
// failed, so that what a failing run left behind can be looked at.
class TestRunFolder {
public:
    explicit TestRunFolder(const std::string& prefix);
    ~TestRunFolder();
    TestRunFolder(const TestRunFolder&) = delete;
    TestRunFolder& operator=(const TestRunFolder&) = delete;

    const std::filesystem::path& Path() const { return path_; }

private:
    std::filesystem::path path_;
};

// A fresh, empty folder for the running test, named after it and `name`
// (several per test); left in place for a look after the run.
std::string MakeTempDir(const std::string& name);

void WriteText(const std::string& path, const std::string& text);
std::string ReadText(const std::string& path);
// The lines of a text file; none when it cannot be read.
std::vector<std::string> ReadLines(const std::string& path);

#endif

// A fresh temporary folder for one test, removed with its content afterwards.
#ifndef QUENTA_TESTS_PLATFORM_TEST_FOLDER_H
#define QUENTA_TESTS_PLATFORM_TEST_FOLDER_H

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

void WriteText(const std::string& path, const std::string& text);
std::string ReadText(const std::string& path);

#endif

#include "tests/fuzz/fuzz_support.h"

#include <iconv.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace fuzz {

void Require(bool rule, const char* what) {
    if (rule) return;
    std::fprintf(stderr, "fuzz rule broken: %s\n", what);
    std::abort();
}

void Require(bool rule, const std::string& what) {
    Require(rule, what.c_str());
}

bool IsUtf8(std::string_view text) {
    // glibc's decoder refuses overlong forms, surrogates and values past U+10FFFF.
    static const iconv_t cd = iconv_open("UTF-32LE", "UTF-8");
    Require(cd != reinterpret_cast<iconv_t>(-1), "iconv has UTF-8");
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    char* in = const_cast<char*>(text.data());
    std::size_t inLeft = text.size();
    while (inLeft > 0) {
        char buffer[1024];
        char* out = buffer;
        std::size_t outLeft = sizeof buffer;
        if (iconv(cd, &in, &inLeft, &out, &outLeft) == static_cast<std::size_t>(-1) && errno != E2BIG)
            return false;
    }
    return true;
}

namespace {

// Made on first use, removed with its content when the process ends.
class CScratchFolder {
public:
    CScratchFolder() {
        // A memory file system where there is one: targets write a file per input.
        std::error_code error;
        const std::filesystem::path base = std::filesystem::is_directory("/dev/shm", error)
                                               ? "/dev/shm"
                                               : std::filesystem::temp_directory_path();
        std::string pattern = (base / "quenta_fuzz_XXXXXX").string();
        Require(::mkdtemp(pattern.data()) != nullptr, "a scratch folder");
        m_strPath = pattern;
    }
    ~CScratchFolder() {
        std::error_code error;
        std::filesystem::remove_all(m_strPath, error);
    }
    const std::string& Path() const { return m_strPath; }

private:
    std::string m_strPath;
};

}  // namespace

const std::string& ScratchFolder() {
    static const CScratchFolder folder;
    return folder.Path();
}

std::string WriteScratchFile(const std::string& name, std::span<const std::uint8_t> bytes) {
    const std::string path = ScratchFolder() + "/" + name;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    Require(static_cast<bool>(out), "a scratch file written");
    return path;
}

}  // namespace fuzz

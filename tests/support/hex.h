// Hex byte strings in tests: "12 AB 0F" as the logs and fixtures write them.
#ifndef QUENTA_TESTS_SUPPORT_HEX_H
#define QUENTA_TESTS_SUPPORT_HEX_H

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace testhex {

// Upper-case digit pairs with the separator between them.
inline std::string Format(const std::uint8_t* data, std::size_t size, const char* separator = " ") {
    std::string text;
    char pair[3];
    for (std::size_t i = 0; i < size; ++i) {
        if (i) text += separator;
        std::snprintf(pair, sizeof pair, "%02X", data[i]);
        text += pair;
    }
    return text;
}
inline std::string Format(const std::vector<std::uint8_t>& bytes, const char* separator = " ") {
    return Format(bytes.data(), bytes.size(), separator);
}

// The bytes of hex words separated by white space; '#' starts a comment that
// runs to the end of its line.
inline std::vector<std::uint8_t> Parse(const std::string& text) {
    std::vector<std::uint8_t> bytes;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        if (const std::size_t hash = line.find('#'); hash != std::string::npos) line.erase(hash);
        std::istringstream words(line);
        for (std::string word; words >> word;)
            bytes.push_back(static_cast<std::uint8_t>(std::stoul(word, nullptr, 16)));
    }
    return bytes;
}

// Parse of a whole file; `readable` tells whether it could be opened.
inline std::vector<std::uint8_t> ReadFile(const std::string& path, bool* readable = nullptr) {
    std::ifstream in(path);
    if (readable) *readable = in.good();
    std::ostringstream text;
    text << in.rdbuf();
    return Parse(text.str());
}

}  // namespace testhex

#endif

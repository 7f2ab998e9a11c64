// What the fuzz targets share: the entry point every target defines, a
// reader that splits one input into the values a target needs, and the
// checks that end the run with a message when a rule is broken.
//
// Built with clang and -fsanitize=fuzzer a target is a libFuzzer program;
// otherwise fuzz_replay.cpp gives it a main() that replays a corpus.
#ifndef QUENTA_TESTS_FUZZ_FUZZ_SUPPORT_H
#define QUENTA_TESTS_FUZZ_FUZZ_SUPPORT_H

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace fuzz {

// Ends the run (abort, so libFuzzer keeps the input) when `rule` is false.
void Require(bool rule, const char* what);
void Require(bool rule, const std::string& what);

// True when `text` is valid UTF-8 (no overlong forms, no surrogates).
bool IsUtf8(std::string_view text);

// A scratch folder for the process, removed when it ends; targets overwrite
// their own file names in it.
const std::string& ScratchFolder();
// Writes `bytes` to `name` in the scratch folder and returns the path.
std::string WriteScratchFile(const std::string& name, std::span<const std::uint8_t> bytes);

// Takes values from the front of an input; past the end every value is 0
// or empty, so a target never reads outside the input.
class CInput {
public:
    CInput(const std::uint8_t* data, std::size_t size) : m_pData(data), m_nSize(size) {}

    std::uint8_t U8() { return m_nPos < m_nSize ? m_pData[m_nPos++] : 0; }
    std::uint16_t U16() { return static_cast<std::uint16_t>(U8() | (U8() << 8)); }
    std::uint32_t U32() {
        return static_cast<std::uint32_t>(U16() | (static_cast<std::uint32_t>(U16()) << 16));
    }
    bool Bool() { return (U8() & 1) != 0; }
    // Up to `count` bytes.
    std::span<const std::uint8_t> Bytes(std::size_t count) {
        count = std::min(count, m_nSize - m_nPos);
        std::span<const std::uint8_t> out(m_pData + m_nPos, count);
        m_nPos += count;
        return out;
    }
    // A text of up to `maxLength` bytes whose length comes first.
    std::string Text(std::size_t maxLength) {
        const std::span<const std::uint8_t> b = Bytes(std::min<std::size_t>(U8(), maxLength));
        return std::string(b.begin(), b.end());
    }
    std::span<const std::uint8_t> Rest() { return Bytes(m_nSize - m_nPos); }
    std::string RestText() {
        const std::span<const std::uint8_t> b = Rest();
        return std::string(b.begin(), b.end());
    }
    bool Empty() const { return m_nPos >= m_nSize; }
    // Copies raw bytes over a record (zero past the end of the input).
    template <typename T>
    T Record() {
        T out{};
        const std::span<const std::uint8_t> b = Bytes(sizeof(T));
        std::memcpy(static_cast<void*>(&out), b.data(), b.size());
        return out;
    }

private:
    const std::uint8_t* m_pData;
    std::size_t m_nSize;
    std::size_t m_nPos = 0;
};

}  // namespace fuzz

#endif

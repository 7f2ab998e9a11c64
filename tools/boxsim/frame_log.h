// A readable record of the box line, one line per event, flushed at once so that a test can read
// it while the box runs or after it was killed:
//   "12.345 PC>BOX 03 20 1E ..."     a frame from the PC (whole wire bytes)
//   "12.345 BOX>PC 83 20 00 A3"      a frame to the PC
//   "12.345 EXEC 03 seq 1"           a command carried out
//   "12.345 KLINE> 82 12 F1 21 01 A7" a message the box sent on the K-line
//   "12.345 KLINE< 83 F1 12 61 01 ..." a message an ECU sent
// Tags in parentheses follow a frame: (dropped), (corrupted), (delayed N ms), (duplicate),
// (resent), (repeat), (bad frame).
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace boxsim {

std::string HexBytes(const uint8_t* bytes, size_t count);
inline std::string HexBytes(const std::vector<uint8_t>& bytes) {
    return HexBytes(bytes.data(), bytes.size());
}

class CFrameLog {
public:
    CFrameLog() = default;
    ~CFrameLog();
    CFrameLog(const CFrameLog&) = delete;
    CFrameLog& operator=(const CFrameLog&) = delete;

    // Opens (truncates) the log file; false with a message when it cannot be written.
    bool Open(const std::string& path, std::string& error);
    bool IsOpen() const { return m_pFile != nullptr; }

    // nowUs counts from the box's start. Does nothing while no file is open.
    void Line(uint64_t nowUs, const std::string& kind, const std::string& text);
    void Bytes(uint64_t nowUs, const std::string& kind, const std::vector<uint8_t>& bytes,
               const std::string& tag = std::string());

private:
    std::FILE* m_pFile = nullptr;
};

}  // namespace boxsim

#include "tools/boxsim/frame_log.h"

#include <cerrno>
#include <cstring>

namespace boxsim {

std::string HexBytes(const uint8_t* bytes, size_t count) {
    static const char kDigits[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(count * 3);
    for (size_t i = 0; i < count; ++i) {
        if (i) text.push_back(' ');
        text.push_back(kDigits[bytes[i] >> 4]);
        text.push_back(kDigits[bytes[i] & 0x0F]);
    }
    return text;
}

CFrameLog::~CFrameLog() {
    if (m_pFile) std::fclose(m_pFile);
}

bool CFrameLog::Open(const std::string& path, std::string& error) {
    std::FILE* file = std::fopen(path.c_str(), "w");
    if (!file) {
        error = "cannot write the log \"" + path + "\": " + std::strerror(errno);
        return false;
    }
    if (m_pFile) std::fclose(m_pFile);
    m_pFile = file;
    return true;
}

void CFrameLog::Line(uint64_t nowUs, const std::string& kind, const std::string& text) {
    if (!m_pFile) return;
    std::fprintf(m_pFile, "%llu.%03llu %s %s\n", static_cast<unsigned long long>(nowUs / 1000000),
                 static_cast<unsigned long long>((nowUs / 1000) % 1000), kind.c_str(), text.c_str());
    std::fflush(m_pFile);
}

void CFrameLog::Bytes(uint64_t nowUs, const std::string& kind, const std::vector<uint8_t>& bytes,
                      const std::string& tag) {
    Line(nowUs, kind, tag.empty() ? HexBytes(bytes) : HexBytes(bytes) + " (" + tag + ")");
}

}  // namespace boxsim

#include "launcher/command_line.h"

#include <cctype>

void CLauncherCommandLineInfo::Parse(int argc, const char* const* argv) {
    for (int i = 1; i < argc; ++i) {
        if (argv[i]) ParseParam(argv[i]);
    }
}

void CLauncherCommandLineInfo::ParseParam(std::string_view param) {
    if (param.empty() || (param.front() != '/' && param.front() != '-')) return;
    param.remove_prefix(1);
    constexpr std::string_view kFlag = "b=autorun";
    if (param.size() != kFlag.size()) return;
    for (std::size_t i = 0; i < kFlag.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(param[i])) != kFlag[i]) return;
    }
    m_bAutoRun = true;
}

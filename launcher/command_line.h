// The launcher's command line: "/B=AutoRun" or "-B=AutoRun" (any case) sets
// the auto-run flag; every other parameter is ignored.
#ifndef QUENTA_LAUNCHER_COMMAND_LINE_H
#define QUENTA_LAUNCHER_COMMAND_LINE_H

#include <string_view>

class CLauncherCommandLineInfo {
public:
    void Parse(int argc, const char* const* argv);
    void ParseParam(std::string_view param);
    bool IsAutoRun() const { return m_bAutoRun; }

private:
    bool m_bAutoRun = false;
};

#endif

// Running the command an INI section names ([Lumora\Install], [Lumora\Remove])
// and the steps around it, without a window: the dialog supplies the host
// (hide, show, re-read the state) and the runner (start and poll a program).
//
// Operation (an empty one is "open", any case):
//   open   a program file: started directly, arguments split without a shell;
//          a document or a web address: handed to xdg-open
//   runas  the program through pkexec, LangID passed on through env
//   other  a start failure
// File and Directory may name %VARIABLES%; Parameters are split first and
// each argument expanded afterwards, so a variable's value never adds or
// joins arguments. An unknown %NAME% stays as written.
#ifndef QUENTA_LAUNCHER_RUN_ENTRY_H
#define QUENTA_LAUNCHER_RUN_ENTRY_H

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "launcher/ini_file.h"

struct RunEntry {
    std::string operation;
    std::string file;
    std::string parameters;
    std::string directory;
};

RunEntry ReadRunEntry(const CIniFile& ini, std::string_view section);

using EnvironmentLookup = std::function<std::optional<std::string>(const std::string& name)>;

// %NAME% replaced by the variable's value; "%%" and unknown names stay as written.
std::string ExpandEnvironmentReferences(std::string_view text, const EnvironmentLookup& lookup);

struct LaunchPlan {
    bool ok = false;
    std::string error;              // when !ok
    std::vector<std::string> argv;  // argv[0] a path, or a name looked up on PATH
    bool searchPath = false;
    std::string workingFolder;
};

struct LaunchContext {
    std::string programFolder;  // relative File and Directory resolve against it
    std::string langId;         // the LangID value for "runas"
    EnvironmentLookup lookup;
    std::function<bool(const std::string& path)> isProgram;
    // A File that names no existing file is a start failure (web addresses aside).
    std::function<bool(const std::string& path)> exists;
};

LaunchPlan PlanLaunch(const RunEntry& entry, const LaunchContext& context);

class CRunEntrySequence {
public:
    struct Host {
        virtual ~Host() = default;
        virtual void HideDialog() = 0;
        virtual void ShowDialog() = 0;
        // Re-evaluates the install state and lays the buttons out again.
        virtual void RefreshState() = 0;
        virtual void ReportStartFailure(const std::string& file, const std::string& reason) = 0;
        // The command ran but ended with a non-zero exit code: the user is
        // told, after the dialog is shown again.
        virtual void ReportCommandFailure(const std::string& file, int exitCode) = 0;
    };
    struct Runner {
        virtual ~Runner() = default;
        virtual bool Start(const LaunchPlan& plan, std::string& error) = 0;
        // The exit code once the started program ended; nullopt while it runs.
        virtual std::optional<int> Poll() = 0;
    };

    CRunEntrySequence(Host& host, Runner& runner) : m_Host(host), m_Runner(runner) {}

    // Starts the section's command. False when it could not start (reported
    // through the host, the dialog stays) or a command already runs.
    bool Begin(const CIniFile& ini, std::string_view section, const LaunchContext& context);
    bool Running() const { return m_bRunning; }
    // While a command runs: when it has ended, re-reads the state, shows the
    // dialog again, reports a non-zero exit code and returns true.
    bool Poll();
    std::optional<int> LastExitCode() const { return m_LastExit; }

private:
    Host& m_Host;
    Runner& m_Runner;
    bool m_bRunning = false;
    std::string m_strFile;
    std::optional<int> m_LastExit;
};

#endif

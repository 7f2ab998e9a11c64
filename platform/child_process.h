// Starting and stopping helper programs (test equipment such as a simulated device), with their
// standard output readable line by line.
#ifndef QUENTA_PLATFORM_CHILD_PROCESS_H
#define QUENTA_PLATFORM_CHILD_PROCESS_H

#include <string>
#include <string_view>
#include <vector>

#include "platform/unique_fd.h"

namespace platform {

struct SpawnOptions {
    // The child's working folder; empty keeps this process's.
    std::string workingFolder;
    // Look argv[0] up on PATH when it has no slash.
    bool searchPath = false;
    // False: the child shares this process's standard output (ReadLine then has nothing to read).
    bool captureOutput = true;
};

class CChildProcess {
public:
    CChildProcess() = default;
    // Stops a running child (terminate, then kill).
    ~CChildProcess();
    CChildProcess(const CChildProcess&) = delete;
    CChildProcess& operator=(const CChildProcess&) = delete;

    // Starts argv[0] (a path) with the arguments; its standard output comes to this object,
    // its standard error is shared. False with a message on failure.
    bool Start(const std::vector<std::string>& argv, std::string& error);
    // The same with a working folder, a PATH search or shared output. A program that cannot be
    // run (missing, not executable, bad folder) is a failure here, never a child that exits.
    bool Start(const std::vector<std::string>& argv, const SpawnOptions& options, std::string& error);
    // One line of the child's output without its line end; false on time-out or end of output.
    bool ReadLine(std::string& line, int timeoutMs);
    bool Running();
    // Waits up to timeoutMs for the child to end; its exit code, 128 + signal when a signal ended
    // it, or -1 while it still runs.
    int Wait(int timeoutMs);
    // Asks the child to end (SIGTERM), kills it after graceMs, and returns as Wait does.
    int Stop(int graceMs);
    int Pid() const { return m_nPid; }

private:
    int m_nPid = -1;
    CUniqueFd m_Out;
    int m_nStatus = -1;
    std::string m_strBuffered;
};

// Starts a program looked up on PATH with the arguments as they are (no shell), and lets it run on
// its own: it is not stopped with this process and is reaped when it ends. False with a message
// when it cannot be started.
bool StartDetached(const std::vector<std::string>& argv, std::string& error);

// One run of a program to its end: no shell, standard input and output on
// /dev/null, standard error shared, in `workingFolder` (this process's own
// current folder is left alone), with this process's environment plus `extraEnvironment`
// ("NAME=value" entries, replacing variables of the same name). With
// `captureOutput`, standard output and error both go to the outcome's
// `output` instead (the first kMaxCapturedOutput bytes; the rest is read and
// dropped); output still held open by the program's own children after it
// ended is not waited for.
struct ProgramRun {
    std::vector<std::string> argv;  // argv[0] is the program's path
    std::string workingFolder;
    std::vector<std::string> extraEnvironment;
    bool captureOutput = false;
};

inline constexpr std::size_t kMaxCapturedOutput = 64 * 1024;

struct ProgramOutcome {
    bool bStarted = false;
    bool bWaitFailed = false;
    int nError = 0;        // errno when it could not be started or waited for
    bool bExited = false;  // ended by exit (else by signal nSignal)
    int nExitStatus = 0;
    int nSignal = 0;
    std::string output;  // with captureOutput
};

// Starts the program and waits without time limit for it to end.
ProgramOutcome RunProgram(const ProgramRun& run);

// Splits a parameter text into arguments: blanks separate them; double
// quotes group (a quote inside quotes is written \"), and a backslash before
// a quote or a backslash stands for that character. No other expansion.
std::vector<std::string> SplitArguments(const std::string& text);

// Sets a variable of this process's environment (before starting children or loading libraries
// that read it).
bool SetEnvironmentVariable(const std::string& name, const std::string& value);
// The value of an environment variable; false when it is not set.
bool GetEnvironmentVariable(const std::string& name, std::string& value);
// The full path of this process's program file; empty when it cannot be read.
std::string OwnProgramPath();
// A regular file this process may execute.
bool IsExecutableFile(const std::string& path);
// Creates a new empty folder under the system's temporary folder; empty on failure.
std::string MakeTempFolder(const std::string& prefix);

}  // namespace platform

#endif  // QUENTA_PLATFORM_CHILD_PROCESS_H

// Starting and stopping helper programs (test equipment such as a simulated device), with their
// standard output readable line by line.
#ifndef QUENTA_PLATFORM_CHILD_PROCESS_H
#define QUENTA_PLATFORM_CHILD_PROCESS_H

#include <string>
#include <string_view>
#include <vector>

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
    int Pid() const { return pid_; }

private:
    int pid_ = -1;
    int out_ = -1;
    int status_ = -1;
    std::string buffered_;
};

// Starts a program looked up on PATH with the arguments as they are (no shell), and lets it run on
// its own: it is not stopped with this process and is reaped when it ends. False with a message
// when it cannot be started.
bool StartDetached(const std::vector<std::string>& argv, std::string& error);

// Sets a variable of this process's environment (before starting children or loading libraries
// that read it).
bool SetEnvironmentVariable(const std::string& name, const std::string& value);
// The value of an environment variable; false when it is not set.
bool GetEnvironmentVariable(const std::string& name, std::string& value);
// Splits a parameter text into arguments without a shell: blanks separate, double quotes group
// (a quote inside is written \"), a backslash before anything else stays as written.
std::vector<std::string> SplitArguments(std::string_view text);
// The full path of this process's program file; empty when it cannot be read.
std::string OwnProgramPath();
// A regular file this process may execute.
bool IsExecutableFile(const std::string& path);
// Creates a new empty folder under the system's temporary folder; empty on failure.
std::string MakeTempFolder(const std::string& prefix);

}  // namespace platform

#endif  // QUENTA_PLATFORM_CHILD_PROCESS_H

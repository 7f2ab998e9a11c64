#include "platform/child_process.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <utility>

extern char** environ;

namespace platform {
namespace {

// The arguments as the null-ended array the spawn calls take.
std::vector<char*> ArgumentPointers(const std::vector<std::string>& argv) {
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    return args;
}

// Reads the program's output until its end, or until the program has ended
// and nothing more is waiting (a child of its own may keep the pipe open).
// The pid when the program was reaped here (with `status`), else 0.
pid_t ReadUntilEnd(int fd, pid_t pid, int& status, std::string& output) {
    char buffer[4096];
    pid_t reaped = 0;
    for (;;) {
        pollfd p{fd, POLLIN, 0};
        const int ready = ::poll(&p, 1, reaped != 0 ? 0 : 200);
        if (ready < 0 && errno == EINTR) continue;
        if (ready > 0) {
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            const std::size_t room = kMaxCapturedOutput - std::min(output.size(), kMaxCapturedOutput);
            output.append(buffer, std::min(static_cast<std::size_t>(n), room));
            continue;
        }
        if (reaped != 0 || ready < 0) break;
        if (::waitpid(pid, &status, WNOHANG) == pid) reaped = pid;
    }
    return reaped;
}

}  // namespace

CChildProcess::~CChildProcess() {
    if (m_nPid > 0) Stop(1000);
}

bool CChildProcess::Start(const std::vector<std::string>& argv, std::string& error) {
    return Start(argv, SpawnOptions{}, error);
}

bool CChildProcess::Start(const std::vector<std::string>& argv, const SpawnOptions& options,
                          std::string& error) {
    if (argv.empty() || m_nPid > 0) {
        error = "no program given, or a child already runs";
        return false;
    }
    int pipeFds[2];
    if (pipe2(pipeFds, O_CLOEXEC) != 0) {
        error = std::string("pipe: ") + strerror(errno);
        return false;
    }
    CUniqueFd readEnd(pipeFds[0]);
    CUniqueFd writeEnd(pipeFds[1]);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (options.captureOutput) posix_spawn_file_actions_adddup2(&actions, writeEnd.Get(), STDOUT_FILENO);
    if (!options.workingFolder.empty())
        posix_spawn_file_actions_addchdir_np(&actions, options.workingFolder.c_str());
    std::vector<char*> args = ArgumentPointers(argv);
    pid_t pid = -1;
    // glibc's posix_spawn reports a failed chdir or exec as its result, so a program that
    // cannot run never looks started.
    const int rc = options.searchPath
                       ? posix_spawnp(&pid, argv[0].c_str(), &actions, nullptr, args.data(), environ)
                       : posix_spawn(&pid, argv[0].c_str(), &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    writeEnd.Reset();
    if (rc != 0) {
        error = "cannot start ";
        error += argv[0];
        error += ": ";
        error += strerror(rc);
        return false;
    }
    m_nPid = pid;
    m_Out = std::move(readEnd);
    m_nStatus = -1;
    m_strBuffered.clear();
    return true;
}

bool CChildProcess::ReadLine(std::string& line, int timeoutMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        const size_t end = m_strBuffered.find('\n');
        if (end != std::string::npos) {
            line = m_strBuffered.substr(0, end);
            m_strBuffered.erase(0, end + 1);
            return true;
        }
        if (!m_Out.Valid()) return false;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return false;
        pollfd p{m_Out.Get(), POLLIN, 0};
        const int n = poll(&p, 1, static_cast<int>(left.count()));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        char chunk[256];
        const ssize_t got = read(m_Out.Get(), chunk, sizeof chunk);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) {
            m_Out.Reset();
            continue;
        }
        m_strBuffered.append(chunk, static_cast<size_t>(got));
    }
}

bool CChildProcess::Running() {
    return m_nPid > 0 && Wait(0) < 0;
}

int CChildProcess::Wait(int timeoutMs) {
    if (m_nPid <= 0) return m_nStatus;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        int status = 0;
        const pid_t r = waitpid(m_nPid, &status, WNOHANG);
        if (r == m_nPid) {
            m_nStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            m_nPid = -1;
            return m_nStatus;
        }
        if (r < 0 && errno != EINTR) {
            m_nPid = -1;
            return m_nStatus;
        }
        if (std::chrono::steady_clock::now() >= deadline) return -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

int CChildProcess::Stop(int graceMs) {
    if (m_nPid <= 0) return m_nStatus;
    kill(m_nPid, SIGTERM);
    int status = Wait(graceMs);
    if (status < 0 && m_nPid > 0) {
        kill(m_nPid, SIGKILL);
        status = Wait(5000);
    }
    return status;
}

bool StartDetached(const std::vector<std::string>& argv, std::string& error) {
    if (argv.empty() || argv[0].empty()) {
        error = "no program given";
        return false;
    }
    std::vector<char*> args = ArgumentPointers(argv);
    pid_t pid = -1;
    const int rc = posix_spawnp(&pid, argv[0].c_str(), nullptr, nullptr, args.data(), environ);
    if (rc != 0) {
        error = "cannot start " + argv[0] + ": " + strerror(rc);
        return false;
    }
    std::thread([pid] {
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    return true;
}

ProgramOutcome RunProgram(const ProgramRun& run) {
    ProgramOutcome outcome;
    if (run.argv.empty() || run.argv[0].empty()) {
        outcome.nError = ENOENT;
        return outcome;
    }
    // The environment: ours, with the extra entries replacing same-named ones.
    std::vector<std::string> env;
    for (char** e = environ; e && *e; ++e) {
        const std::string entry = *e;
        const std::string name = entry.substr(0, entry.find('='));
        bool replaced = false;
        for (const std::string& extra : run.extraEnvironment)
            if (extra.substr(0, extra.find('=')) == name) replaced = true;
        if (!replaced) env.push_back(entry);
    }
    env.insert(env.end(), run.extraEnvironment.begin(), run.extraEnvironment.end());
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::vector<char*> args = ArgumentPointers(run.argv);

    CUniqueFd readEnd;
    CUniqueFd writeEnd;
    if (run.captureOutput) {
        int fds[2];
        if (pipe2(fds, O_CLOEXEC) != 0) {
            outcome.nError = errno;
            return outcome;
        }
        readEnd.Reset(fds[0]);
        writeEnd.Reset(fds[1]);
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    if (run.captureOutput) {
        posix_spawn_file_actions_adddup2(&actions, writeEnd.Get(), STDOUT_FILENO);
        posix_spawn_file_actions_adddup2(&actions, writeEnd.Get(), STDERR_FILENO);
    } else {
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    }
    if (!run.workingFolder.empty()) posix_spawn_file_actions_addchdir_np(&actions, run.workingFolder.c_str());
    pid_t pid = -1;
    const int rc = posix_spawn(&pid, run.argv[0].c_str(), &actions, nullptr, args.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    writeEnd.Reset();
    if (rc != 0) {
        outcome.nError = rc;
        return outcome;
    }
    outcome.bStarted = true;
    int status = 0;
    pid_t r = 0;
    if (readEnd.Valid()) r = ReadUntilEnd(readEnd.Get(), pid, status, outcome.output);
    while (r == 0 && (r = waitpid(pid, &status, 0)) < 0 && errno == EINTR) {
        r = 0;
    }
    if (r != pid) {
        outcome.bWaitFailed = true;
        outcome.nError = errno;
        return outcome;
    }
    outcome.bExited = WIFEXITED(status);
    outcome.nExitStatus = outcome.bExited ? WEXITSTATUS(status) : 0;
    outcome.nSignal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    return outcome;
}

std::vector<std::string> SplitArguments(const std::string& text) {
    std::vector<std::string> args;
    std::string current;
    bool inArgument = false;
    bool quoted = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\\' && i + 1 < text.size() && (text[i + 1] == '"' || text[i + 1] == '\\')) {
            current += text[++i];
            inArgument = true;
        } else if (c == '"') {
            quoted = !quoted;
            inArgument = true;
        } else if (!quoted && (c == ' ' || c == '\t' || c == '\n' || c == '\r')) {
            if (inArgument) args.push_back(current);
            current.clear();
            inArgument = false;
        } else {
            current += c;
            inArgument = true;
        }
    }
    if (inArgument) args.push_back(current);
    return args;
}

bool SetEnvironmentVariable(const std::string& name, const std::string& value) {
    return setenv(name.c_str(), value.c_str(), 1) == 0;
}

bool GetEnvironmentVariable(const std::string& name, std::string& value) {
    const char* text = getenv(name.c_str());
    if (!text) return false;
    value = text;
    return true;
}

std::string OwnProgramPath() {
    std::vector<char> buffer(4096);
    const ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (n <= 0 || static_cast<size_t>(n) >= buffer.size()) return std::string();
    return std::string(buffer.data(), static_cast<size_t>(n));
}

bool IsExecutableFile(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
}

std::string MakeTempFolder(const std::string& prefix) {
    const char* base = getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/" + prefix + "XXXXXX";
    std::vector<char> text(pattern.begin(), pattern.end());
    text.push_back('\0');
    return mkdtemp(text.data()) ? std::string(text.data()) : std::string();
}

}  // namespace platform

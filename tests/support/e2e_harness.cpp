/*
 * Runs J2534 libraries inside the test process against simulator child processes. CBoxProcess
 * launches boxsim, reads the port path it prints and writes that path to the settings store;
 * LoadJ2534 loads a library and hands out its functions. The private settings root has to be in
 * place before either step, so both call UsePrivateSettingsRoots, which does its work once. Tests
 * follow the box through its log file, which is read afresh for each query, and CWatchdog ends the
 * process when a test hangs. Loaded libraries, the root folder and the box counter are shared by
 * the whole process.
 */
#include "tests/support/e2e_harness.h"

#include <fcntl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>

#include "passthru/port_settings.h"
#include "platform/settings_store.h"
#include "tests/support/hex.h"
#include "tests/support/kline.h"
#include "tests/support/test_folder.h"

namespace e2e {
namespace {

// An unset variable gives a null pointer, from which a std::string must not be built, so it
// becomes an empty string.
std::string Env(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

// Numbers the boxes of this process, so that each Start gets its own log and socket name under the
// shared root.
int g_boxCount = 0;

}  // namespace

std::string BinDir() {
    return Env("QUENTA_BIN_DIR");
}
std::string LinkedInstallation(const std::string& dir, const std::vector<std::string>& own) {
    namespace fs = std::filesystem;
    const fs::path bin = BinDir();
    // Everything under dir is deleted, so it must be a folder that belongs to the test. Symbolic
    // links left by an earlier call are removed themselves, not the build files they point to.
    fs::remove_all(dir);
    fs::create_directories(dir);
    for (const fs::directory_entry& entry : fs::directory_iterator(bin)) {
        const std::string name = entry.path().filename().string();
        // The program is left out because it gets a hard link below, and the names in own because
        // the caller could not create them over an existing link.
        if (name == "quenta" || std::find(own.begin(), own.end(), name) != own.end()) continue;
        // The link stores the build path as given, so QUENTA_BIN_DIR should be absolute: a
        // relative target would be resolved from dir.
        fs::create_symlink(entry.path(), fs::path(dir) / name);
    }
    // Hard links cannot cross file systems, so dir has to be on the same one as the build folder;
    // otherwise this call throws.
    fs::create_hard_link(bin / "quenta", fs::path(dir) / "quenta");
    return (fs::path(dir) / "quenta").string();
}

std::string SourceDir() {
    return Env("QUENTA_SOURCE_DIR");
}

std::vector<std::string> FixtureVehicleArgs(const std::string& name) {
    return {"--vehicle", SourceDir() + "/tests/fixtures/vehicles/" + name + ".vehicle", "--descriptions",
            SourceDir() + "/data/vehicles"};
}

std::string UsePrivateSettingsRoots() {
    // A function-local static is initialised once, on the first call, so later calls return the
    // same folder and do not touch the environment again.
    static const std::string root = [] {
        const std::string folder = platform::MakeTempFolder("quenta-e2e-");
        platform::SetEnvironmentVariable("XDG_CONFIG_HOME", folder + "/user");
        platform::SetEnvironmentVariable("QUENTA_MACHINE_ROOT", folder + "/machine");
        return folder;
    }();
    return root;
}

bool SetBoxPort(const std::string& path, uint32_t baud) {
    platform::CSettingsStore store(platform::CSettingsStore::UserFolder());
    const std::string key = zeph::kSettingsKey;
    return store.SetString(key, "ComPort", path) && store.SetU32(key, "BaudRate", baud);
}

// ComPort holds the word USB here instead of a path, and the socket path goes under UsbPath. The
// baud rate is left as it was.
bool SetUsbSocket(const std::string& path) {
    platform::CSettingsStore store(platform::CSettingsStore::UserFolder());
    const std::string key = zeph::kSettingsKey;
    return store.SetString(key, "ComPort", "USB") && store.SetString(key, "UsbPath", path);
}

bool LoadJ2534(const std::string& fileName, J2534Api& api, std::string& error) {
    // Static, so a loaded library stays in the process and the function pointers given to earlier
    // callers stay valid. A failed load stores nothing, and the next call tries again.
    static std::map<std::string, std::unique_ptr<platform::CDynamicLibrary>> libraries;
    static std::map<std::string, J2534Api> apis;
    if (libraries.find(fileName) == libraries.end()) {
        UsePrivateSettingsRoots();
        auto library = std::make_unique<platform::CDynamicLibrary>();
        if (!library->Load(BinDir() + "/" + fileName)) {
            error = library->LastError();
            return false;
        }
        J2534Api bound;
        bound.Connect = library->Function<PTCONNECT>("PassThruConnect");
        bound.Disconnect = library->Function<PTDISCONNECT>("PassThruDisconnect");
        bound.ReadMsgs = library->Function<PTREADMSGS>("PassThruReadMsgs");
        bound.WriteMsgs = library->Function<PTWRITEMSGS>("PassThruWriteMsgs");
        bound.StartPeriodicMsg = library->Function<PTSTARTPERIODICMSG>("PassThruStartPeriodicMsg");
        bound.StopPeriodicMsg = library->Function<PTSTOPPERIODICMSG>("PassThruStopPeriodicMsg");
        bound.StartMsgFilter = library->Function<PTSTARTMSGFILTER>("PassThruStartMsgFilter");
        bound.StopMsgFilter = library->Function<PTSTOPMSGFILTER>("PassThruStopMsgFilter");
        bound.SetProgrammingVoltage =
            library->Function<PTSETPROGRAMMINGVOLTAGE>("PassThruSetProgrammingVoltage");
        bound.ReadVersion = library->Function<PTREADVERSION>("PassThruReadVersion");
        bound.GetLastError = library->Function<PTGETLASTERROR>("PassThruGetLastError");
        bound.Ioctl = library->Function<PTIOCTL>("PassThruIoctl");
        libraries[fileName] = std::move(library);
        apis[fileName] = bound;
    }
    api = apis[fileName];
    // This also runs for cached entries: a library that lacks a function was stored above, so each
    // later call fails here with the same message. By then api has been overwritten, even though
    // the result is false.
    if (!api.Connect || !api.Disconnect || !api.ReadMsgs || !api.WriteMsgs || !api.StartPeriodicMsg ||
        !api.StopPeriodicMsg || !api.StartMsgFilter || !api.StopMsgFilter || !api.SetProgrammingVoltage ||
        !api.ReadVersion || !api.GetLastError || !api.Ioctl) {
        error = fileName + " lacks one of the twelve functions";
        return false;
    }
    return true;
}

bool LoadZeph32(J2534Api& api, std::string& error) {
    return LoadJ2534("libzeph32.so", api, error);
}

size_t CountLogLines(const std::string& path, const std::vector<std::string>& texts) {
    size_t n = 0;
    for (const std::string& line : ReadLines(path)) {
        // Starts true, so an empty list of texts counts each line. The texts may appear in any
        // order within the line.
        bool all = true;
        for (const std::string& t : texts) all = all && line.find(t) != std::string::npos;
        n += all;
    }
    return n;
}

bool WaitForLogLines(const std::string& path, const std::vector<std::string>& texts, size_t count,
                     int timeoutMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        // The log is checked before the clock, so a timeout of 0 still gets one look and a
        // condition already met returns at once.
        if (CountLogLines(path, texts) >= count) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

// The child is stopped before the descriptor is let go, so the pseudo-terminal's number stays
// taken while boxsim is ending.
CBoxProcess::~CBoxProcess() {
    m_child.Stop(1000);
    m_portKeep.Reset();
}

bool StartSimulator(platform::CChildProcess& child, const std::string& program, const std::string& log,
                    const std::vector<std::string>& extraArgs, std::string& port, platform::CUniqueFd& keep,
                    std::string& error) {
    std::vector<std::string> args = {BinDir() + "/" + program,
                                     "--vehicle",
                                     SourceDir() + "/data/vehicles/demo.vehicle",
                                     "--descriptions",
                                     SourceDir() + "/data/vehicles",
                                     "--log",
                                     log};
    // The extra options go last, so that they can override the demo vehicle set above.
    args.insert(args.end(), extraArgs.begin(), extraArgs.end());
    if (!child.Start(args, error)) return false;
    // An empty line counts as a failure too, and the child is stopped so that it does not outlive
    // the failed start.
    if (!child.ReadLine(port, 10000) || port.empty()) {
        error = program + " printed no line path";
        child.Stop(500);
        return false;
    }
    // The rfind call at position 0 tests for a prefix; a socket path or host:port leaves keep
    // unchanged. O_NOCTTY stops the terminal from becoming the test's controlling terminal, and
    // O_CLOEXEC keeps the descriptor out of programs started later.
    if (port.rfind("/dev/", 0) == 0)
        keep.Reset(open(port.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
    return true;
}

bool CBoxProcess::Start(const std::vector<std::string>& extraArgs, std::string& error, bool socket) {
    const std::string root = UsePrivateSettingsRoots();
    // The first box gets box-1.log and, with a socket, box-1.sock.
    const std::string name = root + "/box-" + std::to_string(++g_boxCount);
    m_log = name + ".log";
    std::vector<std::string> args;
    if (socket) args = {"--socket", name + ".sock"};
    args.insert(args.end(), extraArgs.begin(), extraArgs.end());
    if (!StartSimulator(m_child, "boxsim", m_log, args, m_port, m_portKeep, error)) return false;
    // The settings can only be written now, because the port path is not known until the simulator
    // has printed it. If this fails, the child runs on until Kill or the destructor.
    if (!(socket ? SetUsbSocket(m_port) : SetBoxPort(m_port))) {
        error = "cannot write the library's port settings";
        return false;
    }
    return true;
}

std::vector<std::string> CBoxProcess::LogLines() const {
    return ReadLines(m_log);
}

size_t CBoxProcess::CountLog(const std::vector<std::string>& texts) const {
    return CountLogLines(m_log, texts);
}

bool CBoxProcess::WaitForLog(const std::vector<std::string>& texts, size_t count, int timeoutMs) const {
    return WaitForLogLines(m_log, texts, count, timeoutMs);
}

// With a null box the timeout kills nothing and goes straight on to the final wait. A box that is
// given must outlive the watchdog.
CWatchdog::CWatchdog(CBoxProcess* box, int seconds)
    : CWatchdog(
          [box] {
              if (box) box->Kill();
          },
          seconds) {}

CWatchdog::CWatchdog(std::function<void()> kill, int seconds) {
    m_thread = std::thread([this, kill, seconds] {
        std::unique_lock<std::mutex> lock(m_mutex);
        // The predicate covers spurious wake-ups and a test that finished before this wait began.
        if (m_cv.wait_for(lock, std::chrono::seconds(seconds), [this] { return m_done; })) return;
        std::fprintf(stderr, "watchdog: the test ran past %d s; killing the simulator\n", seconds);
        // Runs on the watchdog thread with m_mutex held, so a destructor arriving now blocks until
        // the next wait releases it. For that reason kill must not destroy the watchdog.
        kill();
        // A library that hangs even without its box cannot be recovered from here.
        if (!m_cv.wait_for(lock, std::chrono::seconds(10), [this] { return m_done; })) {
            std::fprintf(stderr, "watchdog: still hanging after the box was killed\n");
            std::_Exit(3);
        }
        // Reached when the destructor set m_done after the kill. The run still fails, with exit
        // code 4 against 3 for a test that never came free; _Exit skips destructors and exit
        // handlers.
        std::fprintf(stderr, "watchdog: the test only ended after the box was killed\n");
        std::_Exit(4);
    });
}

// The flag is set under the mutex so that the thread cannot miss it between testing the predicate
// and going to sleep. The lock is released before the join, because the thread needs it to wake
// up.
CWatchdog::~CWatchdog() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_done = true;
    }
    m_cv.notify_all();
    m_thread.join();
}

// For 5 bytes of input the checksum goes to Data[5], DataSize becomes 6 and ExtraDataIndex 5, the
// position of the checksum. The input must leave room for that one extra byte.
PASSTHRU_MSG KMessage(const std::vector<uint8_t>& headerAndData, unsigned long txFlags) {
    PASSTHRU_MSG m;
    std::memset(&m, 0, sizeof m);
    m.ProtocolID = ISO14230;
    m.TxFlags = txFlags;
    const uint8_t sum = testkline::Sum(headerAndData);
    std::memcpy(m.Data, headerAndData.data(), headerAndData.size());
    m.Data[headerAndData.size()] = sum;
    m.DataSize = headerAndData.size() + 1;
    m.ExtraDataIndex = headerAndData.size();
    return m;
}

std::vector<uint8_t> Bytes(const PASSTHRU_MSG& msg) {
    // Limits the length to the buffer, so a DataSize larger than Data does not cause a read past
    // its end.
    const size_t n = msg.DataSize < sizeof msg.Data ? msg.DataSize : sizeof msg.Data;
    return std::vector<uint8_t>(msg.Data, msg.Data + n);
}

std::string Hex(const std::vector<uint8_t>& bytes) {
    return testhex::Format(bytes);
}

}  // namespace e2e

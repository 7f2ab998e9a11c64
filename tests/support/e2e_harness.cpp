#include "tests/support/e2e_harness.h"

#include <fcntl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "passthru/port_settings.h"
#include "platform/settings_store.h"
#include "tests/support/hex.h"
#include "tests/support/kline.h"
#include "tests/support/test_folder.h"

namespace e2e {
namespace {

std::string Env(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

int g_boxCount = 0;

}  // namespace

std::string BinDir() {
    return Env("QUENTA_BIN_DIR");
}
std::string LinkedInstallation(const std::string& dir, const std::vector<std::string>& own) {
    namespace fs = std::filesystem;
    const fs::path bin = BinDir();
    fs::remove_all(dir);
    fs::create_directories(dir);
    for (const fs::directory_entry& entry : fs::directory_iterator(bin)) {
        const std::string name = entry.path().filename().string();
        if (name == "quenta" || std::find(own.begin(), own.end(), name) != own.end()) continue;
        fs::create_symlink(entry.path(), fs::path(dir) / name);
    }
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

bool SetUsbSocket(const std::string& path) {
    platform::CSettingsStore store(platform::CSettingsStore::UserFolder());
    const std::string key = zeph::kSettingsKey;
    return store.SetString(key, "ComPort", "USB") && store.SetString(key, "UsbPath", path);
}

bool LoadZeph32(J2534Api& api, std::string& error) {
    static platform::CDynamicLibrary library;
    static J2534Api bound;
    if (!library.IsLoaded()) {
        UsePrivateSettingsRoots();
        if (!library.Load(BinDir() + "/libzeph32.so")) {
            error = library.LastError();
            return false;
        }
        bound.Connect = library.Function<PTCONNECT>("PassThruConnect");
        bound.Disconnect = library.Function<PTDISCONNECT>("PassThruDisconnect");
        bound.ReadMsgs = library.Function<PTREADMSGS>("PassThruReadMsgs");
        bound.WriteMsgs = library.Function<PTWRITEMSGS>("PassThruWriteMsgs");
        bound.StartPeriodicMsg = library.Function<PTSTARTPERIODICMSG>("PassThruStartPeriodicMsg");
        bound.StopPeriodicMsg = library.Function<PTSTOPPERIODICMSG>("PassThruStopPeriodicMsg");
        bound.StartMsgFilter = library.Function<PTSTARTMSGFILTER>("PassThruStartMsgFilter");
        bound.StopMsgFilter = library.Function<PTSTOPMSGFILTER>("PassThruStopMsgFilter");
        bound.SetProgrammingVoltage =
            library.Function<PTSETPROGRAMMINGVOLTAGE>("PassThruSetProgrammingVoltage");
        bound.ReadVersion = library.Function<PTREADVERSION>("PassThruReadVersion");
        bound.GetLastError = library.Function<PTGETLASTERROR>("PassThruGetLastError");
        bound.Ioctl = library.Function<PTIOCTL>("PassThruIoctl");
    }
    api = bound;
    if (!api.Connect || !api.Disconnect || !api.ReadMsgs || !api.WriteMsgs || !api.StartPeriodicMsg ||
        !api.StopPeriodicMsg || !api.StartMsgFilter || !api.StopMsgFilter || !api.SetProgrammingVoltage ||
        !api.ReadVersion || !api.GetLastError || !api.Ioctl) {
        error = "libzeph32.so lacks one of the twelve functions";
        return false;
    }
    return true;
}

CBoxProcess::~CBoxProcess() {
    m_child.Stop(1000);
    m_portKeep.Reset();
}

bool CBoxProcess::Start(const std::vector<std::string>& extraArgs, std::string& error, bool socket) {
    const std::string root = UsePrivateSettingsRoots();
    const std::string name = root + "/box-" + std::to_string(++g_boxCount);
    m_log = name + ".log";
    std::vector<std::string> args = {BinDir() + "/boxsim",
                                     "--vehicle",
                                     SourceDir() + "/data/vehicles/demo.vehicle",
                                     "--descriptions",
                                     SourceDir() + "/data/vehicles",
                                     "--log",
                                     m_log};
    if (socket) {
        args.push_back("--socket");
        args.push_back(name + ".sock");
    }
    args.insert(args.end(), extraArgs.begin(), extraArgs.end());
    if (!m_child.Start(args, error)) return false;
    if (!m_child.ReadLine(m_port, 10000) || m_port.empty()) {
        error = "boxsim printed no line path";
        m_child.Stop(500);
        return false;
    }
    if (!socket) m_portKeep.Reset(open(m_port.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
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
    size_t n = 0;
    for (const std::string& line : LogLines()) {
        bool all = true;
        for (const std::string& t : texts) all = all && line.find(t) != std::string::npos;
        n += all;
    }
    return n;
}

bool CBoxProcess::WaitForLog(const std::vector<std::string>& texts, size_t count, int timeoutMs) const {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        if (CountLog(texts) >= count) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

CWatchdog::CWatchdog(CBoxProcess* box, int seconds) {
    m_thread = std::thread([this, box, seconds] {
        std::unique_lock<std::mutex> lock(m_mutex);
        if (m_cv.wait_for(lock, std::chrono::seconds(seconds), [this] { return m_done; })) return;
        std::fprintf(stderr, "watchdog: the test ran past %d s; killing the box\n", seconds);
        if (box) box->Kill();
        // A library that hangs even without its box cannot be recovered from here.
        if (!m_cv.wait_for(lock, std::chrono::seconds(10), [this] { return m_done; })) {
            std::fprintf(stderr, "watchdog: still hanging after the box was killed\n");
            std::_Exit(3);
        }
        std::fprintf(stderr, "watchdog: the test only ended after the box was killed\n");
        std::_Exit(4);
    });
}

CWatchdog::~CWatchdog() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_done = true;
    }
    m_cv.notify_all();
    m_thread.join();
}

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
    const size_t n = msg.DataSize < sizeof msg.Data ? msg.DataSize : sizeof msg.Data;
    return std::vector<uint8_t>(msg.Data, msg.Data + n);
}

std::string Hex(const std::vector<uint8_t>& bytes) {
    return testhex::Format(bytes);
}

}  // namespace e2e

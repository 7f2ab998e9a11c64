// Time from starting the program to its frame being painted, with every
// database module in the Database folder and a registered interface; beside
// it the same for a bare toolkit frame, the floor on this machine.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include "core/ui/test_events.h"
#include "platform/settings_store.h"
#include "tests/bench/bench_smoke.h"

namespace fs = std::filesystem;

namespace {

fs::path Prepare() {
    const fs::path root = fs::temp_directory_path() / ("quenta_startup_bench_" + std::to_string(::getpid()));
    fs::remove_all(root);
    for (const char* d : {"home", "config", "data", "machine"}) fs::create_directories(root / d);
    platform::CSettingsStore machine((root / "machine").string());
    const std::string v = "SOFTWARE\\KTW\\Quenta\\PassThruDevice\\Fake";
    const std::string d = v + "\\Devices\\Box";
    machine.SetU32(v, "Id", 1);
    machine.SetString(v, "Name", "Fake maker");
    machine.SetU32(d, "DeviceId", 1);
    machine.SetString(d, "Name", "Fake box");
    machine.SetString(d, "ProtocolsSupported", "ISO14230");
    machine.SetString(d, "ConfigApplication", "");
    machine.SetString(d, "FunctionLibrary", QUENTA_FAKE_J2534);
    return root;
}

// Runs `cmd` once per iteration; the time to its "frame painted" line.
void TimeToPaint(benchmark::State& state, const std::string& cmd) {
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        FILE* p = ::popen(cmd.c_str(), "r");
        if (!p) {
            state.SkipWithError("cannot start the program");
            break;
        }
        char line[512];
        bool painted = false;
        double seconds = 0;
        while (std::fgets(line, sizeof line, p)) {
            if (!painted && std::string(line).starts_with(testevent::Line(testevent::kFramePainted))) {
                seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
                painted = true;
            }
        }
        ::pclose(p);
        if (!painted) {
            state.SkipWithError("the frame was not painted (is a display there?)");
            break;
        }
        state.SetIterationTime(seconds);
    }
}

void BM_BareToolkitFrame(benchmark::State& state) {
    TimeToPaint(state, "'" QUENTA_BARE_FRAME "' 2>&1 >/dev/null");
}
BENCHMARK(BM_BareToolkitFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(BenchCount(10));

// A repeated start: the settings exist (the untimed first start writes them).
void BM_StartToFramePainted(benchmark::State& state) {
    const fs::path root = Prepare();
    std::size_t modules = 0;
    for (const auto& e : fs::directory_iterator(QUENTA_DATABASE_DIR))
        modules += e.path().filename().string().starts_with("KRMX") ? 1 : 0;
    state.counters["modules"] = static_cast<double>(modules);
    const std::string cmd = "HOME='" + (root / "home").string() + "' XDG_CONFIG_HOME='" +
                            (root / "config").string() + "' XDG_DATA_HOME='" + (root / "data").string() +
                            "' QUENTA_MACHINE_ROOT='" + (root / "machine").string() +
                            "' QUENTA_TEST_HOOK=1 QUENTA_TEST_ACTIONS='close' '" QUENTA_PROGRAM
                            "' 2>&1 >/dev/null";
    if (FILE* first = ::popen(cmd.c_str(), "r")) {
        char line[512];
        while (std::fgets(line, sizeof line, first)) {
        }
        ::pclose(first);
    }
    TimeToPaint(state, cmd);
    fs::remove_all(root);
}
BENCHMARK(BM_StartToFramePainted)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(BenchCount(10));

}  // namespace

BENCHMARK_MAIN();

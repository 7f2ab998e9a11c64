// Loading the English dictionary (target: under 5 ms) and looking keys up.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/text/dictionary.h"

namespace {

std::string EnuPath() {
    const char* root = std::getenv("QUENTA_SOURCE_DIR");
    return std::string(root && *root ? root : DICTIONARY_BENCH_REPO_ROOT) + "/data/Locale/ENU.csv";
}

void BM_LoadEnglishDictionary(benchmark::State& state) {
    const std::string path = EnuPath();
    for (auto _ : state) {
        CDictionary d;
        if (!d.Load(path, nullptr)) {
            state.SkipWithError("ENU.csv cannot be loaded");
            break;
        }
        benchmark::DoNotOptimize(d.Size());
    }
}
BENCHMARK(BM_LoadEnglishDictionary)->Unit(benchmark::kMillisecond);

// A dictionary of `state.range(0)` lines in CP932, half of them with
// Japanese text, as a large translated dictionary would be.
void BM_LoadLargeJapaneseDictionary(benchmark::State& state) {
    const auto folder =
        std::filesystem::temp_directory_path() / ("quenta_dict_bench_" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    const std::string path = (folder / "JPN.csv").string();
    {
        std::ofstream out(path, std::ios::binary);
        out << "ID1,JPN\r\n";
        for (int i = 0; i < state.range(0); ++i) {
            out << "IDL_DTC_ENGINE_P" << i << ",";
            out << (i % 2 ? "\"Sensor, circuit \"\"high\"\"\"" : "\x93\xFA\x96\x7B\x8C\xEA text");
            out << "\r\n";
        }
    }
    for (auto _ : state) {
        CDictionary d;
        if (!d.Load(path, nullptr)) {
            state.SkipWithError("JPN.csv cannot be loaded");
            break;
        }
        benchmark::DoNotOptimize(d.Size());
    }
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_LoadLargeJapaneseDictionary)->Arg(5000)->Unit(benchmark::kMillisecond);

void BM_LookupText(benchmark::State& state) {
    CDictionary d;
    if (!d.Load(EnuPath(), nullptr)) {
        state.SkipWithError("ENU.csv cannot be loaded");
        return;
    }
    const std::string keys[] = {"IDL_RES_MAINFRAME", "IDL_RES_ERRMSG_4216", "IDL_RES_FUNCKEY_F7",
                                "IDL_NO_SUCH_KEY"};
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(d.Lookup(keys[i++ & 3]));
    }
}
BENCHMARK(BM_LookupText);

}  // namespace

BENCHMARK_MAIN();

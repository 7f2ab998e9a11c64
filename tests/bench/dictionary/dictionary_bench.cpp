// Loading the English dictionary (target: under 5 ms) and looking keys up.
#include <benchmark/benchmark.h>

#include <cstdlib>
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

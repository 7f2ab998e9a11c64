// Loading and reading every database module: each iteration loads all the
// KRMX modules, fetches every table type, reads every record's bytes and
// unloads the modules again (what a catalogue scan and one database open cost).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "dbmodule/db_records.h"
#include "platform/dynamic_library.h"

namespace {

std::string g_databaseDir;
std::vector<std::string> g_modules;

size_t RecordSize(uint32_t type) {
    switch (type) {
        case DBT_ECU:
            return sizeof(DB_ECU);
        case DBT_ECU_LINK:
            return sizeof(DB_ECU_LINK);
        case DBT_OPTION_BYTES:
            return sizeof(DB_OPTION_BYTES);
        case DBT_MENU:
            return sizeof(DB_MENU);
        case DBT_DATALIST_FUNC:
            return sizeof(DB_FUNC_DATALIST);
        case DBT_DTC_FUNC:
            return sizeof(DB_FUNC_DTC);
        case DBT_CLEARDTC_FUNC:
            return sizeof(DB_FUNC_CLEARDTC);
        case DBT_FREEZEFRAME_FUNC:
            return sizeof(DB_FUNC_FREEZEFRAME);
        case DBT_ACTIVE_TEST:
            return sizeof(DB_ACTIVE_TEST);
        case DBT_DATA_ITEM:
            return sizeof(DB_DATA_ITEM);
        case DBT_STATE_TEXT:
            return sizeof(DB_STATE_TEXT);
        case DBT_DTC:
            return sizeof(DB_DTC);
        case DBT_FF_ITEM:
            return sizeof(DB_FF_ITEM);
        case DBT_CONTROL:
            return sizeof(DB_CONTROL);
        case DBT_DATA_CONDITION:
            return sizeof(DB_DATA_CONDITION);
        case DBT_DTC_CONDITION:
            return sizeof(DB_DTC_CONDITION);
        case DBT_PARTNO_PATTERN:
            return sizeof(DB_PARTNO_PATTERN);
        case DBT_MENU_ORDER:
            return sizeof(DB_MENU_ORDER);
        case DBT_CONTROL_DESC:
            return sizeof(DB_CONTROL_DESC);
        default:
            return 1;
    }
}

void BM_LoadAndReadAllModules(benchmark::State& state) {
    if (g_modules.empty()) {
        state.SkipWithError(("no modules in " + g_databaseDir).c_str());
        return;
    }
    uint64_t records = 0;
    for (auto _ : state) {
        uint64_t checksum = 0;
        for (const std::string& path : g_modules) {
            platform::CDynamicLibrary library;
            if (!library.Load(path)) {
                state.SkipWithError(library.LastError().c_str());
                return;
            }
            auto getTable = library.Function<PFN_GetDbTable>(DB_GET_TABLE_EXPORT);
            if (getTable == nullptr) {
                state.SkipWithError("no GetDbTable");
                return;
            }
            for (uint32_t type = 0; type < DBT_COUNT; ++type) {
                const void* first = nullptr;
                uint32_t count = 0;
                getTable(type, &first, &count);
                const auto* bytes = static_cast<const unsigned char*>(first);
                const size_t size = RecordSize(type);
                for (uint32_t i = 0; bytes != nullptr && i < count; ++i) {
                    // One word per record: enough to touch every table page.
                    checksum += bytes[i * size];
                    ++records;
                }
            }
        }
        benchmark::DoNotOptimize(checksum);
    }
    state.counters["modules"] = static_cast<double>(g_modules.size());
    state.counters["records/iter"] =
        static_cast<double>(records) / static_cast<double>(std::max<int64_t>(1, state.iterations()));
}
// On a shared machine the load and unload times swing with the other work; the
// minimum over the repetitions shows the cost without that noise.
BENCHMARK(BM_LoadAndReadAllModules)
    ->Unit(benchmark::kMillisecond)
    ->ComputeStatistics("min",
                        [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); });

}  // namespace

int main(int argc, char** argv) {
    const char* bin = std::getenv("QUENTA_BIN_DIR");
    const std::filesystem::path exeDir = std::filesystem::absolute(argv[0]).parent_path();
    g_databaseDir = bin != nullptr && *bin != '\0' ? std::string(bin) + "/Database"
                                                   : (exeDir.parent_path() / "bin" / "Database").string();
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(g_databaseDir, ec)) {
        const std::string name = e.path().filename().string();
        if (name.size() > 7 && (name.compare(0, 4, "KRMX") == 0 || name.compare(0, 4, "krmx") == 0) &&
            e.path().extension() == ".so") {
            g_modules.push_back(std::filesystem::absolute(e.path()).string());
        }
    }
    std::sort(g_modules.begin(), g_modules.end());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

// The program's own work between an identification answer and the ECU's
// first menu: the database of the identification opened (module loaded) and
// its system selected (option bytes and the four item lists loaded).
#include <benchmark/benchmark.h>

#include <cstring>

#include "core/db/diag_system_table.h"
#include "core/db/vehicle_db_catalog.h"
#include "core/session/session_bridge.h"

namespace {

void BM_OpenIdentifiedEcu(benchmark::State& state) {
    CVehicleDbCatalog catalog(QUENTA_DATABASE_DIR);
    catalog.BuildCatalog();
    CSessionBridge bridge([](std::uint32_t, void*) { return true; }, [](const std::string& k) { return k; });
    bridge.SetSystemId(SYSTEM_ID_ENGINE);
    std::uint8_t ident1[16] = {};
    std::uint8_t ident2[16] = {};
    std::memcpy(ident1, "23710-00A0", 10);
    std::memcpy(ident2, "23710-00P00", 11);
    for (auto _ : state) {
        const DB_ECU* ecu = nullptr;
        if (!bridge.LoadDatabase(catalog, ident1, ident2, &ecu) || !bridge.SelectSystem(ecu->ecuLinkId)) {
            state.SkipWithError("demonstration engine not found");
            break;
        }
        benchmark::DoNotOptimize(bridge.GetMenuRecord(0x8000));
    }
    state.counters["items"] = static_cast<double>(bridge.DataItems().size());
}
BENCHMARK(BM_OpenIdentifiedEcu)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

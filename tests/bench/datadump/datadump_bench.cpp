// The data dump's own work per answer and per export: storing an answer in
// the ring, and exporting 1000 answers of 255 bytes as CSV (text alone, and
// text written to a file the way the export writes it).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <vector>

#include "screens/datadump/data_dump_ring.h"

namespace {

std::vector<std::uint8_t> Answer() {
    std::vector<std::uint8_t> bytes(255);
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 7);
    return bytes;
}

void FillRing(CDumpRing& ring) {
    const auto bytes = Answer();
    for (std::uint32_t n = 0; n < 1000; ++n) ring.Store(bytes.data(), bytes.size(), n * 25);
}

void BM_StoreAnswer(benchmark::State& state) {
    CDumpRing ring;
    const auto bytes = Answer();
    std::uint32_t ms = 0;
    for (auto _ : state) {
        ring.Store(bytes.data(), bytes.size(), ms++);
        benchmark::DoNotOptimize(ring.Counter());
    }
}
BENCHMARK(BM_StoreAnswer);

void BM_ExportText1000x255(benchmark::State& state) {
    CDumpRing ring;
    FillRing(ring);
    for (auto _ : state) {
        const std::string text = BuildDumpExportText(ring, 0, 1);
        benchmark::DoNotOptimize(text.data());
    }
}
BENCHMARK(BM_ExportText1000x255)->Unit(benchmark::kMillisecond);

void BM_ExportFile1000x255(benchmark::State& state) {
    CDumpRing ring;
    FillRing(ring);
    std::string pattern = (std::filesystem::temp_directory_path() / "quenta-dump-bench-XXXXXX").string();
    const std::string dir = mkdtemp(pattern.data());
    const std::string path = dir + "/export.csv";
    std::string error;
    for (auto _ : state) {
        if (!WriteDumpCsv(path, BuildDumpExportText(ring, 0, 1), &error)) {
            state.SkipWithError(error.c_str());
            break;
        }
    }
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_ExportFile1000x255)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

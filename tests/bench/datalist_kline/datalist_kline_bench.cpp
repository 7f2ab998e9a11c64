// The engine's data list polling over libzeph32.so and boxsim with K-line
// timing on. Reported: samples per second as the program recorded them, the
// rate the line allows for the same exchanges (10 bit times per byte at the
// line's data rate, P4 min between the request's bytes, the ECU's P2 before
// each answer, P3 min before each request), the first as a percentage of the
// second, and the testerPresent requests the box saw in the whole run.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <sstream>

#include "core/ui/test_events.h"
#include "tests/bench/bench_smoke.h"
#include "tests/support/quenta_run.h"
#include "tools/boxsim/kline_bus.h"
#include "tools/ecusim/vehicle_model.h"

using testaction::Await;

namespace {

const int kSamples = BenchCount(60, 12);

// Sample times (ms) reported by the program, in order.
std::vector<double> SampleTimes(const e2e::QuentaRun& run) {
    std::vector<double> times;
    for (const std::string& line : run.Starting(testevent::kDataListSample)) {
        std::istringstream words(line.substr(16));
        std::uint32_t number = 0;
        std::uint32_t time = 0;
        words >> number >> time;
        times.push_back(time);
    }
    return times;
}

constexpr unsigned kP3Min = 0x0A;
constexpr unsigned kP4Min = 0x0C;

// A P-time (ms) as the program last set it in the box's configuration: a
// set-config frame "06 <seq> 08 <parameter u32> <value u32>", P-times in half
// milliseconds; the box's own default when the program set none.
double BoxTimeMs(const e2e::CBoxProcess& box, unsigned wanted, double defaultMs) {
    double ms = defaultMs;
    for (const std::string& line : box.LogLines()) {
        const std::size_t at = line.find("PC>BOX 06 ");
        if (at == std::string::npos) continue;
        std::istringstream words(line.substr(at + 7));
        std::vector<unsigned> bytes;
        for (std::string w; words >> w;) bytes.push_back(static_cast<unsigned>(std::stoul(w, nullptr, 16)));
        if (bytes.size() < 11 || bytes[2] != 8) continue;
        const unsigned parameter = bytes[3] << 24 | bytes[4] << 16 | bytes[5] << 8 | bytes[6];
        const unsigned value = bytes[7] << 24 | bytes[8] << 16 | bytes[9] << 8 | bytes[10];
        if (parameter == wanted) ms = value / 2.0;
    }
    return ms;
}

double BoxP3MinMs(const e2e::CBoxProcess& box) {
    return BoxTimeMs(box, kP3Min, boxsim::KLineTiming{}.p3MinUs / 1000.0);
}

double BoxP4MinMs(const e2e::CBoxProcess& box) {
    return BoxTimeMs(box, kP4Min, boxsim::KLineTiming{}.p4MinUs / 1000.0);
}

// The shortest time one polling cycle can take on the line: every request of
// a cycle with its answer, as the box log shows them.
double LineCycleMs(const e2e::CBoxProcess& box) {
    const boxsim::KLineTiming timing;
    const ecusim::EcuModel ecu;  // the demonstration engine keeps the default P2
    const double byteMs = 10.0 * 1000.0 / timing.dataRate;
    const double p3 = BoxP3MinMs(box);
    const double p4 = BoxP4MinMs(box);
    double cycle = 0;
    // One cycle of this data list: local identifiers 0x01 and 0x02.
    for (std::uint8_t lid : {0x01, 0x02}) {
        const auto answers = e2e::LoggedAnswers(box, {0x61, lid});
        if (answers.empty()) return 0;
        // Header with its length byte when the data is longer than 63 bytes, and the checksum.
        const std::size_t answerBytes = answers.back().size() + (answers.back().size() > 63 ? 4 : 3) + 1;
        const std::size_t requestBytes = 3 + 2 + 1;
        cycle += p3 + requestBytes * byteMs + (requestBytes - 1) * p4 + ecu.p2Ms + answerBytes * byteMs;
    }
    return cycle;
}

void BM_DataListOverKLine(benchmark::State& state) {
    if (!std::getenv("QUENTA_BIN_DIR")) setenv("QUENTA_BIN_DIR", QUENTA_BIN_DIR_DEFAULT, 1);
    if (!std::getenv("QUENTA_SOURCE_DIR")) setenv("QUENTA_SOURCE_DIR", QUENTA_SOURCE_DIR_DEFAULT, 1);
    std::string error;
    if (!e2e::RegisterZeph32(error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    double measured = 0;
    double allowed = 0;
    double p3Used = 0;
    double p4Used = 0;
    double testerPresent = 0;
    for (auto _ : state) {
        e2e::CBoxProcess box;
        if (!box.Start({"--kline-timing", "on"}, error)) {
            state.SkipWithError(error.c_str());
            return;
        }
        const e2e::QuentaRun run =
            e2e::RunQuenta(e2e::ToEngineDataList() + ";" + Await(testevent::kDataListSample) +
                               std::to_string(kSamples) + " ;close",
                           {}, 180);
        const std::vector<double> times = SampleTimes(run);
        const double cycle = LineCycleMs(box);
        if (times.size() < 10 || cycle <= 0) {
            state.SkipWithError("the data list did not poll");
            return;
        }
        // The first sample starts the clock; the rest came at the polling rate.
        measured = (times.size() - 1) * 1000.0 / (times.back() - times.front());
        allowed = 1000.0 / cycle;
        p3Used = BoxP3MinMs(box);
        p4Used = BoxP4MinMs(box);
        testerPresent = static_cast<double>(e2e::LoggedRequestData(box, {0x3E}).size());
        state.SetIterationTime((times.back() - times.front()) / 1000.0);
    }
    state.counters["samples_per_s"] = measured;
    state.counters["line_allows_per_s"] = allowed;
    state.counters["percent_of_line"] = 100.0 * measured / allowed;
    state.counters["p3_ms"] = p3Used;
    state.counters["p4_ms"] = p4Used;
    state.counters["tester_present"] = testerPresent;
}
BENCHMARK(BM_DataListOverKLine)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

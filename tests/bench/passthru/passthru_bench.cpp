// Round trips through libzeph32.so and boxsim over a pseudo-terminal: without K-line timing (the
// cost of the library and the link), and with it (how close polling comes to what the K-line
// itself allows for the same bytes).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <memory>

#include "platform/child_process.h"
#include "tests/bench/bench_smoke.h"
#include "tests/support/e2e_harness.h"
#include "tools/ecusim/vehicle_sim.h"

namespace {

constexpr uint8_t kEcu = 0x12;
constexpr uint8_t kTester = 0xF1;

struct Session {
    e2e::J2534Api api;
    e2e::CBoxProcess box;
    unsigned long channel = 0;
    uint8_t localId = 0;
    uint32_t p2Ms = 0;
    std::string error;

    bool Open(bool timing) {
        std::unique_ptr<ecusim::VehicleSim> sim = ecusim::VehicleSim::Load(
            e2e::SourceDir() + "/data/vehicles/demo.vehicle", e2e::SourceDir() + "/data/vehicles", error);
        if (!sim) return false;
        for (const ecusim::EcuModel& e : sim->Model().ecus) {
            if (e.address == kEcu && !e.records.empty()) {
                localId = e.records[0].localId;
                p2Ms = e.p2Ms;
            }
        }
        if (localId == 0 && p2Ms == 0) {
            error = "no ECU at 12 with a record";
            return false;
        }
        if (!e2e::LoadZeph32(api, error)) return false;
        if (!box.Start({"--kline-timing", timing ? "on" : "off"}, error)) return false;
        if (api.Connect(ISO14230, 0, &channel) != STATUS_NOERROR) {
            error = "connect failed";
            return false;
        }
        PASSTHRU_MSG in = e2e::KMessage({0x81, kEcu, kTester, 0x81});
        PASSTHRU_MSG out;
        std::memset(&out, 0, sizeof out);
        if (api.Ioctl(channel, FAST_INIT, &in, &out) != STATUS_NOERROR) {
            error = "fast init failed";
            return false;
        }
        return true;
    }
    ~Session() {
        if (channel) api.Disconnect(channel);
    }

    // One request written and its answer read; the answer's size, 0 on failure.
    size_t RoundTrip(PASSTHRU_MSG& request, PASSTHRU_MSG& answer) {
        unsigned long n = 1;
        if (api.WriteMsgs(channel, &request, &n, 1000) != STATUS_NOERROR) return 0;
        n = 1;
        if (api.ReadMsgs(channel, &answer, &n, 1000) != STATUS_NOERROR || n != 1) return 0;
        return answer.DataSize;
    }
};

void Run(benchmark::State& state, bool timing) {
    Session s;
    if (!s.Open(timing)) {
        state.SkipWithError(s.error.c_str());
        return;
    }
    PASSTHRU_MSG request = e2e::KMessage({0x82, kEcu, kTester, 0x21, s.localId});
    static PASSTHRU_MSG answer;
    size_t answerBytes = 0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        answerBytes = s.RoundTrip(request, answer);
        if (answerBytes == 0) {
            state.SkipWithError("a round trip failed");
            return;
        }
    }
    state.counters["round_trips_per_s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    if (timing) {
        // The K-line's own limit for one poll: every byte at 10400 baud (10 bits), the ECU's P2
        // before its answer and P3_MIN (55 ms by default) before the next request.
        const double bytes = static_cast<double>(request.DataSize + answerBytes);
        const double cycleS = bytes * 10.0 / 10400.0 + s.p2Ms / 1000.0 + 0.055;
        state.counters["kline_limit_per_s"] = 1.0 / cycleS;
        const double elapsedS =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.counters["percent_of_limit"] =
            static_cast<double>(state.iterations()) * cycleS * 100.0 / elapsedS;
    }
}

void BM_RoundTripWithoutKLineTiming(benchmark::State& state) {
    Run(state, false);
}
void BM_ReadDataPollingWithKLineTiming(benchmark::State& state) {
    Run(state, true);
}

BENCHMARK(BM_RoundTripWithoutKLineTiming)
    ->UseRealTime()
    ->MinTime(BenchMinTime(3.0))
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReadDataPollingWithKLineTiming)
    ->UseRealTime()
    ->MinTime(BenchMinTime(5.0))
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // Run by hand, not by ctest: find the build's programs and data where they were built.
    if (e2e::BinDir().empty()) platform::SetEnvironmentVariable("QUENTA_BIN_DIR", QUENTA_BENCH_BIN_DIR);
    if (e2e::SourceDir().empty())
        platform::SetEnvironmentVariable("QUENTA_SOURCE_DIR", QUENTA_BENCH_SOURCE_DIR);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

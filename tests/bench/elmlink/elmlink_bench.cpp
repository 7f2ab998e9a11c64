// The engine's data-list requests (readDataByLocalIdentifier 01 and 02, one answer each) through
// libelmlink.so and elmsim.
//
// With timing on, elmsim keeps K-line timing (10 bit times per byte at 10400 baud, the ECU's P2 before
// each answer, P3 min before each request) and the 38400-baud serial line's own rate. Reported: cycles
// per second, what the K-line allows for the same exchanges, what the serial line allows (the command
// line out, the answer line and the prompt back), and the measured rate as a share of the lower of the
// two. With timing off: round trips per second, the library's and the dialogue's own cost.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>

#include "tests/bench/bench_smoke.h"
#include "tests/support/e2e_harness.h"
#include "tests/support/elm_harness.h"
#include "tools/boxsim/kline_bus.h"
#include "tools/ecusim/vehicle_model.h"

namespace {

constexpr std::uint8_t kEngine = 0x12;
constexpr std::uint8_t kTester = 0xF1;
constexpr double kSerialBaud = 38400;

struct Session {
    e2e::J2534Api api;
    e2e::CElmProcess adapter;
    unsigned long channel = 0;
    bool open = false;

    ~Session() {
        if (open) api.Disconnect(channel);
    }

    bool Start(const std::vector<std::string>& args, std::string& error) {
        if (!std::getenv("QUENTA_BIN_DIR")) setenv("QUENTA_BIN_DIR", QUENTA_BENCH_BIN_DIR, 1);
        if (!std::getenv("QUENTA_SOURCE_DIR")) setenv("QUENTA_SOURCE_DIR", QUENTA_BENCH_SOURCE_DIR, 1);
        if (!e2e::LoadJ2534("libelmlink.so", api, error) || !adapter.Start(args, error)) return false;
        if (api.Connect(ISO14230, 0, &channel) != STATUS_NOERROR) {
            error = "connect failed";
            return false;
        }
        open = true;
        PASSTHRU_MSG in = e2e::KMessage({0x81, kEngine, kTester, 0x81});
        PASSTHRU_MSG out;
        std::memset(&out, 0, sizeof out);
        if (api.Ioctl(channel, FAST_INIT, &in, &out) != STATUS_NOERROR) {
            error = "fast init failed";
            return false;
        }
        return true;
    }

    // One request and its answer; the answer's size in bytes, 0 on failure.
    std::size_t Exchange(std::uint8_t localId) {
        PASSTHRU_MSG request = e2e::KMessage({0x82, kEngine, kTester, 0x21, localId});
        unsigned long n = 1;
        if (api.WriteMsgs(channel, &request, &n, 1000) != STATUS_NOERROR) return 0;
        PASSTHRU_MSG answer;
        n = 1;
        if (api.ReadMsgs(channel, &answer, &n, 1000) != STATUS_NOERROR || n != 1) return 0;
        return answer.DataSize;
    }
};

void BM_DataListOverElmWithTiming(benchmark::State& state) {
    Session s;
    std::string error;
    if (!s.Start({"--kline-timing", "on", "--serial-baud", "38400"}, error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    const int cycles = BenchCount(60, 3);
    std::size_t answerBytes[2] = {s.Exchange(0x01), s.Exchange(0x02)};
    double measured = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < cycles; ++i) {
            if (s.Exchange(0x01) == 0 || s.Exchange(0x02) == 0) {
                state.SkipWithError("a request failed");
                return;
            }
        }
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        measured = cycles / seconds;
        state.SetIterationTime(seconds);
    }
    const boxsim::KLineTiming timing;
    const ecusim::EcuModel ecu;  // the demonstration engine keeps the default P2
    const double byteMs = 10.0 * 1000.0 / timing.dataRate;
    const double charMs = 10.0 * 1000.0 / kSerialBaud;
    double klineCycle = 0;
    double serialCycle = 0;
    for (std::size_t bytes : answerBytes) {
        const std::size_t requestBytes = 6;  // header, 21, identifier, checksum
        klineCycle += timing.p3MinUs / 1000.0 + requestBytes * byteMs + ecu.p2Ms + bytes * byteMs;
        // "2101" and the answer count, CR; the answer in hex with spaces, CR, the blank line and prompt.
        serialCycle += (5 + 1) * charMs + (3 * bytes - 1 + 1 + 2) * charMs;
    }
    const double klineAllows = 1000.0 / klineCycle;
    const double serialAllows = 1000.0 / serialCycle;
    state.counters["cycles_per_s"] = measured;
    state.counters["kline_allows_per_s"] = klineAllows;
    state.counters["serial_allows_per_s"] = serialAllows;
    state.counters["percent_of_kline"] = 100.0 * measured / klineAllows;
    state.counters["percent_of_serial"] = 100.0 * measured / serialAllows;
    state.counters["percent_of_lower_bound"] = 100.0 * measured / std::min(klineAllows, serialAllows);
}
BENCHMARK(BM_DataListOverElmWithTiming)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_RoundTripsTimingOff(benchmark::State& state) {
    Session s;
    std::string error;
    if (!s.Start({}, error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    for (auto _ : state) {
        if (s.Exchange(0x01) == 0) {
            state.SkipWithError("a request failed");
            return;
        }
    }
    state.counters["round_trips_per_s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RoundTripsTimingOff)->MinTime(BenchMinTime(3.0))->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();

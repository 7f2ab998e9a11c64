// The engine's data list polling as fast as the box answers (K-line timing
// off) in the table view and in the graph view with four panes, taking turns
// in one run of the real program over libzeph32.so and boxsim. Reported per
// view: polls per second and the window thread's processor time per poll;
// and the graph view's rate as a share of the table view's. With K-line
// timing on: the window thread's share of one processor in the graph view.
// The program reports every sample through its test hook, so the times per
// poll include that report.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <sstream>

#include "core/ui/test_events.h"
#include "tests/support/quenta_run.h"

using testaction::Await;

namespace {

constexpr int kWindowMs = 5000;

struct ViewFigures {
    double polls = 0;
    double spanMs = 0;  // sample time from the first to the last poll of each window
    double cpuMs = 0;
    double PollsPerSecond() const { return spanMs > 0 ? polls * 1000.0 / spanMs : 0; }
    double CpuMsPerPoll() const { return polls > 0 ? cpuMs / polls : 0; }
};

// Adds the samples and window-thread time between the n-th pair of "cpu" reports.
bool Measure(const e2e::QuentaRun& run, int window, ViewFigures& figures) {
    int marks = 0;
    double cpuFrom = 0;
    double cpuTo = 0;
    std::vector<double> times;
    for (const std::string& line : run.Lines) {
        if (line.starts_with("cpu ")) {
            const double cpu = std::stod(line.substr(4));
            if (marks == 2 * window) cpuFrom = cpu;
            if (marks == 2 * window + 1) cpuTo = cpu;
            ++marks;
        } else if (marks == 2 * window + 1 && line.starts_with("datalist sample ")) {
            std::istringstream words(line.substr(16));
            std::uint32_t number = 0;
            std::uint32_t time = 0;
            words >> number >> time;
            times.push_back(time);
        }
    }
    if (marks < 2 * window + 2 || times.size() < 3 || times.back() <= times.front()) return false;
    figures.polls += static_cast<double>(times.size() - 1);
    figures.spanMs += times.back() - times.front();
    figures.cpuMs +=
        (cpuTo - cpuFrom) * static_cast<double>(times.size() - 1) / static_cast<double>(times.size());
    return true;
}

bool Prepare(benchmark::State& state, e2e::CBoxProcess& box, const std::vector<std::string>& boxArgs) {
    if (!std::getenv("QUENTA_BIN_DIR")) setenv("QUENTA_BIN_DIR", QUENTA_BIN_DIR_DEFAULT, 1);
    if (!std::getenv("QUENTA_SOURCE_DIR")) setenv("QUENTA_SOURCE_DIR", QUENTA_SOURCE_DIR_DEFAULT, 1);
    std::string error;
    if (!e2e::RegisterZeph32(error) || !box.Start(boxArgs, error)) {
        state.SkipWithError(error.c_str());
        return false;
    }
    return true;
}

// Both measuring windows start after a second in their view, so that the
// view's first full repaint is not counted.
std::string Window() {
    return ";wait:1000;report-cpu;wait:" + std::to_string(kWindowMs) + ";report-cpu";
}

// The views take turns, table first, so that a change in the machine's load
// during the run falls on both.
void BM_GraphAgainstTableView(benchmark::State& state) {
    constexpr int kTurns = 2;
    ViewFigures table;
    ViewFigures graph;
    for (auto _ : state) {
        e2e::CBoxProcess box;
        if (!Prepare(state, box, {"--kline-timing", "off"})) return;
        std::string actions = e2e::ToEngineDataList() + ";" + Await(testevent::DataListSample(20));
        for (int turn = 0; turn < kTurns; ++turn) actions += Window() + ";key:F3" + Window() + ";key:F3";
        const e2e::QuentaRun run = e2e::RunQuenta(actions + ";close", {}, 180);
        for (int turn = 0; turn < kTurns; ++turn) {
            if (!Measure(run, 2 * turn, table) || !Measure(run, 2 * turn + 1, graph)) {
                state.SkipWithError("the data list did not poll in both views");
                return;
            }
        }
        if (run.Starting(testevent::DataListMode(0x14)).empty()) {
            state.SkipWithError("the graph view did not open");
            return;
        }
        state.SetIterationTime(2.0 * kTurns * kWindowMs / 1000.0);
    }
    state.counters["table_polls_per_s"] = table.PollsPerSecond();
    state.counters["graph_polls_per_s"] = graph.PollsPerSecond();
    state.counters["graph_to_table"] = graph.PollsPerSecond() / table.PollsPerSecond();
    state.counters["table_cpu_ms_per_poll"] = table.CpuMsPerPoll();
    state.counters["graph_cpu_ms_per_poll"] = graph.CpuMsPerPoll();
}
BENCHMARK(BM_GraphAgainstTableView)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_GraphViewOverKLine(benchmark::State& state) {
    ViewFigures graph;
    for (auto _ : state) {
        e2e::CBoxProcess box;
        if (!Prepare(state, box, {"--kline-timing", "on"})) return;
        const e2e::QuentaRun run =
            e2e::RunQuenta(e2e::ToEngineDataList() + ";" + Await(testevent::DataListSample(3)) + ";key:F3;" +
                               Await(testevent::DataListMode(0x14)) + Window() + Window() + ";close",
                           {}, 180);
        if (!Measure(run, 0, graph) || !Measure(run, 1, graph)) {
            state.SkipWithError("the data list did not poll");
            return;
        }
        state.SetIterationTime(2.0 * kWindowMs / 1000.0);
    }
    state.counters["polls_per_s"] = graph.PollsPerSecond();
    state.counters["cpu_ms_per_poll"] = graph.CpuMsPerPoll();
    state.counters["cpu_percent"] = graph.spanMs > 0 ? 100.0 * graph.cpuMs / graph.spanMs : 0;
}
BENCHMARK(BM_GraphViewOverKLine)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

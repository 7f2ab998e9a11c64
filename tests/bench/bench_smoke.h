// The smoke run of the benchmarks (scripts/test.sh sets QUENTA_BENCH_SMOKE=1):
// each program starts, runs every benchmark briefly and finishes; the figures
// of such a run mean nothing.
#ifndef QUENTA_TESTS_BENCH_BENCH_SMOKE_H
#define QUENTA_TESTS_BENCH_BENCH_SMOKE_H

#include <cstdlib>

inline bool BenchSmokeRun() {
    const char* v = std::getenv("QUENTA_BENCH_SMOKE");
    return v != nullptr && *v != '\0' && *v != '0';
}

// A benchmark's own minimum time, or a moment in a smoke run.
inline double BenchMinTime(double seconds) {
    return BenchSmokeRun() ? 0.01 : seconds;
}

// A benchmark's fixed iteration count (or sample count), or `smoke` in a smoke run.
inline int BenchCount(int normal, int smoke = 1) {
    return BenchSmokeRun() ? smoke : normal;
}

#endif

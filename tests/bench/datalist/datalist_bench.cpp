// Decoding one polling reply of 64 items and appending its sample.
#include <benchmark/benchmark.h>

#include "tests/screens_datalist/data_list_test_support.h"

namespace {

constexpr int kItems = 64;
constexpr int kLids = 8;

void Prepare(DataListRig& rig, bool withTriggers) {
    for (int i = 0; i < kItems; ++i) {
        const auto lid = static_cast<std::uint8_t>(0x10 + i % kLids);
        const auto offset = static_cast<std::uint32_t>((i / kLids) * 2);
        rig.items.push_back(
            MakeItem(static_cast<std::uint32_t>(i + 1), lid, offset, 2, i % 3 == 0 ? ITEM_FLAG_SIGNED : 0));
    }
    rig.logic.Attach(&rig.record, &rig.items, &rig.dtcs, 3);
    if (withTriggers) {
        // Armed, never met: every reading is evaluated and the run never ends.
        for (int i = 0; i < kItems; i += 8) {
            ArmTrigger(rig.items[static_cast<std::size_t>(i)], 0xFFFF, TRIGGER_SLOPE_RISING,
                       i % 16 == 0 ? TRIGGER_COMBINE_AND : TRIGGER_COMBINE_OR);
        }
        rig.logic.SetTriggerType(TRIGGER_TYPE_DATA);
    }
    rig.logic.StartSampling();
    std::map<std::uint8_t, std::vector<std::uint8_t>> values;
    for (int l = 0; l < kLids; ++l) {
        std::vector<std::uint8_t> bytes;
        for (int k = 0; k < 2 * kItems / kLids; ++k) bytes.push_back(static_cast<std::uint8_t>(l * 16 + k));
        values[static_cast<std::uint8_t>(0x10 + l)] = bytes;
    }
    rig.Fill(values);
}

void BM_DecodeAndAppend64(benchmark::State& state) {
    DataListRig rig;
    Prepare(rig, state.range(0) != 0);
    for (auto _ : state) {
        std::uint32_t code = rig.logic.DecodeResponses();
        benchmark::DoNotOptimize(code);
    }
    if (rig.logic.Buffer(0).GetTotal() == 0) state.SkipWithError("nothing recorded");
}
BENCHMARK(BM_DecodeAndAppend64)->Arg(0)->Arg(1)->ArgName("triggers");

// The whole reply path: decode, append, post the next cycle, refresh.
void BM_ReplyCycle64(benchmark::State& state) {
    DataListRig rig;
    Prepare(rig, true);
    for (auto _ : state) {
        rig.host.waiting = false;
        rig.logic.OnTransactionDone(rig.logic.Transaction(), 0);
        rig.host.refreshed.clear();
        rig.host.dtcPanes.clear();
        rig.host.events.clear();
    }
    if (!rig.host.shownErrors.empty()) state.SkipWithError("reply failed");
}
BENCHMARK(BM_ReplyCycle64);

}  // namespace

BENCHMARK_MAIN();

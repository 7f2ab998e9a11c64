// Transactions through the communication thread against the scripted library
// answering at once: the cost of the engine and the two thread hops.
#include <benchmark/benchmark.h>

#include "core/comm/request_builder.h"
#include "tests/support/comm_harness.h"

namespace {

void BM_TransactionRoundTrip(benchmark::State& state) {
    const auto messages = static_cast<std::uint32_t>(state.range(0));
    ThreadHarness h;
    if (!h.opened) {
        state.SkipWithError("fake library not opened");
        return;
    }
    h.fake.SetLogging(false);
    h.fake.SetAutoAnswer(true);
    std::vector<PASSTHRU_MSG> requests(messages), responses(messages);
    for (std::uint32_t i = 0; i < messages; ++i) {
        const std::uint8_t lid = static_cast<std::uint8_t>(i + 1);
        BuildRequest(&requests[i], 0x410800, &lid, 0xF1, 0x12, 1, REQUEST_SESSION{});
    }
    PT_TRANSACTION transaction;
    transaction.MsgCount = messages;
    transaction.Requests = requests.data();
    transaction.Responses = responses.data();
    for (auto _ : state) {
        if (h.Run(WM_PT_TRANSACT, &transaction) != 0) {
            state.SkipWithError("transaction failed");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["us_per_transaction"] = benchmark::Counter(
        static_cast<double>(state.iterations()), benchmark::Counter::kIsRate | benchmark::Counter::kInvert,
        benchmark::Counter::kIs1000);
}
BENCHMARK(BM_TransactionRoundTrip)->Arg(1)->Arg(4)->UseRealTime();

// Many transactions queued at once, as two screens posting back to back do.
void BM_TransactionsQueued(benchmark::State& state) {
    constexpr int kBatch = 64;
    ThreadHarness h;
    if (!h.opened) {
        state.SkipWithError("fake library not opened");
        return;
    }
    h.fake.SetLogging(false);
    h.fake.SetAutoAnswer(true);
    std::vector<PASSTHRU_MSG> requests(kBatch), responses(kBatch);
    std::vector<PT_TRANSACTION> transactions(kBatch);
    for (int i = 0; i < kBatch; ++i) {
        const std::uint8_t lid = static_cast<std::uint8_t>(i + 1);
        BuildRequest(&requests[i], 0x410800, &lid, 0xF1, 0x12, 1, REQUEST_SESSION{});
        transactions[i].MsgCount = 1;
        transactions[i].Requests = &requests[i];
        transactions[i].Responses = &responses[i];
    }
    for (auto _ : state) {
        for (auto& transaction : transactions) h.thread->Post(WM_PT_TRANSACT, &transaction);
        for (int i = 0; i < kBatch; ++i) {
            Reply reply{};
            if (!h.replies.Pop(reply) || reply.Result != 0) {
                state.SkipWithError("transaction failed");
                return;
            }
        }
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
}
BENCHMARK(BM_TransactionsQueued)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();

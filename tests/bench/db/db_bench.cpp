// Speed of the recording path and of opening a database: appending samples,
// saving and loading a full recording, opening the largest module.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/db/table_db.h"
#include "core/db/vehicle_db_catalog.h"
#include "core/items/ctrl_ac_item.h"
#include "core/items/ctrl_data_list_item.h"
#include "core/items/sample_buffer.h"
#include "core/text/dictionary.h"
#include "platform/archive.h"

namespace {

constexpr std::uint32_t kChannels = 64;

std::vector<CCtrlDataListItem> MakeItems() {
    std::vector<CCtrlDataListItem> items(kChannels);
    for (std::uint32_t i = 0; i < kChannels; ++i) {
        items[i].m_nItemId = 0x100000 + i;
        items[i].m_nLength = 1 + i % 4;
        if (i % 5 == 0) items[i].m_nFlags = ITEM_FLAG_SIGNED;
    }
    return items;
}

void Fill(CSampleBuffer& buffer, std::vector<CCtrlDataListItem>& items, std::uint32_t count) {
    SAMPLE_INFO info;
    for (std::uint32_t n = 0; n < count; ++n) {
        for (CCtrlDataListItem& item : items) {
            item.m_RawBytes[0] = static_cast<std::uint8_t>(n);
            item.m_RawBytes[1] = static_cast<std::uint8_t>(n >> 8);
        }
        buffer.Append(items, info);
    }
}

void BM_Append64Channels(benchmark::State& state) {
    std::vector<CCtrlDataListItem> items = MakeItems();
    CSampleBuffer buffer;
    buffer.Init(items, SAMPLE_CAPACITY);
    SAMPLE_INFO info;
    std::uint8_t n = 0;
    for (auto _ : state) {
        items[0].m_RawBytes[0] = n++;
        buffer.Append(items, info);
    }
    benchmark::DoNotOptimize(buffer.GetTotal());
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Append64Channels);

void BM_SaveFullBuffer(benchmark::State& state) {
    std::vector<CCtrlDataListItem> items = MakeItems();
    CSampleBuffer buffer;
    buffer.Init(items, SAMPLE_CAPACITY);
    Fill(buffer, items, SAMPLE_CAPACITY + 123);  // wrapped, so both halves of the ring are written
    std::size_t bytes = 0;
    for (auto _ : state) {
        platform::CArchiveWriter w;
        buffer.Save(w);
        bytes = w.Size();
        benchmark::DoNotOptimize(w.Data().data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_SaveFullBuffer)->Unit(benchmark::kMillisecond);

// The saved form of a full buffer, as a data file holds it.
std::vector<std::uint8_t> SavedFullBuffer() {
    std::vector<CCtrlDataListItem> items = MakeItems();
    CSampleBuffer source;
    source.Init(items, SAMPLE_CAPACITY);
    Fill(source, items, SAMPLE_CAPACITY);
    platform::CArchiveWriter w;
    source.Save(w);
    return w.Take();
}

void BM_LoadFullBuffer(benchmark::State& state) {
    const std::vector<std::uint8_t> bytes = SavedFullBuffer();
    CSampleBuffer loaded;
    for (auto _ : state) {
        platform::CArchiveReader r(bytes);
        loaded.Load(r, "bench.pds");
        benchmark::DoNotOptimize(loaded.GetTotal());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_LoadFullBuffer)->Unit(benchmark::kMillisecond);

// The same with a new buffer each time, so its memory is allocated afresh.
void BM_LoadIntoNewBuffer(benchmark::State& state) {
    const std::vector<std::uint8_t> bytes = SavedFullBuffer();
    for (auto _ : state) {
        CSampleBuffer loaded;
        platform::CArchiveReader r(bytes);
        loaded.Load(r, "bench.pds");
        benchmark::DoNotOptimize(loaded.GetTotal());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_LoadIntoNewBuffer)->Unit(benchmark::kMillisecond);

// The largest module file of the build's Database folder and one of its identifications.
struct LargestModule {
    std::string file;
    std::array<std::uint8_t, 16> ident{};
    std::uint32_t systemId = 0;
};

LargestModule FindLargest() {
    LargestModule found;
    std::uintmax_t size = 0;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(QUENTA_BENCH_DATABASE_DIR, ec)) {
        const std::string name = entry.path().filename().string();
        if (IsDbModuleFileName(name) && entry.file_size(ec) > size) {
            size = entry.file_size(ec);
            found.file = name;
        }
    }
    CVehicleDbCatalog catalog(QUENTA_BENCH_DATABASE_DIR);
    catalog.BuildCatalog();
    for (const auto& [key, entry] : catalog.GetEntries()) {
        if (entry.strFileName == found.file) {
            found.ident = key.ident;
            found.systemId = key.nSystemId;
            break;
        }
    }
    return found;
}

void BM_OpenLargestModule(benchmark::State& state) {
    LoadDictionary(QUENTA_BENCH_LOCALE_FILE, nullptr);
    const LargestModule module = FindLargest();
    if (module.file.empty() || module.systemId == 0) {
        state.SkipWithError("no database modules in the build");
        return;
    }
    state.SetLabel(module.file);
    for (auto _ : state) {
        CTableDb db(QUENTA_BENCH_DATABASE_DIR);
        if (!db.Open(module.file, module.ident.data())) {
            state.SkipWithError("open failed");
            break;
        }
        const std::uint32_t link = db.GetEcuRecord()->ecuLinkId;
        std::uint8_t options[256];
        db.GetOptionBytes(db.GetEcuLink(link)->optionBytesId, options);
        std::vector<CCtrlDtcRecord> dtcs;
        std::vector<CCtrlDataListItem> items;
        std::vector<CCtrlFreezeFrameItem> ffItems;
        std::vector<CCtrlAcItem> controls;
        db.LoadDtcDefs(link, dtcs);
        db.LoadDataItems(link, items);
        db.LoadFreezeFrameItems(link, ffItems);
        db.LoadControlItems(link, controls);
        benchmark::DoNotOptimize(db.GetMenuRecord(link, 0x8000));
        benchmark::DoNotOptimize(items.size() + controls.size() + dtcs.size() + ffItems.size());
    }
    FreeDictionary();
}
BENCHMARK(BM_OpenLargestModule)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();

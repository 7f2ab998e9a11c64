// Saving and loading a full recording (30000 samples, 64 four-byte
// channels) through the manager's data-file operations, and the file
// dialog's header preview of a 10 MB file.
#include <benchmark/benchmark.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "core/files/ctrl_load_logic.h"
#include "core/files/data_file_manager.h"
#include "core/items/sample_buffer.h"
#include "platform/archive.h"

namespace {

constexpr std::uint32_t kSamples = SAMPLE_CAPACITY;
constexpr std::uint32_t kChannels = 64;

std::vector<std::uint8_t> FullRecording() {
    platform::CArchiveWriter w;
    for (std::uint32_t v : {2u, 3u, 100u, 5u, 0x20001u, kChannels, kSamples, kChannels * 4}) w.WriteU32(v);
    for (std::uint32_t i = 0; i < kSamples; ++i) {
        for (std::uint32_t v : {i, i * 20, i == 15000 ? 0x100u : 0u, 0u}) w.WriteU32(v);
        w.WriteU32(0);
        w.WriteU16(0);
    }
    std::vector<std::uint8_t> values(std::size_t{kSamples} * 4);
    for (std::size_t i = 0; i < values.size(); ++i) values[i] = static_cast<std::uint8_t>(i * 7);
    for (std::uint32_t k = 0; k < kChannels; ++k) {
        w.WriteU32(0x100001 + k);
        w.WriteU32(4);
        w.WriteBytes(values.data(), values.size());
    }
    return w.Take();
}

class BenchScreen : public IDataFileScreen {
public:
    BenchScreen() {
        const std::vector<std::uint8_t> image = FullRecording();
        platform::CArchiveReader r(image);
        buffer.Load(r, "bench");
    }
    std::uint32_t GetFormId() const override { return 0x20001; }
    void SaveData(platform::CArchiveWriter& ar) override { buffer.Save(ar); }
    bool LoadCompareData(platform::CArchiveReader& ar, int, const CSampleHeader&) override {
        buffer.Load(ar, "cmp");
        return true;
    }
    CSampleBuffer buffer;
};

class BenchSession : public IFileSession {
public:
    void BeginModal() override {}
    bool EndModal() override { return true; }
    bool RunFileDialog(bool, const std::string&, FILE_DIALOG_TEXTS& texts) override {
        texts.path = path;
        texts.frameNumber = "JF1BENCH";
        return true;
    }
    std::string GetDocDir() const override { return {}; }
    void SetDocDir(const std::string&) override {}
    SESSION_RECORD GetSession() const override { return session; }
    std::string& FrameNumber() override { return session.strFrameNumber; }
    std::vector<std::string>& RememberedFrameNumbers() override { return remembered; }
    std::string GetSystemName() const override { return "Engine"; }
    void SetSystemId(std::uint32_t) override {}
    void SetEcuAddress(std::uint8_t) override {}
    void SetReviewVehicleInfo(const std::optional<std::string>&) override {}
    void SetReviewItemIds(const std::optional<std::vector<std::uint32_t>>&) override {}
    std::uint32_t FindSystem(std::uint32_t, std::uint8_t, const std::uint8_t*,
                             const std::uint8_t*) const override {
        return 0x10012;
    }
    std::string SystemNameOf(std::uint32_t) const override { return "Engine"; }
    bool OpenDatabase(const std::uint8_t*, const std::uint8_t*) override { return true; }
    bool HasDatabase() const override { return true; }
    bool KnowsEcuLink(std::uint32_t) const override { return true; }
    bool SelectSystem(std::uint32_t) override { return true; }
    void ClearSystem() override {}
    void StoreSystemSettings() override {}
    CCtrlLoadLogic* PushLoadPlaceholder(std::uint32_t) override {
        placeholder = std::make_unique<CCtrlLoadLogic>();
        return placeholder.get();
    }
    bool OpenReviewForm(std::uint32_t, platform::CArchiveReader& ar, const std::string&) override {
        review.Load(ar, path);
        return true;
    }
    void PopForm() override {}
    IDataFileScreen* GetActiveDataScreen() override { return nullptr; }
    void ShowErrorCode(std::uint32_t) override {}
    void ShowWarning(const std::string&) override {}
    void ReportFileError(const std::string& text) override { std::fprintf(stderr, "%s\n", text.c_str()); }

    std::string path;
    SESSION_RECORD session{0x320001, {'4', '0', '5', '7', '1'}, {'2', '2', '6'}, 0x12, "JF1", 0x10012, {}};
    std::vector<std::string> remembered;
    std::unique_ptr<CCtrlLoadLogic> placeholder;
    CSampleBuffer review;
};

std::string BenchFolder() {
    const auto dir = std::filesystem::temp_directory_path() / "quenta_files_bench";
    std::filesystem::create_directories(dir);
    return dir.string();
}

void BM_SaveFullRecording(benchmark::State& state) {
    BenchScreen screen;
    BenchSession session;
    session.path = BenchFolder() + "/save.pds";
    CDataFileManager files(session);
    for (auto _ : state) {
        if (!files.SaveDataFile(screen)) state.SkipWithError("save failed");
    }
    state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(session.path));
}
BENCHMARK(BM_SaveFullRecording)->Unit(benchmark::kMillisecond);

void BM_LoadFullRecording(benchmark::State& state) {
    BenchScreen screen;
    BenchSession session;
    session.path = BenchFolder() + "/load.pds";
    CDataFileManager files(session);
    files.SaveDataFile(screen);
    for (auto _ : state) {
        if (!files.LoadDataFile(kLoadDataFileFormId)) state.SkipWithError("load failed");
    }
    if (session.review.GetRetained() != kSamples) state.SkipWithError("recording not read back");
}
BENCHMARK(BM_LoadFullRecording)->Unit(benchmark::kMillisecond);

void BM_PreviewTenMegabyteFile(benchmark::State& state) {
    BenchSession session;
    session.path = BenchFolder() + "/preview.pds";
    {
        platform::CArchiveWriter w;
        DATA_FILE_HEADER h;
        h.nFormId = 0x20001;
        h.nEcuLinkId = 0x320001;
        h.strFrameNumber = "JF1PREVIEW";
        h.strComment = "ten megabytes";
        WriteDataFileHeader(w, h);
        std::vector<std::uint8_t> bytes = w.Take();
        bytes.resize(10u * 1024 * 1024, 0x5A);
        std::ofstream(session.path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    CDataFileManager files(session);
    for (auto _ : state) {
        DATA_FILE_PREVIEW preview;
        if (!files.ReadDataFileHeader(session.path, preview)) state.SkipWithError("preview failed");
        benchmark::DoNotOptimize(preview);
    }
}
BENCHMARK(BM_PreviewTenMegabyteFile)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();

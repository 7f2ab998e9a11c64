// Fuzz target of the data-file and settings-file readers. Any input must be
// read or refused with platform::ArchiveError; anything else (a crash, a
// sanitizer report, another exception) is a fault.
//
// Built with clang and -fsanitize=fuzzer it is a libFuzzer target; otherwise
// main() below replays the files and folders named on the command line, each
// also cut at every length and with single bytes changed.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "core/files/data_file.h"
#include "core/items/ctrl_data_list_item.h"
#include "core/items/sample_buffer.h"
#include "platform/archive.h"

namespace {

void ReadDataFile(const std::uint8_t* data, std::size_t size) {
    try {
        platform::CArchiveReader ar(std::span<const std::uint8_t>(data, size));
        DATA_FILE_HEADER header;
        ReadDataFileHeader(ar, header);
        CSampleBuffer buffer;
        buffer.Load(ar, "fuzz");
        // A loaded recording must answer every question about itself.
        for (const SAMPLE_CHANNEL& ch : buffer.GetChannels()) {
            std::uint32_t v = 0;
            buffer.GetValue(SAMPLE_NEWEST, ch.nItemId, &v);
        }
        buffer.FindFirstMarked();
        platform::CArchiveWriter again;
        buffer.Save(again);
    } catch (const platform::ArchiveError&) {
    }
}

void ReadSystemSettings(const std::uint8_t* data, std::size_t size) {
    try {
        platform::CArchiveReader ar(std::span<const std::uint8_t>(data, size));
        std::vector<CCtrlDataListItem> items;
        std::vector<CCtrlFreezeFrameItem> ff;
        LoadDataListSettings(ar, items);
        LoadFreezeFrameSettings(ar, ff);
    } catch (const platform::ArchiveError&) {
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    ReadDataFile(data, size);
    ReadSystemSettings(data, size);
    return 0;
}

#ifndef QUENTA_LIBFUZZER
namespace {

std::size_t Replay(const std::vector<std::uint8_t>& seed) {
    std::size_t runs = 0;
    for (std::size_t n = 0; n <= seed.size(); ++n, ++runs) LLVMFuzzerTestOneInput(seed.data(), n);
    std::vector<std::uint8_t> changed = seed;
    for (std::size_t i = 0; i < changed.size(); ++i) {
        for (std::uint8_t value :
             {std::uint8_t{0x00}, std::uint8_t{0x7F}, std::uint8_t{0xFE}, std::uint8_t{0xFF}}) {
            const std::uint8_t keep = changed[i];
            changed[i] = value;
            LLVMFuzzerTestOneInput(changed.data(), changed.size());
            changed[i] = keep;
            ++runs;
        }
    }
    return runs;
}

}  // namespace

int main(int argc, char** argv) {
    std::size_t files = 0;
    std::size_t runs = 0;
    for (int i = 1; i < argc; ++i) {
        std::vector<std::filesystem::path> paths;
        if (std::filesystem::is_directory(argv[i])) {
            for (const auto& entry : std::filesystem::directory_iterator(argv[i]))
                if (entry.is_regular_file()) paths.push_back(entry.path());
        } else {
            paths.emplace_back(argv[i]);
        }
        for (const auto& path : paths) {
            std::ifstream in(path, std::ios::binary);
            if (!in) {
                std::fprintf(stderr, "cannot read %s\n", path.c_str());
                return 2;
            }
            const std::vector<std::uint8_t> seed{std::istreambuf_iterator<char>(in),
                                                 std::istreambuf_iterator<char>()};
            runs += Replay(seed);
            ++files;
        }
    }
    std::printf("%zu inputs from %zu files\n", runs, files);
    return files == 0 ? 2 : 0;
}
#endif

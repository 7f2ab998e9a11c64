// The replay driver of every fuzz target outside libFuzzer: each file named
// on the command line (or each file of a named folder) is run as it is, cut
// at a spread of lengths and with single bytes changed at a spread of
// places; the number of runs per seed is bounded, so a replay stays cheap.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "tests/fuzz/fuzz_support.h"

namespace {

// About 130 runs per seed: ctest replays every corpus on each CI run.
constexpr std::size_t kCuts = 32;
constexpr std::size_t kChangedPlaces = 24;

std::size_t Replay(std::vector<std::uint8_t> seed) {
    std::size_t runs = 1;
    LLVMFuzzerTestOneInput(seed.data(), seed.size());
    const std::size_t cutStep = std::max<std::size_t>(1, seed.size() / kCuts);
    for (std::size_t n = 0; n < seed.size(); n += cutStep, ++runs) LLVMFuzzerTestOneInput(seed.data(), n);
    const std::size_t changeStep = std::max<std::size_t>(1, seed.size() / kChangedPlaces);
    // Spread over the seed, starting off the first byte, which most targets use as a selector.
    for (std::size_t i = changeStep / 2; i < seed.size(); i += changeStep) {
        for (std::uint8_t value :
             {std::uint8_t{0x00}, std::uint8_t{0x7F}, std::uint8_t{0xFE}, std::uint8_t{0xFF}}) {
            const std::uint8_t keep = seed[i];
            seed[i] = value;
            LLVMFuzzerTestOneInput(seed.data(), seed.size());
            seed[i] = keep;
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
            runs += Replay({std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()});
            ++files;
        }
    }
    std::printf("%zu inputs from %zu files\n", runs, files);
    return files == 0 ? 2 : 0;
}

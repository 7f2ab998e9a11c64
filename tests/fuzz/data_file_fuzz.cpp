// Fuzz target of the data-file and settings-file readers. Any input must be
// read or refused with platform::ArchiveError; anything else (a crash, a
// sanitizer report, another exception) is a fault. A recording that was
// read must read back the same after it is written again.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/files/data_file.h"
#include "core/items/ctrl_data_list_item.h"
#include "core/items/sample_buffer.h"
#include "platform/archive.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

void ReadDataFile(const std::uint8_t* data, std::size_t size) {
    CSampleBuffer buffer;
    try {
        platform::CArchiveReader ar(std::span<const std::uint8_t>(data, size));
        DATA_FILE_HEADER header;
        ReadDataFileHeader(ar, header);
        buffer.Load(ar, "fuzz");
    } catch (const platform::ArchiveError&) {
        return;
    }
    // A loaded recording must answer every question about itself.
    for (const SAMPLE_CHANNEL& ch : buffer.GetChannels()) {
        std::uint32_t v = 0;
        buffer.GetValue(SAMPLE_NEWEST, ch.nItemId, &v);
    }
    buffer.FindFirstMarked();
    platform::CArchiveWriter first;
    buffer.Save(first);
    CSampleBuffer reread;
    try {
        platform::CArchiveReader back(std::span<const std::uint8_t>(first.Data()));
        reread.Load(back, "fuzz");
    } catch (const platform::ArchiveError& e) {
        fuzz::Require(false, std::string("a saved recording loads again: ") + e.what());
    }
    fuzz::Require(
        reread.GetRetained() == buffer.GetRetained() && reread.GetChannelCount() == buffer.GetChannelCount(),
        "a saved recording keeps its samples and channels");
    platform::CArchiveWriter second;
    reread.Save(second);
    fuzz::Require(second.Data() == first.Data(), "a recording saved twice is saved the same");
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

// Fuzz target of the ELF version-note reader: any file is read without
// being loaded; a note that is found has a bounded, NUL-free version text.
#include <string>

#include "platform/version_note.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string path = fuzz::WriteScratchFile("version_note.elf", {data, size});
    platform::VersionNote note;
    std::string error;
    if (platform::ReadVersionNote(path, note, error)) {
        fuzz::Require(note.FileVersion.size() < size, "the version text lies inside the file");
        fuzz::Require(note.FileVersion.find('\0') == std::string::npos, "the version text ends at its NUL");
        fuzz::Require(platform::GetFileVersionText(path) == note.FileVersion, "both readers agree");
    } else {
        fuzz::Require(!error.empty(), "a refusal says why");
        fuzz::Require(platform::GetFileVersionText(path).empty(), "a refused file has no version text");
    }
    return 0;
}

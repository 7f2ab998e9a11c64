// The version a program or library file carries: an ELF note named "KTW" (type 1) whose
// descriptor is the language id and the code page (two 16-bit values in the file's byte order)
// followed by the FileVersion text ending in a NUL. The build writes it (cmake: quenta_add_version_note).
//
// The note is found by reading the file's headers and note sections (or, without section headers,
// its note segments) with plain reads: the file is never loaded or mapped, so a damaged or hostile
// file is read like any other data. Every offset and size is checked against the file's length.
#ifndef QUENTA_PLATFORM_VERSION_NOTE_H
#define QUENTA_PLATFORM_VERSION_NOTE_H

#include <cstdint>
#include <string>

namespace platform {

inline constexpr char kVersionNoteName[] = "KTW";
inline constexpr std::uint32_t kVersionNoteType = 1;

struct VersionNote {
    std::string FileVersion;
    std::uint16_t Language = 0;
    std::uint16_t CodePage = 0;
};

// Reads the version note of an ELF file (32 or 64 bits, either byte order). False with a message
// when the file cannot be read, is not ELF, is damaged, or carries no note.
bool ReadVersionNote(const std::string& path, VersionNote& note, std::string& error);

// The FileVersion text of a file, or empty on any failure.
std::string GetFileVersionText(const std::string& path);

}  // namespace platform

#endif

// Whole-file reads and atomic whole-file replacement.
#ifndef QUENTA_PLATFORM_ATOMIC_FILE_H
#define QUENTA_PLATFORM_ATOMIC_FILE_H

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Replaces `path` with `data`: writes a temporary file in the same folder,
// flushes it to disk, then renames it over `path` and flushes the folder.
// On any failure the old file is left as it was, the temporary file is
// removed and `error` (when given) receives a text naming the path and cause.
bool WriteFileAtomic(const std::string& path, std::span<const std::uint8_t> data,
                     std::string* error = nullptr);
bool WriteFileAtomic(const std::string& path, std::string_view text, std::string* error = nullptr);

// Why a whole-file read was refused, for callers that word their own message.
enum class ReadFault { kNone, kOpen, kNotRegular, kTooLarge, kRead };

// Reads the whole file into `out`. Refuses (false, `error` and `fault` set) a
// missing or unreadable file, a non-regular file (a FIFO never blocks the
// read), and a file larger than `maxBytes`.
bool ReadWholeFile(const std::string& path, std::size_t maxBytes, std::vector<std::uint8_t>& out,
                   std::string* error = nullptr, ReadFault* fault = nullptr);
bool ReadWholeFile(const std::string& path, std::size_t maxBytes, std::string& out,
                   std::string* error = nullptr, ReadFault* fault = nullptr);

// True when `path` names an existing regular file or folder.
bool FileExists(const std::string& path);

// `path` when it exists; else the entry of its folder whose name equals the
// last component without regard to ASCII case (the first in name order);
// else `path` unchanged. For files whose names are written in any case.
std::string FindFileNoCase(const std::string& path);

// Creates `path` and its missing parent folders (mode 0755). True when the
// folder exists afterwards.
bool MakeDirectories(const std::string& path, std::string* error = nullptr);

}  // namespace platform

#endif

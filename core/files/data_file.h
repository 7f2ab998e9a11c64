// The header of a data file (.pds) in the class library's archive layout,
// followed in the file by the saving screen's payload.
#ifndef QUENTA_CORE_FILES_DATA_FILE_H
#define QUENTA_CORE_FILES_DATA_FILE_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace platform {
class CArchiveReader;
class CArchiveWriter;
}  // namespace platform

constexpr std::uint32_t kDataFileVersion = 2;
// Version 3 adds the vehicle's identification after the comment; it is written only for a
// session that has one (generic OBD-II), so every other file stays version 2 byte for byte.
constexpr std::uint32_t kDataFileVersionVehicleInfo = 3;
constexpr std::size_t kIdentBytes = 16;
// Largest data file read: a full recording of many channels is tens of megabytes.
constexpr std::size_t kMaxDataFileBytes = 256u * 1024 * 1024;

struct DATA_FILE_HEADER {
    std::uint32_t nVersion = kDataFileVersion;
    std::uint32_t nFormId = 0;
    std::uint32_t nEcuLinkId = 0;
    std::uint8_t Ident1[kIdentBytes] = {};
    std::uint8_t Ident2[kIdentBytes] = {};
    std::uint8_t nEcuAddress = 0;
    bool bHasFrameNumber = true;  // false for version 0 and 1 files
    std::string strFrameNumber;
    std::string strComment;
    std::string strVehicleInfo;  // version 3: VIN, calibration ids, CVNs, one a line
};

// Writes the header in version 2, or 3 when it carries vehicle information; the form id's
// top four bits are cleared.
void WriteDataFileHeader(platform::CArchiveWriter& ar, const DATA_FILE_HEADER& header);
// Reads a header of version 0 to 3; a newer version throws
// platform::ArchiveError(kBadSchema) before anything else is read.
void ReadDataFileHeader(platform::CArchiveReader& ar, DATA_FILE_HEADER& header);

// An ident field as text: the bytes up to the first zero, at most 16.
std::string IdentText(const std::uint8_t* ident);

// The first `maxBytes` bytes of a file (fewer when it is shorter). False
// when it cannot be opened or is not a regular file.
bool ReadFilePrefix(const std::string& path, std::size_t maxBytes, std::vector<std::uint8_t>& out);

#endif

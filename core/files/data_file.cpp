/*
 * Writes and reads the header at the front of a data file, leaving the archive positioned at the
 * screen's payload. The fields carry no tags, so writer and reader must keep the same order, and
 * the version alone tells which optional strings are present.
 */
#include "core/files/data_file.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "platform/archive.h"

void WriteDataFileHeader(platform::CArchiveWriter& ar, const DATA_FILE_HEADER& header) {
    ar.WriteU32(header.strVehicleInfo.empty() ? kDataFileVersion : kDataFileVersionVehicleInfo);
    // For example, 0x80000123 is stored as 0x00000123.
    ar.WriteU32(header.nFormId & 0x0FFFFFFF);
    ar.WriteU32(header.nEcuLinkId);
    ar.WriteBytes(header.Ident1, kIdentBytes);
    ar.WriteBytes(header.Ident2, kIdentBytes);
    ar.WriteU8(header.nEcuAddress);
    ar.WriteString(header.strFrameNumber);
    ar.WriteString(header.strComment);
    if (!header.strVehicleInfo.empty()) ar.WriteString(header.strVehicleInfo);
}

void ReadDataFileHeader(platform::CArchiveReader& ar, DATA_FILE_HEADER& header) {
    // Filled aside, so a read that throws halfway leaves the caller's header unchanged.
    DATA_FILE_HEADER h;
    h.nVersion = ar.ReadSchema(kDataFileVersionVehicleInfo);
    h.nFormId = ar.ReadU32();
    h.nEcuLinkId = ar.ReadU32();
    ar.ReadBytes(h.Ident1, kIdentBytes);
    ar.ReadBytes(h.Ident2, kIdentBytes);
    h.nEcuAddress = ar.ReadU8();
    h.bHasFrameNumber = h.nVersion >= 2;
    if (h.bHasFrameNumber) h.strFrameNumber = ar.ReadString();
    h.strComment = ar.ReadString();
    if (h.nVersion >= kDataFileVersionVehicleInfo) h.strVehicleInfo = ar.ReadString();
    header = std::move(h);
}

std::string IdentText(const std::uint8_t* ident) {
    std::size_t n = 0;
    while (n < kIdentBytes && ident[n] != 0) ++n;
    return std::string(reinterpret_cast<const char*>(ident), n);
}

bool ReadFilePrefix(const std::string& path, std::size_t maxBytes, std::vector<std::uint8_t>& out) {
    out.clear();
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) return false;
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    out.resize(maxBytes);
    in.read(reinterpret_cast<char*>(out.data()), static_cast<std::streamsize>(maxBytes));
    // Cuts the buffer to what was read: a 100-byte file gives 100 bytes whatever the limit.
    // Reaching the end early does not set the bad bit, so it still counts as success.
    out.resize(static_cast<std::size_t>(in.gcount()));
    return !in.bad();
}

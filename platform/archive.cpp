#include "platform/archive.h"

#include <cstring>
#include <string>
#include <type_traits>

namespace platform {

namespace {

template <typename T>
T LoadLe(const std::uint8_t* p) {
    std::uint64_t v = 0;
    for (std::size_t i = 0; i < sizeof(T); ++i) v |= static_cast<std::uint64_t>(p[i]) << (8 * i);
    if constexpr (sizeof(T) == 8) {
        T out;
        std::memcpy(&out, &v, 8);
        return out;
    } else if constexpr (sizeof(T) == 4 && !std::is_integral_v<T>) {
        const auto u = static_cast<std::uint32_t>(v);
        T out;
        std::memcpy(&out, &u, 4);
        return out;
    } else {
        return static_cast<T>(v);
    }
}

template <typename T>
void StoreLe(std::vector<std::uint8_t>& out, T value) {
    std::uint64_t v = 0;
    if constexpr (std::is_integral_v<T>) {
        v = static_cast<std::uint64_t>(static_cast<std::make_unsigned_t<T>>(value));
    } else if constexpr (sizeof(T) == 8) {
        std::memcpy(&v, &value, 8);
    } else {
        std::uint32_t u;
        std::memcpy(&u, &value, 4);
        v = u;
    }
    for (std::size_t i = 0; i < sizeof(T); ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

}  // namespace

const std::uint8_t* CArchiveReader::Take(std::size_t n) {
    if (n > Remaining()) {
        throw ArchiveError(ArchiveError::kEndOfFile, "archive ends at byte " + std::to_string(m_Data.size()) +
                                                         " inside a value of " + std::to_string(n) +
                                                         " bytes");
    }
    const std::uint8_t* p = m_Data.data() + m_nPos;
    m_nPos += n;
    return p;
}

void CArchiveReader::Require(std::size_t n) const {
    if (n > Remaining()) {
        throw ArchiveError(ArchiveError::kEndOfFile, "archive declares " + std::to_string(n) +
                                                         " bytes but only " + std::to_string(Remaining()) +
                                                         " remain");
    }
}

std::uint8_t CArchiveReader::ReadU8() {
    return *Take(1);
}
std::uint16_t CArchiveReader::ReadU16() {
    return LoadLe<std::uint16_t>(Take(2));
}
std::uint32_t CArchiveReader::ReadU32() {
    return LoadLe<std::uint32_t>(Take(4));
}
std::int16_t CArchiveReader::ReadI16() {
    return LoadLe<std::int16_t>(Take(2));
}
std::int32_t CArchiveReader::ReadI32() {
    return LoadLe<std::int32_t>(Take(4));
}
float CArchiveReader::ReadF32() {
    return LoadLe<float>(Take(4));
}
double CArchiveReader::ReadF64() {
    return LoadLe<double>(Take(8));
}

std::uint32_t CArchiveReader::ReadCount() {
    const std::uint16_t small = ReadU16();
    if (small != 0xFFFF) return small;
    return ReadU32();
}

std::uint32_t CArchiveReader::ReadCount(std::size_t minElementBytes) {
    const std::uint32_t count = ReadCount();
    if (minElementBytes > 0 && count > Remaining() / minElementBytes) {
        throw ArchiveError(ArchiveError::kEndOfFile, "archive count " + std::to_string(count) +
                                                         " exceeds the " + std::to_string(Remaining()) +
                                                         " bytes that remain");
    }
    return count;
}

std::string CArchiveReader::ReadString() {
    std::uint32_t length = ReadU8();
    if (length == 0xFF) {
        length = ReadU16();
        if (length == 0xFFFE) {
            // The class library's marker for a Unicode string; files of this system never hold one.
            throw ArchiveError(ArchiveError::kBadValue, "archive holds a Unicode string marker");
        }
        if (length == 0xFFFF) length = ReadU32();
    }
    Require(length);
    const std::uint8_t* p = Take(length);
    return std::string(reinterpret_cast<const char*>(p), length);
}

void CArchiveReader::ReadBytes(void* dest, std::size_t n) {
    const std::uint8_t* p = Take(n);
    if (n > 0) std::memcpy(dest, p, n);
}

std::vector<std::uint8_t> CArchiveReader::ReadBlock(std::size_t n) {
    const std::uint8_t* p = Take(n);
    return std::vector<std::uint8_t>(p, p + n);
}

std::uint32_t CArchiveReader::ReadSchema(std::uint32_t maxKnown) {
    const std::uint32_t schema = ReadU32();
    if (schema > maxKnown) {
        throw ArchiveError(ArchiveError::kBadSchema, "archive schema " + std::to_string(schema) +
                                                         " is newer than " + std::to_string(maxKnown));
    }
    return schema;
}

void CArchiveWriter::WriteU8(std::uint8_t v) {
    m_Data.push_back(v);
}
void CArchiveWriter::WriteU16(std::uint16_t v) {
    StoreLe(m_Data, v);
}
void CArchiveWriter::WriteU32(std::uint32_t v) {
    StoreLe(m_Data, v);
}
void CArchiveWriter::WriteI16(std::int16_t v) {
    StoreLe(m_Data, v);
}
void CArchiveWriter::WriteI32(std::int32_t v) {
    StoreLe(m_Data, v);
}
void CArchiveWriter::WriteF32(float v) {
    StoreLe(m_Data, v);
}
void CArchiveWriter::WriteF64(double v) {
    StoreLe(m_Data, v);
}

void CArchiveWriter::WriteCount(std::uint32_t count) {
    if (count < 0xFFFF) {
        WriteU16(static_cast<std::uint16_t>(count));
    } else {
        WriteU16(0xFFFF);
        WriteU32(count);
    }
}

void CArchiveWriter::WriteString(std::string_view s) {
    if (s.size() > 0xFFFFFFFEull)
        throw ArchiveError(ArchiveError::kBadValue, "string too long for an archive");
    const auto n = static_cast<std::uint32_t>(s.size());
    if (n < 0xFF) {
        WriteU8(static_cast<std::uint8_t>(n));
    } else if (n < 0xFFFE) {
        WriteU8(0xFF);
        WriteU16(static_cast<std::uint16_t>(n));
    } else {
        WriteU8(0xFF);
        WriteU16(0xFFFF);
        WriteU32(n);
    }
    WriteBytes(s.data(), s.size());
}

std::uint8_t* CArchiveWriter::Extend(std::size_t n) {
    const std::size_t start = m_Data.size();
    m_Data.resize(start + n);
    return m_Data.data() + start;
}

void CArchiveWriter::WriteBytes(const void* src, std::size_t n) {
    if (n == 0) return;
    const auto* p = static_cast<const std::uint8_t*>(src);
    m_Data.insert(m_Data.end(), p, p + n);
}

}  // namespace platform

// Binary archives in the class library's little-endian layout, as the data
// (.pds) and settings (.pdp) files store them.
//
// Layout: integers little-endian; a count is a u16, or 0xFFFF then a u32 when
// it is 0xFFFF or more; a string is its length then its bytes without a
// terminator, the length as a u8 when below 0xFF, else 0xFF and a u16 when
// below 0xFFFE, else 0xFF, 0xFFFF and a u32; a schema is a u32.
//
// Errors are thrown as one exception type, ArchiveError, whose kind mirrors
// the causes of the class library's archive exception. Every read is bounded
// by the bytes that remain: a read past the end throws kEndOfFile without
// touching memory beyond the span, and a count or length is checked against
// the remaining bytes before anything is allocated.
#ifndef QUENTA_PLATFORM_ARCHIVE_H
#define QUENTA_PLATFORM_ARCHIVE_H

#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

class ArchiveError : public std::runtime_error {
public:
    enum Kind {
        kEndOfFile,  // the data end inside a value, or a count or length claims more bytes than remain
        kBadSchema,  // a schema above the newest the reader knows, or a record of another kind
        kBadValue,   // a value that cannot be right (a Unicode string marker, a string too long to write)
    };
    ArchiveError(Kind kind, const std::string& what) : std::runtime_error(what), m_Kind(kind) {}
    Kind kind() const { return m_Kind; }

private:
    Kind m_Kind;
};

// Reads from a byte span that the caller keeps alive (a file loaded into
// memory). Never reads outside the span.
class CArchiveReader {
public:
    explicit CArchiveReader(std::span<const std::uint8_t> data) : m_Data(data) {}

    std::uint8_t ReadU8();
    std::uint16_t ReadU16();
    std::uint32_t ReadU32();
    std::int16_t ReadI16();
    std::int32_t ReadI32();
    float ReadF32();
    double ReadF64();

    // A count in the u16 / 0xFFFF+u32 form. The overload with an element
    // size also checks that count * minElementBytes bytes remain, so the
    // caller may allocate count elements safely (kEndOfFile otherwise).
    std::uint32_t ReadCount();
    std::uint32_t ReadCount(std::size_t minElementBytes);

    // A length-prefixed string; its bytes as stored.
    std::string ReadString();

    // Exactly n raw bytes (kEndOfFile when fewer remain).
    void ReadBytes(void* dest, std::size_t n);
    std::vector<std::uint8_t> ReadBlock(std::size_t n);

    // A u32 schema; above maxKnown throws kBadSchema.
    std::uint32_t ReadSchema(std::uint32_t maxKnown);

    // Throws kEndOfFile when fewer than n bytes remain; for checks before
    // allocating a structure whose size is known from earlier fields.
    void Require(std::size_t n) const;

    std::size_t Position() const { return m_nPos; }
    std::size_t Remaining() const { return m_Data.size() - m_nPos; }
    bool AtEnd() const { return m_nPos == m_Data.size(); }

private:
    const std::uint8_t* Take(std::size_t n);

    std::span<const std::uint8_t> m_Data;
    std::size_t m_nPos = 0;
};

// Appends to a byte vector in the same layout.
class CArchiveWriter {
public:
    void WriteU8(std::uint8_t v);
    void WriteU16(std::uint16_t v);
    void WriteU32(std::uint32_t v);
    void WriteI16(std::int16_t v);
    void WriteI32(std::int32_t v);
    void WriteF32(float v);
    void WriteF64(double v);
    void WriteCount(std::uint32_t count);
    void WriteString(std::string_view s);  // kBadValue above 0xFFFFFFFE bytes
    void WriteBytes(const void* src, std::size_t n);
    // Grows the archive by n bytes and returns where they start, for a caller
    // that lays out a large block itself; valid until the next write.
    std::uint8_t* Extend(std::size_t n);
    void WriteSchema(std::uint32_t schema) { WriteU32(schema); }

    const std::vector<std::uint8_t>& Data() const { return m_Data; }
    std::vector<std::uint8_t> Take() { return std::move(m_Data); }
    std::size_t Size() const { return m_Data.size(); }

private:
    std::vector<std::uint8_t> m_Data;
};

}  // namespace platform

#endif

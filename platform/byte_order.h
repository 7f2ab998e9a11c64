// Reading and writing numbers stored most significant byte first (the wire, the ECU answers,
// the recordings) or least significant byte first (a few file fields).
#ifndef QUENTA_PLATFORM_BYTE_ORDER_H
#define QUENTA_PLATFORM_BYTE_ORDER_H

#include <cstddef>
#include <cstdint>

namespace platform {

// The first `size` bytes at p as one big-endian number. With more bytes than Number holds, the
// leading ones fall off, as they would in a register shifted byte by byte.
template <typename Number = std::uint32_t>
constexpr Number ReadBigEndian(const std::uint8_t* p, std::size_t size) {
    Number value = 0;
    for (std::size_t i = 0; i < size; ++i) value = static_cast<Number>((value << 8) | p[i]);
    return value;
}

constexpr std::uint16_t ReadU16BE(const std::uint8_t* p) {
    return static_cast<std::uint16_t>((static_cast<unsigned>(p[0]) << 8) | p[1]);
}

constexpr std::uint32_t ReadU32BE(const std::uint8_t* p) {
    return (static_cast<std::uint32_t>(p[0]) << 24) | (static_cast<std::uint32_t>(p[1]) << 16) |
           (static_cast<std::uint32_t>(p[2]) << 8) | static_cast<std::uint32_t>(p[3]);
}

constexpr void WriteU16BE(std::uint8_t* p, std::uint16_t value) {
    p[0] = static_cast<std::uint8_t>(value >> 8);
    p[1] = static_cast<std::uint8_t>(value);
}

constexpr void WriteU32BE(std::uint8_t* p, std::uint32_t value) {
    p[0] = static_cast<std::uint8_t>(value >> 24);
    p[1] = static_cast<std::uint8_t>(value >> 16);
    p[2] = static_cast<std::uint8_t>(value >> 8);
    p[3] = static_cast<std::uint8_t>(value);
}

// The first `size` bytes at p as one little-endian number.
template <typename Number = std::uint32_t>
constexpr Number ReadLittleEndian(const std::uint8_t* p, std::size_t size) {
    Number value = 0;
    for (std::size_t i = size; i-- > 0;) value = static_cast<Number>((value << 8) | p[i]);
    return value;
}

constexpr std::uint16_t ReadU16LE(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(p[0] | (static_cast<unsigned>(p[1]) << 8));
}

constexpr std::uint32_t ReadU32LE(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

}  // namespace platform

#endif  // QUENTA_PLATFORM_BYTE_ORDER_H

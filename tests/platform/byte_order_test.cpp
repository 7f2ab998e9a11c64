#include "platform/byte_order.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

constexpr std::uint8_t kBytes[] = {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE, 0xF0};

TEST(ByteOrder, BigEndianReadsTakeTheFirstBytes) {
    struct Case {
        std::size_t size;
        std::uint32_t value;
    };
    const Case cases[] = {
        {0, 0},        {1, 0x12},       {2, 0x1234},
        {3, 0x123456}, {4, 0x12345678}, {5, 0x3456789A},  // more than fit: the leading bytes fall off
    };
    for (const Case& c : cases) EXPECT_EQ(platform::ReadBigEndian(kBytes, c.size), c.value) << c.size;
    EXPECT_EQ(platform::ReadBigEndian<std::uint64_t>(kBytes, 8), 0x123456789ABCDEF0u);
    EXPECT_EQ(platform::ReadBigEndian<std::uint64_t>(kBytes, 5), 0x123456789Au);
    EXPECT_EQ(platform::ReadU16BE(kBytes), 0x1234);
    EXPECT_EQ(platform::ReadU32BE(kBytes + 4), 0x9ABCDEF0u);
}

TEST(ByteOrder, LittleEndianReadsTakeTheFirstBytes) {
    EXPECT_EQ(platform::ReadLittleEndian(kBytes, 0), 0u);
    EXPECT_EQ(platform::ReadLittleEndian(kBytes, 3), 0x563412u);
    EXPECT_EQ(platform::ReadLittleEndian<std::uint64_t>(kBytes, 8), 0xF0DEBC9A78563412u);
    EXPECT_EQ(platform::ReadU16LE(kBytes), 0x3412);
    EXPECT_EQ(platform::ReadU32LE(kBytes + 4), 0xF0DEBC9Au);
}

TEST(ByteOrder, WritesReadBack) {
    std::uint8_t buffer[6] = {};
    platform::WriteU32BE(buffer, 0xCAFEBABEu);
    platform::WriteU16BE(buffer + 4, 0xF00D);
    EXPECT_EQ(buffer[0], 0xCA);
    EXPECT_EQ(buffer[3], 0xBE);
    EXPECT_EQ(platform::ReadU32BE(buffer), 0xCAFEBABEu);
    EXPECT_EQ(platform::ReadU16BE(buffer + 4), 0xF00D);
    static_assert(platform::ReadU16BE(kBytes) == 0x1234, "usable in constant expressions");
}

}  // namespace

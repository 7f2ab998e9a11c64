/*
 * Checks the byte format and the refusals of CArchiveWriter and CArchiveReader. Most round trips
 * write values, compare the raw bytes with hand-written ones and read them back in the same order
 * until AtEnd. The stream carries no type tags in the bytes compared here, so a reader has to
 * repeat the writer's sequence of calls. The refusal tests feed cut or made-up bytes through
 * KindOf, which turns the thrown ArchiveError into a value that can be compared.
 */
#include "platform/archive.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using platform::ArchiveError;
using platform::CArchiveReader;
using platform::CArchiveWriter;

namespace {

// Takes ints so that hex values and characters such as 'a' can be mixed. The call's parentheses
// also keep the commas of the list from splitting the arguments of a test macro.
std::vector<std::uint8_t> Bytes(std::initializer_list<int> b) {
    std::vector<std::uint8_t> out;
    for (int v : b) out.push_back(static_cast<std::uint8_t>(v));
    return out;
}

// Runs fn and returns the kind of the ArchiveError it throws. Any other exception, such as
// bad_alloc from an oversized allocation, passes through and fails the test.
template <typename Fn>
ArchiveError::Kind KindOf(Fn fn) {
    try {
        fn();
    } catch (const ArchiveError& e) {
        return e.kind();
    }
    // Without this failure a call that throws nothing would pass wherever kBadValue is the
    // expected kind, since that is the value returned below.
    ADD_FAILURE() << "no ArchiveError";
    return ArchiveError::kBadValue;
}

TEST(Archive, ScalarsRoundTripLittleEndian) {
    CArchiveWriter w;
    w.WriteU8(0xAB);
    w.WriteU16(0x1234);
    w.WriteU32(0x89ABCDEF);
    w.WriteI16(-2);
    w.WriteI32(-100000);
    w.WriteF32(1.5f);
    w.WriteF64(-0.125);
    w.WriteF64(std::numeric_limits<double>::max());
    w.WriteSchema(3);
    const auto& d = w.Data();
    ASSERT_EQ(d.size(), 1u + 2 + 4 + 2 + 4 + 4 + 8 + 8 + 4);
    // The first 7 bytes are the U8, the U16 and the U32, low byte first. The -0.125 then starts at
    // offset 1 + 2 + 4 + 2 + 4 + 4 = 17.
    EXPECT_EQ(std::vector<std::uint8_t>(d.begin(), d.begin() + 7),
              Bytes({0xAB, 0x34, 0x12, 0xEF, 0xCD, 0xAB, 0x89}));
    // -0.125 as IEEE 754 little-endian: 0xBFC0000000000000.
    EXPECT_EQ(std::vector<std::uint8_t>(d.begin() + 17, d.begin() + 25),
              Bytes({0, 0, 0, 0, 0, 0, 0xC0, 0xBF}));

    CArchiveReader r(d);
    EXPECT_EQ(r.ReadU8(), 0xAB);
    EXPECT_EQ(r.ReadU16(), 0x1234);
    EXPECT_EQ(r.ReadU32(), 0x89ABCDEFu);
    EXPECT_EQ(r.ReadI16(), -2);
    EXPECT_EQ(r.ReadI32(), -100000);
    EXPECT_EQ(r.ReadF32(), 1.5f);
    EXPECT_EQ(r.ReadF64(), -0.125);
    EXPECT_EQ(r.ReadF64(), std::numeric_limits<double>::max());
    EXPECT_EQ(r.ReadSchema(3), 3u);
    EXPECT_TRUE(r.AtEnd());
}

// A count up to 0xFFFE takes two bytes. 0xFFFF is the escape that announces a 32-bit count, so
// 0xFFFF itself already needs the six-byte form.
TEST(Archive, CountsUseTheShortFormBelow0xFFFF) {
    struct Case {
        std::uint32_t count;
        std::vector<std::uint8_t> bytes;
    };
    const Case cases[] = {
        {0, Bytes({0, 0})},
        {0xFE, Bytes({0xFE, 0})},
        {0xFFFE, Bytes({0xFE, 0xFF})},
        {0xFFFF, Bytes({0xFF, 0xFF, 0xFF, 0xFF, 0, 0})},
        {0x10000, Bytes({0xFF, 0xFF, 0, 0, 1, 0})},
        {0xFFFFFFFF, Bytes({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF})},
    };
    for (const auto& c : cases) {
        CArchiveWriter w;
        w.WriteCount(c.count);
        EXPECT_EQ(w.Data(), c.bytes) << c.count;
        CArchiveReader r(w.Data());
        EXPECT_EQ(r.ReadCount(), c.count);
        EXPECT_TRUE(r.AtEnd());
    }
}

// Lengths below 0xFF take one byte, and 0xFF announces a 16-bit length. There 0xFFFE is the
// Unicode marker and 0xFFFF announces 32 bits, so the 16-bit form ends at 0xFFFD, one earlier than
// for counts.
TEST(Archive, StringLengthPrefixesAtEveryBoundary) {
    struct Case {
        std::size_t length;
        std::vector<std::uint8_t> prefix;
    };
    const Case cases[] = {
        {0, Bytes({0})},
        {0xFE, Bytes({0xFE})},
        {0xFF, Bytes({0xFF, 0xFF, 0})},
        {0xFFFD, Bytes({0xFF, 0xFD, 0xFF})},
        {0xFFFE, Bytes({0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0, 0})},
        {0xFFFF, Bytes({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0})},
        {0x10000, Bytes({0xFF, 0xFF, 0xFF, 0, 0, 1, 0})},
    };
    for (const auto& c : cases) {
        std::string s(c.length, 'x');
        // A different last character exposes a read that is shifted or ends early, which a run of
        // equal characters could hide.
        if (!s.empty()) s.back() = 'y';
        CArchiveWriter w;
        w.WriteString(s);
        ASSERT_EQ(w.Size(), c.prefix.size() + c.length) << c.length;
        EXPECT_EQ(std::vector<std::uint8_t>(w.Data().begin(), w.Data().begin() + c.prefix.size()), c.prefix)
            << c.length;
        CArchiveReader r(w.Data());
        EXPECT_EQ(r.ReadString(), s) << c.length;
        EXPECT_TRUE(r.AtEnd());
    }
}

TEST(Archive, StringBytesAreKeptAsStored) {
    // The explicit length of 6 keeps the zero byte and what follows it; from the literal alone the
    // string would end after 'a'.
    const std::string text("a\0b\xC3\xA4\xFF", 6);
    CArchiveWriter w;
    w.WriteString(text);
    CArchiveReader r(w.Data());
    EXPECT_EQ(r.ReadString(), text);
}

TEST(Archive, UnicodeStringMarkerIsRefused) {
    // 0xFF followed by the 16-bit value 0xFFFE marks a string of two-byte characters, here "ab"
    // with length 2.
    const auto data = Bytes({0xFF, 0xFE, 0xFF, 2, 'a', 0, 'b', 0});
    CArchiveReader r(data);
    EXPECT_EQ(KindOf([&] { r.ReadString(); }), ArchiveError::kBadValue);
}

TEST(Archive, EveryTruncationIsRefusedAsEndOfFile) {
    CArchiveWriter w;
    w.WriteSchema(2);
    // 0x12345 needs the six-byte count and 300 characters the three-byte prefix, so some cuts fall
    // inside a length as well as inside the data.
    w.WriteCount(0x12345);
    w.WriteString(std::string(300, 's'));
    w.WriteF64(2.5);
    w.WriteU16(7);
    const auto full = w.Data();
    auto readAll = [](CArchiveReader& r) {
        r.ReadSchema(2);
        r.ReadCount();
        r.ReadString();
        r.ReadF64();
        r.ReadU16();
    };
    for (std::size_t cut = 0; cut < full.size(); ++cut) {
        // An exact-size heap copy, so that AddressSanitizer sees any read past the end.
        std::vector<std::uint8_t> part(full.begin(), full.begin() + cut);
        part.shrink_to_fit();
        CArchiveReader r(part);
        EXPECT_EQ(KindOf([&] { readAll(r); }), ArchiveError::kEndOfFile) << cut;
        // Even after a refusal the position must not lie beyond the bytes that exist.
        EXPECT_LE(r.Position(), cut);
    }
    CArchiveReader r(full);
    readAll(r);
    EXPECT_TRUE(r.AtEnd());
}

TEST(Archive, HugeDeclaredSizesAreRefusedBeforeAllocating) {
    // Count 0xFFFFFFFF of 8-byte elements with 4 bytes left.
    const auto counted = Bytes({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 1, 2, 3, 4});
    // The argument of ReadCount is the least size of one element, which lets the reader reject a
    // count that the remaining bytes cannot hold.
    CArchiveReader r1(counted);
    EXPECT_EQ(KindOf([&] { r1.ReadCount(8); }), ArchiveError::kEndOfFile);

    // A count that fits exactly is accepted.
    const auto fits = Bytes({2, 0, 1, 2, 3, 4, 5, 6, 7, 8});
    CArchiveReader r2(fits);
    // Two elements of 4 bytes need exactly the 8 bytes left after the count; at 5 bytes each they
    // would need 10.
    EXPECT_EQ(r2.ReadCount(4), 2u);
    CArchiveReader r3(fits);
    EXPECT_EQ(KindOf([&] { r3.ReadCount(5); }), ArchiveError::kEndOfFile);

    // A string claiming 4 GB.
    const auto longString = Bytes({0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 'a'});
    CArchiveReader r4(longString);
    EXPECT_EQ(KindOf([&] { r4.ReadString(); }), ArchiveError::kEndOfFile);

    const auto block = Bytes({1, 2, 3});
    CArchiveReader r5(block);
    EXPECT_EQ(KindOf([&] { r5.ReadBlock(std::size_t(1) << 40); }), ArchiveError::kEndOfFile);
    EXPECT_EQ(KindOf([&] { r5.Require(4); }), ArchiveError::kEndOfFile);
    // Both refused calls consumed nothing, so all three bytes are still there.
    EXPECT_EQ(r5.Remaining(), 3u);
}

TEST(Archive, ReadBytesPastTheEndLeavesTheDestinationAlone) {
    const auto data = Bytes({1, 2});
    CArchiveReader r(data);
    std::uint8_t dest[4] = {9, 9, 9, 9};
    EXPECT_EQ(KindOf([&] { r.ReadBytes(dest, 4); }), ArchiveError::kEndOfFile);
    EXPECT_EQ(dest[0], 9);
    // The refused read did not move the position, so the same reader still delivers both bytes. A
    // block of length 0 is then valid even at the end.
    r.ReadBytes(dest, 2);
    EXPECT_EQ(dest[1], 2);
    EXPECT_EQ(r.ReadBlock(0).size(), 0u);
}

TEST(Archive, SchemaAboveTheKnownOneIsRefused) {
    for (std::uint32_t schema : {0u, 1u, 2u, 3u, 0xFFFFFFFFu}) {
        CArchiveWriter w;
        w.WriteSchema(schema);
        CArchiveReader r(w.Data());
        // ReadSchema takes the highest schema the caller knows and returns the stored one, so
        // older data, including schema 0, stays readable. 0xFFFFFFFF must count as a large number,
        // not as -1.
        if (schema <= 2) {
            EXPECT_EQ(r.ReadSchema(2), schema);
        } else {
            EXPECT_EQ(KindOf([&] { r.ReadSchema(2); }), ArchiveError::kBadSchema) << schema;
        }
    }
}

TEST(Archive, ErrorTextNamesTheFault) {
    const auto data = Bytes({3, 0, 0, 0});
    CArchiveReader r(data);
    try {
        r.ReadSchema(2);
        FAIL();
    } catch (const ArchiveError& e) {
        EXPECT_NE(std::string(e.what()).find("schema 3"), std::string::npos) << e.what();
    }
}

}  // namespace

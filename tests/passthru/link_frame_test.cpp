#include "passthru/link_frame.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

CLinkFrame MakeFrame(std::uint8_t command, std::uint8_t sequence, const Bytes& data) {
    CLinkFrame f;
    f.Start(command);
    f.Sequence = sequence;
    EXPECT_TRUE(f.AppendBytes(data.data(), data.size()));
    return f;
}

std::vector<CLinkFrame> ParseAll(CLinkFrameParser& parser, const Bytes& bytes, std::size_t chunk) {
    std::vector<CLinkFrame> frames;
    for (std::size_t i = 0; i < bytes.size(); i += chunk) {
        std::size_t n = std::min(chunk, bytes.size() - i);
        parser.Feed(bytes.data() + i, n);
        CLinkFrame f;
        while (parser.Next(&f)) frames.push_back(f);
    }
    return frames;
}

Bytes Cat(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

TEST(LinkFrame, EncodesWireBytes) {
    struct Case {
        std::uint8_t command, sequence;
        Bytes data, wire;
    } cases[] = {
        {0x02, 1, {0x55, 0xAA}, {0x02, 0x20, 0x02, 0x55, 0xAA, 0x23}},
        {0xC0, 0, {}, {0xC0, 0x00, 0x00, 0xC0}},
        {0xFF, 0, {0xFF, 0, 0, 0, 0x12}, {0xFF, 0x00, 0x05, 0xFF, 0x00, 0x00, 0x00, 0x12, 0x15}},
        // Only the low three sequence bits reach the wire.
        {0x3F, 9, {}, {0x3F, 0x20, 0x00, 0x5F}},
        {0x05, 7, {1, 2, 3, 4}, {0x05, 0xE0, 0x04, 1, 2, 3, 4, 0xF3}},
    };
    for (const Case& c : cases) {
        CLinkFrame f = MakeFrame(c.command, c.sequence, c.data);
        EXPECT_EQ(f.Encode(), c.wire) << int(c.command);
        EXPECT_EQ(f.Checksum, c.wire.back());
    }
}

TEST(LinkFrame, LengthHighBitsInHeader) {
    Bytes data(300, 0x01);
    CLinkFrame f = MakeFrame(0x03, 2, data);
    Bytes wire = f.Encode();
    ASSERT_EQ(wire.size(), 304u);
    EXPECT_EQ(wire[1], 0x40 | 0x01);
    EXPECT_EQ(wire[2], 300 - 256);
}

TEST(LinkFrame, AppendRefusesBeyondMaximum) {
    CLinkFrame f;
    f.Start(0x03);
    Bytes big(kLinkMaxData, 0xAB);
    EXPECT_TRUE(f.AppendBytes(big.data(), big.size()));
    EXPECT_FALSE(f.AppendU8(1));
    EXPECT_EQ(f.Length, kLinkMaxData);
    EXPECT_EQ(f.Encode().size(), kLinkMaxData + 4);
    f.Length = kLinkMaxData + 1;  // a corrupted length is never encoded
    EXPECT_TRUE(f.Encode().empty());
}

TEST(LinkFrame, ReadsCheckTheLength) {
    CLinkFrame f = MakeFrame(0x85, 0, {0x12, 0x34, 0x56, 0x78, 0x9A});
    std::uint32_t v = 0;
    std::uint16_t w = 0;
    EXPECT_TRUE(f.ReadU32(0, &v));
    EXPECT_EQ(v, 0x12345678u);
    EXPECT_TRUE(f.ReadU32(1, &v));
    EXPECT_FALSE(f.ReadU32(2, &v));
    EXPECT_TRUE(f.ReadU16(3, &w));
    EXPECT_EQ(w, 0x789A);
    EXPECT_FALSE(f.ReadU16(4, &w));
    EXPECT_FALSE(f.ReadU32(0xFFFFFFFFFFFFFFFFull, &v));
}

TEST(LinkFrame, CopyKeepsOwnSequence) {
    CLinkFrame a = MakeFrame(0x83, 5, {1, 2});
    CLinkFrame b;
    b.Sequence = 2;
    b.CopyFrom(a);
    EXPECT_EQ(b.Sequence, 2);
    EXPECT_EQ(b.Command, 0x83);
    EXPECT_EQ(b.Length, 2);
    EXPECT_EQ(b.Data[1], 2);
}

TEST(LinkFrame, BigEndianHelpers) {
    std::uint8_t b[4];
    PutU32BE(b, 0x01020304);
    EXPECT_EQ(b[0], 1);
    EXPECT_EQ(b[3], 4);
    EXPECT_EQ(GetU32BE(b), 0x01020304u);
    PutU16BE(b, 0xA1B2);
    EXPECT_EQ(GetU16BE(b), 0xA1B2);
}

struct ParserCase {
    const char* name;
    Bytes stream;
    std::vector<std::uint8_t> commands;  // frames expected, in order
    std::uint32_t dropped;
};

std::vector<ParserCase> ParserCases() {
    Bytes good1 = MakeFrame(0x82, 1, {0x55, 0xAA}).Encode();
    Bytes good2 = MakeFrame(0x40, 3, Bytes(30, 0x11)).Encode();
    Bytes badSum = good1;
    badSum.back() ^= 0x01;
    Bytes max511 = MakeFrame(0x40, 2, Bytes(511, 0x07)).Encode();
    // A frame declaring 512 data bytes is too long to receive.
    Bytes over512 = MakeFrame(0x40, 2, Bytes(512, 0x07)).Encode();
    // A header declaring far more than a frame may carry, its body following.
    Bytes over600 = {0x40, 0x02, 0x58};
    over600.insert(over600.end(), 600, 0x07);
    std::uint8_t sum = 0;
    for (std::uint8_t b : over600) sum = static_cast<std::uint8_t>(sum + b);
    over600.push_back(sum);
    Bytes noiseOversize = {0x13, 0x7F, 0x05};  // declares 8066 bytes, checksum never matches
    return {
        {"two frames", Cat({good1, good2}), {0x82, 0x40}, 0},
        {"noise before", Cat({{0x13, 0x7F}, good1}), {0x82}, 1},
        {"noise bytes between", Cat({good2, {0xFF, 0x3C, 0x1D}, good1}), {0x40, 0x82}, 1},
        {"bad checksum then good", Cat({badSum, good2}), {0x40}, 1},
        {"511 data bytes", max511, {0x40}, 0},
        {"512 rejected, next found", Cat({over512, good1}), {0x82}, 1},
        {"600 rejected, next found", Cat({over600, good2}), {0x40}, 1},
        // A plausible noise header swallows what follows; once its checksum fails, the frame after
        // it is found.
        {"swallowed by a noise header",
         Cat({{0x05, 0x00, 0x08}, good1, {0x01, 0x02, 0x00}, good2}),
         {0x40},
         1},
        {"oversize noise header, frames kept back", Cat({noiseOversize, good1, good2}), {0x82, 0x40}, 1},
    };
}

TEST(LinkFrameParser, TableOverChunkSizes) {
    for (const ParserCase& c : ParserCases()) {
        for (std::size_t chunk :
             {std::size_t{1}, std::size_t{2}, std::size_t{7}, std::size_t{64}, std::size_t{4096}}) {
            CLinkFrameParser parser;
            // Later traffic on the line (here empty frames) settles a noise header once the length it
            // declares has passed; what it held back is then scanned again.
            std::vector<CLinkFrame> frames = ParseAll(parser, Cat({c.stream, Bytes(8300, 0x00)}), chunk);
            std::vector<std::uint8_t> commands;
            for (const CLinkFrame& f : frames) commands.push_back(f.Command);
            // Noise may form stray frames; every expected frame must come through, in order.
            std::size_t k = 0;
            for (std::uint8_t cmd : commands) {
                if (k < c.commands.size() && cmd == c.commands[k]) ++k;
            }
            EXPECT_EQ(k, c.commands.size()) << c.name << " chunk " << chunk;
            EXPECT_GE(parser.DroppedFrames(), c.dropped) << c.name << " chunk " << chunk;
        }
    }
}

TEST(LinkFrameParser, DeliversFieldsAndSequence) {
    CLinkFrameParser parser;
    Bytes wire = MakeFrame(0x40, 6, {9, 8, 7}).Encode();
    parser.Feed(wire.data(), wire.size());
    CLinkFrame f;
    ASSERT_TRUE(parser.Next(&f));
    EXPECT_EQ(f.Command, 0x40);
    EXPECT_EQ(f.Sequence, 6);
    EXPECT_EQ(f.Length, 3);
    EXPECT_EQ(f.Data[2], 7);
    EXPECT_EQ(f.Checksum, wire.back());
    EXPECT_FALSE(parser.Next(&f));
}

TEST(LinkFrameParser, SplitFrameWaitsForTheRest) {
    CLinkFrameParser parser;
    Bytes wire = MakeFrame(0x86, 0, {1, 2, 3, 4}).Encode();
    CLinkFrame f;
    parser.Feed(wire.data(), 5);
    EXPECT_FALSE(parser.Next(&f));
    EXPECT_TRUE(parser.InFrame());
    parser.Feed(wire.data() + 5, wire.size() - 5);
    EXPECT_TRUE(parser.Next(&f));
    EXPECT_FALSE(parser.InFrame());
}

TEST(LinkFrameParser, ResetForgetsPartialFrame) {
    CLinkFrameParser parser;
    Bytes wire = MakeFrame(0x86, 0, {1, 2, 3, 4}).Encode();
    parser.Feed(wire.data(), 4);
    CLinkFrame f;
    EXPECT_FALSE(parser.Next(&f));
    parser.Reset();
    Bytes good = MakeFrame(0x82, 1, {0x55, 0xAA}).Encode();
    parser.Feed(good.data(), good.size());
    ASSERT_TRUE(parser.Next(&f));
    EXPECT_EQ(f.Command, 0x82);
}

TEST(LinkFrameParser, BoxSideTakesFullLengthFrames) {
    Bytes wire = MakeFrame(0x03, 1, Bytes(512, 0x01)).Encode();
    CLinkFrame f;
    CLinkFrameParser library;
    library.Feed(wire.data(), wire.size());
    EXPECT_FALSE(library.Next(&f));
    CLinkFrameParser box(kLinkMaxData);
    box.Feed(wire.data(), wire.size());
    ASSERT_TRUE(box.Next(&f));
    EXPECT_EQ(f.Length, 512);
}

TEST(LinkFrameParser, ZeroLengthFrame) {
    CLinkFrameParser parser;
    Bytes wire = {0xC0, 0x00, 0x00, 0xC0};
    parser.Feed(wire.data(), wire.size());
    CLinkFrame f;
    ASSERT_TRUE(parser.Next(&f));
    EXPECT_EQ(f.Length, 0);
}

}  // namespace

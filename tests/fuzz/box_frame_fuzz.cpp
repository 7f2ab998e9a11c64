// Fuzz target of Zeph32's box frames and reply decoders. The first byte
// splits the stream into chunks; every frame the parser delivers is within
// its size, carries a correct checksum, parses again from its own wire form,
// and goes through every reply decoder without reading past its length.
#include <cstring>
#include <vector>

#include "passthru/box_commands.h"
#include "passthru/link_frame.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

void Decode(const CLinkFrame& frame) {
    std::uint32_t code = 0;
    for (std::uint8_t sent : {box::kCmdCheckLink, box::kCmdGetConfig, box::kCmdFiveBaudInit,
                              box::kCmdFastInit, box::kCmdReadVersion, frame.Command}) {
        const box::ReplyKind kind = box::ClassifyReply(sent, frame, &code);
        if (kind == box::ReplyKind::Refusal) fuzz::Require(code != 0, "a refusal carries a code");
    }
    box::CheckLinkReply(frame);
    std::uint32_t value = 0;
    box::ReadU32Reply(frame, &value);
    std::uint8_t key1 = 0;
    std::uint8_t key2 = 0;
    box::ReadFiveBaudReply(frame, &key1, &key2);
    char text[box::kFirmwareTextSize + 1];
    std::memset(text, 0x55, sizeof text);
    box::ReadVersionReply(frame, text);
    fuzz::Require(std::memchr(text, '\0', box::kFirmwareTextSize) != nullptr,
                  "the firmware text ends inside its room");
    fuzz::Require(text[box::kFirmwareTextSize] == 0x55, "the firmware text keeps to its room");

    box::MsgBlockHeader header{};
    if (box::ReadMsgBlockHeader(frame, &header)) {
        PASSTHRU_MSG msg{};
        if (box::ReadMsgBlock(frame, &msg)) {
            fuzz::Require(msg.DataSize == header.DataSize, "the block's size is its header's");
            fuzz::Require(msg.DataSize + box::kBlockHeaderSize <= frame.Length,
                          "the block lies inside the frame");
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::CInput in(data, size);
    const std::size_t chunk = 1 + in.U8() % 64;
    const bool boxSide = in.Bool();
    const std::span<const std::uint8_t> stream = in.Rest();

    const std::size_t maxData = boxSide ? kLinkMaxData : kLinkMaxRxData;
    CLinkFrameParser parser(maxData);
    std::size_t frames = 0;
    for (std::size_t pos = 0; pos < stream.size(); pos += chunk) {
        parser.Feed(stream.data() + pos, std::min(chunk, stream.size() - pos));
        CLinkFrame frame;
        while (parser.Next(&frame)) {
            ++frames;
            fuzz::Require(frame.Length <= maxData, "a frame keeps to the size limit");
            fuzz::Require(frame.ComputeChecksum() == frame.Checksum,
                          "a delivered frame has a correct checksum");
            CLinkFrame copy = frame;
            const std::vector<std::uint8_t> wire = copy.Encode();
            fuzz::Require(wire.size() == frame.Length + kLinkOverhead, "a frame encodes to its size");
            CLinkFrameParser again(maxData);
            again.Feed(wire.data(), wire.size());
            CLinkFrame back;
            fuzz::Require(again.Next(&back), "a frame parses from its own wire form");
            fuzz::Require(back.Command == frame.Command && back.Length == frame.Length &&
                              std::memcmp(back.Data, frame.Data, frame.Length) == 0,
                          "a frame reads back the same");
            Decode(frame);
        }
    }
    fuzz::Require(frames * kLinkOverhead <= stream.size(), "frames come from the stream");
    return 0;
}

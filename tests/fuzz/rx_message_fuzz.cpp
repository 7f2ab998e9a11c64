// Fuzz target of Zeph32's receiver: message frames as the box sends them,
// decoded into the receive queue. The input holds the receive-status mask,
// optionally a pass filter, then frames. A frame is refused or queued whole:
// what comes out of the queue is the frame's block, bit for bit, with only the
// status bits the mask lets through; the queue never holds more than its size.
#include <cstring>
#include <vector>

#include "passthru/box_commands.h"
#include "passthru/pass_thru_device.h"
#include "passthru/zeph32_vendor.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

constexpr std::uint32_t kQueueSize = 8;

// A device with no line: the receiver thread only waits to be stopped.
class CLinelessDevice : public CPassThruDevice {
public:
    ~CLinelessDevice() override { Close(false); }

    std::uint32_t Decode(const CLinkFrame& frame) { return DecodeRxMessage(frame); }
    void SetMask(std::uint32_t mask) { m_nRxStatusMask.store(mask); }
    CMsgQueue& RxQueue() { return *m_pRxQueue; }
    CMsgFilterTable& Filters() { return *m_pFilters; }

protected:
    std::uint32_t Transact(const CLinkFrame&, CLinkFrame*, CRequest*, bool) override { return ERR_FAILED; }
    std::uint32_t ReadFrame(CLinkFrame*, platform::CEvent* stopEvent) override {
        stopEvent->Wait(-1);
        return ERR_ORG_ERROR_EVENT_OCCURED;
    }
    std::uint32_t WriteRaw(const CLinkFrame&) override { return 0; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::CInput in(data, size);
    CLinelessDevice device;
    fuzz::Require(device.Open(kQueueSize, kQueueSize) == 0, "the device opens");
    const std::uint32_t mask = in.U32();
    device.SetMask(mask);
    if (in.Bool()) {
        PASSTHRU_MSG filterMask{};
        PASSTHRU_MSG pattern{};
        filterMask.ProtocolID = pattern.ProtocolID = ISO14230;
        filterMask.DataSize = pattern.DataSize = 1 + in.U8() % 4;
        const std::span<const std::uint8_t> m = in.Bytes(filterMask.DataSize);
        std::memcpy(filterMask.Data, m.data(), m.size());
        const std::span<const std::uint8_t> p = in.Bytes(pattern.DataSize);
        std::memcpy(pattern.Data, p.data(), p.size());
        std::uint32_t id = 0;
        device.Filters().Start(PASS_FILTER, &filterMask, &pattern, &id);
    }
    while (!in.Empty()) {
        CLinkFrame frame;
        frame.Start(box::kCmdRxMessage);
        const std::span<const std::uint8_t> body = in.Bytes(in.U16() % (kLinkMaxRxData + 1));
        frame.AppendBytes(body.data(), body.size());
        const std::uint32_t before = device.RxQueue().Count();
        const std::uint32_t status = device.Decode(frame);
        const std::uint32_t after = device.RxQueue().Count();
        fuzz::Require(after <= kQueueSize, "the queue keeps to its size");
        if (status != 0) {
            fuzz::Require(after == before, "a refused frame queues nothing");
            continue;
        }
        if (after == before) continue;  // filtered out or an indication the mask hides
        fuzz::Require(after == before + 1, "a frame queues one message");
        std::vector<PASSTHRU_MSG> held(after);
        for (PASSTHRU_MSG& m : held) device.RxQueue().Pop(&m);
        const PASSTHRU_MSG& msg = held.back();
        box::MsgBlockHeader header;
        fuzz::Require(box::ReadMsgBlockHeader(frame, &header), "a queued frame has a block header");
        fuzz::Require(msg.DataSize == header.DataSize, "the message's size is its block's");
        fuzz::Require(msg.DataSize + box::kBlockHeaderSize <= frame.Length,
                      "the block lies inside the frame");
        fuzz::Require(std::memcmp(msg.Data, frame.Data + box::kBlockHeaderSize, msg.DataSize) == 0,
                      "the message's data are the block's");
        fuzz::Require(msg.ProtocolID == header.ProtocolID && msg.TxFlags == header.TxFlags,
                      "the message's fields are the block's");
        fuzz::Require(msg.RxStatus == (header.RxStatus & mask), "only the status bits the mask lets through");
        for (std::size_t i = 0; i + 1 < held.size(); ++i) device.RxQueue().Push(&held[i]);
    }
    return 0;
}

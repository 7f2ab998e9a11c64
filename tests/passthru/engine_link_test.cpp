// The engine against the scripted box: connect, transactions, resends, refusals, stray replies.
#include <cstring>
#include <thread>

#include "tests/passthru/engine_fixture.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes DataOf(const CLinkFrame& f) {
    return Bytes(f.Data, f.Data + f.Length);
}

TEST_F(EngineTest, ConnectSendsConnectAndLinkCheckAndStoresPort) {
    std::vector<ReceivedFrame> frames = box.Frames();
    ASSERT_GE(frames.size(), 2u);
    EXPECT_EQ(frames[0].Frame.Command, 0x01);
    EXPECT_EQ(DataOf(frames[0].Frame), (Bytes{0, 0, 0, 4, 0, 0, 0, 0, 0, 0, 0xE1, 0x00}));
    EXPECT_EQ(frames[1].Frame.Command, 0x02);
    EXPECT_EQ(DataOf(frames[1].Frame), (Bytes{0x55, 0xAA}));
    EXPECT_NE(channel, 0u);
    EXPECT_TRUE(device->IsConnected());
    EXPECT_EQ(device->ReplyTimeout(), 177u);
    EXPECT_EQ(device->RxStatusMask(), 0x00FFFFFFu);
    std::string stored;
    EXPECT_TRUE(platform::CSettingsStore::User().GetString(zeph::kSettingsKey, "ComPort", stored));
    EXPECT_EQ(stored, box.Path());

    // The command counter starts again at connect: the next command carries sequence 1.
    box.ClearFrames();
    unsigned long value = 0;
    ASSERT_EQ(GetConfig(P1_MAX, &value), 0u);
    EXPECT_EQ(value, 0x1234u);
    ASSERT_EQ(box.Count(0x05), 1);
    EXPECT_EQ(box.Frames()[0].Frame.Sequence, 1);
}

TEST_F(EngineTest, ResendsTheIdenticalFrameAfterSilence) {
    box.SetHandler(
        [](CScriptedBox&, const CLinkFrame& f, int sending) { return f.Command == 0x06 && sending == 1; });
    ASSERT_EQ(SetConfig(DATA_RATE, 10400), 0u);
    std::vector<Bytes> wires;
    for (const ReceivedFrame& f : box.Frames()) {
        if (f.Frame.Command == 0x06) wires.push_back(f.Wire);
    }
    ASSERT_EQ(wires.size(), 2u);
    EXPECT_EQ(wires[0], wires[1]);
}

TEST_F(EngineTest, ThreeSendingsWithoutReplyGiveNotConnected) {
    box.SetHandler([](CScriptedBox&, const CLinkFrame& f, int) { return f.Command == 0x06; });
    EXPECT_EQ(SetConfig(DATA_RATE, 10400), static_cast<std::uint32_t>(ERR_DEVICE_NOT_CONNECTED));
    EXPECT_EQ(box.Count(0x06), 3);
    // The link itself is still usable.
    box.SetHandler(nullptr);
    EXPECT_EQ(SetConfig(DATA_RATE, 10400), 0u);
}

TEST_F(EngineTest, CorruptReplyCountsAsSilence) {
    box.SetHandler([](CScriptedBox& b, const CLinkFrame& f, int sending) {
        if (f.Command != 0x06 || sending != 1) return false;
        CLinkFrame reply;
        box::BuildReply(reply, 0x06);
        reply.Sequence = f.Sequence;
        Bytes wire = reply.Encode();
        wire.back() ^= 0x5A;
        b.SendBytes(wire);
        return true;
    });
    EXPECT_EQ(SetConfig(DATA_RATE, 10400), 0u);
    EXPECT_EQ(box.Count(0x06), 2);
}

TEST_F(EngineTest, RefusalCodesPassThrough) {
    box.SetHandler(CScriptedBox::Refusing(box::kCmdSetConfig, ERR_ORG_ECU_INIT_FAILED));
    EXPECT_EQ(SetConfig(DATA_RATE, 10400), ERR_ORG_ECU_INIT_FAILED);
    EXPECT_EQ(box.Count(0x06), 1);
}

TEST_F(EngineTest, RefusalOfAnotherCommandOrWithCodeZeroDoesNotEndTheWait) {
    box.SetHandler([](CScriptedBox& b, const CLinkFrame& f, int) {
        if (f.Command != 0x06) return false;
        CLinkFrame refusal;
        box::BuildRefusal(refusal, 0x05, ERR_FAILED);
        b.Send(refusal, 0);
        box::BuildRefusal(refusal, 0x06, 0);
        b.Send(refusal, 0);
        b.Answer(f);
        return true;
    });
    EXPECT_EQ(SetConfig(DATA_RATE, 10400), 0u);
    EXPECT_EQ(box.Count(0x06), 1);
}

TEST_F(EngineTest, LateDuplicateReplyIsNotTakenForTheNextCommand) {
    int calls = 0;
    auto stopBox = box.StopAtScopeEnd();  // the handler uses this test's data
    box.SetHandler([&calls](CScriptedBox& b, const CLinkFrame& f, int) {
        if (f.Command != 0x05) return false;
        if (++calls == 1) {
            b.SetConfigValue(1);
            b.Answer(f);
            platform::SleepMs(30);
            b.Answer(f);  // the same reply once more, while nothing waits
        } else {
            platform::SleepMs(50);
            b.SetConfigValue(2);
            b.Answer(f);
        }
        return true;
    });
    unsigned long value = 0;
    ASSERT_EQ(GetConfig(P1_MAX, &value), 0u);
    EXPECT_EQ(value, 1u);
    platform::SleepMs(100);
    ASSERT_EQ(GetConfig(P1_MAX, &value), 0u);
    EXPECT_EQ(value, 2u);
    EXPECT_GE(device->StrayReplies(), 1u);
}

TEST_F(EngineTest, ReplyToAnotherCommandIsIgnored) {
    box.SetHandler([](CScriptedBox& b, const CLinkFrame& f, int) {
        if (f.Command != 0x05) return false;
        CLinkFrame stale;
        box::BuildReply(stale, 0x07);
        stale.AppendU32(9999);
        b.Send(stale, f.Sequence);
        b.Answer(f);
        return true;
    });
    unsigned long value = 0;
    ASSERT_EQ(GetConfig(P1_MAX, &value), 0u);
    EXPECT_EQ(value, 0x1234u);
}

TEST_F(EngineTest, ShortRepliesGiveLinkError) {
    box.SetHandler([](CScriptedBox& b, const CLinkFrame& f, int) {
        CLinkFrame reply;
        box::BuildReply(reply, f.Command);
        reply.AppendU8(1);  // one byte where four or more are due
        b.Send(reply, f.Sequence);
        return true;
    });
    unsigned long value = 0;
    EXPECT_EQ(GetConfig(P1_MAX, &value), ERR_ORG_LINK_ERROR);
    EXPECT_EQ(device->Ioctl(channel, READ_VBATT, nullptr, &value), ERR_ORG_LINK_ERROR);
    std::uint8_t address = 0x33, keys[2] = {};
    SBYTE_ARRAY in{1, &address}, out{2, keys};
    EXPECT_EQ(device->Ioctl(channel, FIVE_BAUD_INIT, &in, &out), ERR_ORG_LINK_ERROR);
    PASSTHRU_MSG request = Msg({0x81, 0x10, 0xF1, 0x81}), response{};
    EXPECT_EQ(device->Ioctl(channel, FAST_INIT, &request, &response), ERR_ORG_LINK_ERROR);
    std::uint8_t record[16] = {};
    std::uint8_t output[64] = {};
    EXPECT_EQ(device->Ioctl(channel, IOCTL_BOX_COMMAND_21, record, output), ERR_ORG_LINK_ERROR);
}

TEST_F(EngineTest, IoctlCommandsAndResults) {
    unsigned long mv = 0;
    ASSERT_EQ(device->Ioctl(channel, READ_VBATT, nullptr, &mv), 0u);
    EXPECT_EQ(mv, 12600u);
    EXPECT_EQ(device->Ioctl(channel, READ_VBATT, nullptr, nullptr),
              static_cast<std::uint32_t>(ERR_NULL_PARAMETER));

    std::uint8_t address = 0x33, keys[2] = {};
    SBYTE_ARRAY in{1, &address}, out{2, keys};
    ASSERT_EQ(device->Ioctl(channel, FIVE_BAUD_INIT, &in, &out), 0u);
    EXPECT_EQ(keys[0], 0x8F);
    EXPECT_EQ(keys[1], 0xE9);
    SBYTE_ARRAY empty{0, &address}, small{1, keys};
    EXPECT_EQ(device->Ioctl(channel, FIVE_BAUD_INIT, &empty, &out),
              static_cast<std::uint32_t>(ERR_INVALID_IOCTL_VALUE));
    EXPECT_EQ(device->Ioctl(channel, FIVE_BAUD_INIT, &in, &small),
              static_cast<std::uint32_t>(ERR_INVALID_IOCTL_VALUE));

    PASSTHRU_MSG request = Msg({0x81, 0x10, 0xF1, 0x81}), response{};
    ASSERT_EQ(device->Ioctl(channel, FAST_INIT, &request, &response), 0u);
    EXPECT_EQ(response.DataSize, 3u);
    EXPECT_EQ(response.Data[0], 0xC1);
    PASSTHRU_MSG big = Msg({0x40});
    big.DataSize = 489;
    EXPECT_EQ(device->Ioctl(channel, FAST_INIT, &big, &response),
              static_cast<std::uint32_t>(ERR_INVALID_MSG));

    std::uint8_t addresses[2] = {0x10, 0x11};
    SBYTE_ARRAY table{2, addresses};
    box.ClearFrames();
    ASSERT_EQ(device->Ioctl(channel, ADD_TO_FUNCT_MSG_LOOKUP_TABLE, &table, nullptr), 0u);
    ASSERT_EQ(device->Ioctl(channel, DELETE_FROM_FUNCT_MSG_LOOKUP_TABLE, &table, nullptr), 0u);
    ASSERT_EQ(device->Ioctl(channel, CLEAR_FUNCT_MSG_LOOKUP_TABLE, nullptr, nullptr), 0u);
    // One frame per address; add and delete are told apart by their first byte.
    std::vector<Bytes> tableFrames;
    for (const ReceivedFrame& f : box.Frames()) {
        if (f.Frame.Command == 0x0A) tableFrames.push_back(DataOf(f.Frame));
    }
    EXPECT_EQ(tableFrames, (std::vector<Bytes>{{1, 0x10}, {1, 0x11}, {2, 0x10}, {2, 0x11}, {}}));

    for (unsigned long id : {6ul, 14ul, 0x20026ul, 0x99999ul}) {
        EXPECT_EQ(device->Ioctl(channel, id, nullptr, nullptr),
                  static_cast<std::uint32_t>(ERR_INVALID_IOCTL_ID))
            << id;
    }
    EXPECT_EQ(device->Ioctl(channel + 1, READ_VBATT, nullptr, &mv),
              static_cast<std::uint32_t>(ERR_INVALID_CHANNEL_ID));

    char text[80];
    box.SetFirmware(std::string(100, 'F'));
    ASSERT_EQ(device->ReadFirmwareVersion(text), 0u);
    EXPECT_EQ(std::string(text), std::string(79, 'F'));
}

TEST_F(EngineTest, ProgrammingVoltageRange) {
    struct Case {
        unsigned long mv;
        std::uint32_t status;
    } cases[] = {
        {4999, ERR_NOT_SUPPORTED}, {20001, ERR_NOT_SUPPORTED}, {5000, 0}, {20000, 0}, {0xFFFFFFFF, 0}};
    for (const Case& c : cases) {
        box.ClearFrames();
        EXPECT_EQ(device->SetProgrammingVoltage(15, c.mv), c.status) << c.mv;
        EXPECT_EQ(box.Count(0x04), c.status == 0 ? 1 : 0) << c.mv;
    }
}

TEST_F(EngineTest, VendorCommandRecords) {
    box.SetHandler([](CScriptedBox& b, const CLinkFrame& f, int) {
        CLinkFrame reply;
        box::BuildReply(reply, f.Command);
        if (f.Command == 0x21 || f.Command == 0x23) {
            reply.AppendU32(0xA1B2C3D4);
            reply.AppendU16(0x0506);
        } else if (f.Command == 0x25) {
            reply.AppendU32(7);
            std::uint8_t bytes[3] = {9, 8, 7};
            reply.AppendBytes(bytes, 3);
        } else if (f.Command == 0x32) {
            reply.AppendU8(0x44);
            reply.AppendU32(0x01020304);
            std::uint8_t bytes[2] = {0xEE, 0xDD};
            reply.AppendBytes(bytes, 2);
        } else {
            return false;
        }
        b.Send(reply, f.Sequence);
        return true;
    });
    std::uint8_t in[32] = {1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0};
    std::uint8_t out[600] = {};
    ASSERT_EQ(device->Ioctl(channel, IOCTL_BOX_COMMAND_21, in, out), 0u);
    std::uint32_t v;
    std::memcpy(&v, out, 4);
    EXPECT_EQ(v, 0xA1B2C3D4u);
    EXPECT_EQ(DataOf(box.Frames().back().Frame), (Bytes{0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 3}));

    ASSERT_EQ(device->Ioctl(channel, IOCTL_BOX_COMMAND_23, in, out), 0u);
    std::uint16_t w;
    std::memcpy(&w, out + 4, 2);
    EXPECT_EQ(w, 0x0506);
    EXPECT_EQ(DataOf(box.Frames().back().Frame), (Bytes{0, 0, 0, 1, 0, 2}));

    std::uint8_t in25[9] = {1, 0, 0, 0, 2, 0, 0, 0, 3};
    ASSERT_EQ(device->Ioctl(channel, IOCTL_BOX_COMMAND_25, in25, out), 0u);
    EXPECT_EQ(out[4], 9);
    EXPECT_EQ(out[6], 7);
    in25[8] = 4;  // one byte more than the reply holds
    EXPECT_EQ(device->Ioctl(channel, IOCTL_BOX_COMMAND_25, in25, out), ERR_ORG_LINK_ERROR);

    std::uint8_t in32[16] = {0x99, 0, 0, 0, 5, 0, 0, 0, 2, 0, 0, 0, 0xAA, 0xBB};
    ASSERT_EQ(device->Ioctl(channel, IOCTL_BOX_COMMAND_32, in32, out), 0u);
    EXPECT_EQ(DataOf(box.Frames().back().Frame), (Bytes{0x99, 0, 0, 0, 5, 0xAA, 0xBB}));
    std::memcpy(&v, out, 4);
    EXPECT_EQ(v, 0x44u);
    std::memcpy(&v, out + 8, 4);
    EXPECT_EQ(v, 2u);
    EXPECT_EQ(out[12], 0xEE);
    // A caller's count beyond one frame is refused before anything is copied.
    std::uint8_t huge[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF};
    EXPECT_EQ(device->Ioctl(channel, IOCTL_BOX_COMMAND_32, huge, out),
              static_cast<std::uint32_t>(ERR_INVALID_IOCTL_VALUE));
    EXPECT_EQ(device->Ioctl(channel, IOCTL_BOX_COMMAND_21, nullptr, out),
              static_cast<std::uint32_t>(ERR_NULL_PARAMETER));
}

TEST_F(EngineTest, DeadLineGivesNotConnectedWithoutSpinning) {
    box.CloseLine();
    unsigned long value = 0;
    std::uint64_t start = platform::MonotonicMs();
    EXPECT_EQ(GetConfig(P1_MAX, &value), static_cast<std::uint32_t>(ERR_DEVICE_NOT_CONNECTED));
    EXPECT_EQ(GetConfig(P1_MAX, &value), static_cast<std::uint32_t>(ERR_DEVICE_NOT_CONNECTED));
    EXPECT_LT(platform::MonotonicMs() - start, 5000u);
    EXPECT_EQ(device->Disconnect(channel), 0u);
    EXPECT_FALSE(device->IsConnected());
}

TEST_F(EngineTest, ClosingEndsAWaitingTransaction) {
    platform::CEvent seen;
    auto stopBox = box.StopAtScopeEnd();  // the handler uses this test's data
    box.SetHandler([&seen](CScriptedBox&, const CLinkFrame& f, int) {
        if (f.Command == 0x05) seen.Set();
        return f.Command == 0x05;
    });
    std::uint32_t status = 0;
    std::thread caller([&] {
        unsigned long value = 0;
        status = GetConfig(P1_MAX, &value);
    });
    ASSERT_TRUE(seen.Wait(5000));
    device->Close(false);
    caller.join();
    EXPECT_EQ(status, ERR_ORG_ERROR_EVENT_OCCURED);
}

TEST_F(EngineTest, WrongChannelAndClosedDevice) {
    EXPECT_EQ(device->Disconnect(channel + 7), static_cast<std::uint32_t>(ERR_INVALID_CHANNEL_ID));
    EXPECT_TRUE(device->IsConnected());
    ASSERT_EQ(device->Disconnect(channel), 0u);
    EXPECT_EQ(box.Count(0x3F), 1);
    unsigned long value;
    EXPECT_EQ(device->Ioctl(channel, 6, nullptr, nullptr),
              static_cast<std::uint32_t>(ERR_DEVICE_NOT_CONNECTED));
    EXPECT_EQ(device->Ioctl(channel, READ_VBATT, nullptr, &value),
              static_cast<std::uint32_t>(ERR_DEVICE_NOT_CONNECTED));
}

TEST_F(EngineTest, ChannelIdsAreCountersNotDescriptors) {
    ASSERT_EQ(device->Disconnect(channel), 0u);
    std::uint32_t second = 0;
    ASSERT_EQ(device->Connect(1, ISO14230, 32, 32, 0, &second), 0u);
    EXPECT_EQ(second, channel + 1);
}

TEST(EngineUsbTest, UnixSocketTransportWithUsbTimeOuts) {
    CTestSettingsRoot root;
    CScriptedBox box;
    std::string path = root.Folder() + "/box.sock";
    ASSERT_TRUE(box.StartSocket(path));
    platform::CSettingsStore& store = platform::CSettingsStore::User();
    ASSERT_TRUE(store.SetString(zeph::kSettingsKey, "UsbPath", path));
    store.DeleteValue(zeph::kSettingsKey, "ComPort");  // with a USB box present, USB is the default
    CBoxLinkDevice device;
    std::uint32_t channel = 0;
    ASSERT_EQ(device.Connect(1, ISO14230, 32, 32, 0, &channel), 0u);
    EXPECT_EQ(device.GetPortKind(), CBoxLinkDevice::kPortUsb);
    EXPECT_EQ(device.ReplyTimeout(), 100u);
    std::string stored;
    store.GetString(zeph::kSettingsKey, "ComPort", stored);
    EXPECT_EQ(stored, "USB");
    box.SetHandler([](CScriptedBox&, const CLinkFrame& f, int) { return f.Command == 0x07; });
    unsigned long mv = 0;
    std::uint64_t start = platform::MonotonicMs();
    EXPECT_EQ(device.Ioctl(channel, READ_VBATT, nullptr, &mv),
              static_cast<std::uint32_t>(ERR_DEVICE_NOT_CONNECTED));
    EXPECT_GE(platform::MonotonicMs() - start, 290u);  // three sendings, 100 ms each
    EXPECT_EQ(box.Count(0x07), 3);
    EXPECT_EQ(device.Disconnect(channel), 0u);
    box.Stop();
}

TEST(EngineUsbTest, BoxSessionAddsAMinuteToTheReplyTimeOut) {
    CTestSettingsRoot root;
    CScriptedBox box;
    std::string path = root.Folder() + "/box.sock";
    ASSERT_TRUE(box.StartSocket(path));
    platform::CSettingsStore& store = platform::CSettingsStore::User();
    ASSERT_TRUE(store.SetString(zeph::kSettingsKey, "UsbPath", path));
    ASSERT_TRUE(store.SetString(zeph::kSettingsKey, "ComPort", "USB"));
    CBoxLinkDevice device;
    std::uint32_t channel = 0;
    ASSERT_EQ(device.Connect(2, 0, 32, 32, 0, &channel), 0u);
    EXPECT_EQ(device.ReplyTimeout(), 60100u);
    ASSERT_EQ(box.Count(0x20), 1);
    EXPECT_EQ(box.Count(0x01), 0);
}

// A box that refused the connect was found: its answer is final, and no further port is tried.
TEST(EngineUsbTest, PortSearchEndsAtABoxThatRefused) {
    CTestSettingsRoot root;
    CScriptedBox refusing, spare;
    ASSERT_TRUE(refusing.Start());
    std::string path = root.Folder() + "/box.sock";
    ASSERT_TRUE(spare.StartSocket(path));
    refusing.SetHandler(CScriptedBox::Refusing(box::kCmdConnect, ERR_INVALID_PROTOCOL_ID));
    platform::CSettingsStore& store = platform::CSettingsStore::User();
    ASSERT_TRUE(store.SetString(zeph::kSettingsKey, "ComPort", refusing.Path()));
    ASSERT_TRUE(store.SetString(zeph::kSettingsKey, "UsbPath", path));
    CBoxLinkDevice device;
    device.SetPortSearchCount(1);  // USB would be next
    std::uint32_t channel = 0;
    EXPECT_EQ(device.Connect(1, 99, 32, 32, 0, &channel),
              static_cast<std::uint32_t>(ERR_INVALID_PROTOCOL_ID));
    EXPECT_FALSE(device.IsConnected());
    EXPECT_EQ(refusing.Count(0x01), 1);
    EXPECT_TRUE(spare.Frames().empty());
    std::string stored;
    store.GetString(zeph::kSettingsKey, "ComPort", stored);
    EXPECT_EQ(stored, refusing.Path());
    refusing.Stop();
    spare.Stop();
}

TEST(EngineUsbTest, ReservedConnectFlagsAreRefusedBeforeAnyPortOpens) {
    CTestSettingsRoot root;
    CScriptedBox box;
    ASSERT_TRUE(box.Start());
    ASSERT_TRUE(platform::CSettingsStore::User().SetString(zeph::kSettingsKey, "ComPort", box.Path()));
    CBoxLinkDevice device;
    std::uint32_t channel = 0;
    EXPECT_EQ(device.Connect(1, ISO14230, 32, 32, 0x4000, &channel),
              static_cast<std::uint32_t>(ERR_INVALID_FLAGS));
    EXPECT_TRUE(box.Frames().empty());
    ASSERT_EQ(device.Connect(1, ISO14230, 32, 32, ISO9141_K_LINE_ONLY, &channel), 0u);
    EXPECT_EQ(device.Disconnect(channel), 0u);
    box.Stop();
}

TEST(EngineUsbTest, FailedConnectReportsTheFirstError) {
    CTestSettingsRoot root;
    platform::CSettingsStore& store = platform::CSettingsStore::User();
    ASSERT_TRUE(store.SetString(zeph::kSettingsKey, "ComPort", root.Folder() + "/none"));
    CBoxLinkDevice device;
    device.SetPortSearchCount(1);  // then USB, which has no path
    std::uint32_t channel = 0;
    EXPECT_EQ(device.Connect(1, ISO14230, 32, 32, 0, &channel), ERR_ORG_PORT_OPEN_FAILED);
    EXPECT_FALSE(device.IsConnected());
    EXPECT_EQ(device.Connect(3, ISO14230, 32, 32, 0, &channel),
              static_cast<std::uint32_t>(ERR_INVALID_IOCTL_VALUE));
    EXPECT_EQ(device.Connect(1, ISO14230, 32, 32, 0, nullptr),
              static_cast<std::uint32_t>(ERR_NULL_PARAMETER));
}

}  // namespace

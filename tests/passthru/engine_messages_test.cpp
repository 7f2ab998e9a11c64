// The engine's message paths: received vehicle messages, queues, mask, filters, periodic messages
// and writes.
#include <thread>

#include "tests/passthru/engine_fixture.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes WireOf(const ReceivedFrame& f) {
    return f.Wire;
}

std::vector<ReceivedFrame> AnswerFrames(const CScriptedBox& box) {
    std::vector<ReceivedFrame> out;
    for (const ReceivedFrame& f : box.Frames()) {
        if (f.Frame.Command >= 0x80) out.push_back(f);
    }
    return out;
}

// Transmit commands are answered only once `release` is set.
void HoldTransmitsUntil(CScriptedBox& box, platform::CEvent& release) {
    box.SetHandler([&release](CScriptedBox& b, const CLinkFrame& f, int) {
        if (f.Command != 0x03) return false;
        release.Wait(5000);
        b.Answer(f);
        return true;
    });
}

TEST_F(EngineTest, ReceivedMessageIsQueuedAndAcknowledgedOnce) {
    box.ClearFrames();
    box.SendRxMessage(5, 0, {0x83, 0xF1, 0x10, 0x41});
    box.SendRxMessage(5, 0, {0x83, 0xF1, 0x10, 0x41});  // a repetition: same sequence, same command
    ASSERT_TRUE(WaitAnswers(2));
    std::vector<ReceivedFrame> answers = AnswerFrames(box);
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_EQ(WireOf(answers[0]), (Bytes{0xC0, 0x00, 0x00, 0xC0}));
    EXPECT_EQ(WireOf(answers[1]), (Bytes{0xC0, 0x00, 0x00, 0xC0}));

    PASSTHRU_MSG msgs[5] = {};
    unsigned long count = 5;
    EXPECT_EQ(device->ReadMsgs(channel, msgs, &count, 50), static_cast<std::uint32_t>(ERR_TIMEOUT));
    ASSERT_EQ(count, 1u);
    EXPECT_EQ(msgs[0].ProtocolID, static_cast<unsigned long>(ISO14230));
    EXPECT_EQ(msgs[0].DataSize, 4u);
    EXPECT_EQ(msgs[0].Data[3], 0x41);
    count = 5;
    EXPECT_EQ(device->ReadMsgs(channel, msgs, &count, 0), static_cast<std::uint32_t>(ERR_BUFFER_EMPTY));
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(device->ReadMsgs(channel, nullptr, &count, 0), static_cast<std::uint32_t>(ERR_NULL_PARAMETER));
}

TEST_F(EngineTest, RepetitionOfARefusedFrameGetsTheSameRefusal) {
    box.ClearFrames();
    CLinkFrame bad;
    bad.Start(0x40);
    bad.AppendU32(0);  // far shorter than a message block
    box.Send(bad, 2);
    box.Send(bad, 2);
    CLinkFrame unknown;
    unknown.Start(0x41);
    box.Send(unknown, 3);
    ASSERT_TRUE(WaitAnswers(3));
    std::vector<ReceivedFrame> answers = AnswerFrames(box);
    EXPECT_EQ(WireOf(answers[0]), (Bytes{0xFF, 0x00, 0x05, 0x40, 0, 0, 0, 0x12, 0x56}));
    EXPECT_EQ(WireOf(answers[1]), WireOf(answers[0]));
    EXPECT_EQ(answers[2].Frame.Command, 0xFF);
    EXPECT_EQ(answers[2].Frame.Data[0], 0x41);
    EXPECT_EQ(GetU32BE(answers[2].Frame.Data + 1), static_cast<std::uint32_t>(ERR_NOT_SUPPORTED));
}

TEST_F(EngineTest, MessageLongerThanItsFrameIsRefused) {
    box.ClearFrames();
    CLinkFrame frame;
    PASSTHRU_MSG msg = Msg({1, 2, 3});
    box::BuildRxMessage(frame, msg);
    PutU32BE(frame.Data + box::kBlockDataSize, 0xFFFFFFF0u);  // a size the frame does not hold
    box.Send(frame, 1);
    ASSERT_TRUE(WaitAnswers(1));
    EXPECT_EQ(AnswerFrames(box)[0].Frame.Command, 0xFF);
    PASSTHRU_MSG out;
    unsigned long count = 1;
    EXPECT_EQ(device->ReadMsgs(channel, &out, &count, 0), static_cast<std::uint32_t>(ERR_BUFFER_EMPTY));
}

TEST_F(EngineTest, ThirtyThirdMessageIsRefusedAndOverflowReportedOnce) {
    box.ClearFrames();
    for (int i = 0; i < 33; ++i)
        box.SendRxMessage(static_cast<std::uint8_t>(i % 8), 0, {static_cast<std::uint8_t>(i)});
    ASSERT_TRUE(WaitAnswers(33));
    std::vector<ReceivedFrame> answers = AnswerFrames(box);
    for (int i = 0; i < 32; ++i) EXPECT_EQ(answers[i].Frame.Command, 0xC0) << i;
    EXPECT_EQ(answers[32].Frame.Command, 0xFF);
    EXPECT_EQ(GetU32BE(answers[32].Frame.Data + 1), static_cast<std::uint32_t>(ERR_BUFFER_OVERFLOW));

    std::vector<PASSTHRU_MSG> msgs(40);
    unsigned long count = 40;
    EXPECT_EQ(device->ReadMsgs(channel, msgs.data(), &count, 0),
              static_cast<std::uint32_t>(ERR_BUFFER_OVERFLOW));
    ASSERT_EQ(count, 32u);
    EXPECT_EQ(msgs[31].Data[0], 31);
    count = 40;
    EXPECT_EQ(device->ReadMsgs(channel, msgs.data(), &count, 0),
              static_cast<std::uint32_t>(ERR_BUFFER_EMPTY));
}

// The box repeats a frame whose answer it missed; a refusal for a full queue no longer holds once
// the caller has read, so the repetition is taken this time.
TEST_F(EngineTest, RepetitionOfAFrameRefusedForAFullQueueIsTakenOnceThereIsRoom) {
    box.ClearFrames();
    for (int i = 0; i < 33; ++i)
        box.SendRxMessage(static_cast<std::uint8_t>(i % 8), 0, {static_cast<std::uint8_t>(i)});
    ASSERT_TRUE(WaitAnswers(33));
    ASSERT_EQ(AnswerFrames(box)[32].Frame.Command, 0xFF);
    PASSTHRU_MSG first;
    unsigned long count = 1;
    ASSERT_EQ(device->ReadMsgs(channel, &first, &count, 0), static_cast<std::uint32_t>(ERR_BUFFER_OVERFLOW));
    box.SendRxMessage(32 % 8, 0, {32});
    ASSERT_TRUE(WaitAnswers(34));
    EXPECT_EQ(AnswerFrames(box)[33].Frame.Command, 0xC0);
    std::vector<PASSTHRU_MSG> msgs(40);
    count = 40;
    EXPECT_EQ(device->ReadMsgs(channel, msgs.data(), &count, 0), static_cast<std::uint32_t>(ERR_TIMEOUT));
    ASSERT_EQ(count, 32u);
    EXPECT_EQ(msgs[31].Data[0], 32);
    // Once taken, a further repetition is acknowledged but not queued twice.
    box.SendRxMessage(32 % 8, 0, {32});
    ASSERT_TRUE(WaitAnswers(35));
    EXPECT_EQ(AnswerFrames(box)[34].Frame.Command, 0xC0);
    count = 40;
    EXPECT_EQ(device->ReadMsgs(channel, msgs.data(), &count, 0),
              static_cast<std::uint32_t>(ERR_BUFFER_EMPTY));
}

// After the line died, what was received is still read; then reads and writes say the line is gone
// instead of waiting or queueing.
TEST_F(EngineTest, DeadLineEndsReadsWithoutLimitAndRefusesWrites) {
    box.SendRxMessage(1, 0, {0x01, 0x7E});
    box.SendRxMessage(2, 0, {0x01, 0x7F});
    ASSERT_TRUE(WaitAnswers(2));
    box.CloseLine();
    std::vector<PASSTHRU_MSG> msgs(5);
    unsigned long count = 5;
    EXPECT_EQ(device->ReadMsgs(channel, msgs.data(), &count, 0xFFFFFFFF),
              static_cast<std::uint32_t>(ERR_TIMEOUT));
    ASSERT_EQ(count, 2u);
    EXPECT_EQ(msgs[1].Data[1], 0x7F);
    count = 5;
    EXPECT_EQ(device->ReadMsgs(channel, msgs.data(), &count, 0xFFFFFFFF),
              static_cast<std::uint32_t>(ERR_DEVICE_NOT_CONNECTED));
    EXPECT_EQ(count, 0u);
    PASSTHRU_MSG queued = Msg({0x01, 0x3E}, 0);
    count = 1;
    EXPECT_EQ(device->WriteMsgs(channel, &queued, &count, 0),
              static_cast<std::uint32_t>(ERR_DEVICE_NOT_CONNECTED));
    EXPECT_EQ(count, 0u);
}

TEST_F(EngineTest, BoxIndicationBitsPassOnlyThroughTheMask) {
    box.SendRxMessage(1, 0x01000000, {0xAA});
    box.SendRxMessage(2, 0x04000001, {0xBB});
    ASSERT_TRUE(WaitAnswers(2));
    PASSTHRU_MSG msgs[4];
    unsigned long count = 4;
    device->ReadMsgs(channel, msgs, &count, 0);
    ASSERT_EQ(count, 1u);
    EXPECT_EQ(msgs[0].Data[0], 0xBB);
    EXPECT_EQ(msgs[0].RxStatus, 0x00000001u);  // bits above the mask are cleared

    std::uint8_t all[4] = {0xFF, 0xFF, 0xFF, 0xFF};
    SBYTE_ARRAY mask{4, all};
    ASSERT_EQ(device->Ioctl(channel, IOCTL_SET_RXSTATUS_MASK, &mask, nullptr), 0u);
    EXPECT_EQ(device->RxStatusMask(), 0xFFFFFFFFu);
    SBYTE_ARRAY shortMask{3, all};
    EXPECT_EQ(device->Ioctl(channel, IOCTL_SET_RXSTATUS_MASK, &shortMask, nullptr),
              static_cast<std::uint32_t>(ERR_INVALID_IOCTL_VALUE));
    box.SendRxMessage(3, 0x01000000, {0xAA});
    ASSERT_TRUE(WaitAnswers(3));
    count = 4;
    device->ReadMsgs(channel, msgs, &count, 0);
    ASSERT_EQ(count, 1u);
    EXPECT_EQ(msgs[0].RxStatus, 0x01000000u);
}

TEST_F(EngineTest, FiltersSelectReceivedMessages) {
    PASSTHRU_MSG mask = Msg({0xFF}), pattern = Msg({0x83});
    unsigned long id = 0;
    ASSERT_EQ(device->StartMsgFilter(channel, PASS_FILTER, &mask, &pattern, nullptr, &id), 0u);
    EXPECT_EQ(id, 1u);
    box.SendRxMessage(1, 0, {0x83, 0x01});
    box.SendRxMessage(2, 0, {0x84, 0x02});
    ASSERT_TRUE(WaitAnswers(2));
    for (const ReceivedFrame& f : AnswerFrames(box))
        EXPECT_EQ(f.Frame.Command, 0xC0);  // dropped, yet acknowledged
    PASSTHRU_MSG msgs[4];
    unsigned long count = 4;
    device->ReadMsgs(channel, msgs, &count, 0);
    ASSERT_EQ(count, 1u);
    EXPECT_EQ(msgs[0].Data[1], 0x01);

    ASSERT_EQ(device->Ioctl(channel, CLEAR_MSG_FILTERS, nullptr, nullptr), 0u);
    EXPECT_EQ(device->StopMsgFilter(channel, 1), static_cast<std::uint32_t>(ERR_INVALID_MSG_ID));
    box.SendRxMessage(3, 0, {0x84, 0x03});
    ASSERT_TRUE(WaitAnswers(3));
    count = 4;
    device->ReadMsgs(channel, msgs, &count, 0);
    EXPECT_EQ(count, 1u);
}

TEST_F(EngineTest, PeriodicMessagesStartAndStop) {
    PASSTHRU_MSG msg = Msg({0x81, 0x10, 0xF1, 0x3E});
    unsigned long id = 0;
    EXPECT_EQ(device->StartPeriodicMsg(channel, &msg, &id, 4),
              static_cast<std::uint32_t>(ERR_INVALID_TIME_INTERVAL));
    ASSERT_EQ(device->StartPeriodicMsg(channel, &msg, &id, 20), 0u);
    EXPECT_EQ(id, 1u);
    ASSERT_TRUE(box.WaitUntil(
        [](const std::vector<ReceivedFrame>& frames) {
            int n = 0;
            for (const ReceivedFrame& f : frames) n += f.Frame.Command == 0x03 ? 1 : 0;
            return n >= 3;
        },
        5000));
    const ReceivedFrame sent = [&] {
        for (const ReceivedFrame& f : box.Frames()) {
            if (f.Frame.Command == 0x03) return f;
        }
        return ReceivedFrame{};
    }();
    EXPECT_EQ(GetU32BE(sent.Frame.Data + box::kBlockDataSize), 4u);
    EXPECT_EQ(sent.Frame.Data[24 + 3], 0x3E);

    ASSERT_EQ(device->StopPeriodicMsg(channel, id), 0u);
    EXPECT_EQ(device->StopPeriodicMsg(channel, id), static_cast<std::uint32_t>(ERR_INVALID_MSG_ID));
    int after = box.Count(0x03);
    platform::SleepMs(100);
    EXPECT_EQ(box.Count(0x03), after);
}

TEST_F(EngineTest, StoppingAPeriodicMessageEndsItsWaitingTransmit) {
    platform::CEvent seen;
    auto stopBox = box.StopAtScopeEnd();  // the handler uses this test's data
    box.SetHandler([&seen](CScriptedBox&, const CLinkFrame& f, int) {
        if (f.Command != 0x03) return false;
        seen.Set();
        return true;  // never answered
    });
    PASSTHRU_MSG msg = Msg({0x01, 0x3E});
    unsigned long id = 0;
    ASSERT_EQ(device->StartPeriodicMsg(channel, &msg, &id, 5), 0u);
    ASSERT_TRUE(seen.Wait(5000));
    std::uint64_t start = platform::MonotonicMs();
    EXPECT_EQ(device->StopPeriodicMsg(channel, id), 0u);
    EXPECT_LT(platform::MonotonicMs() - start, 1000u);
    box.SetHandler(nullptr);
    unsigned long value = 0;
    EXPECT_EQ(GetConfig(P1_MAX, &value), 0u);  // the command thread is free again
}

TEST_F(EngineTest, EleventhPeriodicMessageIsRefused) {
    PASSTHRU_MSG msg = Msg({0x01, 0x3E});
    unsigned long id = 0;
    for (unsigned long k = 1; k <= 10; ++k) {
        ASSERT_EQ(device->StartPeriodicMsg(channel, &msg, &id, 65535), 0u);
        EXPECT_EQ(id, k);
    }
    EXPECT_EQ(device->StartPeriodicMsg(channel, &msg, &id, 65535),
              static_cast<std::uint32_t>(ERR_EXCEEDED_LIMIT));
    ASSERT_EQ(device->StopPeriodicMsg(channel, 3), 0u);
    ASSERT_EQ(device->StartPeriodicMsg(channel, &msg, &id, 65535), 0u);
    EXPECT_EQ(id, 3u);
    EXPECT_EQ(device->Ioctl(channel, CLEAR_PERIODIC_MSGS, nullptr, nullptr), 0u);
}

TEST_F(EngineTest, BlockingWriteWaitsForTheBox) {
    box.ClearFrames();
    PASSTHRU_MSG msgs[2] = {Msg({0x81, 0x10, 0xF1, 0x81}), Msg({0x82, 0x10, 0xF1, 0x21, 0x01})};
    unsigned long count = 2;
    ASSERT_EQ(device->WriteMsgs(channel, msgs, &count, 1000), 0u);
    EXPECT_EQ(count, 2u);
    std::vector<ReceivedFrame> frames = box.Frames();
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[0].Frame.Command, 0x03);
    EXPECT_EQ(GetU32BE(frames[0].Frame.Data + box::kBlockTxFlags), 0x10000u);
    EXPECT_EQ(frames[1].Frame.Data[24 + 4], 0x01);
}

TEST_F(EngineTest, QueuedWriteDoesNotWait) {
    platform::CEvent release;
    auto stopBox = box.StopAtScopeEnd();  // the handler uses this test's data
    HoldTransmitsUntil(box, release);
    PASSTHRU_MSG msg = Msg({0x01, 0x3E}, 0);
    unsigned long count = 1;
    EXPECT_EQ(device->WriteMsgs(channel, &msg, &count, 1000), 0u);
    EXPECT_EQ(count, 1u);
    EXPECT_FALSE(box.WaitUntil(
        [](const std::vector<ReceivedFrame>& frames) {
            for (const ReceivedFrame& f : frames) {
                if (f.Frame.Command == 0x83) return true;
            }
            return false;
        },
        0));
    release.Set();
    ASSERT_TRUE(box.WaitUntil(
        [](const std::vector<ReceivedFrame>& frames) {
            for (const ReceivedFrame& f : frames) {
                if (f.Frame.Command == 0x03) return true;
            }
            return false;
        },
        5000));
}

TEST_F(EngineTest, WriteRefusedByTheBoxAndTooLong) {
    box.SetHandler([](CScriptedBox& b, const CLinkFrame& f, int) {
        if (f.Command != 0x03 || GetU32BE(f.Data + box::kBlockDataSize) != 2) return false;
        CLinkFrame refusal;
        box::BuildRefusal(refusal, 0x03, ERR_BUFFER_FULL);
        b.Send(refusal, 0);
        return true;
    });
    PASSTHRU_MSG msgs[2] = {Msg({0x02, 1, 2}), Msg({0x01, 1})};
    unsigned long count = 2;
    EXPECT_EQ(device->WriteMsgs(channel, msgs, &count, 1000), static_cast<std::uint32_t>(ERR_BUFFER_FULL));
    EXPECT_EQ(count, 1u);

    box.ClearFrames();
    PASSTHRU_MSG big = Msg({0x40});  // a header without a length: any size agrees with it
    big.DataSize = 489;
    count = 1;
    EXPECT_EQ(device->WriteMsgs(channel, &big, &count, 1000), static_cast<std::uint32_t>(ERR_INVALID_MSG));
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(box.Count(0x03), 0);
    big.DataSize = 488;
    count = 1;
    EXPECT_EQ(device->WriteMsgs(channel, &big, &count, 1000), 0u);
    ASSERT_EQ(box.Count(0x03), 1);
    EXPECT_EQ(box.Frames()[0].Frame.Length, 512);
}

TEST_F(EngineTest, CallerThatTimesOutLeavesTheEngineSound) {
    int calls = 0;
    auto stopBox = box.StopAtScopeEnd();  // the handler uses this test's data
    box.SetHandler([&calls](CScriptedBox& b, const CLinkFrame& f, int sending) {
        if (f.Command != 0x03 || sending != 1 || ++calls != 1) return false;
        platform::SleepMs(120);  // answered after the caller gave up
        b.Answer(f);
        return true;
    });
    PASSTHRU_MSG msg = Msg({0x01, 0x3E});
    unsigned long count = 1;
    EXPECT_EQ(device->WriteMsgs(channel, &msg, &count, 30), static_cast<std::uint32_t>(ERR_TIMEOUT));
    EXPECT_EQ(count, 0u);
    unsigned long value = 0;
    EXPECT_EQ(GetConfig(P1_MAX, &value), 0u);
    EXPECT_EQ(value, 0x1234u);
    count = 1;
    EXPECT_EQ(device->WriteMsgs(channel, &msg, &count, 1000), 0u);
}

TEST_F(EngineTest, FullTransmitQueueWithoutTimeout) {
    platform::CEvent release;
    auto stopBox = box.StopAtScopeEnd();  // the handler uses this test's data
    HoldTransmitsUntil(box, release);
    std::vector<PASSTHRU_MSG> msgs(40, Msg({0x01, 0x3E}, 0));
    unsigned long count = 40;
    EXPECT_EQ(device->WriteMsgs(channel, msgs.data(), &count, 0), static_cast<std::uint32_t>(ERR_TIMEOUT));
    EXPECT_GE(count, 32u);
    EXPECT_LT(count, 40u);
    std::uint32_t sent = static_cast<std::uint32_t>(count);
    (void)sent;
    count = 1;
    unsigned long full = 0;
    // Now nothing fits and nothing was sent in this call.
    while (device->WriteMsgs(channel, msgs.data(), &count, 0) == 0 && ++full < 10) count = 1;
    count = 1;
    EXPECT_EQ(device->WriteMsgs(channel, msgs.data(), &count, 0),
              static_cast<std::uint32_t>(ERR_BUFFER_FULL));
    EXPECT_EQ(count, 0u);
    ASSERT_EQ(device->Ioctl(channel, CLEAR_TX_BUFFER, nullptr, nullptr), 0u);
    release.Set();
}

}  // namespace

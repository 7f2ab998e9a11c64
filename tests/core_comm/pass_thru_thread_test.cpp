#include "core/comm/pass_thru_thread.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <set>

#include "core/comm/request_builder.h"
#include "core/comm/result_code.h"
#include "passthru/zeph32_vendor.h"
#include "tests/support/comm_harness.h"

namespace {

using Lines = std::vector<std::string>;

TEST(PassThruThread, RepliesInPostingOrderEachOnceOnTheThread) {
    ThreadHarness h;
    ASSERT_TRUE(h.started);
    ASSERT_TRUE(h.opened);
    h.fake.SetAutoAnswer(true);

    constexpr int kCount = 300;
    std::vector<PT_TRANSACTION> transactions(kCount);
    std::vector<PASSTHRU_MSG> requests(kCount), responses(kCount);
    std::vector<std::pair<std::uint32_t, void*>> posted;
    for (int i = 0; i < kCount; ++i) {
        switch (i % 3) {
            case 0: {
                const std::uint8_t lid = static_cast<std::uint8_t>(i);
                BuildRequest(&requests[i], 0x410800, &lid, 0xF1, 0x12, 1, REQUEST_SESSION{});
                transactions[i].MsgCount = 1;
                transactions[i].Requests = &requests[i];
                transactions[i].Responses = &responses[i];
                posted.emplace_back(WM_PT_TRANSACT, &transactions[i]);
                break;
            }
            case 1:
                posted.emplace_back(WM_PT_NOP, &transactions[i]);  // any pointer travels back unchanged
                break;
            default:
                posted.emplace_back(WM_PT_TRANSACT, &transactions[i]);  // MsgCount 0
                break;
        }
    }
    for (const auto& [message, request] : posted) ASSERT_TRUE(h.thread->Post(message, request));

    std::set<std::thread::id> posters;
    for (const auto& [message, request] : posted) {
        Reply reply{};
        ASSERT_TRUE(h.replies.Pop(reply));
        EXPECT_EQ(reply.Message, WM_PT_DONE + (message - WM_PT_OPEN));
        EXPECT_EQ(reply.Request, request);
        EXPECT_EQ(reply.Result, 0u);
        posters.insert(reply.Thread);
    }
    EXPECT_EQ(posters.size(), 1u);
    EXPECT_EQ(posters.count(std::this_thread::get_id()), 0u);
    // Nothing is answered twice.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(h.replies.Size(), 0u);
    // Each transaction got its own answer.
    EXPECT_EQ(responses[3].Data[4], 3);
    EXPECT_EQ(responses[297].Data[4], 297 & 0xFF);
}

TEST(PassThruThread, ConnectCallLog) {
    ThreadHarness h;
    h.fake.SetChannelId(7);
    PT_CONNECT connect{ISO14230, 0x1000};
    EXPECT_EQ(h.Run(WM_PT_CONNECT, &connect), 0u);
    EXPECT_EQ(h.fake.Log(), (Lines{"PassThruIoctl 0 0x10000 [01]", "PassThruIoctl 0 0x10002 [01 00 00 00]",
                                   "PassThruConnect 4 0x1000", "PassThruIoctl 7 0x10001 [FF FF FF FF]"}));
    // The channel is used from now on.
    EXPECT_EQ(h.Run(WM_PT_DISCONNECT, nullptr), 0u);
    EXPECT_EQ(h.fake.Log().back(), "PassThruDisconnect 7");
}

TEST(PassThruThread, FailedConnectStillSetsTheMaskAndKeepsNoChannel) {
    ThreadHarness h;
    h.fake.SetChannelId(7);
    // Refused ioctls do not matter.
    h.fake.PushResult("PassThruIoctl", ERR_INVALID_IOCTL_ID);
    h.fake.PushResult("PassThruIoctl", ERR_INVALID_IOCTL_ID);
    h.fake.PushResult("PassThruConnect", 0x80050007);
    PT_CONNECT connect{ISO14230, 0};
    EXPECT_EQ(h.Run(WM_PT_CONNECT, &connect), 0x80050007u);
    EXPECT_EQ(h.fake.Log(), (Lines{"PassThruIoctl 0 0x10000 [01]", "PassThruIoctl 0 0x10002 [01 00 00 00]",
                                   "PassThruConnect 4 0x0", "PassThruIoctl 0 0x10001 [FF FF FF FF]"}));
    h.fake.PushResult("PassThruDisconnect", ERR_INVALID_CHANNEL_ID);
    EXPECT_EQ(h.Run(WM_PT_DISCONNECT, nullptr), static_cast<std::uint32_t>(ERR_INVALID_CHANNEL_ID));
    EXPECT_EQ(h.fake.Log().back(), "PassThruDisconnect 0");
}

// Only the library knows why its port did not open; its words reach the message of that code.
TEST(PassThruThread, APortThatDidNotOpenBringsTheLibrarysWordsToTheMessage) {
    ThreadHarness h;
    std::string shown;
    SetMessageServices([](const std::string& key) { return key == "IDL_RES_ERRMSG_4108" ? "Port." : ""; },
                       [&](const std::string& text, const std::string&, unsigned) {
                           shown = text;
                           return 1;
                       });
    const std::string words = "/dev/ttyUSB0: permission denied; add the user to group dialout";
    h.fake.SetLastError(words);
    h.fake.PushResult("PassThruConnect", static_cast<long>(ERR_ORG_PORT_OPEN_FAILED));
    PT_CONNECT connect{ISO14230, 0};
    EXPECT_EQ(h.Run(WM_PT_CONNECT, &connect), ERR_ORG_PORT_OPEN_FAILED);
    ShowError(ERR_ORG_PORT_OPEN_FAILED, 0);
    EXPECT_EQ(shown, "[4108]\nPort.\n" + words);
    // Another failure's message stays the dictionary's.
    ShowError(ERR_DEVICE_NOT_CONNECTED, 0);
    EXPECT_EQ(shown, "[4007]\n");
    // A connection that works forgets the words.
    EXPECT_EQ(h.Run(WM_PT_CONNECT, &connect), 0u);
    ShowError(ERR_ORG_PORT_OPEN_FAILED, 0);
    EXPECT_EQ(shown, "[4108]\nPort.");
    SetMessageServices(nullptr, nullptr);
}

TEST(PassThruThread, ConnectWithoutIoctlInTheLibrary) {
    ThreadHarness h(std::chrono::milliseconds(300), CJ2534FakeDriver::LibraryWithoutIoctlPath());
    ASSERT_TRUE(h.opened);
    h.fake.PushResult("PassThruConnect", ERR_DEVICE_NOT_CONNECTED);
    PT_CONNECT connect{ISO14230, 0};
    EXPECT_EQ(h.Run(WM_PT_CONNECT, &connect), static_cast<std::uint32_t>(ERR_DEVICE_NOT_CONNECTED));
    EXPECT_EQ(h.fake.Log(), (Lines{"PassThruConnect 4 0x0"}));
    EXPECT_EQ(h.Run(WM_PT_CONNECT, &connect), 0u);
}

// Generic OBD-II on CAN: one flow-control filter per ISO 15765-4 ECU pair, full 11-bit masks.
TEST(PassThruThread, CanConnectSetsTheFlowControlFilterOfEachObdEcuPair) {
    ThreadHarness h;
    ASSERT_TRUE(h.RegisterProtocols("ISO14230, ISO9141, ISO15765"));
    h.fake.SetChannelId(3);
    PT_CONNECT connect{ISO15765, 0};
    EXPECT_EQ(h.Run(WM_PT_CONNECT, &connect), 0u);
    Lines filters;
    for (const std::string& line : h.fake.Log())
        if (line.rfind("PassThruStartMsgFilter", 0) == 0) filters.push_back(line);
    Lines expected;
    for (int n = 0; n < 8; ++n) {
        char line[96];
        std::snprintf(line, sizeof line,
                      "PassThruStartMsgFilter 3 3 [FF FF FF FF] [00 00 07 E%X] [00 00 07 E%X]", 8 + n, n);
        expected.push_back(line);
    }
    EXPECT_EQ(filters, expected);
    EXPECT_EQ(h.Run(WM_PT_DISCONNECT, nullptr), 0u);
    EXPECT_EQ(h.fake.Log().back(), "PassThruDisconnect 3");
}

TEST(PassThruThread, CanIsNeverAskedOfALibraryWhoseBoxDoesNotListIt) {
    ThreadHarness h;  // registered with ISO14230 and ISO9141 only
    PT_CONNECT connect{ISO15765, 0};
    EXPECT_EQ(h.Run(WM_PT_CONNECT, &connect), static_cast<std::uint32_t>(ERR_INVALID_PROTOCOL_ID));
    EXPECT_EQ(h.fake.Log(), Lines{});
}

TEST(PassThruThread, ARefusedCanFilterGivesTheChannelBack) {
    ThreadHarness h;
    ASSERT_TRUE(h.RegisterProtocols("ISO15765"));
    h.fake.SetChannelId(3);
    h.fake.PushResult("PassThruStartMsgFilter", STATUS_NOERROR);
    h.fake.PushResult("PassThruStartMsgFilter", ERR_EXCEEDED_LIMIT);
    PT_CONNECT connect{ISO15765, 0};
    EXPECT_EQ(h.Run(WM_PT_CONNECT, &connect), static_cast<std::uint32_t>(ERR_EXCEEDED_LIMIT));
    EXPECT_EQ(h.fake.Log().back(), "PassThruDisconnect 3");
    // No channel kept: the next disconnect names none.
    h.Run(WM_PT_DISCONNECT, nullptr);
    EXPECT_EQ(h.fake.Log().back(), "PassThruDisconnect 0");
}

TEST(PassThruThread, DisconnectKeepsTheChannelTheLibraryStillHolds) {
    ThreadHarness h;
    h.fake.SetChannelId(5);
    PT_CONNECT connect{ISO14230, 0};
    ASSERT_EQ(h.Run(WM_PT_CONNECT, &connect), 0u);

    struct {
        long Status;
        const char* NextDisconnect;
    } rows[] = {
        {ERR_FAILED, "PassThruDisconnect 5"},  // the library still has the channel
        {0x80030007, "PassThruDisconnect 5"},
        {ERR_DEVICE_NOT_CONNECTED, "PassThruDisconnect 0"},
    };
    for (const auto& row : rows) {
        ASSERT_EQ(h.Run(WM_PT_CONNECT, &connect), 0u);
        h.fake.PushResult("PassThruDisconnect", row.Status);
        EXPECT_EQ(h.Run(WM_PT_DISCONNECT, nullptr), static_cast<std::uint32_t>(row.Status));
        h.fake.PushResult("PassThruDisconnect", ERR_INVALID_CHANNEL_ID);
        h.Run(WM_PT_DISCONNECT, nullptr);
        EXPECT_EQ(h.fake.Log().back(), row.NextDisconnect) << row.Status;
    }
    // A successful disconnect clears the channel.
    ASSERT_EQ(h.Run(WM_PT_CONNECT, &connect), 0u);
    EXPECT_EQ(h.Run(WM_PT_DISCONNECT, nullptr), 0u);
    h.Run(WM_PT_DISCONNECT, nullptr);
    EXPECT_EQ(h.fake.Log().back(), "PassThruDisconnect 0");
}

TEST(PassThruThread, InitialisationConfigurationAndVersion) {
    ThreadHarness h;
    h.fake.SetChannelId(3);
    PT_CONNECT connect{ISO14230, 0};
    ASSERT_EQ(h.Run(WM_PT_CONNECT, &connect), 0u);
    h.fake.Reset();

    h.fake.SetKeyBytes(0x8F, 0xE9);
    PT_FIVEBAUD fiveBaud{0x33, 0, 0};
    EXPECT_EQ(h.Run(WM_PT_FIVEBAUDINIT, &fiveBaud), 0u);
    EXPECT_EQ(fiveBaud.KeyByte1, 0x8F);
    EXPECT_EQ(fiveBaud.KeyByte2, 0xE9);

    PASSTHRU_MSG input{}, output{};
    BuildRequest(&input, 0x440800, nullptr, 0xF1, 0x12, 1, REQUEST_SESSION{});
    h.fake.PushAnswer(CJ2534FakeDriver::Kwp(0xF1, 0x12, {0xC1, 0xEF, 0x8F}));
    PT_FASTINIT fast{&input, &output};
    EXPECT_EQ(h.Run(WM_PT_FASTINIT, &fast), 0u);
    EXPECT_EQ(output.Data[3], 0xC1);

    SCONFIG params[2] = {{DATA_RATE, 10400}, {P3_MIN, 55}};
    SCONFIG_LIST list{2, params};
    EXPECT_EQ(h.Run(WM_PT_SETCONFIG, &list), 0u);

    PT_VERSION version;
    EXPECT_EQ(h.Run(WM_PT_READVERSION, &version), 0u);
    EXPECT_STREQ(version.Firmware, "FAKE-FW 1.0");
    EXPECT_STREQ(version.Library, "01.00");
    EXPECT_STREQ(version.Api, "02.02");

    EXPECT_EQ(h.fake.Log(), (Lines{"PassThruIoctl 3 0x4 [33]", "PassThruIoctl 3 0x5 [81 12 F1 81 05]",
                                   "PassThruIoctl 3 0x2 {0x1=10400,0xA=55}", "PassThruReadVersion"}));
}

TEST(PassThruThread, RawWritesAndReads) {
    ThreadHarness h;
    PASSTHRU_MSG msgs[2]{};
    BuildRequest(&msgs[0], 0x41F000, nullptr, 0xF1, 0x12, 1, REQUEST_SESSION{});
    PT_MSGS write{0, 1, msgs, 250};
    EXPECT_EQ(h.Run(WM_PT_WRITEMSGS, &write), 0u);
    EXPECT_EQ(h.fake.Log().back(), "PassThruWriteMsgs 0 [81 12 F1 3E C2] 250");

    h.fake.PushAnswer({0x81, 0xF1, 0x12, 0x7E, 0x02});
    PT_MSGS read{0, 2, msgs, 100};
    EXPECT_EQ(h.Run(WM_PT_READMSGS, &read), 0u);
    EXPECT_EQ(read.NumMsgs, 1u);
    EXPECT_EQ(msgs[0].Data[3], 0x7E);
    EXPECT_EQ(h.Run(WM_PT_READMSGS, &read), static_cast<std::uint32_t>(ERR_BUFFER_EMPTY));
    EXPECT_EQ(read.NumMsgs, 0u);
}

TEST(PassThruThread, MissingRecordsAreRefusedNotFollowed) {
    ThreadHarness h;
    for (std::uint32_t message : {WM_PT_CONNECT, WM_PT_WRITEMSGS, WM_PT_READMSGS, WM_PT_TRANSACT,
                                  WM_PT_FASTINIT, WM_PT_FIVEBAUDINIT, WM_PT_SETCONFIG, WM_PT_READVERSION}) {
        EXPECT_EQ(h.Run(message, nullptr), static_cast<std::uint32_t>(ERR_NULL_PARAMETER)) << message;
    }
    SCONFIG_LIST list{3, nullptr};
    EXPECT_EQ(h.Run(WM_PT_SETCONFIG, &list), static_cast<std::uint32_t>(ERR_NULL_PARAMETER));
    PT_TRANSACTION transaction;
    transaction.MsgCount = 1;
    EXPECT_EQ(h.Run(WM_PT_TRANSACT, &transaction), static_cast<std::uint32_t>(ERR_NULL_PARAMETER));
    EXPECT_TRUE(h.fake.Log().empty());
}

TEST(PassThruThread, OpenCloseAndReopen) {
    ThreadHarness h;
    PT_OPEN missing{h.keys.first, h.keys.second + "Missing"};
    EXPECT_EQ(h.Run(WM_PT_OPEN, &missing), ERR_APP_LIBRARY_OPEN);
    PT_CONNECT connect{ISO14230, 0};
    // Nothing loaded: every call is not supported.
    EXPECT_EQ(h.Run(WM_PT_CONNECT, &connect), static_cast<std::uint32_t>(ERR_NOT_SUPPORTED));
    EXPECT_EQ(h.Run(WM_PT_OPEN, nullptr), ERR_APP_LIBRARY_OPEN);
    EXPECT_EQ(h.Run(WM_PT_OPEN, &h.open), 0u);
    EXPECT_EQ(h.Run(WM_PT_CONNECT, &connect), 0u);
    EXPECT_EQ(h.Run(WM_PT_CLOSE, nullptr), 0u);
    EXPECT_EQ(h.Run(WM_PT_CONNECT, &connect), static_cast<std::uint32_t>(ERR_NOT_SUPPORTED));
    EXPECT_EQ(h.fake.Log().size(), 4u);
}

TEST(PassThruThread, QuitAnswersWhatCameBeforeAndUnloads) {
    ThreadHarness h;
    int records[5];
    for (int& record : records) ASSERT_TRUE(h.thread->Post(WM_PT_NOP, &record));
    // Queries are accepted and never answered; unknown messages are refused.
    EXPECT_TRUE(h.thread->Post(0x10C0, nullptr));
    EXPECT_TRUE(h.thread->Post(0x10C1, nullptr));
    EXPECT_FALSE(h.thread->Post(0x100C, nullptr));
    EXPECT_FALSE(h.thread->Post(0x0FFF, nullptr));
    h.thread->PostQuit();
    EXPECT_FALSE(h.thread->Post(WM_PT_NOP, nullptr));
    h.thread->Join();
    EXPECT_EQ(h.replies.Size(), 5u);
    for (int& record : records) {
        Reply reply{};
        ASSERT_TRUE(h.replies.Pop(reply));
        EXPECT_EQ(reply.Message, WM_PT_NOP_DONE);
        EXPECT_EQ(reply.Request, &record);
    }
    EXPECT_FALSE(h.thread->Library().IsLoaded());
    EXPECT_FALSE(h.thread->Start());
}

TEST(PassThruThread, DestructionEndsAThreadThatWasNeverAskedToQuit) {
    ReplyQueue replies;
    {
        CPassThruThread thread([&](std::uint32_t m, void* r, std::uint32_t res) { replies.Push(m, r, res); });
        ASSERT_TRUE(thread.Start());
        EXPECT_FALSE(thread.Start());
        ASSERT_TRUE(thread.Post(WM_PT_NOP, nullptr));
    }
    EXPECT_EQ(replies.Size(), 1u);
}

}  // namespace

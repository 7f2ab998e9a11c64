// The command table as both sides read it: command lines parsed the way the adapter reads them,
// answer lines sorted the way the library reads them, and the hex forms of vehicle messages.
#include "elmlink/elm_commands.h"

#include <gtest/gtest.h>

#include "elmlink/elm_settings.h"

namespace {

using elm::Cmd;
using elm::LineKind;

struct CommandCase {
    const char* Line;
    bool Known;
    Cmd Id;
    unsigned Digit;
    std::vector<uint8_t> Bytes;
};

TEST(ElmCommandLines, AreParsedAsTheAdapterReadsThem) {
    const CommandCase cases[] = {
        {"ATZ", true, Cmd::kReset, 0, {}},
        {"at z", true, Cmd::kReset, 0, {}},
        {"ATE0", true, Cmd::kEcho, 0, {}},
        {"AT SP 5", true, Cmd::kSetProtocol, 5, {}},
        {"ATS1", true, Cmd::kSpaces, 1, {}},
        {"ATSH 81 12 F1", true, Cmd::kSetHeader, 0, {0x81, 0x12, 0xF1}},
        {"ATST32", true, Cmd::kSetTimeout, 0, {0x32}},
        {"ATSW00", true, Cmd::kWakeupInterval, 0, {0x00}},
        {"ATSI", true, Cmd::kSlowInit, 0, {}},
        {"ATIIA 12", true, Cmd::kIsoInitAddress, 0, {0x12}},
        {"ATI", true, Cmd::kIdentify, 0, {}},
        {"ATKW", true, Cmd::kKeyWords, 0, {}},
        {"ATKW0", true, Cmd::kKeyWordCheck, 0, {}},
        {"ATWM 81 12 F1 3E", true, Cmd::kWakeupMessage, 0, {0x81, 0x12, 0xF1, 0x3E}},
        {"ATDPN", true, Cmd::kDescribeProtocol, 0, {}},
        {"ATD", true, Cmd::kDefaults, 0, {}},
        {"STI", true, Cmd::kStnIdentify, 0, {}},
        {"ATRV", true, Cmd::kReadVoltage, 0, {}},
        // Malformed arguments are not a command.
        {"ATSP", false, Cmd::kReset, 0, {}},
        {"ATSP55", false, Cmd::kReset, 0, {}},
        {"ATST3", false, Cmd::kReset, 0, {}},
        {"ATSH 81 12 F", false, Cmd::kReset, 0, {}},
        {"ATIZ", false, Cmd::kReset, 0, {}},
        {"ATXYZ", false, Cmd::kReset, 0, {}},
        {"", false, Cmd::kReset, 0, {}},
    };
    for (const CommandCase& c : cases) {
        const auto parsed = elm::ParseCommand(c.Line);
        ASSERT_EQ(parsed.has_value(), c.Known) << c.Line;
        if (!c.Known) continue;
        EXPECT_EQ(parsed->Id, c.Id) << c.Line;
        EXPECT_EQ(parsed->Digit, c.Digit) << c.Line;
        EXPECT_EQ(parsed->Bytes, c.Bytes) << c.Line;
    }
}

TEST(ElmCommandLines, WhatTheLibrarySendsIsWhatTheAdapterReads) {
    EXPECT_EQ(elm::Line(Cmd::kSetProtocol, 5), "ATSP5");
    EXPECT_EQ(elm::Line(Cmd::kSetTimeout, 0x0D), "ATST0D");
    EXPECT_EQ(elm::Line(Cmd::kSetHeader, {0x81, 0x12, 0xF1}), "ATSH8112F1");
    for (const elm::CommandRow& row :
         std::vector<elm::CommandRow>(elm::kCommands, elm::kCommands + elm::kCommandCount)) {
        std::string line;
        switch (row.Arg) {
            case elm::ArgKind::kNone:
                line = elm::Line(row.Id);
                break;
            case elm::ArgKind::kDigit:
            case elm::ArgKind::kByte:
                line = elm::Line(row.Id, 1);
                break;
            case elm::ArgKind::kBytes:
                line = elm::Line(row.Id, {0xC1, 0x33, 0xF1});
                break;
        }
        const auto parsed = elm::ParseCommand(line);
        ASSERT_TRUE(parsed) << line;
        EXPECT_EQ(parsed->Id, row.Id) << line;
    }
}

TEST(ElmAnswerLines, AreSortedByWhatTheyMean) {
    const std::pair<const char*, LineKind> cases[] = {
        {"OK", LineKind::kOk},
        {"?", LineKind::kUnknown},
        {"NO DATA", LineKind::kNoData},
        {"STOPPED", LineKind::kStopped},
        {"BUFFER FULL", LineKind::kBufferFull},
        {"UNABLE TO CONNECT", LineKind::kUnableToConnect},
        {"SEARCHING...", LineKind::kSearching},
        {"BUS INIT: OK", LineKind::kBusInitOk},
        {"BUS INIT: ...OK", LineKind::kBusInitOk},
        {"BUS INIT: ...ERROR", LineKind::kBusInitError},
        {"BUS INIT: ERROR", LineKind::kBusInitError},
        {"BUS ERROR", LineKind::kError},
        {"<DATA ERROR", LineKind::kError},
        {"83 F1 12 C1 E9 8F BD", LineKind::kData},
        {"83F112C1E98FBD", LineKind::kData},
        {"  ", LineKind::kBlank},
        {"ELM327 v1.5", LineKind::kText},
        {"12.6V", LineKind::kText},
        {"83 F1 1", LineKind::kText},
        {"8G F1", LineKind::kText},
    };
    for (const auto& [line, kind] : cases) EXPECT_EQ(elm::Classify(line), kind) << line;
}

TEST(ElmHexLines, RoundTripAndRefuseHalfBytes) {
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(elm::ParseHexBytes("83 f1 12 61 01 0A", bytes));
    EXPECT_EQ(bytes, (std::vector<uint8_t>{0x83, 0xF1, 0x12, 0x61, 0x01, 0x0A}));
    EXPECT_EQ(elm::FormatHex(bytes, true), "83 F1 12 61 01 0A");
    EXPECT_EQ(elm::FormatHex(bytes, false), "83F11261010A");
    for (const char* bad : {"", "8", "83 F", "8 3", "83:F1", "ZZ"}) {
        EXPECT_FALSE(elm::ParseHexBytes(bad, bytes)) << bad;
    }
}

TEST(ElmRequestLines, CarryTheAnswerCountAsOneDigit) {
    EXPECT_EQ(elm::RequestLine({0x21, 0x01}, 1), "21011");
    EXPECT_EQ(elm::RequestLine({0x18, 0x00, 0xFF, 0x00}, 0), "1800FF00");
    std::vector<uint8_t> data;
    unsigned answers = 9;
    ASSERT_TRUE(elm::ParseRequestLine("21011", data, &answers));
    EXPECT_EQ(data, (std::vector<uint8_t>{0x21, 0x01}));
    EXPECT_EQ(answers, 1u);
    ASSERT_TRUE(elm::ParseRequestLine("2101", data, &answers));
    EXPECT_EQ(answers, 0u);
    EXPECT_FALSE(elm::ParseRequestLine("21010", data, &answers)) << "a count of 0 is no count";
    EXPECT_FALSE(elm::ParseRequestLine("2G01", data, &answers));
}

TEST(ElmQueryAnswers, KeyWordsAndVoltageAreReadStrictly) {
    uint8_t k1 = 0;
    uint8_t k2 = 0;
    ASSERT_TRUE(elm::ParseKeyWords("1:E9 2:8F", &k1, &k2));
    EXPECT_EQ(k1, 0xE9);
    EXPECT_EQ(k2, 0x8F);
    EXPECT_EQ(elm::FormatKeyWords(0xE9, 0x8F), "1:E9 2:8F");
    EXPECT_FALSE(elm::ParseKeyWords("1:E9", &k1, &k2));
    EXPECT_FALSE(elm::ParseKeyWords("1:E9 2:8F junk", &k1, &k2));
    uint32_t mv = 0;
    ASSERT_TRUE(elm::ParseVoltage("12.6V", &mv));
    EXPECT_EQ(mv, 12600u);
    EXPECT_EQ(elm::FormatVoltage(13800), "13.8V");
    for (const char* bad : {"12.6", "V", "12.6V!", "?"}) EXPECT_FALSE(elm::ParseVoltage(bad, &mv)) << bad;
}

TEST(ElmSettings, PortsAreDevicePathsOrHostAndPort) {
    for (const char* good : {"/dev/ttyUSB0", "/dev/rfcomm0", "192.168.0.10:35000", "localhost:35000"}) {
        EXPECT_TRUE(elm::IsValidPort(good)) << good;
    }
    for (const char* bad :
         {"", "ttyUSB0", "192.168.0.10", "192.168.0.10:0", "192.168.0.10:70000", "adapter.example:35000"}) {
        EXPECT_FALSE(elm::IsValidPort(bad)) << bad;
    }
}

}  // namespace

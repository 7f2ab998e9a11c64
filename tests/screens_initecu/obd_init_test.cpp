// Initialisation of the generic OBD-II system against the scripted library:
// the functional ISO 14230-4 form, the ISO 9141-2 fallback on a channel of
// its own protocol, and no session end where J1979 has none.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

#include "core/comm/request_builder.h"
#include "core/comm/result_code.h"
#include "init_harness.h"
#include "tests/support/kline.h"

namespace {

using Harness = CInitHarness<CInitEcuLogic>;
// Beside the engine test's calls this list takes in ioctl 0x4, the five-baud initialisation, so
// that the exact lists also show which K-line form was tried.
const std::set<std::string> kTraffic{"PassThruConnect",      "PassThruDisconnect",   "PassThruIoctl 1 0x2 ",
                                     "PassThruIoctl 1 0x4 ", "PassThruIoctl 1 0x5 ", "PassThruWriteMsgs"};

// EngineAnswer is fixed to sender 0x12; functional requests are answered by several ECUs, so the
// sender is a parameter here.
std::vector<std::uint8_t> ObdEcu(std::uint8_t ecu, const std::vector<std::uint8_t>& data) {
    return CJ2534FakeDriver::Kwp(0xF1, ecu, data);
}

std::vector<std::uint8_t> Iso9141Answer(std::uint8_t ecu, const std::vector<std::uint8_t>& data) {
    // The ISO 9141-2 header has no length byte: 48 6B and the sender, then the data, closed by the
    // checksum.
    std::vector<std::uint8_t> bytes = {0x48, 0x6B, ecu};
    bytes.insert(bytes.end(), data.begin(), data.end());
    return testkline::WithSum(bytes);
}

// Each bitmap bit is a PID, highest bit first from 0x01: BE = 1011 1110 names 01 and 03 to 07, and
// 13 = 0001 0011 names 1C, 1F and 20. The last bit, PID 0x20, announces a further bitmap.
const std::vector<std::uint8_t> kSupported = {0x41, 0x00, 0xBE, 0x1F, 0xA8, 0x13};

std::string Opened(const Harness& h) {
    // Takes all 16 bytes, zeros included, so the padding takes part in the comparison.
    return std::string(reinterpret_cast<const char*>(h.opened1), 16);
}

TEST(ObdInitTest, FunctionalFastInitThenTheSupportedPidsIdentifyTheSystem) {
    Harness h;
    h.comm.fake.SetChannelId(1);
    h.comm.fake.PushAnswer(ObdEcu(0x10, {0xC1, 0xEF, 0x8F}));
    h.comm.fake.PushAnswer(ObdEcu(0x10, kSupported));
    // The transmission's answer to the same request counts as well.
    h.comm.fake.PushAnswer(ObdEcu(0x18, {0x41, 0x00, 0x80, 0x00, 0x00, 0x00}));
    // The empty buffer ends the collecting of answers to 01 00. Without it the next scripted
    // answer would be read as one more reply to that request instead of the reply to 01 20.
    h.comm.fake.PushReadStatus(ERR_BUFFER_EMPTY);
    // PID 0x20 is set: the next bitmap follows; it names 0x21 and 0x33 and no further bitmap.
    h.comm.fake.PushAnswer(ObdEcu(0x10, {0x41, 0x20, 0x80, 0x00, 0x20, 0x00}));
    ASSERT_TRUE(h.logic.Open(SYSTEM_ID_OBD));
    h.Pump();
    EXPECT_EQ(h.Calls(kTraffic), (std::vector<std::string>{
                                     "PassThruConnect 4 0x0",
                                     "PassThruIoctl 1 0x2 {0xA=110,0xC=10}",
                                     "PassThruIoctl 1 0x5 [C1 33 F1 81 66]",
                                     "PassThruWriteMsgs 1 [C2 33 F1 01 00 E7] 1000",
                                     "PassThruWriteMsgs 1 [C2 33 F1 01 20 07] 1000",
                                     // Vehicle information: VIN, calibration ids, CVNs; unanswered here.
                                     "PassThruWriteMsgs 1 [C2 33 F1 09 02 F1] 1000",
                                     "PassThruWriteMsgs 1 [C2 33 F1 09 04 F3] 1000",
                                     "PassThruWriteMsgs 1 [C2 33 F1 09 06 F5] 1000",
                                 }));
    std::vector<unsigned> supported;
    // Lists the set bits in ascending order, so a failure prints PIDs. The second bitmap starts at
    // 0x21: 80 in its first byte is 0x21, and 20 in its third, which covers 0x31 to 0x38, is 0x33.
    for (unsigned pid = 0; pid < 256; ++pid)
        if (h.bridge.ObdSupportedPids().test(pid)) supported.push_back(pid);
    EXPECT_EQ(supported, (std::vector<unsigned>{0x01, 0x03, 0x04, 0x05, 0x06, 0x07, 0x0C, 0x0D, 0x0E, 0x0F,
                                                0x10, 0x11, 0x13, 0x15, 0x1C, 0x1F, 0x20, 0x21, 0x33}));
    // The address kept is the functional one that requests go to, not the 0x10 of the ECU that
    // answered.
    EXPECT_EQ(h.bridge.EcuAddress(), 0x33);
    EXPECT_EQ(h.bridge.HeaderFlags(), 0x8FEF | HEADER_FUNCTIONAL);
    // The name has 14 characters and two zeros fill it to 16. The length has to be given, because
    // a string built from the literal alone would end at the first zero.
    EXPECT_EQ(Opened(h), std::string("GENERIC-OBD-II\0\0", 16));
    EXPECT_EQ(h.events,
              (std::vector<std::string>{"session on", "dialog closed", "open ecu", "frame number"}));
}

TEST(ObdInitTest, WithoutAFastInitAnswerIso9141ComesOnAChannelOfItsOwn) {
    Harness h;
    h.comm.fake.SetChannelId(1);
    h.comm.fake.PushAnswer(ObdEcu(0x10, {0x7F, 0x81, 0x11}));  // refused
    h.comm.fake.SetKeyBytes(0x08, 0x08);
    // This bitmap ends in 12, not 13, so PID 0x20 is clear and no 01 20 request follows; that is
    // why the call list below has just one request of service 01.
    h.comm.fake.PushAnswer(Iso9141Answer(0x10, {0x41, 0x00, 0xBE, 0x1F, 0xA8, 0x12}));
    ASSERT_TRUE(h.logic.Open(SYSTEM_ID_OBD));
    h.Pump();
    // The refused fast initialisation leaves the timer running; eight ticks bring on the next
    // form.
    h.FireTimer(8);
    h.Pump();
    h.Pump();
    const auto calls = h.Calls(kTraffic);
    ASSERT_GE(calls.size(), 7u);
    // Indexes 0 to 2 are the connect, set-config and refused fast initialisation. ISO 9141-2 needs
    // a channel of protocol 3, so the ISO 14230 channel is closed before the new one is opened.
    EXPECT_EQ(calls[3].rfind("PassThruDisconnect", 0), 0u);
    EXPECT_EQ(calls[4], "PassThruConnect 3 0x0");
    EXPECT_EQ(calls[5], "PassThruIoctl 1 0x2 {0xA=110,0xC=10}");
    EXPECT_EQ(calls[6], "PassThruIoctl 1 0x4 [33]");
    // Seven calls up to the five-baud initialisation, then 01 00 and the three vehicle information
    // requests 09 02, 09 04 and 09 06.
    ASSERT_EQ(calls.size(), 11u);
    EXPECT_EQ(calls[7], "PassThruWriteMsgs 1 [68 6A F1 01 00 C4] 1000");
    EXPECT_EQ(calls[8], "PassThruWriteMsgs 1 [68 6A F1 09 02 CE] 1000");
    EXPECT_EQ(h.bridge.HeaderFlags(), HEADER_ISO9141);
    EXPECT_EQ(h.bridge.GetProtocolId(), static_cast<unsigned long>(ISO9141));
    EXPECT_EQ(Opened(h), std::string("GENERIC-OBD-II\0\0", 16));
}

// The K-line form: numbered messages of four bytes each.
std::vector<std::vector<std::uint8_t>> InfoMessages(std::uint8_t ecu, std::uint8_t type,
                                                    std::vector<std::uint8_t> bytes) {
    std::vector<std::vector<std::uint8_t>> messages;
    // Cuts bytes into groups of four and numbers them from 1. The length must be a multiple of
    // four, since the last group would otherwise reach past the end: 20 bytes give five messages,
    // 16 give four.
    for (std::size_t at = 0, n = 1; at < bytes.size(); at += 4, ++n) {
        std::vector<std::uint8_t> data = {0x49, type, static_cast<std::uint8_t>(n)};
        data.insert(data.end(), bytes.begin() + static_cast<long>(at),
                    bytes.begin() + static_cast<long>(at + 4));
        messages.push_back(ObdEcu(ecu, data));
    }
    return messages;
}

TEST(ObdInitTest, VinCalibrationIdsAndCvnsOfEveryEcu) {
    Harness h;
    h.comm.fake.SetChannelId(1);
    h.comm.fake.PushAnswer(ObdEcu(0x12, {0xC1, 0xEF, 0x8F}));
    // Names PID 0x01 alone, so no second bitmap is requested and the next answers go to the
    // vehicle information requests.
    h.comm.fake.PushAnswer(ObdEcu(0x12, {0x41, 0x00, 0x80, 0x00, 0x00, 0x00}));
    h.comm.fake.PushReadStatus(ERR_BUFFER_EMPTY);
    const std::string vin = "WKTDEM0ENG1N00042";
    // A VIN has 17 characters; three zeros in front make 20 bytes, five full messages. ObdVin is
    // expected without them.
    std::vector<std::uint8_t> vinBytes(3, 0x00);
    vinBytes.insert(vinBytes.end(), vin.begin(), vin.end());
    for (const auto& m : InfoMessages(0x12, 0x02, vinBytes)) h.comm.fake.PushAnswer(m);
    // Each empty-buffer status closes the answers to one request, so the VIN, calibration and CVN
    // messages reach the request they belong to.
    h.comm.fake.PushReadStatus(ERR_BUFFER_EMPTY);
    const std::string cal1 = "KRMX0000DEMO0001", cal2 = "KRMX1000DEMO0001";
    for (const auto& m : InfoMessages(0x12, 0x04, {cal1.begin(), cal1.end()})) h.comm.fake.PushAnswer(m);
    // Answers the same request as 0x12 did. Messages are put together by sender, and each result
    // begins with that address in hex, as in "19: ".
    for (const auto& m : InfoMessages(0x19, 0x04, {cal2.begin(), cal2.end()})) h.comm.fake.PushAnswer(m);
    h.comm.fake.PushReadStatus(ERR_BUFFER_EMPTY);
    for (const auto& m : InfoMessages(0x12, 0x06, {0x5E, 0xC0, 0xA1, 0xF3})) h.comm.fake.PushAnswer(m);
    h.comm.fake.PushReadStatus(ERR_BUFFER_EMPTY);
    ASSERT_TRUE(h.logic.Open(SYSTEM_ID_OBD));
    h.Pump();
    EXPECT_EQ(h.bridge.ObdVin(), vin);
    EXPECT_EQ(h.bridge.ObdCalibrationIds(), (std::vector<std::string>{"12: " + cal1, "19: " + cal2}));
    EXPECT_EQ(h.bridge.ObdCvns(), std::vector<std::string>{"12: 5EC0A1F3"});
    // The first calibration id is the identification printed and saved beside the system.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(h.opened2), 16), cal1);
    EXPECT_TRUE(h.Saw("open ecu"));
}

TEST(ObdInitTest, ABitmapNoEcuAnswersEndsTheListWithoutFailing) {
    Harness h;
    h.comm.fake.SetChannelId(1);
    h.comm.fake.PushAnswer(ObdEcu(0x10, {0xC1, 0xEF, 0x8F}));
    // The final 01 sets PID 0x20, so 01 20 is requested, but nothing is scripted for it. The set
    // keeps 0x01 and 0x20, two PIDs, and the system still opens.
    h.comm.fake.PushAnswer(ObdEcu(0x10, {0x41, 0x00, 0x80, 0x00, 0x00, 0x01}));
    ASSERT_TRUE(h.logic.Open(SYSTEM_ID_OBD));
    h.Pump();
    EXPECT_TRUE(h.Saw("open ecu"));
    EXPECT_TRUE(h.bridge.ObdSupportedPids().test(0x01));
    EXPECT_TRUE(h.bridge.ObdSupportedPids().test(0x20));
    EXPECT_EQ(h.bridge.ObdSupportedPids().count(), 2u);
}

TEST(ObdInitTest, AnAnswerThatIsNoSupportedPidAnswerIdentifiesNothing) {
    const std::vector<std::vector<std::uint8_t>> answers = {
        {0x41, 0x00, 0xBE, 0x1F},        // short
        {0x41, 0x0C, 0x1A, 0xF8, 0, 0},  // another PID
        {0x5A, 0x9A, 0x32, 0x33, 0, 0},  // the maker's identification
    };
    for (const auto& data : answers) {
        PASSTHRU_MSG msg{};
        const auto bytes = ObdEcu(0x10, data);
        std::copy(bytes.begin(), bytes.end(), msg.Data);
        msg.DataSize = bytes.size();
        // Left unset on purpose of the check below: zeros there can only come from
        // ObdIdentFromResponse, which has to clear the buffer when it returns false as well.
        std::uint8_t ident[16];
        EXPECT_FALSE(CEcuInitCommon::ObdIdentFromResponse(msg, ident));
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(ident), 16), std::string(16, '\0'));
    }
}

std::vector<std::uint8_t> CanAnswer(std::uint16_t id, const std::vector<std::uint8_t>& data) {
    // On CAN the message begins with the identifier in four bytes, high byte first: 0x7E8 gives 00
    // 00 07 E8. No length or checksum byte is added.
    std::vector<std::uint8_t> bytes = {0x00, 0x00, static_cast<std::uint8_t>(id >> 8),
                                       static_cast<std::uint8_t>(id & 0xFF)};
    bytes.insert(bytes.end(), data.begin(), data.end());
    return bytes;
}

// Both K-line forms unanswered: the fast initialisation refused, the five-baud ECU silent.
void FailBothKLineForms(Harness& h) {
    // Only the fast initialisation gets an answer, a refusal. Nothing is queued for the five-baud
    // attempt that the timer starts, so it fails by silence.
    h.comm.fake.PushAnswer(ObdEcu(0x10, {0x7F, 0x81, 0x11}));
    ASSERT_TRUE(h.logic.Open(SYSTEM_ID_OBD));
    h.Pump();
    h.FireTimer(8);
    h.Pump();
    h.Pump();
    // The caller continues with FireTimer, which needs a running timer. A failed ASSERT in here
    // ends only this helper.
    ASSERT_TRUE(h.timerRunning);
}

TEST(ObdInitTest, CanAfterBothKLineFormsWhereTheLibraryListsIt) {
    Harness h;
    // The protocol list decides whether CAN is tried at all; the test after this one keeps the
    // default list without ISO15765.
    ASSERT_TRUE(h.comm.RegisterProtocols("ISO14230, ISO9141, ISO15765"));
    h.comm.fake.SetChannelId(1);
    FailBothKLineForms(h);
    h.comm.fake.PushAnswer(CanAnswer(0x7E8, kSupported));
    h.comm.fake.PushAnswer(CanAnswer(0x7E9, {0x41, 0x00, 0x80, 0x00, 0x00, 0x00}));
    // The third wait: the first followed the fast initialisation, and this one, after the
    // five-baud failure, leads to CAN.
    h.FireTimer(8);
    h.Pump();
    h.Pump();
    const auto calls = h.Calls({"PassThruConnect", "PassThruWriteMsgs", "PassThruIoctl 1 0x2 "});
    const auto can = std::find(calls.begin(), calls.end(), "PassThruConnect 6 0x0");
    ASSERT_NE(can, calls.end());
    // No K-line timings on CAN; the supported PIDs asked of every ECU at 0x7DF, no checksum.
    ASSERT_GE(calls.end() - can, 2);
    EXPECT_EQ(*(can + 1), "PassThruWriteMsgs 1 [00 00 07 DF 01 00] 1000");
    EXPECT_EQ(h.Calls({"PassThruStartMsgFilter"}).size(), 8u);
    EXPECT_EQ(h.bridge.GetProtocolId(), static_cast<unsigned long>(ISO15765));
    EXPECT_TRUE(h.bridge.ObdSupportedPids().test(0x0C));
    // PID 0x01 is named by both ECUs and 0x0C by 0x7E8 alone; the common set is the union of the
    // two.
    EXPECT_TRUE(h.bridge.ObdSupportedPids().test(0x01));
    // Each ECU keeps what its own bitmap named: only the engine reads engine speed.
    const std::vector<OBD_ECU_PIDS>& ecus = h.bridge.ObdEcuPids();
    ASSERT_EQ(ecus.size(), 2u);
    EXPECT_EQ(ecus[0].nEcu, 0x7E8u);
    EXPECT_TRUE(ecus[0].Pids.test(0x0C));
    EXPECT_EQ(ecus[1].nEcu, 0x7E9u);
    EXPECT_TRUE(ecus[1].Pids.test(0x01));
    EXPECT_FALSE(ecus[1].Pids.test(0x0C));
    EXPECT_EQ(Opened(h), std::string("GENERIC-OBD-II\0\0", 16));
    EXPECT_TRUE(h.Saw("open ecu"));
    // Two forms failed on the way, yet no error may be shown once a later one succeeds.
    EXPECT_FALSE(std::any_of(h.events.begin(), h.events.end(),
                             [](const std::string& e) { return e.rfind("error", 0) == 0; }));
}

TEST(ObdInitTest, ALibraryWithoutCanLeavesItOutAndShowsTheKLineFailure) {
    Harness h;  // registered with ISO14230 and ISO9141
    h.comm.fake.SetChannelId(1);
    FailBothKLineForms(h);
    // CAN is left out at once: the second pass's fast initialisation follows, then ISO 9141-2,
    // then CAN is left out again and the walk ends.
    h.FireTimer(8);
    h.Pump();
    // The first pass made one fast initialisation and this is the second, reached in a single wait
    // because CAN took none of its own.
    EXPECT_EQ(h.Calls({"PassThruIoctl 1 0x5 "}).size(), 2u);
    // Two rounds at most, and it stops as soon as the logic no longer runs its timer, since
    // FireTimer asserts that one is running.
    for (int attempt = 0; attempt < 2 && h.timerRunning; ++attempt) {
        h.FireTimer(8);
        h.Pump();
        h.Pump();
    }
    EXPECT_TRUE(h.Calls({"PassThruConnect 6", "PassThruStartMsgFilter"}).empty());
    // Still two, with two five-baud attempts: two full passes over the K-line forms and no third.
    EXPECT_EQ(h.Calls({"PassThruIoctl 1 0x5 "}).size(), 2u);
    EXPECT_EQ(h.Calls({"PassThruIoctl 1 0x4 "}).size(), 2u);
    EXPECT_FALSE(h.timerRunning);
    EXPECT_FALSE(h.Saw("open ecu"));
    // The error shown is the silent ECU's, not the missing protocol's.
    std::vector<std::string> errors;
    for (const std::string& e : h.events)
        if (e.rfind("error", 0) == 0) errors.push_back(e);
    // Four attempts failed, but a single error is reported, at the end of the walk.
    ASSERT_EQ(errors.size(), 1u);
    char invalidProtocol[32];
    // Builds the text an error event for the unlisted protocol would have, in upper-case hex, to
    // compare with the one shown.
    std::snprintf(invalidProtocol, sizeof invalidProtocol, "error %X", ERR_INVALID_PROTOCOL_ID);
    EXPECT_NE(errors[0], invalidProtocol);
}

TEST(ObdInitTest, LeavingSendsNoStopCommunication) {
    Harness h;
    h.comm.fake.SetChannelId(1);
    h.comm.fake.PushAnswer(ObdEcu(0x10, {0xC1, 0xEF, 0x8F}));
    h.comm.fake.PushAnswer(ObdEcu(0x10, kSupported));
    ASSERT_TRUE(h.logic.Open(SYSTEM_ID_OBD));
    h.Pump();
    // Empties the log, so the calls below are those made by closing alone. No answer is scripted,
    // as none is needed for the disconnect.
    h.comm.fake.Reset();
    h.form.RequestClose();
    h.Pump();
    const auto calls = h.Calls({"PassThruWriteMsgs", "PassThruDisconnect"});
    // The engine system sends 82 before it disconnects; here the disconnect is the one call, so a
    // write of any kind would fail the count.
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].rfind("PassThruDisconnect", 0), 0u);
    EXPECT_TRUE(h.Saw("session off"));
    EXPECT_TRUE(h.Saw("closed"));
}

}  // namespace

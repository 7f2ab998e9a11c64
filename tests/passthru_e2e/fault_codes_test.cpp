// What each failure on the box line becomes on its way to the technician, without a display:
// boxsim injects the fault, the real libzeph32.so answers the communication thread with a
// J2534 status, the thread ends the transaction with a result code, that code picks the
// message of the English dictionary, and the reply passes the session bridge's lamp.
#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <cstring>
#include <optional>

#include "core/comm/pass_thru_thread.h"
#include "core/comm/request_builder.h"
#include "core/comm/result_code.h"
#include "core/session/form_base.h"
#include "core/session/lamp_state.h"
#include "core/session/session_bridge.h"
#include "core/text/dictionary.h"
#include "passthru/zeph32_vendor.h"
#include "tests/passthru_e2e/comm_thread_run.h"
#include "tests/support/e2e_harness.h"

namespace {

constexpr uint8_t kEngine = 0x12;
constexpr uint8_t kTester = 0xF1;

// The screens' rule after a reply: a failure ends the session (the screen
// shows the message and leaves), a success keeps it.
class SessionForm : public CFormBase {
public:
    explicit SessionForm(CSessionBridge& bridge) : CFormBase(2, 0x10012), Bridge(bridge) {}
    void ShowForm(bool) override {}
    void EnableForm(bool) override {}
    void FocusForm() override {}
    bool IsTransparent() const override { return false; }
    void OnTransactionDone(PT_TRANSACTION*, std::uint32_t code) override {
        Codes.push_back(code);
        if (code != 0) Bridge.SetSessionActive(false);
    }
    CSessionBridge& Bridge;
    std::vector<std::uint32_t> Codes;
};

enum class Lamp { kIdle, kActive };

struct FaultCase {
    const char* cause;
    std::vector<std::string> boxArgs;
    bool boxGone;                       // the box is not there when the program connects
    std::uint32_t j2534;                // the library's status behind the failure (0: the library succeeded)
    std::uint32_t result;               // what the thread reports for the transaction (or the connect)
    std::optional<unsigned> message;    // the message number the technician sees
    Lamp lampAfter;                     // the lamp once the reply has been handled
    std::optional<std::uint32_t> next;  // result of one more transaction on the same session
    std::optional<std::uint32_t> reconnect;  // result of a fresh connect afterwards
};

void PrintTo(const FaultCase& c, std::ostream* os) {
    *os << c.cause;
}

class FaultCodes : public ::testing::TestWithParam<FaultCase> {
protected:
    void SetUp() override {
        ASSERT_TRUE(comm_.Start("fault-machine"));
        ASSERT_TRUE(enu_.Load(e2e::SourceDir() + "/data/Locale/ENU.csv", [](const std::string&) {}));
        bridge_.SetLamp([this](bool active) { lamp_.SetActive(active); });
    }

    // Waits for the next reply and hands it to the bridge, as the manager does; its result.
    std::uint32_t NextReply() {
        e2e::CCommThreadRun::Reply r;
        if (!comm_.NextReply(r, std::chrono::seconds(40))) return 0xDEADBEEE;
        bridge_.Dispatch(r.message, r.request, r.result);
        return r.result;
    }
    std::uint32_t Run(std::uint32_t message, void* request) {
        if (!comm_.Post(message, request)) return 0xDEADBEEF;
        return NextReply();
    }
    std::uint32_t Connect() {
        PT_CONNECT connect{ISO14230, 0};
        bridge_.PostConnect(&connect, &form_);
        return NextReply();
    }
    std::uint32_t ReadRecord() {
        REQUEST_SESSION session{kTester, kEngine, HEADER_LENGTH_IN_FORMAT, ISO14230};
        const uint8_t localId = 0x01;
        std::memset(&request_, 0, sizeof request_);
        std::memset(&response_, 0, sizeof response_);
        BuildRequest(&request_, REQ_READ_DATA_BY_LOCAL_ID, &localId, 0, 0, 0, session);
        transaction_ = PT_TRANSACTION{};
        transaction_.MsgCount = 1;
        transaction_.Requests = &request_;
        transaction_.Responses = &response_;
        bridge_.PostTransaction(&transaction_, &form_);
        return NextReply();
    }

    e2e::CCommThreadRun comm_;
    CDictionary enu_;
    CLampState lamp_;
    CSessionBridge bridge_{[this](std::uint32_t m, void* r) { return comm_.Post(m, r); },
                           [](const std::string&) { return std::string(); }};
    SessionForm form_{bridge_};
    PASSTHRU_MSG request_, response_;
    PT_TRANSACTION transaction_;
};

TEST_P(FaultCodes, EachCauseReachesItsCodeMessageAndLamp) {
    const FaultCase& c = GetParam();
    e2e::CBoxProcess box;
    std::string error;
    ASSERT_TRUE(box.Start(c.boxArgs, error)) << error;
    e2e::CWatchdog watchdog(&box, 120);
    if (c.boxGone) {
        box.Kill();
        ASSERT_FALSE(box.Running());
    }
    ASSERT_EQ(Run(WM_PT_OPEN, &comm_.Open), 0u);

    std::uint32_t result = Connect();
    if (!c.boxGone) {
        ASSERT_EQ(result, 0u);
        PASSTHRU_MSG initIn = e2e::KMessage({0x81, kEngine, kTester, 0x81}, 0);
        PASSTHRU_MSG initOut;
        std::memset(&initOut, 0, sizeof initOut);
        PT_FASTINIT init{&initIn, &initOut};
        ASSERT_EQ(Run(WM_PT_FASTINIT, &init), 0u);
        bridge_.SetSessionActive(true);
        result = ReadRecord();
    }
    EXPECT_EQ(result, c.result) << std::hex << result;
    // A library status reaches the screens unchanged.
    if (c.j2534 != 0) {
        EXPECT_EQ(result, c.j2534);
    }
    EXPECT_EQ(ResultMessageNumber(result), c.message);
    const std::string text =
        BuildErrorText(result, [this](const std::string& key) { return enu_.Lookup(key); });
    if (c.message) {
        const std::string head = "[" + std::to_string(*c.message) + "]\n";
        EXPECT_EQ(text.substr(0, head.size()), head);
        EXPECT_GT(text.size(), head.size() + 10) << text;
    }
    EXPECT_EQ(lamp_.LampActive, c.lampAfter == Lamp::kActive);
    EXPECT_EQ(lamp_.LampImage == CLampState::kIdleImage, c.lampAfter == Lamp::kIdle);

    if (c.next) {
        // Communication resumes: the lamp lights again with the new session.
        bridge_.SetSessionActive(true);
        EXPECT_EQ(ReadRecord(), *c.next);
        EXPECT_TRUE(lamp_.LampActive);
    }
    if (c.reconnect) {
        EXPECT_EQ(Run(WM_PT_DISCONNECT, nullptr), 0u);
        const std::uint32_t again = Connect();
        EXPECT_EQ(again, *c.reconnect) << std::hex << again;
        EXPECT_EQ(ResultMessageNumber(again), ResultMessageNumber(*c.reconnect));
    }
}

constexpr std::uint32_t kPortOpenFailed = ERR_ORG_PORT_OPEN_FAILED;

// Fault rules count the frames of this session: the transaction's transmit is the first 03.
// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Causes, FaultCodes,
    ::testing::Values(
        // The library cannot open the box's port: nothing is plugged in.
        FaultCase{"box gone before the connect", {}, true,
                  kPortOpenFailed, kPortOpenFailed, 4108, Lamp::kIdle, std::nullopt, std::nullopt},
        // The line closes under the transaction: the write or the read finds it gone; a new
        // connect cannot open the port any more.
        FaultCase{"box unplugged", {"--fault", "close,pc,1,cmd=03"}, false,
                  ERR_DEVICE_NOT_CONNECTED, ERR_DEVICE_NOT_CONNECTED, 4007, Lamp::kIdle, std::nullopt,
                  kPortOpenFailed},
        // No reply to three sendings of each attempt.
        FaultCase{"box silent", {"--fault", "silent,pc,1,cmd=03"}, false,
                  ERR_DEVICE_NOT_CONNECTED, ERR_DEVICE_NOT_CONNECTED, 4007, Lamp::kIdle, std::nullopt,
                  std::nullopt},
        // Twelve frames lost: four attempts of three sendings; then the box answers again.
        FaultCase{"box silent for a while", {"--fault", "drop,pc,1,cmd=03,count=12"}, false,
                  ERR_DEVICE_NOT_CONNECTED, ERR_DEVICE_NOT_CONNECTED, 4007, Lamp::kIdle, 0u, std::nullopt},
        // A reply with a spoiled checksum is dropped like a lost one.
        FaultCase{"corrupted replies", {"--fault", "corrupt,box,1,cmd=83,count=12"}, false,
                  ERR_DEVICE_NOT_CONNECTED, ERR_DEVICE_NOT_CONNECTED, 4007, Lamp::kIdle, 0u, std::nullopt},
        // One spoiled reply is recovered by the resend: nothing to show.
        FaultCase{"one corrupted reply", {"--fault", "corrupt,box,1,cmd=83"}, false,
                  0, 0, std::nullopt, Lamp::kActive, std::nullopt, std::nullopt},
        // The ECU's answers never arrive whole: the reads come back empty.
        FaultCase{"corrupted vehicle messages", {"--fault", "corrupt,box,1,cmd=40,count=100000"}, false,
                  ERR_BUFFER_EMPTY, ERR_BUFFER_EMPTY, 4015, Lamp::kIdle, std::nullopt, std::nullopt},
        // The box works, the ECU says nothing.
        FaultCase{"ECU silent", {"--ecu-rule", "21,silence,count=4"}, false,
                  ERR_BUFFER_EMPTY, ERR_BUFFER_EMPTY, 4015, Lamp::kIdle, 0u, std::nullopt},
        // The ECU answers with a refusal: the program's own code.
        FaultCase{"ECU refuses", {"--ecu-rule", "21,neg=22,count=0"}, false,
                  0, ERR_APP_NEGATIVE_RESPONSE, 4203, Lamp::kIdle, std::nullopt, std::nullopt}),
    [](const ::testing::TestParamInfo<FaultCase>& param) {
        std::string name;
        for (const char* p = param.param.cause; *p; ++p)
            if (std::isalnum(static_cast<unsigned char>(*p))) name += *p;
        return name;
    });
// clang-format on

}  // namespace

#include "screens/abs/abs_hu_logic.h"

#include <gtest/gtest.h>

#include "core/comm/result_code.h"
#include "tests/screens_activecontrol/active_control_rig.h"

namespace {

using Log = std::vector<std::string>;

class CFakeAbsHost : public IAbsHuHost {
public:
    void BuildRequest(PASSTHRU_MSG* msg, const DB_REQUEST& block) override {
        ::BuildRequest(msg, block.code, block.params, 0, 0, 0, REQUEST_SESSION{0xF1, 0x29, 0, 0});
    }
    void PostTransaction(PT_TRANSACTION* transaction) override {
        posted.push_back(transaction);
        std::string what = "post";
        for (std::uint32_t i = 0; i < transaction->MsgCount; ++i) {
            char b[8];
            std::snprintf(b, sizeof b, " %02X", RequestService(transaction->Requests[i]));
            what += b;
        }
        events.push_back(what);
    }
    bool CheckPendingClose() override { return false; }
    bool IsModal() const override { return modal; }
    std::uint32_t GetLastError() const override { return lastError; }
    void SetLastError(std::uint32_t code) override { lastError = code; }
    void DeferError() override { events.push_back("defer"); }
    void ShowError(std::uint32_t code) override { events.push_back("error " + std::to_string(code)); }
    void ShowText(const std::string& text) override { events.push_back("text " + text); }
    std::string Text(const char* key) override { return key; }
    void EndWizard() override { events.push_back("end"); }
    void RunAnswered(int how) override { events.push_back("answered " + std::to_string(how)); }
    void ShowSelectPage() override { events.push_back("select"); }

    std::vector<PT_TRANSACTION*> posted;
    Log events;
    bool modal = false;
    std::uint32_t lastError = 0;
};

// Answers the last posted transaction: LID 1, the DTC read, the control.
void Answer(CAbsHuLogic& logic, CFakeAbsHost& host, std::uint32_t status,
            const std::vector<std::uint8_t>& dtc, const std::vector<std::uint8_t>& control = {0xE5, 0x05}) {
    PT_TRANSACTION* t = host.posted.back();
    for (std::uint32_t i = 0; i < t->MsgCount; ++i) {
        const std::uint8_t service = RequestService(t->Requests[i]);
        if (service == 0x18)
            SetAnswer(t->Responses[i], dtc);
        else if (service == 0x21)
            SetAnswer(t->Responses[i], {0x61, 0x01, 10});
        else
            SetAnswer(t->Responses[i], control);
    }
    logic.OnReply(t, status);
}

TEST(AbsHuLogic, FrontThenRearCircuit) {
    CCtrlAcItem item = MakeStateControl(AC_FLAG_ASK);
    CFakeAbsHost host;
    CAbsHuLogic logic(host, &item);
    logic.Run(ABS_WHEEL_FRONT);
    Answer(logic, host, 0, {0x58, 0});
    Answer(logic, host, 0, {});
    logic.Run(ABS_WHEEL_REAR);
    Answer(logic, host, 0, {0x58, 0});
    Answer(logic, host, ERR_APP_NEGATIVE_RESPONSE, {}, {0x7F, 0xA5, 0x23});
    EXPECT_EQ(host.events,
              (Log{"post 21 18", "post A5", "answered 0", "post 21 18", "post A5", "answered 1"}));
    unsigned h = 0;
    unsigned l = 0;
    const PASSTHRU_MSG& rear = host.posted.back()->Requests[0];
    ASSERT_TRUE(ParseHeader(&rear, &h, &l));
    EXPECT_EQ(rear.Data[h + 2], 0x02);  // A5 05, then the third state's value
}

TEST(AbsHuLogic, EveryFailureEndsTheWizard) {
    struct Case {
        const char* name;
        std::uint32_t wheel;
        std::vector<std::uint8_t> dtc;
        std::uint32_t preStatus;
        std::uint32_t controlStatus;
        std::vector<std::uint8_t> control;
        bool modal;
        Log expected;
    };
    const std::vector<std::uint8_t> ok{0xE5, 0x05};
    const std::vector<std::uint8_t> noDtc{0x58, 0};
    const Case cases[] = {
        {"DTC in the second record",
         1,
         {0x58, 2, 0x03, 0x00, 0x20, 0x01, 0x00, 0x60},
         0,
         0,
         ok,
         false,
         {"post 21 18", "text a DTC is present", "end"}},
        {"DTC answer missing",
         1,
         {0x7F},
         0,
         0,
         ok,
         false,
         {"post 21 18", "text IDL_RES_ERR_AC_HU_CANCEL", "end"}},
        {"refused control",
         1,
         noDtc,
         0,
         ERR_APP_NEGATIVE_RESPONSE,
         {0x7F, 0xA5, 0x12},
         false,
         {"post 21 18", "post A5", "text IDL_RES_ERR_AC_HU_CANCEL", "end"}},
        // Unanswered: the unit may be running, so it is handed back before the end.
        {"transport error",
         1,
         noDtc,
         0,
         0x10,
         ok,
         false,
         {"post 21 18", "post A5", "error 16", "post A5", "end"}},
        {"transport error under a modal box", 1, noDtc, 0x10, 0, ok, true, {"post 21 18", "defer", "end"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CCtrlAcItem item = MakeStateControl(0);
        CFakeAbsHost host;
        host.modal = c.modal;
        CAbsHuLogic logic(host, &item);
        logic.Run(c.wheel);
        Answer(logic, host, c.preStatus, c.dtc);
        if (host.posted.size() == 2) Answer(logic, host, c.controlStatus, {}, c.control);
        if (logic.IsReleasing()) Answer(logic, host, 0, {}, ok);
        EXPECT_EQ(host.events, c.expected);
    }
}

// The bytes of the last request posted, after its header.
std::string LastRequest(const CFakeAbsHost& host) {
    unsigned h = 0;
    unsigned l = 0;
    const PASSTHRU_MSG& m = host.posted.back()->Requests[0];
    if (!ParseHeader(&m, &h, &l)) return "?";
    std::string out;
    for (unsigned i = 0; i < l; ++i) {
        char b[4];
        std::snprintf(b, sizeof b, i ? " %02X" : "%02X", m.Data[h + i]);
        out += b;
    }
    return out;
}

// A circuit the ECU took (or is still running) is handed back, control state
// 0, before Finish shows the selection, before Cancel or an error ends the
// wizard; a refused one has nothing to hand back.
TEST(AbsHuLogic, ADrivenUnitIsHandedBackOnEveryWayOut) {
    const std::vector<std::uint8_t> ok{0xE5, 0x05};
    const std::vector<std::uint8_t> noDtc{0x58, 0};
    struct Case {
        const char* name;
        std::uint32_t controlStatus;
        std::vector<std::uint8_t> control;
        CAbsHuLogic::Then then;  // kNothing: the next circuit's preconditions fail
        Log tail;                // the events after the control's answer
    } cases[] = {
        {"finish", 0, ok, CAbsHuLogic::Then::kSelectPage, {"answered 0", "post A5", "select"}},
        {"cancel", 0, ok, CAbsHuLogic::Then::kEndWizard, {"answered 0", "post A5", "end"}},
        {"cancel while still running",
         ERR_APP_NEGATIVE_RESPONSE,
         {0x7F, 0xA5, 0x23},
         CAbsHuLogic::Then::kEndWizard,
         {"answered 1", "post A5", "end"}},
        {"error on the next circuit",
         0,
         ok,
         CAbsHuLogic::Then::kNothing,
         {"answered 0", "post 21 18", "text a DTC is present", "post A5", "end"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CCtrlAcItem item = MakeStateControl(0);
        CFakeAbsHost host;
        CAbsHuLogic logic(host, &item);
        logic.Run(ABS_WHEEL_FRONT);
        Answer(logic, host, 0, noDtc);
        EXPECT_EQ(LastRequest(host), "A5 05 01 00 00 00");
        host.events.clear();
        Answer(logic, host, c.controlStatus, {}, c.control);
        EXPECT_TRUE(logic.IsDriven());
        if (c.then == CAbsHuLogic::Then::kNothing) {
            logic.Run(ABS_WHEEL_REAR);
            Answer(logic, host, 0, {0x58, 1, 0x01, 0x00, 0x60});
        } else {
            EXPECT_TRUE(logic.Release(c.then));
        }
        EXPECT_EQ(LastRequest(host), "A5 05 00 00 00 00");
        Answer(logic, host, 0, {}, ok);
        EXPECT_EQ(host.events, c.tail);
        EXPECT_FALSE(logic.IsDriven());
        EXPECT_FALSE(logic.Release(CAbsHuLogic::Then::kEndWizard));  // nothing left to hand back
    }
    CCtrlAcItem item = MakeStateControl(0);
    CFakeAbsHost host;
    CAbsHuLogic logic(host, &item);
    logic.Run(ABS_WHEEL_FRONT);
    Answer(logic, host, 0, noDtc);
    Answer(logic, host, ERR_APP_NEGATIVE_RESPONSE, {}, {0x7F, 0xA5, 0x12});
    EXPECT_FALSE(logic.IsDriven());
    EXPECT_EQ(host.posted.size(), 2u);
}

TEST(AbsHuLogic, ABusyReleaseIsRepeatedWithinTheBoundThenTheWizardEnds) {
    CCtrlAcItem item = MakeStateControl(0);
    CFakeAbsHost host;
    CAbsHuLogic logic(host, &item);
    logic.Run(ABS_WHEEL_FRONT);
    Answer(logic, host, 0, {0x58, 0});
    Answer(logic, host, 0, {});
    ASSERT_TRUE(logic.Release(CAbsHuLogic::Then::kEndWizard));
    const std::size_t before = host.posted.size();
    for (int i = 0; i < 500 && logic.IsReleasing(); ++i)
        Answer(logic, host, ERR_APP_NEGATIVE_RESPONSE, {}, {0x7F, 0xA5, 0x23});
    EXPECT_EQ(host.posted.size() - before, ABS_BUSY_REPEAT_LIMIT);
    EXPECT_EQ(host.events.back(), "end");
}

TEST(AbsHuLogic, RearCircuitNeedsAThirdState) {
    CCtrlAcItem item = MakeStateControl(0);
    item.m_States.m_Entries.pop_back();
    CFakeAbsHost host;
    CAbsHuLogic logic(host, &item);
    logic.Run(ABS_WHEEL_REAR);
    EXPECT_EQ(host.events, (Log{"text IDL_RES_ERR_AC_HU_CANCEL", "end"}));
    CCtrlAcItem numeric = MakeNumericControl(0);
    CAbsHuLogic other(host, &numeric);
    host.events.clear();
    other.Run(ABS_WHEEL_FRONT);
    EXPECT_EQ(host.events, (Log{"text IDL_RES_ERR_AC_HU_CANCEL", "end"}));
}

TEST(AbsHuWizardModel, PagesButtonsAndWheelTexts) {
    CAbsHuWizardModel m;
    EXPECT_EQ(m.Activate(kAbsPageStart).nButtons, ABS_BUTTON_NEXT);
    EXPECT_EQ(m.Activate(kAbsPageSelect).nButtons, ABS_BUTTON_BACK);
    m.SelectWheel(ABS_WHEEL_REAR);
    EXPECT_EQ(m.Activate(kAbsPageSelect).nButtons, ABS_BUTTON_BACK | ABS_BUTTON_NEXT);
    const ABS_PAGE_STATE ready = m.Activate(kAbsPageReady);
    EXPECT_EQ(ready.texts[0].second, "IDL_RES_ACABSHU_READY1_R");
    const ABS_PAGE_STATE run = m.Activate(kAbsPageRun);
    EXPECT_EQ(run.nButtons, 0u);
    EXPECT_FALSE(run.bCancel);
    EXPECT_TRUE(m.Activate(kAbsPageWait).bCancel);
    EXPECT_EQ(m.OnFinish(), kAbsPageSelect);
    EXPECT_EQ(m.Activate(kAbsPageSelect).nButtons, ABS_BUTTON_BACK | ABS_BUTTON_NEXT);  // the wheel is kept
}

TEST(AbsHuWizardModel, RunCountsDown500Or600Milliseconds) {
    for (int how : {0, 1}) {
        CAbsHuWizardModel m;
        m.Activate(kAbsPageRun);
        EXPECT_FALSE(m.OnRunTick());  // nothing before the answer
        ASSERT_TRUE(m.OnRunAnswered(how));
        int ticks = 1;
        while (!m.OnRunTick()) ++ticks;
        EXPECT_EQ(ticks, how == 0 ? 5 : 6);
    }
    CAbsHuWizardModel m;
    EXPECT_FALSE(m.OnRunAnswered(2));
}

TEST(AbsHuWizardModel, RestTimeCountsDownOverTwelveTicks) {
    CAbsHuWizardModel m;
    m.Activate(kAbsPageWait);
    EXPECT_EQ(m.GetRestText(), "");
    Log shown;
    bool finished = false;
    for (int i = 0; i < 12; ++i) {
        EXPECT_FALSE(finished);
        finished = m.OnWaitTick("Rest %d s");
        shown.push_back(m.GetRestText());
    }
    EXPECT_TRUE(finished);
    EXPECT_EQ(shown, (Log{"Rest 5 s", "Rest 5 s", "Rest 4 s", "Rest 4 s", "Rest 3 s", "Rest 3 s", "Rest 2 s",
                          "Rest 2 s", "Rest 1 s", "Rest 1 s", "Rest 0 s", "Rest 0 s"}));
    EXPECT_EQ(m.OnWaitTick("%s"), true);  // a bad format falls back to the number
    EXPECT_EQ(m.GetRestText(), "0");
}

}  // namespace

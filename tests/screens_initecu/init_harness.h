// The initialisation screens' decisions driven against the real
// communication thread and the scripted J2534 library, with a clock, a timer
// and a screen stack that only record what is asked of them.
#ifndef QUENTA_TESTS_SCREENS_INITECU_INIT_HARNESS_H
#define QUENTA_TESTS_SCREENS_INITECU_INIT_HARNESS_H

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "core/session/form_base.h"
#include "core/session/session_bridge.h"
#include "screens/initecu/init_ecu_logic.h"
#include "tests/support/bridge_form_services.h"
#include "tests/support/comm_harness.h"

// Runs an initialisation logic on the test's own thread while its requests are carried out by the
// communication thread. The logic posts through the bridge, whose post function passes the request
// to that thread; the reply then waits in comm.replies until Pump dispatches it, and the form's
// callbacks lead it back into the logic. Time moves only in FireTimer, so a test scripts its
// answers, opens the logic, then alternates Pump and FireTimer. What the logic asks of its
// services is kept in events, in call order, or in plain fields that the test reads afterwards.
template <class Logic>
class CInitHarness : public IInitEcuServices, public CBridgeFormServices<CInitHarness<Logic>> {
public:
    // A screen without a window that hands everything to the logic.
    class Form : public CFormBase {
    public:
        explicit Form(CInitHarness& h) : CFormBase(2, 0x10012), H(h) {}
        void ShowForm(bool) override {}
        void EnableForm(bool) override {}
        void FocusForm() override {}
        bool IsTransparent() const override { return true; }
        bool RequestClose() override {
            // Set before the logic is called, so that anything it does in RequestClose already
            // finds the form closing. True means the request was accepted, not that the form has
            // closed.
            m_bClosePending = true;
            H.logic.RequestClose();
            return true;
        }
        void OnConnectDone(PT_CONNECT*, std::uint32_t r) override { H.logic.OnConnectDone(r); }
        void OnDisconnectDone(std::uint32_t r) override { H.logic.OnDisconnectDone(r); }
        void OnSetConfigDone(SCONFIG_LIST*, std::uint32_t r) override { H.logic.OnSetConfigDone(r); }
        void OnFastInitDone(PT_FASTINIT*, std::uint32_t r) override { H.logic.OnFastInitDone(r); }
        void OnFiveBaudInitDone(PT_FIVEBAUD*, std::uint32_t r) override { H.logic.OnFiveBaudInitDone(r); }
        void OnTransactionDone(PT_TRANSACTION*, std::uint32_t r) override { H.logic.OnTransactionDone(r); }
        CInitHarness& H;
    };

    CInitHarness() {
        // Done in the body, when all members exist; the services are this harness itself.
        form.AttachServices(this);
        EXPECT_TRUE(comm.opened);
    }

    // Dispatches replies until no request is outstanding.
    void Pump() {
        // A dispatched reply may make the logic post its next request, so the count is read again
        // each time and a whole chain runs through. The loop also ends when the logic merely waits
        // for its timer. A failed ASSERT leaves only Pump, not the test.
        while (bridge.WaiterCount() > 0) {
            Reply r{};
            ASSERT_TRUE(comm.replies.Pop(r)) << "no reply";
            bridge.Dispatch(r.Message, r.Request, r.Result);
        }
    }
    // Lets the running timer fire (ticks times) after `ms` of clock.
    void FireTimer(int ticks = 1) {
        ASSERT_TRUE(timerRunning);
        // OnTimer may stop the timer, so timerRunning is checked before each tick. The clock moves
        // first, by the period then in force: eight ticks of 1000 ms show the logic 8000 ms.
        for (int i = 0; i < ticks && timerRunning; ++i) {
            now += timerMs;
            logic.OnTimer();
        }
    }
    std::vector<std::string> Calls(const std::set<std::string>& prefixes) const {
        std::vector<std::string> out;
        // Lines stay in log order. A line that begins with two of the prefixes would be listed
        // twice, so prefixes must not overlap.
        for (const std::string& line : comm.fake.Log())
            for (const std::string& p : prefixes)
                if (line.rfind(p, 0) == 0) out.push_back(line);
        return out;
    }
    bool Saw(const std::string& event) const {
        // Compares whole strings: "closed" does not match "dialog closed".
        return std::find(events.begin(), events.end(), event) != events.end();
    }

    // IInitEcuServices
    CSessionBridge& Bridge() override { return bridge; }
    void SetSessionActive(bool active) override {
        // The bridge is really switched, not just the event noted, because IsSessionActive below
        // reads it back from there.
        bridge.SetSessionActive(active);
        events.push_back(active ? "session on" : "session off");
    }
    void StartTimer(unsigned ms) override {
        timerRunning = true;
        timerMs = ms;
        events.push_back("timer " + std::to_string(ms));
    }
    // Leaves no event; tests look at timerRunning instead.
    void KillTimer() override { timerRunning = false; }
    std::uint64_t NowMs() override { return now; }
    void CloseDialog() override { events.push_back("dialog closed"); }
    void SetProgressRange(int total) override { progressRange = total; }
    void SetProgress(int position) override { progress = position; }
    bool OpenEcu(const std::uint8_t ident1[16], const std::uint8_t ident2[16]) override {
        // Copied at once, so the tests can compare the bytes after the call is over.
        std::memcpy(opened1, ident1, 16);
        std::memcpy(opened2, ident2, 16);
        events.push_back("open ecu");
        return openSucceeds;
    }
    void AskFrameNumber() override { events.push_back("frame number"); }
    bool HasSystem(std::uint32_t systemId) override { return modules.count(systemId) != 0; }
    void ReportNoDatabase() override { events.push_back("no database"); }
    bool LoadDatabase(const std::uint8_t ident1[16], const std::uint8_t[16]) override {
        // Exactly ten characters are taken, so ident1 needs no terminating zero; the second
        // identification is ignored.
        events.push_back("load " + std::string(reinterpret_cast<const char*>(ident1), 10));
        return true;
    }
    void BuildSystemMenu() override {
        bridge.BuildSystemMenu([this](std::uint32_t id) { return HasSystem(id); });
    }
    bool EnableSystemMenuItem(std::uint32_t systemId) override {
        return bridge.EnableSystemMenuItem(systemId);
    }
    std::uint32_t GetAvailableItems() override { return availableItems; }
    void SaveSystemSettings() override { events.push_back("settings saved"); }

    // IFormServices, where the screens differ from the shared ones
    bool ChangeForm(std::uint32_t formId, std::uint32_t popFlags) override {
        // Only noted, as decimal id/flags such as "change 0/0"; no form is switched.
        events.push_back("change " + std::to_string(formId) + "/" + std::to_string(popFlags));
        return true;
    }
    bool IsSessionActive() const override { return bridge.IsSessionActive(); }

    // Members are built in this order and destroyed in reverse: the bridge posts to comm.thread,
    // the form comes next and the logic takes the form. The fields from events on are built after
    // the logic, so the constructors of form and logic must not call services that use them.
    ThreadHarness comm{std::chrono::milliseconds(300)};
    CSessionBridge bridge{[this](std::uint32_t m, void* r) { return comm.thread->Post(m, r); },
                          [](const std::string& k) { return k; }};
    Form form{*this};
    Logic logic{form, *this};
    std::vector<std::string> events;
    std::set<std::uint32_t> modules{SYSTEM_ID_ENGINE};
    std::uint64_t now = 1000000;
    bool timerRunning = false;
    unsigned timerMs = 0;
    // -1 means no position has been reported yet.
    int progress = -1;
    int progressRange = -1;
    bool openSucceeds = true;
    std::uint32_t availableItems = 0;
    std::uint8_t opened1[16] = {};
    std::uint8_t opened2[16] = {};
};

// Answers of the engine ECU (0x12) to the tester (0xF1).
inline std::vector<std::uint8_t> EngineAnswer(const std::vector<std::uint8_t>& data) {
    return CJ2534FakeDriver::Kwp(0xF1, 0x12, data);
}
inline std::vector<std::uint8_t> IdentAnswer(std::uint8_t option, const std::string& text) {
    // 5A is the positive answer to request 1A (1A + 40). The text is added without a terminator,
    // so an empty one gives just 5A and the option.
    std::vector<std::uint8_t> d{0x5A, option};
    d.insert(d.end(), text.begin(), text.end());
    return EngineAnswer(d);
}

#endif

// A control item with preconditions, a recording host that keeps both
// outstanding transactions in posting order, and the screen's close protocol,
// for driving the active-control decisions without a window.
#ifndef QUENTA_TESTS_SCREENS_ACTIVECONTROL_ACTIVE_CONTROL_RIG_H
#define QUENTA_TESTS_SCREENS_ACTIVECONTROL_ACTIVE_CONTROL_RIG_H

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "screens/activecontrol/active_control_logic.h"
#include "tests/screens_datalist/data_list_test_support.h"

constexpr std::uint32_t kControlId = 0x130004;
constexpr std::uint32_t kMonitorId = 0x100001;
constexpr std::uint8_t kControlNumber = 5;

// A numeric one-byte control [40, 120] whose data precondition wants byte 0
// of LID 1 within [0, 100] and whose DTC precondition (negated) forbids P0100.
CCtrlAcItem MakeNumericControl(std::uint32_t flags);
// A state control with three selectable states and the same preconditions.
CCtrlAcItem MakeStateControl(std::uint32_t flags);

class CAcRigHost : public FakeDataListHost, public IActiveControlHost {
public:
    void PostTransaction(PT_TRANSACTION* transaction) override;
    bool IsWaitingReply() const override { return !outstanding.empty(); }
    bool CheckPendingClose() override;
    void LeaveScreen() override;

    bool AskExecute(const std::string& name) override;
    void ShowSucceeded(const std::string& name) override { messages.push_back("succeeded " + name); }
    void ShowConditionMessage(const std::string& text) override { messages.push_back("condition " + text); }
    void ShowRefusal(AcRefusal why, const std::string& detail) override {
        static const char* const kWhy[] = {"failed", "unknown", "range"};
        messages.push_back(std::string("refused ") + kWhy[static_cast<int>(why)] + " " + detail);
    }
    void PanelSelect(const PANEL_ITEM& item, const std::vector<std::string>& options) override;
    void PanelEnable(bool enable) override { panelEnabled = enable; }
    void PanelEndEdit(bool commit) override { endEdits.push_back(commit); }
    void FocusAfterMode(bool, bool) override {}

    // The screen's close request: release first, close on its reply.
    void RequestClose();

    CActiveControlLogic* logic = nullptr;
    std::deque<PT_TRANSACTION*> outstanding;
    std::vector<std::string> log;  // "poll", "control XX XX XX XX", "read", in posting order
    std::vector<std::string> messages;
    bool askAnswer = true;
    // Runs while the question is open (replies that arrive meanwhile).
    std::function<void()> duringAsk;
    int asks = 0;
    bool closePending = false;
    bool closed = false;
    bool panelEnabled = false;
    std::vector<bool> endEdits;
    std::vector<PANEL_ITEM> selected;
    std::vector<std::vector<std::string>> options;
};

class ActiveControlRig {
public:
    explicit ActiveControlRig(CCtrlAcItem control);
    // Attaches, starts the control and sampling.
    void Start();
    // Answers the oldest outstanding transaction: a poll from `lid1` (LID 1's
    // bytes) and `dtcAnswer`, a read of the monitored item from `lid1`, a
    // control with `controlAnswer`.
    void Reply(std::uint32_t status = 0);
    // Answers until the oldest outstanding transaction is a poll (or none).
    bool OldestIsPoll() const;
    bool OldestIsControl() const;

    std::vector<CCtrlDataListItem> items;
    std::vector<CCtrlDtcRecord> dtcs;
    DB_FUNC_DATALIST record{};
    CCtrlAcItem control;
    CAcRigHost host;
    CActiveControlLogic logic;
    std::vector<std::uint8_t> lid1{50};
    std::vector<std::uint8_t> dtcAnswer{0x58, 0};
    std::vector<std::uint8_t> controlAnswer{0xE5, kControlNumber};
};

#endif

// The decisions of the active-control screen without a window: the data-list
// screen's polling with the preconditions' requests added, the precondition
// verdict on every answer, the control and release requests on their own
// transaction, the replies of both transactions told apart by their request
// records, and the close protocol that hands the actuator back first.
// Error rule of the screens: they pass result codes (core/comm/result_code.h): a reply's status,
// or the program's own code for an answer that cannot be used, goes to the host's error display;
// the other answers are bool, or 0/1 where a control's sink asks for a number.
#ifndef QUENTA_SCREENS_ACTIVECONTROL_ACTIVE_CONTROL_LOGIC_H
#define QUENTA_SCREENS_ACTIVECONTROL_ACTIVE_CONTROL_LOGIC_H

#include <string>
#include <vector>

#include "core/items/ctrl_ac_item.h"
#include "screens/activecontrol/precondition_check.h"
#include "screens/datalist/data_list_logic.h"

// Control flags as the screen reads them.
constexpr std::uint32_t AC_FLAG_MONITORED = 0x3;  // either bit: the panel starts at a polled value
constexpr std::uint32_t AC_FLAG_ASK = 0x4;        // ask before executing, report success
constexpr std::uint32_t AC_FLAG_AUTO = 0x8;       // executed once by itself after the first pass

// Negative response (0x7F) as the communication thread reports it.
constexpr std::uint32_t AC_RESULT_NEGATIVE = 0xC0030000u;
// Message 4206: the control was refused by the ECU.
constexpr std::uint32_t AC_RESULT_REFUSED = 0xC0060000u;
// Repeats of a control or a release the ECU answers "routine not complete"
// (0x23) before it is given up with message 4203, as the clear-DTC screen does.
constexpr std::uint32_t AC_BUSY_REPEAT_LIMIT = 50;

// Why a value was not sent to the ECU.
enum class AcRefusal {
    kConditionFailed,   // detail: the failing precondition's message (may be empty)
    kConditionUnknown,  // no answer since the last control says whether the conditions hold
    kOutOfRange,        // detail: the control's range as shown ("500 - 1500 rpm")
};

// What the decisions need beyond the data-list screen's host.
class IActiveControlHost {
public:
    virtual ~IActiveControlHost() = default;
    // The Yes/No question before a control; true for Yes. Counted as modal.
    virtual bool AskExecute(const std::string& name) = 0;
    virtual void ShowSucceeded(const std::string& name) = 0;
    // A failing precondition's message (OK box, counted as modal).
    virtual void ShowConditionMessage(const std::string& text) = 0;
    // Why a value the technician chose was not sent (OK box, counted as modal).
    virtual void ShowRefusal(AcRefusal why, const std::string& detail) = 0;
    // The panel: options first, then the item.
    virtual void PanelSelect(const PANEL_ITEM& item, const std::vector<std::string>& options) = 0;
    virtual void PanelEnable(bool enable) = 0;
    virtual void PanelEndEdit(bool commit) = 0;
    // The focus after a mode change: the focused pane, or the data window.
    virtual void FocusAfterMode(bool live, bool rangeSetup) = 0;
};

class CActiveControlLogic : public CDataListLogic {
public:
    enum class CloseStep { kWait, kReleaseSent, kClose };

    CActiveControlLogic(IDataListHost& host, std::uint32_t formId);
    // The screen's side; until it is set nothing is asked or shown.
    void SetControlHost(IActiveControlHost* ac);

    // The control item (the manager's; outlives the screen).
    void AttachControl(CCtrlAcItem* item) { m_pItem = item; }
    CCtrlAcItem* GetControl() const { return m_pItem; }
    // After the data list's set-up: the panel's item now, or the read of the
    // monitored value first. False when the panel cannot be set up.
    bool StartControl();

    bool BuildRequests(const DB_REQUEST* extra, int extraCount) override;
    void SetMode(std::uint32_t bits, std::uint32_t mask) override;
    void SendCycle() override;

    // IActuatorPanelSink::Execute: 0 when the control request is under way.
    int Execute(std::uint32_t itemId, std::uint32_t raw);
    // The reply of either transaction.
    void OnReply(PT_TRANSACTION* request, std::uint32_t status);
    // The screen was asked to close and no reply is outstanding: send the
    // release first (once, unless a communication error ended the session), or close.
    CloseStep OnCloseRequested();

    // The control item's answers for the panel and the graph control; 1 for another id.
    int GetControlInfo(std::uint32_t id, std::uint32_t mask, std::uint32_t raw, ITEM_INFO* info);
    int ControlValueToRaw(std::uint32_t id, double value, std::uint32_t* raw) const;
    // The printed value of the current value.
    std::string CurrentValueText();

    bool IsControlInFlight() const { return m_bControlInFlight; }
    bool IsReleased() const { return m_bReleased; }
    std::uint32_t GetCurrentValue() const { return m_nCurrentValue; }
    PreconditionResult GetVerdict() const { return m_Verdict; }
    const PT_TRANSACTION* GetControlTransaction() const { return &m_ControlTransaction; }

private:
    // The value the panel starts at when nothing is polled for it: the
    // field when it is a valid value, else the minimum or the first state.
    std::uint32_t StartValue() const;
    std::uint32_t SelectableCount() const;
    bool IsValidTarget(std::uint32_t value) const;
    // The range as the panel shows it: minimum and maximum value texts and the unit.
    std::string RangeText();
    void SelectControl(PANEL_ITEM item);
    void PostControl();
    // A busy answer: the same request again while the bound allows; false when it is spent.
    bool RepeatBusy();
    void OnControlReply(std::uint32_t status);
    // The negative response code of the control answer; 0 when it has none.
    std::uint8_t NegativeCode(std::uint32_t status) const;
    // A communication error ended the session: nothing more goes out.
    bool SessionFailed() const { return m_Host.GetLastError() != 0; }
    void OnMonitorReply(std::uint32_t status);
    void OnPollReply(std::uint32_t status);
    void UpdateVerdict();

    IActiveControlHost* m_pAc;
    CCtrlAcItem* m_pItem = nullptr;
    PT_TRANSACTION m_ControlTransaction{};
    PASSTHRU_MSG m_ControlRequest{};
    PASSTHRU_MSG m_ControlResponse{};
    std::vector<DB_REQUEST> m_ConditionBlocks;
    bool m_bReleased = false;
    std::uint32_t m_nBusyRepeats = 0;
    bool m_bControlInFlight = false;
    bool m_bReadingMonitor = false;
    bool m_bAutoExecute = false;
    int m_nMonitorIndex = -1;
    std::uint32_t m_nCurrentValue = 0;
    std::uint32_t m_nTargetValue = 0;
    // Posting order: a poll answer counts for the verdict only when its poll
    // went out after the last control request.
    std::uint64_t m_nSequence = 0;
    std::uint64_t m_nPollSequence = 0;
    std::uint64_t m_nControlSequence = 0;
    PreconditionResult m_Verdict = PreconditionResult::kUnknown;
    const CCtrlCond* m_pFailed = nullptr;
};

// The first control item with that id; nullptr when there is none.
CCtrlAcItem* FindControlItem(std::vector<CCtrlAcItem>& items, std::uint32_t id);

// Resolves the escapes of a description text in place: \n \r \t as control
// characters, \0 ends the text, a backslash before any other character
// stands for that character.
std::string ResolveDescriptionEscapes(const std::string& text);

#endif

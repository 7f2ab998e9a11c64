// The ABS hydraulic-unit air bleeding without windows: the host screen's run
// step (preconditions first, then the bleed command for the chosen circuit)
// and the wizard's pages, buttons, texts and countdowns.
// Error rule of the screens: they pass result codes (core/comm/result_code.h): a reply's status,
// or the program's own code for an answer that cannot be used, goes to the host's error display;
// the other answers are bool, or 0/1 where a control's sink asks for a number.
#ifndef QUENTA_SCREENS_ABS_ABS_HU_LOGIC_H
#define QUENTA_SCREENS_ABS_ABS_HU_LOGIC_H

#include <cstdint>
#include <string>
#include <vector>

#include "core/comm/pass_thru_requests.h"
#include "core/items/ctrl_ac_item.h"

constexpr std::uint32_t ABS_WHEEL_NONE = 0;
constexpr std::uint32_t ABS_WHEEL_FRONT = 1;
constexpr std::uint32_t ABS_WHEEL_REAR = 2;

// What the run step needs from the host screen.
class IAbsHuHost {
public:
    virtual ~IAbsHuHost() = default;
    virtual void BuildRequest(PASSTHRU_MSG* msg, const DB_REQUEST& block) = 0;
    virtual void PostTransaction(PT_TRANSACTION* transaction) = 0;
    // True when a pending close was completed instead; the reply is not used.
    virtual bool CheckPendingClose() = 0;
    virtual bool IsModal() const = 0;
    virtual std::uint32_t GetLastError() const = 0;
    virtual void SetLastError(std::uint32_t code) = 0;
    virtual void DeferError() = 0;
    // The message of a result code.
    virtual void ShowError(std::uint32_t code) = 0;
    // A plain OK box with the text.
    virtual void ShowText(const std::string& text) = 0;
    virtual std::string Text(const char* key) = 0;
    // Ends the wizard as Cancel does.
    virtual void EndWizard() = 0;
    // The control was answered (0 done, 1 routine not complete): the run page counts down.
    virtual void RunAnswered(int how) = 0;
    // Back to the selection page for the next circuit (after Finish).
    virtual void ShowSelectPage() = 0;
};

// Repeats of a release the ECU answers "routine not complete" before it is given up.
constexpr std::uint32_t ABS_BUSY_REPEAT_LIMIT = 50;

class CAbsHuLogic {
public:
    enum RequestKind : std::uint32_t { kNone = 0, kControl = 1, kPreconditions = 2, kRelease = 3 };
    // What follows the release of a driven hydraulic unit.
    enum class Then { kNothing, kEndWizard, kSelectPage };

    CAbsHuLogic(IAbsHuHost& host, CCtrlAcItem* item) : m_Host(host), m_pItem(item) {}
    CAbsHuLogic(const CAbsHuLogic&) = delete;
    CAbsHuLogic& operator=(const CAbsHuLogic&) = delete;

    // The run page asks for a circuit: the preconditions' requests go out.
    void Run(std::uint32_t wheel);
    void OnReply(PT_TRANSACTION* request, std::uint32_t status);
    // Hands a hydraulic unit a run drove back to the ECU (Finish, Cancel, an
    // error, leaving); `then` follows the release's reply. False when nothing
    // is to be released, or a request is still out: the caller goes on now.
    bool Release(Then then);
    bool IsDriven() const { return m_bDriven; }
    bool IsReleasing() const { return m_nLastKind == kRelease; }
    std::uint32_t GetLastKind() const { return m_nLastKind; }
    const PT_TRANSACTION& GetTransaction() const { return m_Transaction; }

private:
    // The circuit needs its own selectable state: the front the second, the rear the third.
    bool CanBleed(std::uint32_t wheel) const;
    void Cancel(const std::string& text);
    void Fail(std::uint32_t status);
    // Ends the wizard, after the release when the unit is driven.
    void EndWizard();
    void OnReleaseReply(std::uint32_t status);

    IAbsHuHost& m_Host;
    CCtrlAcItem* m_pItem;
    PT_TRANSACTION m_Transaction{};
    PASSTHRU_MSG m_ControlRequest{};
    PASSTHRU_MSG m_ControlResponse{};
    std::vector<PASSTHRU_MSG> m_Requests;
    std::vector<PASSTHRU_MSG> m_Responses;
    std::uint32_t m_nWheel = ABS_WHEEL_NONE;
    std::uint32_t m_nLastKind = kNone;
    bool m_bDriven = false;
    Then m_Then = Then::kNothing;
    std::uint32_t m_nBusyRepeats = 0;
};

// The wizard's pages in order.
enum AbsHuPage : int {
    kAbsPageStart,
    kAbsPagePrepare,
    kAbsPageSelect,
    kAbsPageReady,
    kAbsPageRun,
    kAbsPageWait,
    kAbsPageFinish,
    kAbsPageCount
};

// Buttons of the wizard, as PSM_SETWIZBUTTONS names them.
constexpr std::uint32_t ABS_BUTTON_BACK = 1;
constexpr std::uint32_t ABS_BUTTON_NEXT = 2;
constexpr std::uint32_t ABS_BUTTON_FINISH = 4;

struct ABS_PAGE_STATE {
    const char* pszCaption = nullptr;
    std::uint32_t nButtons = 0;
    bool bCancel = true;
    // Static id and dictionary key; a wheel-dependent text is empty without a wheel.
    std::vector<std::pair<int, std::string>> texts;
};

class CAbsHuWizardModel {
public:
    static constexpr std::uint32_t kWaitMs = 6000;
    static constexpr std::uint32_t kWaitTickMs = 500;
    static constexpr std::uint32_t kRunTickMs = 100;

    int GetPage() const { return m_nPage; }
    std::uint32_t GetWheel() const { return m_nWheel; }
    std::uint32_t GetCountdown() const { return m_nCountdown; }
    // Static 1077 of the wait page: empty until the first tick.
    const std::string& GetRestText() const { return m_strRest; }

    // The fixed texts of a page (its dialog initialisation).
    static ABS_PAGE_STATE InitTexts(int page);
    // Activates a page: its caption, buttons, Cancel and wheel-dependent texts.
    ABS_PAGE_STATE Activate(int page);
    void SelectWheel(std::uint32_t wheel);
    // Finish goes back to the selection page.
    int OnFinish() { return kAbsPageSelect; }
    // The control was answered: 500 ms, or 600 ms when the ECU was still busy; false for another value.
    bool OnRunAnswered(int how);
    // One run-timer tick; true when the wait page follows now.
    bool OnRunTick();
    // One wait-timer tick with the rest-time format ("%d"); true when the finish page follows now.
    bool OnWaitTick(const std::string& format);
    bool IsRunCounting() const { return m_bRunCounting; }

private:
    int m_nPage = kAbsPageStart;
    std::uint32_t m_nWheel = ABS_WHEEL_NONE;
    std::uint32_t m_nCountdown = 0;
    bool m_bRunCounting = false;
    std::string m_strRest;
};

#endif

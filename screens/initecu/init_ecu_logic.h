// The decisions of the two screens that wake and identify ECUs, without a
// window: the ECU initialisation of one system and the start-diagnosis walk
// over every system with a database module. The screen windows forward their
// replies, timer ticks and close requests here.
// Error rule of the screens: they pass result codes (core/comm/result_code.h): a reply's status,
// or the program's own code for an answer that cannot be used, goes to the host's error display;
// the other answers are bool, or 0/1 where a control's sink asks for a number.
#ifndef QUENTA_SCREENS_INITECU_INIT_ECU_LOGIC_H
#define QUENTA_SCREENS_INITECU_INIT_ECU_LOGIC_H

#include <cstdint>
#include <string>
#include <vector>

#include "core/comm/pass_thru_requests.h"
#include "core/db/diag_system_table.h"
#include "platform/j2534.h"

class CFormBase;
class CSessionBridge;

// What the two screens need besides their requests.
class IInitEcuServices {
public:
    virtual ~IInitEcuServices() = default;
    virtual CSessionBridge& Bridge() = 0;
    // The session flag together with the lamp.
    virtual void SetSessionActive(bool active) = 0;
    // Window timer 1 (restarted when running) and its end.
    virtual void StartTimer(unsigned ms) = 0;
    virtual void KillTimer() = 0;
    virtual std::uint64_t NowMs() = 0;
    // Enables the main window and destroys the progress dialog.
    virtual void CloseDialog() = 0;
    virtual void SetProgressRange(int total) = 0;
    virtual void SetProgress(int position) = 0;
    virtual bool OpenEcu(const std::uint8_t ident1[16], const std::uint8_t ident2[16]) = 0;
    virtual void AskFrameNumber() = 0;
    virtual bool HasSystem(std::uint32_t systemId) = 0;
    // No module of any system could be read: says so, naming the Database folder.
    virtual void ReportNoDatabase() = 0;
    // Opens the database of an identification; whether it has an ECU record.
    virtual bool LoadDatabase(const std::uint8_t ident1[16], const std::uint8_t ident2[16]) = 0;
    virtual void BuildSystemMenu() = 0;
    virtual bool EnableSystemMenuItem(std::uint32_t systemId) = 0;
    virtual std::uint32_t GetAvailableItems() = 0;
    virtual void SaveSystemSettings() = 0;
    // Generic OBD-II: the VIN the vehicle reported, offered as the frame number.
    virtual void OfferVin(const std::string& vin) { (void)vin; }
};

// Request records and buffers of one screen; at most one request is
// outstanding at a time, so they are never in use twice.
class CEcuInitCommon {
public:
    CEcuInitCommon(CFormBase& form, IInitEcuServices& services) : m_Form(form), m_Services(services) {}
    virtual ~CEcuInitCommon() = default;
    CEcuInitCommon(const CEcuInitCommon&) = delete;
    CEcuInitCommon& operator=(const CEcuInitCommon&) = delete;

    virtual void OnConnectDone(std::uint32_t result) = 0;
    virtual void OnSetConfigDone(std::uint32_t result) = 0;
    virtual void OnDisconnectDone(std::uint32_t result) = 0;
    virtual void OnFastInitDone(std::uint32_t result) = 0;
    virtual void OnFiveBaudInitDone(std::uint32_t result) = 0;
    virtual void OnTransactionDone(std::uint32_t result) = 0;
    virtual void OnTimer() = 0;
    // The close protocol after the base marked the close as pending: stop the
    // timer, let the outstanding reply arrive, end the ECU session, disconnect,
    // then close; true when the screen reported itself closed.
    bool RequestClose();

    const std::uint8_t* GetIdent1() const { return m_Ident1; }
    const std::uint8_t* GetIdent2() const { return m_Ident2; }

    // The answer of a fast initialisation: its key bytes when it is a
    // well-formed positive answer (0xC1 and two key bytes).
    static bool KeyBytesFromFastInit(const PASSTHRU_MSG& response, std::uint16_t& keyBytes);
    // An identification from a positive answer (0x5A, the option, at most
    // 16 bytes); false, and 16 zero bytes, for anything else.
    static bool IdentFromResponse(const PASSTHRU_MSG& response, std::uint8_t ident[16]);
    // The generic OBD-II identification: the fixed key when the answer is a
    // supported-PID answer (0x41 0x00 and four bitmap bytes); else false and zeros.
    static bool ObdIdentFromResponse(const PASSTHRU_MSG& response, std::uint8_t ident[16]);
    // Init kinds by how they wake the ECU, and the J2534 protocol each connects with.
    static bool IsFastInitKind(std::uint32_t kind);
    static bool IsFiveBaudKind(std::uint32_t kind);
    static unsigned long EntryProtocol(std::uint32_t kind);

protected:
    void PostConnect(unsigned long protocol = ISO14230);
    // The row's parameters up to the first with id 0; false when there are none.
    bool PostSetConfig(const DIAG_SYSTEM& row);
    void PostFastInit(const DIAG_INIT_ENTRY& entry);
    void PostFiveBaud(const DIAG_INIT_ENTRY& entry);
    // Session set from the entry and key bytes, then both identifications.
    void StartSession(const DIAG_SYSTEM& row, const DIAG_INIT_ENTRY& entry, std::uint16_t keyBytes);
    void PostIdentify(const DIAG_SYSTEM& row);
    void PostStopCommunication();
    // Both identifications of a completed transaction; false when either
    // answer is unusable.
    bool TakeIdents();
    // Posts stopCommunication unless this screen already did; true when posted.
    virtual bool BeginStopCommunication() = 0;
    // Generic OBD-II: merges the supported-PID answers of the last transaction into the
    // session; true when they name a further bitmap, whose request is then posted.
    bool ContinueObdBitmaps();
    // Generic OBD-II vehicle information (VIN, calibration ids, CVNs), one type a
    // transaction: takes the last answers (none when `answered` is false) and posts the
    // next type; false when all are read. The first calibration id becomes Ident2.
    bool ContinueObdInfo(bool answered);

    CFormBase& m_Form;
    IInitEcuServices& m_Services;
    PT_CONNECT m_Connect{};
    PT_FASTINIT m_FastInit{};
    PT_FIVEBAUD m_FiveBaud{};
    PT_TRANSACTION m_Transaction{};
    SCONFIG m_Config[32]{};
    SCONFIG_LIST m_ConfigList{};
    PASSTHRU_MSG m_Requests[2]{};
    PASSTHRU_MSG m_Responses[2]{};
    std::uint8_t m_Ident1[16]{};
    std::uint8_t m_Ident2[16]{};
    bool m_bTimerRunning = false;
    // The other ECUs' answers to a functional OBD request, and the last bitmap asked.
    std::vector<PASSTHRU_MSG> m_ObdMore;
    std::uint8_t m_nObdBitmapBase = 0;
    int m_nObdInfoStep = -1;
};

// The initialisation of one system (form id = system id).
class CInitEcuLogic : public CEcuInitCommon {
public:
    CInitEcuLogic(CFormBase& form, IInitEcuServices& services) : CEcuInitCommon(form, services) {}
    // False when the form id names no system: the screen is not created.
    bool Open(std::uint32_t formId);
    void OnConnectDone(std::uint32_t result) override;
    void OnSetConfigDone(std::uint32_t result) override;
    void OnFastInitDone(std::uint32_t result) override;
    void OnFiveBaudInitDone(std::uint32_t result) override;
    void OnTransactionDone(std::uint32_t result) override;
    void OnDisconnectDone(std::uint32_t result) override;
    void OnTimer() override;

    const DIAG_SYSTEM* GetRow() const { return m_pRow; }
    int GetEntryIndex() const { return m_nEntryIndex; }
    int GetPass() const { return m_nPass; }
    bool IsTimerRunning() const { return m_bTimerRunning; }

private:
    void Attempt();
    void NextAttempt(std::uint32_t status);
    // The next entry, false after the second pass.
    bool AdvanceEntry();
    // Leaves out an entry the library cannot try, at once and without an error of its own.
    void SkipAttempt();
    void Identify(std::uint16_t keyBytes);
    void Fail(std::uint32_t status);
    void OpenIdentified();
    bool BeginStopCommunication() override;

    const DIAG_SYSTEM* m_pRow = nullptr;
    int m_nEntryIndex = 0;
    int m_nPass = 0;
    std::uint32_t m_nLastFailure = 0;
    bool m_bReadingObdBitmaps = false;
    bool m_bReadingObdInfo = false;
    int m_nTicks = 0;
    bool m_bStopping = false;
    bool m_bReconnecting = false;
};

// The walk over every system with a module.
class CStartDiagLogic : public CEcuInitCommon {
public:
    static constexpr unsigned kFastInitPauseMs = 5000;
    static constexpr unsigned kFiveBaudPauseMs = 500;

    CStartDiagLogic(CFormBase& form, IInitEcuServices& services) : CEcuInitCommon(form, services) {}
    void Open();
    void OnConnectDone(std::uint32_t result) override;
    void OnSetConfigDone(std::uint32_t result) override;
    void OnDisconnectDone(std::uint32_t result) override;
    void OnFastInitDone(std::uint32_t result) override;
    void OnFiveBaudInitDone(std::uint32_t result) override;
    void OnTransactionDone(std::uint32_t result) override;
    void OnTimer() override;

    const DIAG_SYSTEM* GetRow() const { return m_pRow; }
    bool IsFound() const { return m_bFound; }
    int GetTried() const { return m_nTried; }
    int GetTotal() const { return m_nTotal; }

private:
    enum State { kNone = 0, kIdentifying = 1, kStopping = 2 };
    void Step();
    void NextEntry(bool found);
    // Ends the session, or the channel of another protocol, or connects this one; Step goes on.
    void ReachChannel(unsigned long protocol);
    void StopCommunication();
    bool BeginStopCommunication() override;
    void Fail(std::uint32_t status);
    const DIAG_SYSTEM* NextRowWithModule(std::uint32_t from, std::uint32_t& index);
    const DIAG_INIT_ENTRY& Entry() const { return m_pRow->init[m_nEntryIndex]; }

    const DIAG_SYSTEM* m_pRow = nullptr;
    std::uint32_t m_nRowIndex = 0;
    int m_nEntryIndex = 0;
    int m_nTotal = 0;
    int m_nTried = 0;
    std::int64_t m_nLastEnd = 0;
    State m_Pending = kNone;
    bool m_bFound = false;
    bool m_bDisconnectBeforeFastInit = false;
    bool m_bDisconnectAfterStop = false;
};

#endif

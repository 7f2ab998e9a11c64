// The ECU side of both data-dump screens: the read chain of one local
// identifier and, for the screen with a control command, the maker's control
// service 0xA5. At most one read and one command are outstanding; a restart,
// a second command or leaving waits for the outstanding reply instead of
// touching a request record the communication thread still owns. An actuator
// a command drove is handed back (CPID 00 00 00 00) when an error stops the
// reading and before the screen is left.
// Error rule of the screens: they pass result codes (core/comm/result_code.h): a reply's status,
// or the program's own code for an answer that cannot be used, goes to the host's error display;
// the other answers are bool, or 0/1 where a control's sink asks for a number.
#ifndef QUENTA_SCREENS_DATADUMP_DATA_DUMP_SESSION_H
#define QUENTA_SCREENS_DATADUMP_DATA_DUMP_SESSION_H

#include <cstdint>
#include <vector>

#include "core/comm/pass_thru_requests.h"
#include "core/comm/request_builder.h"
#include "screens/datadump/data_dump_ring.h"

// What the session asks of its screen and dialog.
class IDataDumpHost {
public:
    virtual ~IDataDumpHost() = default;
    virtual REQUEST_SESSION RequestSession() = 0;
    virtual void PostTransaction(PT_TRANSACTION* transaction) = 0;
    // First call of every reply: true when the screen closed instead.
    virtual bool CheckPendingClose() = 0;
    virtual void ShowError(std::uint32_t code) = 0;
    virtual std::uint64_t NowMs() = 0;
    // A new answer is stored (the grid shows CurrentBytes()).
    virtual void OnNewAnswer() = 0;
    // An exchange error stopped the reading: the dialog holds and disables Save.
    virtual void OnErrorHold() = 0;
    // Leaving was asked and the last outstanding reply has arrived.
    virtual void OnExitReady() = 0;
};

class CDataDumpSession {
public:
    static constexpr std::uint32_t kRunning = 0;
    static constexpr std::uint32_t kHeld = 4096;
    // Resends of a command the ECU keeps answering 0x23 before it counts as failed.
    static constexpr unsigned kMaxBusyResends = 100;

    explicit CDataDumpSession(IDataDumpHost& host) : m_Host(host) {}
    CDataDumpSession(const CDataDumpSession&) = delete;
    CDataDumpSession& operator=(const CDataDumpSession&) = delete;

    // The identifier of the next read posted.
    void SetLid(std::uint8_t lid) { m_Bytes[0] = lid; }
    std::uint8_t GetLid() const { return m_Bytes[0]; }
    // Starts a run: the counter restarts; the first read goes out now, or when
    // the outstanding one has answered (that answer is dropped).
    void Start();
    // Lets the outstanding read arrive and posts nothing more.
    void Hold();
    bool IsRunning() const { return m_nRunState == kRunning; }
    std::uint32_t GetRunState() const { return m_nRunState; }

    // Sends CPID, CO1-CO4 while reading; false (nothing sent) while held. A
    // command entered while one is outstanding goes out after its reply.
    bool Execute(const std::uint8_t bytes[5]);
    // CPID and the four options last sent (or queued).
    const std::uint8_t* CommandBytes() const { return m_Bytes + 1; }
    bool CommandEverSent() const { return m_bCommandSent; }

    // Read errors arriving while the dialog shows an input error wait.
    void BeginDeferErrors() { ++m_nDeferDepth; }
    void EndDeferErrors();

    // Holds and asks to leave; true when nothing is outstanding and every
    // driven actuator is handed back, otherwise OnExitReady follows the last
    // reply (the releases go out first). Asking again goes on where it stands.
    bool RequestExit();
    // CPIDs a command drove and no release has gone out for yet.
    const std::vector<std::uint8_t>& Driven() const { return m_Driven; }
    bool IsBusy() const { return m_bReadOut || m_bCommandOut; }
    bool IsReadOutstanding() const { return m_bReadOut; }
    bool IsCommandOutstanding() const { return m_bCommandOut; }

    bool IsErrorStop() const { return m_bErrorStop; }
    void ClearErrorStop() { m_bErrorStop = false; }

    bool OwnsRequest(const PT_TRANSACTION* request) const {
        return request == &m_ReadTx || request == &m_CommandTx;
    }
    void OnTransactionDone(PT_TRANSACTION* request, std::uint32_t status);

    const CDumpRing& Ring() const { return m_Ring; }
    // The bytes of the newest answer (what the running grid shows).
    const std::vector<std::uint8_t>& CurrentBytes() const { return m_Current; }

private:
    void PostRead();
    void PostCommand();
    void StoreSample();
    void OnReadDone(std::uint32_t status);
    void OnCommandDone(std::uint32_t status);
    void StopWithError(std::uint32_t status);
    void CheckExit();
    // A busy command or release: the same request again while the bound allows.
    bool RepeatBusy(std::uint32_t status);
    // Notes what the ECU did with the command just answered.
    void NoteCommandOutcome(std::uint32_t status);
    // Posts the release of the next driven CPID; false when none is left or
    // the command transaction is still out.
    bool ReleaseNext();
    void PostQueuedCommand();

    IDataDumpHost& m_Host;
    PT_TRANSACTION m_ReadTx;
    PT_TRANSACTION m_CommandTx;
    PASSTHRU_MSG m_ReadRequest{};
    PASSTHRU_MSG m_ReadResponse{};
    PASSTHRU_MSG m_CommandRequest{};
    PASSTHRU_MSG m_CommandResponse{};
    CDumpRing m_Ring;
    std::vector<std::uint8_t> m_Current;
    std::uint64_t m_nStartMs = 0;
    std::uint32_t m_nRunState = kHeld;
    std::uint8_t m_Bytes[6] = {};  // identifier, CPID, CO1-CO4
    std::uint8_t m_Queued[5] = {};
    bool m_bReadOut = false;
    bool m_bRestart = false;
    bool m_bCommandOut = false;
    bool m_bCommandQueued = false;
    bool m_bCommandSent = false;
    bool m_bExiting = false;
    bool m_bErrorStop = false;
    bool m_bReleasing = false;
    bool m_bReleaseWanted = false;
    std::vector<std::uint8_t> m_Driven;
    unsigned m_nBusyResends = 0;
    int m_nDeferDepth = 0;
    std::uint32_t m_nDeferredStatus = 0;
};

#endif

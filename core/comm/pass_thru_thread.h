// The communication thread: the only caller of the loaded J2534 library. It
// runs posted requests one at a time in posting order and answers each
// accepted request exactly once through the injected poster.
// Error rule: the library's J2534 statuses become result codes (result_code.h) here; the thread,
// the bridge and the screens pass result codes.
#ifndef QUENTA_CORE_COMM_PASS_THRU_THREAD_H
#define QUENTA_CORE_COMM_PASS_THRU_THREAD_H

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "core/comm/pass_thru_library.h"
#include "core/comm/pass_thru_requests.h"

class CPassThruThread {
public:
    // Most answers collected after a functional request's first one.
    static constexpr std::size_t kMaxMoreAnswers = 64;
    // How long further answers to a functional request are waited for when the
    // transaction names no time: the OBD-II P2max of 50 ms and a margin.
    static constexpr std::uint32_t kCollectTimeoutMs = 80;

    // Called on the communication thread with (reply message, request record, result code).
    // The program hands it on to the manager with wxEvtHandler::CallAfter; it must not block.
    using Poster = std::function<void(std::uint32_t reply, void* request, std::uint32_t result)>;

    // How long one message of a transaction may keep reading (echoes, box
    // "read again" indications, response-pending answers) before it fails
    // with ERR_TIMEOUT; counted from the write of each attempt.
    static constexpr std::chrono::milliseconds kDefaultAnswerDeadline{30000};

    // An ECU ends its session when no request reaches it for P3max (ISO 14230-2: 5000 ms by
    // default). The keep-alive speaks after this much quiet, which leaves room for one lost
    // testerPresent and its read time-out before P3max runs out.
    static constexpr std::chrono::milliseconds kDefaultP3Max{5000};
    static constexpr std::chrono::milliseconds kDefaultKeepAliveInterval{2000};

    explicit CPassThruThread(Poster poster);
    // Asks the thread to quit if nobody did, and joins it.
    ~CPassThruThread();
    CPassThruThread(const CPassThruThread&) = delete;
    CPassThruThread& operator=(const CPassThruThread&) = delete;

    // Starts the thread; FALSE when it cannot be started (or already runs).
    bool Start();

    // Queues a request (WM_PT_OPEN..WM_PT_NOP, or one of the ignored queries).
    // FALSE, and no reply, once quit was requested or for an unknown message.
    bool Post(std::uint32_t message, void* request);

    // Requests queued before the quit are still run and answered; then the
    // library is unloaded and the thread ends. Later posts are refused.
    void PostQuit();

    // Waits for the thread to end (after PostQuit).
    void Join();

    // Keeps an ECU session alive: while no request is queued or running and the line has been
    // quiet for `interval`, the thread sends this testerPresent (a copy) as a transaction of its
    // own and drops its answer. Both calls take effect in posting order with the requests and
    // post no reply. The keep-alive also stops before a transaction that holds
    // stopCommunication runs, and before a connect, disconnect, initialisation, open or close;
    // and once the ECU has left it unanswered for `p3Max` (the session is over).
    void StartKeepAlive(const PASSTHRU_MSG& testerPresent,
                        std::chrono::milliseconds interval = kDefaultKeepAliveInterval,
                        std::chrono::milliseconds p3Max = kDefaultP3Max);
    void StopKeepAlive();

    // Set before Start (tests shorten it).
    void SetAnswerDeadline(std::chrono::milliseconds deadline) { m_AnswerDeadline = deadline; }

    // For the thread's own use and for tests after the thread has ended.
    CPassThruLibrary& Library() { return m_Library; }
    unsigned long ChannelId() const { return m_ChannelId; }

private:
    struct KeepAliveOrder {
        PASSTHRU_MSG TesterPresent;
        std::chrono::milliseconds Interval;
        std::chrono::milliseconds P3Max;
    };
    struct QueuedRequest {
        std::uint32_t Message;
        void* Request;
        std::shared_ptr<const KeepAliveOrder> KeepAlive;  // of a keep-alive start
    };

    using Clock = std::chrono::steady_clock;
    void Run();
    // Ends the keep-alive when the request ends or replaces the ECU session.
    void StopKeepAliveFor(std::uint32_t message, const void* request);
    void SendKeepAlive();
    std::uint32_t Handle(std::uint32_t message, void* request);
    std::uint32_t OnOpen(const PT_OPEN* open);
    std::uint32_t OnConnect(const PT_CONNECT* connect);
    // The flow-control filters of the eight generic OBD-II ECU pairs on a new CAN channel.
    long StartObdCanFilters(unsigned long channel);
    std::uint32_t OnDisconnect();
    std::uint32_t OnWriteMsgs(PT_MSGS* msgs);
    std::uint32_t OnReadMsgs(PT_MSGS* msgs);
    std::uint32_t OnTransact(PT_TRANSACTION* transaction);
    std::uint32_t OnFastInit(PT_FASTINIT* init);
    std::uint32_t OnFiveBaudInit(PT_FIVEBAUD* init);
    std::uint32_t OnSetConfig(const SCONFIG_LIST* list);
    std::uint32_t OnReadVersion(PT_VERSION* version);

    std::uint32_t TransactMessage(PASSTHRU_MSG& request, PASSTHRU_MSG& response,
                                  const PT_TRANSACTION& transaction);
    std::uint32_t ReadAnswer(const PASSTHRU_MSG& request, PASSTHRU_MSG& response, std::uint32_t readTimeout,
                             Clock::time_point deadline);
    // Completes a multi-frame readDiagnosticTroubleCodesByStatus answer (0x58)
    // from its follow-up frames; 0 when complete, else the failure.
    // Further positive answers to a functional request (other ECUs, later messages of one
    // ECU) until none comes within the transaction's collect time-out, or until as many ECUs as
    // the transaction expects for the request have answered it (`response` is the first); at
    // most kMaxMoreAnswers.
    void CollectMoreAnswers(const PASSTHRU_MSG& request, const PASSTHRU_MSG& response,
                            const PT_TRANSACTION& transaction);
    std::uint32_t ReadDtcContinuation(PASSTHRU_MSG& response, unsigned headerLength,
                                      std::uint32_t readTimeout, Clock::time_point deadline);

    Poster m_Poster;
    CPassThruLibrary m_Library;
    unsigned long m_ChannelId = 0;  // 0 when not connected
    std::chrono::milliseconds m_AnswerDeadline = kDefaultAnswerDeadline;
    // Keep-alive state, the thread's own.
    std::shared_ptr<const KeepAliveOrder> m_KeepAlive;
    Clock::time_point m_LastAnswer{};  // the end of the last request that succeeded

    std::mutex m_Mutex;
    std::condition_variable m_Wake;
    std::deque<QueuedRequest> m_Queue;
    bool m_QuitRequested = false;
    std::thread m_Thread;
};

// Maps the flag bytes of a box status message to a result: 0 when the box asks
// to read again (B1 & 7), else the extended code of the first set bit of B0.
std::uint32_t MapBoxStatus(const PASSTHRU_MSG& status, bool* readAgain);

#endif  // QUENTA_CORE_COMM_PASS_THRU_THREAD_H

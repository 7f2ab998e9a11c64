// One J2534 channel over an ELM327-family adapter: the K-line protocols the adapter has
// (ISO 14230 with fast or five-baud initiation, ISO 9141) and ISO 15765 on CAN with 11-bit ids (the
// adapter segments, reassembles and sends flow control itself; a flow-control filter decides which
// answers come in and where requests may go), the received-message queue and filters,
// periodic messages timed by the library, the configuration (what the adapter cannot set is kept
// and reported) and the ioctls. Every J2534 status comes back as the function's result.
//
// Threads: any caller thread; one lock serialises the dialogue with the adapter, so a periodic
// message goes out between two requests, never inside one. Every wait is bounded.
// Error rule of the library: every operation answers a J2534 status code (an extended code of the
// library where J2534 has none, with its text for PassThruGetLastError); the adapter's own answers
// never reach the caller as text; nothing is thrown across the library boundary.
#ifndef QUENTA_ELMLINK_ELM_DEVICE_H
#define QUENTA_ELMLINK_ELM_DEVICE_H

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "elmlink/elm_adapter.h"
#include "elmlink/elm_can.h"
#include "elmlink/elm_operations.h"
#include "elmlink/elm_settings.h"
#include "passthru/msg_filter.h"
#include "platform/j2534.h"

namespace elm {

inline constexpr std::uint32_t kChannelId = 1;
inline constexpr std::size_t kRxQueueSize = 64;
inline constexpr std::uint32_t kPeriodicSlots = 10;
inline constexpr std::uint32_t kMinPeriodicIntervalMs = 5;
// SAE J2534-1's code for a request to a CAN id that no flow-control filter allows.
inline constexpr std::uint32_t kErrNoFlowControl = 0x17;

// Requests that only read (J1979's current data, freeze frame and vehicle information): their
// answers keep their form from one request to the next, and asking again does no harm.
bool IsRepeatableRead(const std::vector<std::uint8_t>& data);

class CElmDevice {
public:
    CElmDevice();
    ~CElmDevice();
    CElmDevice(const CElmDevice&) = delete;
    CElmDevice& operator=(const CElmDevice&) = delete;

    std::uint32_t Connect(const ElmSettings& settings, std::uint32_t protocolId, std::uint32_t flags,
                          std::uint32_t* channelId);
    std::uint32_t Disconnect(std::uint32_t channelId);
    std::uint32_t ReadMsgs(std::uint32_t channelId, PASSTHRU_MSG* msgs, unsigned long* numMsgs,
                           std::uint32_t timeoutMs);
    std::uint32_t WriteMsgs(std::uint32_t channelId, PASSTHRU_MSG* msgs, unsigned long* numMsgs,
                            std::uint32_t timeoutMs);
    std::uint32_t StartPeriodicMsg(std::uint32_t channelId, const PASSTHRU_MSG* msg, unsigned long* msgId,
                                   std::uint32_t intervalMs);
    std::uint32_t StopPeriodicMsg(std::uint32_t channelId, std::uint32_t msgId);
    std::uint32_t StartMsgFilter(std::uint32_t channelId, std::uint32_t type, const PASSTHRU_MSG* mask,
                                 const PASSTHRU_MSG* pattern, const PASSTHRU_MSG* flowControl,
                                 unsigned long* filterId);
    std::uint32_t StopMsgFilter(std::uint32_t channelId, std::uint32_t filterId);
    // Runs the ioctl's row (elm_operations.h).
    std::uint32_t Ioctl(std::uint32_t channelId, std::uint32_t ioctlId, void* input, void* output);
    // ATI (and STI) of the open adapter, "" when none.
    std::string FirmwareVersion();
    // A text for the last failure when the status alone does not say it (the port, the group).
    std::string FailureText();

private:
    friend struct ElmOperationRows;

    struct Periodic {
        std::uint32_t Id = 0;  // 0: free
        PASSTHRU_MSG Msg{};
        std::uint32_t IntervalMs = 0;
        unsigned long long DueMs = 0;
    };

    std::uint32_t CheckChannel(std::uint32_t channelId) const;
    // Runs one exchange with the adapter under the lock; a lost adapter marks the device dead.
    std::uint32_t Alive(std::uint32_t status);
    std::uint32_t Transmit(const PASSTHRU_MSG& msg, bool periodic);
    std::uint32_t SelectHeader(const std::vector<std::uint8_t>& header);
    std::uint32_t SelectProtocol(unsigned protocol);
    std::uint32_t FastInit(const PASSTHRU_MSG* input, PASSTHRU_MSG* output);
    std::uint32_t FiveBaudInit(const SBYTE_ARRAY* input, SBYTE_ARRAY* output);
    std::uint32_t ReadVbatt(unsigned long* millivolts);
    std::uint32_t GetConfig(SCONFIG_LIST* list);
    std::uint32_t SetConfig(const SCONFIG_LIST* list);
    std::uint32_t ClearTxBuffer();
    std::uint32_t ClearRxBuffer();
    std::uint32_t ClearPeriodicMsgs();
    std::uint32_t ClearMsgFilters();
    std::uint32_t ApplyTimeout();
    void Queue(const std::vector<std::uint8_t>& bytes, std::uint32_t rxStatus);
    // Into the received-message queue when the pass and block filters let it; a full queue drops
    // it and reports an overflow at the next read.
    void Push(const PASSTHRU_MSG& msg);
    // CAN (elm_device_can.cpp).
    std::uint32_t ConnectCan(std::uint32_t flags);
    std::uint32_t CheckCanMessage(const PASSTHRU_MSG& msg, std::uint32_t* id,
                                  std::vector<std::uint8_t>& data);
    std::uint32_t TransmitCan(const PASSTHRU_MSG& msg, bool periodic);
    std::uint32_t StartFlowFilter(const PASSTHRU_MSG* mask, const PASSTHRU_MSG* pattern,
                                  const PASSTHRU_MSG* flowControl, unsigned long* filterId);
    std::uint32_t SetCanRate(std::uint32_t rate);
    void QueueCan(const CanMessage& message, std::uint32_t rxStatus);
    // How many answer lines to wait for: learnt from the last answer to the same read request, so
    // the adapter need not wait out its time-out; 0 when unknown.
    // The learnt-lines key of a request: its header, then its data.
    static std::vector<std::uint8_t> RequestKey(const std::vector<std::uint8_t>& header,
                                                const std::vector<std::uint8_t>& data);
    unsigned ExpectedLines(const std::vector<std::uint8_t>& key) const;
    void LearnLines(const std::vector<std::uint8_t>& key, std::size_t lines, bool whole);
    void RunPeriodic();
    void StopPeriodicThread();
    void SetKeepAlive(bool own);

    std::mutex m_adapterMutex;  // the dialogue; taken before m_stateMutex when both are needed
    CElmAdapter m_Adapter;
    std::uint32_t m_protocolId = 0;
    unsigned m_elmProtocol = 0;
    std::vector<std::uint8_t> m_Header;
    bool m_bConnected = false;
    std::atomic<bool> m_bDead{false};
    std::atomic<bool> m_bKeepAliveOwn{true};
    std::map<std::uint32_t, std::uint32_t> m_Config;
    struct LearntLines {
        unsigned Lines = 0;
        unsigned Uses = 0;
    };
    // Request bytes in order, by a plain loop: vector's own <=> trips GCC 12's -Wstringop-overread
    // at -O3.
    struct BytesLess {
        bool operator()(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) const {
            for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) {
                if (a[i] != b[i]) return a[i] < b[i];
            }
            return a.size() < b.size();
        }
    };
    std::map<std::vector<std::uint8_t>, LearntLines, BytesLess> m_AnswerLines;
    std::uint8_t m_nTimeout = 0;

    std::mutex m_stateMutex;  // queue, periodic slots, texts
    std::condition_variable m_rxReady;
    std::deque<PASSTHRU_MSG> m_Rx;
    bool m_bOverflow = false;
    CMsgFilterTable m_Filters;
    CFlowFilters m_flowFilters;
    Periodic m_Periodic[kPeriodicSlots];
    std::condition_variable m_periodicWake;
    bool m_bStopPeriodic = false;
    std::thread m_periodicThread;
    std::string m_strFailure;
};

}  // namespace elm

#endif  // QUENTA_ELMLINK_ELM_DEVICE_H

// Ten periodic messages, each sent by a thread of its own at its interval through the command thread.
#ifndef QUENTA_PASSTHRU_PERIODIC_MSG_H
#define QUENTA_PASSTHRU_PERIODIC_MSG_H

#include <cstdint>
#include <thread>

#include "passthru/lock.h"
#include "passthru/request.h"
#include "platform/j2534.h"

class CPassThruDevice;

class CPeriodicMsg {
public:
    CPeriodicMsg() = default;
    virtual ~CPeriodicMsg();
    CPeriodicMsg(const CPeriodicMsg&) = delete;
    CPeriodicMsg& operator=(const CPeriodicMsg&) = delete;

    // 0, or ERR_NULL_PARAMETER, ERR_INVALID_MSG, ERR_EXCEEDED_LIMIT (in use),
    // ERR_INVALID_TIME_INTERVAL (below 5 ms), ERR_ORG_THREAD_CREATE_FAILED.
    std::uint32_t Start(CPassThruDevice* device, std::uint32_t id, const PASSTHRU_MSG* msg,
                        std::uint32_t interval);
    // Ends the thread (a transmit in progress is ended too) and frees the slot; 13 when free.
    std::uint32_t Stop();
    std::uint32_t GetMessage(PASSTHRU_MSG* out) const;
    std::uint32_t Id() const;

private:
    void Run(EventPtr stop, std::uint32_t id, std::uint32_t interval);

    mutable CLock m_Lock;
    CPassThruDevice* m_pDevice = nullptr;
    std::uint32_t m_nId = 0;
    PASSTHRU_MSG m_Msg{};
    std::uint32_t m_nInterval = 0;
    std::thread m_Thread;
    EventPtr m_Stop;
};

class CPeriodicMsgTable {
public:
    static constexpr std::uint32_t kSlots = 10;

    explicit CPeriodicMsgTable(CPassThruDevice* device) : m_pDevice(device) {}
    virtual ~CPeriodicMsgTable();
    CPeriodicMsgTable(const CPeriodicMsgTable&) = delete;
    CPeriodicMsgTable& operator=(const CPeriodicMsgTable&) = delete;

    std::uint32_t Start(const PASSTHRU_MSG* msg, std::uint32_t* msgId, std::uint32_t interval);
    std::uint32_t Stop(std::uint32_t msgId);
    std::uint32_t Clear();
    std::uint32_t GetMessage(std::uint32_t msgId, PASSTHRU_MSG* out) const;

private:
    CPassThruDevice* m_pDevice;
    CPeriodicMsg m_Slots[kSlots];
};

#endif  // QUENTA_PASSTHRU_PERIODIC_MSG_H

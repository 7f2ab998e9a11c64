#include "passthru/periodic_msg.h"

#include <system_error>

#include "passthru/pass_thru_device.h"
#include "passthru/zeph32_vendor.h"

CPeriodicMsg::~CPeriodicMsg() {
    Stop();
}

std::uint32_t CPeriodicMsg::Start(CPassThruDevice* device, std::uint32_t id, const PASSTHRU_MSG* msg,
                                  std::uint32_t interval) {
    if (msg == nullptr) return ERR_NULL_PARAMETER;
    CAutoLock lock(m_Lock);
    if (m_nId != 0) return ERR_EXCEEDED_LIMIT;
    if (interval < 5) return ERR_INVALID_TIME_INTERVAL;
    if (msg->DataSize > PASSTHRU_MSG_DATA_SIZE) return ERR_INVALID_MSG;
    auto stop = std::make_shared<platform::CEvent>(platform::CEvent::Mode::kManualReset);
    if (!stop->Valid()) return ERR_ORG_EVENT_CREATE_FAILED;
    m_pDevice = device;
    m_Msg = *msg;
    m_nInterval = interval;
    m_Stop = stop;
    try {
        m_Thread = std::thread(&CPeriodicMsg::Run, this, stop, id, interval);
    } catch (const std::system_error&) {
        m_Stop.reset();
        return ERR_ORG_THREAD_CREATE_FAILED;
    }
    m_nId = id;
    return 0;
}

std::uint32_t CPeriodicMsg::Stop() {
    std::thread thread;
    EventPtr stop;
    {
        CAutoLock lock(m_Lock);
        if (m_nId == 0) return ERR_INVALID_MSG_ID;
        thread = std::move(m_Thread);
        stop = m_Stop;
    }
    if (stop != nullptr) stop->Set();
    // Every wait of the thread includes its stop event, so this join is short.
    if (thread.joinable()) thread.join();
    CAutoLock lock(m_Lock);
    m_Stop.reset();
    m_nId = 0;
    return 0;
}

std::uint32_t CPeriodicMsg::GetMessage(PASSTHRU_MSG* out) const {
    CAutoLock lock(m_Lock);
    if (m_nId == 0) return ERR_INVALID_MSG_ID;
    if (out != nullptr) *out = m_Msg;
    return 0;
}

std::uint32_t CPeriodicMsg::Id() const {
    CAutoLock lock(m_Lock);
    return m_nId;
}

void CPeriodicMsg::Run(EventPtr stop, std::uint32_t id, std::uint32_t interval) {
    auto request = std::make_shared<CPeriodicTransmitRequest>();
    request->MsgId = id;
    if (!request->CreateEvents() || !request->AddWaitHandles(1, &stop)) return;
    CPassThruDevice* device;
    {
        CAutoLock lock(m_Lock);
        device = m_pDevice;
    }
    for (;;) {
        if (stop->Wait(static_cast<int>(interval > 0x7FFFFFFF ? 0x7FFFFFFF : interval))) return;
        request->Rearm();
        device->Post(PTM_TRANSMIT_PERIODIC, request);
        std::uint32_t status = device->WaitRequest(*request, stop);
        if (status == ERR_ORG_ERROR_EVENT_OCCURED) return;
    }
}

CPeriodicMsgTable::~CPeriodicMsgTable() {
    Clear();
}

std::uint32_t CPeriodicMsgTable::Start(const PASSTHRU_MSG* msg, std::uint32_t* msgId,
                                       std::uint32_t interval) {
    if (m_pDevice == nullptr) return ERR_DEVICE_NOT_CONNECTED;
    if (msgId == nullptr) return ERR_NULL_PARAMETER;
    for (std::uint32_t k = 0; k < kSlots; ++k) {
        std::uint32_t status = m_Slots[k].Start(m_pDevice, k + 1, msg, interval);
        if (status == ERR_EXCEEDED_LIMIT) continue;
        if (status == 0) *msgId = k + 1;
        return status;
    }
    return ERR_EXCEEDED_LIMIT;
}

std::uint32_t CPeriodicMsgTable::Stop(std::uint32_t msgId) {
    if (msgId < 1 || msgId > kSlots) return ERR_INVALID_MSG_ID;
    return m_Slots[msgId - 1].Stop();
}

std::uint32_t CPeriodicMsgTable::Clear() {
    for (CPeriodicMsg& slot : m_Slots) slot.Stop();
    return 0;
}

std::uint32_t CPeriodicMsgTable::GetMessage(std::uint32_t msgId, PASSTHRU_MSG* out) const {
    if (msgId < 1 || msgId > kSlots) return ERR_INVALID_MSG_ID;
    return m_Slots[msgId - 1].GetMessage(out);
}

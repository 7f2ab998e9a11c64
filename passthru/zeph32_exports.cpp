// The exported J2534 functions: a thin layer over the process's one device.
#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>

#define J2534_DECLARE_FUNCTIONS
#include "passthru/box_link_device.h"
#include "passthru/error_texts.h"
#include "passthru/setup_page.h"
#include "passthru/zeph32_vendor.h"
#include "platform/byte_order.h"
#include "platform/event.h"
#include "platform/j2534.h"

#define ZEPH32_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// A value built when the library is loaded and never destroyed. At process exit the static
// destructors run before the library's own destructor, which must still find the device to stop it.
template <typename T>
class CUndestroyed {
public:
    CUndestroyed() { new (m_Storage) T(); }
    T& operator*() { return *std::launder(reinterpret_cast<T*>(m_Storage)); }
    T* operator->() { return &**this; }

private:
    alignas(T) unsigned char m_Storage[sizeof(T)];
};

// Guards the two pointers only; device calls, a connect included, run outside it.
std::mutex g_deviceLock;
CUndestroyed<std::shared_ptr<CBoxLinkDevice>> g_device;      // connected: offered to every call
CUndestroyed<std::shared_ptr<CBoxLinkDevice>> g_connecting;  // being connected: reached by no call
std::mutex g_errorLock;
std::uint32_t g_lastError = 0;
const char* g_lastErrorText = nullptr;  // a text of its own for the stored code, or null
std::atomic<bool> g_extendedCodes{false};
std::atomic<std::uint32_t> g_portSearchCount{0};
std::atomic<unsigned> g_callsInFlight{0};

// One call into the library: unloading waits until every call has left the library's code.
class CExportCall {
public:
    CExportCall() { ++g_callsInFlight; }
    ~CExportCall() { --g_callsInFlight; }
    CExportCall(const CExportCall&) = delete;
    CExportCall& operator=(const CExportCall&) = delete;
};

std::shared_ptr<CBoxLinkDevice> CurrentDevice() {
    std::lock_guard<std::mutex> lock(g_deviceLock);
    return *g_device;
}

// Runs one operation on the open device; without one the call fails as not connected.
template <typename Op>
std::uint32_t OnDevice(Op op) {
    auto device = CurrentDevice();
    return device ? op(*device) : ERR_DEVICE_NOT_CONNECTED;
}

// Stores a failure whole (with a text of its own when given) and returns it whole or as its low
// word.
long Fail(std::uint32_t status, const char* text = nullptr) {
    if (status == 0) return 0;
    {
        std::lock_guard<std::mutex> lock(g_errorLock);
        g_lastError = status;
        g_lastErrorText = text;
    }
    return static_cast<long>(g_extendedCodes ? status : (status & 0xFFFFu));
}

void CopyText(char* out, const char* text) {
    std::size_t n = std::strlen(text);
    if (n > 79) n = 79;
    std::memcpy(out, text, n);
    out[n] = '\0';
}

// Creates and connects the device; kept only when the connection succeeds. The connect may wait
// long for a silent box, so it runs without the lock: meanwhile other calls find no device and a
// second connect finds the channel in use.
std::uint32_t CreateAndConnect(std::uint32_t kind, std::uint32_t protocolId, std::uint32_t flags,
                               std::uint32_t* channelId) {
    std::shared_ptr<CBoxLinkDevice> device;
    {
        std::lock_guard<std::mutex> lock(g_deviceLock);
        if (*g_device || *g_connecting) return ERR_CHANNEL_IN_USE;
        try {
            device = std::make_shared<CBoxLinkDevice>();
        } catch (const std::bad_alloc&) {
            return ERR_ORG_MEMORY_ALLOC_FAILED;
        }
        *g_connecting = device;
    }
    device->SetPortSearchCount(g_portSearchCount);
    std::uint32_t status = device->Connect(kind, protocolId, 32, 32, flags, channelId);
    std::lock_guard<std::mutex> lock(g_deviceLock);
    // An unload took the device away meanwhile and closed it for good.
    if (*g_connecting != device) return status != 0 ? status : ERR_DEVICE_NOT_CONNECTED;
    g_connecting->reset();
    if (status == 0) *g_device = std::move(device);
    return status;
}

void DropDevice(const std::shared_ptr<CBoxLinkDevice>& device) {
    std::lock_guard<std::mutex> lock(g_deviceLock);
    if (*g_device == device) g_device->reset();
}

// Unload: stop and join every thread of a device still open. Calls in flight on other threads
// are woken by the close and end with an error; the code is not unmapped until they have left.
__attribute__((destructor)) void UnloadLibrary() {
    std::shared_ptr<CBoxLinkDevice> device, connecting;
    {
        std::lock_guard<std::mutex> lock(g_deviceLock);
        device.swap(*g_device);
        connecting.swap(*g_connecting);
    }
    if (device) device->Close(true);
    if (connecting) connecting->Close(true);
    device.reset();
    connecting.reset();
    // A woken call returns within about a second (a timed-out request waits one second more).
    const unsigned long long end = platform::MonotonicMs() + 5000;
    bool waited = false;
    while (g_callsInFlight.load() != 0 && platform::MonotonicMs() < end) {
        waited = true;
        platform::SleepMs(1);
    }
    // The last caller still runs the few instructions after its count went down.
    if (waited) platform::SleepMs(20);
}

}  // namespace

ZEPH32_EXPORT long PassThruConnect(unsigned long ProtocolID, unsigned long Flags, unsigned long* pChannelID) {
    CExportCall call;
    std::uint32_t channel = 0;
    std::uint32_t status = pChannelID == nullptr
                               ? ERR_NULL_PARAMETER
                               : CreateAndConnect(1, static_cast<std::uint32_t>(ProtocolID),
                                                  static_cast<std::uint32_t>(Flags), &channel);
    if (status != 0) return Fail(status);
    *pChannelID = channel;
    return 0;
}

ZEPH32_EXPORT long PassThruDisconnect(unsigned long ChannelID) {
    CExportCall call;
    auto device = CurrentDevice();
    if (!device) return Fail(ERR_DEVICE_NOT_CONNECTED);
    std::uint32_t status = device->Disconnect(static_cast<std::uint32_t>(ChannelID));
    if (status != 0) return Fail(status);
    DropDevice(device);
    return 0;
}

ZEPH32_EXPORT long PassThruReadMsgs(unsigned long ChannelID, PASSTHRU_MSG* pMsg, unsigned long* pNumMsgs,
                                    unsigned long Timeout) {
    CExportCall call;
    return Fail(OnDevice([&](CBoxLinkDevice& device) {
        return device.ReadMsgs(static_cast<std::uint32_t>(ChannelID), pMsg, pNumMsgs,
                               static_cast<std::uint32_t>(Timeout));
    }));
}

ZEPH32_EXPORT long PassThruWriteMsgs(unsigned long ChannelID, PASSTHRU_MSG* pMsg, unsigned long* pNumMsgs,
                                     unsigned long Timeout) {
    CExportCall call;
    return Fail(OnDevice([&](CBoxLinkDevice& device) {
        return device.WriteMsgs(static_cast<std::uint32_t>(ChannelID), pMsg, pNumMsgs,
                                static_cast<std::uint32_t>(Timeout));
    }));
}

ZEPH32_EXPORT long PassThruStartPeriodicMsg(unsigned long ChannelID, PASSTHRU_MSG* pMsg,
                                            unsigned long* pMsgID, unsigned long TimeInterval) {
    CExportCall call;
    return Fail(OnDevice([&](CBoxLinkDevice& device) {
        return device.StartPeriodicMsg(static_cast<std::uint32_t>(ChannelID), pMsg, pMsgID,
                                       static_cast<std::uint32_t>(TimeInterval));
    }));
}

ZEPH32_EXPORT long PassThruStopPeriodicMsg(unsigned long ChannelID, unsigned long MsgID) {
    CExportCall call;
    return Fail(OnDevice([&](CBoxLinkDevice& device) {
        return device.StopPeriodicMsg(static_cast<std::uint32_t>(ChannelID),
                                      static_cast<std::uint32_t>(MsgID));
    }));
}

ZEPH32_EXPORT long PassThruStartMsgFilter(unsigned long ChannelID, unsigned long FilterType,
                                          PASSTHRU_MSG* pMaskMsg, PASSTHRU_MSG* pPatternMsg,
                                          PASSTHRU_MSG* pFlowControlMsg, unsigned long* pFilterID) {
    CExportCall call;
    std::uint32_t status = OnDevice([&](CBoxLinkDevice& device) {
        return device.StartMsgFilter(static_cast<std::uint32_t>(ChannelID),
                                     static_cast<std::uint32_t>(FilterType), pMaskMsg, pPatternMsg,
                                     pFlowControlMsg, pFilterID);
    });
    return Fail(status, status == ERR_EXCEEDED_LIMIT ? zeph::kFilterLimitText : nullptr);
}

ZEPH32_EXPORT long PassThruStopMsgFilter(unsigned long ChannelID, unsigned long FilterID) {
    CExportCall call;
    return Fail(OnDevice([&](CBoxLinkDevice& device) {
        return device.StopMsgFilter(static_cast<std::uint32_t>(ChannelID),
                                    static_cast<std::uint32_t>(FilterID));
    }));
}

ZEPH32_EXPORT long PassThruSetProgrammingVoltage(unsigned long PinNumber, unsigned long Voltage) {
    CExportCall call;
    return Fail(OnDevice([&](CBoxLinkDevice& device) {
        return device.SetProgrammingVoltage(static_cast<std::uint32_t>(PinNumber),
                                            static_cast<std::uint32_t>(Voltage));
    }));
}

ZEPH32_EXPORT long PassThruReadVersion(char* pFirmwareVersion, char* pDllVersion, char* pApiVersion) {
    CExportCall call;
    if (pFirmwareVersion == nullptr || pDllVersion == nullptr || pApiVersion == nullptr) {
        return Fail(ERR_NULL_PARAMETER);
    }
    pFirmwareVersion[0] = '\0';
    auto device = CurrentDevice();
    if (device) {
        char text[80] = {};
        if (device->ReadFirmwareVersion(text) == 0) CopyText(pFirmwareVersion, text);
    }
    CopyText(pDllVersion, zeph::kDllVersion);
    CopyText(pApiVersion, zeph::kApiVersion);
    return 0;
}

ZEPH32_EXPORT long PassThruGetLastError(char* pErrorDescription) {
    CExportCall call;
    if (pErrorDescription == nullptr) return ERR_NULL_PARAMETER;
    const char* text;
    {
        std::lock_guard<std::mutex> lock(g_errorLock);
        text =
            g_lastErrorText != nullptr ? g_lastErrorText : zeph::LastErrorText(g_lastError, g_extendedCodes);
    }
    if (text == nullptr) return ERR_FAILED;
    CopyText(pErrorDescription, text);
    return 0;
}

ZEPH32_EXPORT long PassThruIoctl(unsigned long ChannelID, unsigned long IoctlID, void* pInput,
                                 void* pOutput) {
    CExportCall call;
    std::uint32_t id = static_cast<std::uint32_t>(IoctlID);
    if (id == IOCTL_EXTENDED_ERRORS || id == IOCTL_SET_PORT_SEARCH) {
        auto* input = static_cast<SBYTE_ARRAY*>(pInput);
        if (input == nullptr) return Fail(ERR_NULL_PARAMETER);
        if (input->NumOfBytes < (id == IOCTL_EXTENDED_ERRORS ? 1u : 4u)) return Fail(ERR_INVALID_IOCTL_VALUE);
        if (input->BytePtr == nullptr) return Fail(ERR_NULL_PARAMETER);
        if (id == IOCTL_EXTENDED_ERRORS) {
            g_extendedCodes = input->BytePtr[0] != 0;
        } else {
            g_portSearchCount = platform::ReadU32LE(input->BytePtr);
        }
        return 0;
    }
    if (id == IOCTL_OPEN_BOX_SESSION) {
        if (CurrentDevice()) return Fail(ERR_CHANNEL_IN_USE);
        if (pInput == nullptr || pOutput == nullptr) return Fail(ERR_NULL_PARAMETER);
        std::uint32_t channel = 0;
        std::uint32_t status = CreateAndConnect(2, 0, 0, &channel);
        if (status != 0) return Fail(status);
        std::uint32_t out[2] = {0, channel};
        std::memcpy(pOutput, out, sizeof out);
        return 0;
    }
    if (id >= 0x20026u && id <= 0x2002Eu) return Fail(ERR_NOT_SUPPORTED);
    auto device = CurrentDevice();
    if (!device) return Fail(ERR_DEVICE_NOT_CONNECTED);
    if (id == IOCTL_CLOSE_BOX_SESSION) {
        if (pInput == nullptr || pOutput == nullptr) return Fail(ERR_NULL_PARAMETER);
        std::uint32_t status = device->Ioctl(static_cast<std::uint32_t>(ChannelID), id, pInput, pOutput);
        if (status != 0) return Fail(status);
        DropDevice(device);
        std::uint32_t zero = 0;
        std::memcpy(pOutput, &zero, sizeof zero);
        return 0;
    }
    return Fail(device->Ioctl(static_cast<std::uint32_t>(ChannelID), id, pInput, pOutput));
}

ZEPH32_EXPORT long QuentaSetupDeviceFill(ZEPH32_SETUP_PAGE* page) {
    CExportCall call;
    return zeph::FillSetupPage(page);
}

ZEPH32_EXPORT long QuentaSetupDeviceSave(const ZEPH32_SETUP_PAGE* page) {
    CExportCall call;
    return zeph::SaveSetupPage(page);
}

ZEPH32_EXPORT long QuentaSetupDeviceCommand(ZEPH32_SETUP_PAGE* page, unsigned long id, unsigned long code) {
    CExportCall call;
    return zeph::SetupPageCommand(page, id, code);
}

ZEPH32_EXPORT long QuentaSetupDeviceLabels(const char* language, char* portLabel, char* baudLabel) {
    CExportCall call;
    return zeph::SetupPageLabels(language, portLabel, baudLabel);
}

// The exported J2534 functions of libelmlink.so: a thin layer over the process's one channel.
#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>

#define J2534_DECLARE_FUNCTIONS
#include "elmlink/elm_device.h"
#include "elmlink/elm_setup_page.h"
#include "passthru/error_texts.h"
#include "passthru/zeph32_vendor.h"
#include "platform/byte_order.h"
#include "platform/j2534.h"

#define ELMLINK_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

constexpr const char* kDllVersion = "01.00";

std::mutex g_deviceLock;  // guards the pointer only; device calls run outside it
std::shared_ptr<elm::CElmDevice> g_device;
std::mutex g_errorLock;
std::uint32_t g_lastError = 0;
std::string g_lastErrorText;  // a text of the library's own for the stored code, or empty
std::atomic<bool> g_extendedCodes{false};

std::shared_ptr<elm::CElmDevice> CurrentDevice() {
    std::lock_guard<std::mutex> lock(g_deviceLock);
    return g_device;
}

// Stores a failure (with the device's own text, when it has one) and returns it whole or as its low
// word.
long Fail(std::uint32_t status, const std::shared_ptr<elm::CElmDevice>& device = nullptr) {
    if (status == 0) return 0;
    std::string text = device ? device->FailureText() : std::string();
    {
        std::lock_guard<std::mutex> lock(g_errorLock);
        g_lastError = status;
        g_lastErrorText =
            status == ERR_DEVICE_NOT_CONNECTED || status == ERR_FAILED || status == ERR_ORG_PORT_OPEN_FAILED
                ? text
                : std::string();
    }
    return static_cast<long>(g_extendedCodes ? status : (status & 0xFFFFu));
}

template <typename Op>
long OnDevice(Op op) {
    auto device = CurrentDevice();
    if (!device) return Fail(ERR_DEVICE_NOT_CONNECTED);
    return Fail(op(*device), device);
}

void CopyText(char* out, const std::string& text) {
    const std::size_t n = std::min<std::size_t>(text.size(), 79);
    std::memcpy(out, text.data(), n);
    out[n] = '\0';
}

// Unload: a channel still open is closed and its thread joined.
__attribute__((destructor)) void UnloadLibrary() {
    std::shared_ptr<elm::CElmDevice> device;
    {
        std::lock_guard<std::mutex> lock(g_deviceLock);
        device.swap(g_device);
    }
    device.reset();
}

}  // namespace

ELMLINK_EXPORT long PassThruConnect(unsigned long ProtocolID, unsigned long Flags,
                                    unsigned long* pChannelID) {
    if (pChannelID == nullptr) return Fail(ERR_NULL_PARAMETER);
    std::lock_guard<std::mutex> lock(g_deviceLock);
    if (g_device) return Fail(ERR_CHANNEL_IN_USE);
    auto device = std::make_shared<elm::CElmDevice>();
    std::uint32_t channel = 0;
    const std::uint32_t status = device->Connect(elm::LoadSettings(), static_cast<std::uint32_t>(ProtocolID),
                                                 static_cast<std::uint32_t>(Flags), &channel);
    if (status != 0) return Fail(status, device);
    g_device = std::move(device);
    *pChannelID = channel;
    return 0;
}

ELMLINK_EXPORT long PassThruDisconnect(unsigned long ChannelID) {
    auto device = CurrentDevice();
    if (!device) return Fail(ERR_DEVICE_NOT_CONNECTED);
    const std::uint32_t status = device->Disconnect(static_cast<std::uint32_t>(ChannelID));
    if (status != 0) return Fail(status, device);
    std::lock_guard<std::mutex> lock(g_deviceLock);
    if (g_device == device) g_device.reset();
    return 0;
}

ELMLINK_EXPORT long PassThruReadMsgs(unsigned long ChannelID, PASSTHRU_MSG* pMsg, unsigned long* pNumMsgs,
                                     unsigned long Timeout) {
    return OnDevice([&](elm::CElmDevice& d) {
        return d.ReadMsgs(static_cast<std::uint32_t>(ChannelID), pMsg, pNumMsgs,
                          static_cast<std::uint32_t>(Timeout));
    });
}

ELMLINK_EXPORT long PassThruWriteMsgs(unsigned long ChannelID, PASSTHRU_MSG* pMsg, unsigned long* pNumMsgs,
                                      unsigned long Timeout) {
    return OnDevice([&](elm::CElmDevice& d) {
        return d.WriteMsgs(static_cast<std::uint32_t>(ChannelID), pMsg, pNumMsgs,
                           static_cast<std::uint32_t>(Timeout));
    });
}

ELMLINK_EXPORT long PassThruStartPeriodicMsg(unsigned long ChannelID, PASSTHRU_MSG* pMsg,
                                             unsigned long* pMsgID, unsigned long TimeInterval) {
    return OnDevice([&](elm::CElmDevice& d) {
        return d.StartPeriodicMsg(static_cast<std::uint32_t>(ChannelID), pMsg, pMsgID,
                                  static_cast<std::uint32_t>(TimeInterval));
    });
}

ELMLINK_EXPORT long PassThruStopPeriodicMsg(unsigned long ChannelID, unsigned long MsgID) {
    return OnDevice([&](elm::CElmDevice& d) {
        return d.StopPeriodicMsg(static_cast<std::uint32_t>(ChannelID), static_cast<std::uint32_t>(MsgID));
    });
}

ELMLINK_EXPORT long PassThruStartMsgFilter(unsigned long ChannelID, unsigned long FilterType,
                                           PASSTHRU_MSG* pMaskMsg, PASSTHRU_MSG* pPatternMsg,
                                           PASSTHRU_MSG* pFlowControlMsg, unsigned long* pFilterID) {
    return OnDevice([&](elm::CElmDevice& d) {
        return d.StartMsgFilter(static_cast<std::uint32_t>(ChannelID), static_cast<std::uint32_t>(FilterType),
                                pMaskMsg, pPatternMsg, pFlowControlMsg, pFilterID);
    });
}

ELMLINK_EXPORT long PassThruStopMsgFilter(unsigned long ChannelID, unsigned long FilterID) {
    return OnDevice([&](elm::CElmDevice& d) {
        return d.StopMsgFilter(static_cast<std::uint32_t>(ChannelID), static_cast<std::uint32_t>(FilterID));
    });
}

ELMLINK_EXPORT long PassThruSetProgrammingVoltage(unsigned long, unsigned long) {
    // An ELM327 has no programming voltage pins.
    return Fail(ERR_NOT_SUPPORTED);
}

ELMLINK_EXPORT long PassThruReadVersion(char* pFirmwareVersion, char* pDllVersion, char* pApiVersion) {
    if (pFirmwareVersion == nullptr || pDllVersion == nullptr || pApiVersion == nullptr) {
        return Fail(ERR_NULL_PARAMETER);
    }
    auto device = CurrentDevice();
    CopyText(pFirmwareVersion, device ? device->FirmwareVersion() : std::string());
    CopyText(pDllVersion, kDllVersion);
    CopyText(pApiVersion, zeph::kApiVersion);
    return 0;
}

ELMLINK_EXPORT long PassThruGetLastError(char* pErrorDescription) {
    if (pErrorDescription == nullptr) return ERR_NULL_PARAMETER;
    std::lock_guard<std::mutex> lock(g_errorLock);
    if (!g_lastErrorText.empty()) {
        CopyText(pErrorDescription, g_lastErrorText);
        return 0;
    }
    const char* text = zeph::LastErrorText(g_lastError, g_extendedCodes);
    if (text == nullptr) return ERR_FAILED;
    CopyText(pErrorDescription, text);
    return 0;
}

ELMLINK_EXPORT long PassThruIoctl(unsigned long ChannelID, unsigned long IoctlID, void* pInput,
                                  void* pOutput) {
    const auto id = static_cast<std::uint32_t>(IoctlID);
    if (id == IOCTL_EXTENDED_ERRORS) {
        auto* input = static_cast<SBYTE_ARRAY*>(pInput);
        if (input == nullptr || input->BytePtr == nullptr) return Fail(ERR_NULL_PARAMETER);
        if (input->NumOfBytes < 1) return Fail(ERR_INVALID_IOCTL_VALUE);
        g_extendedCodes = input->BytePtr[0] != 0;
        return 0;
    }
    return OnDevice([&](elm::CElmDevice& d) {
        return d.Ioctl(static_cast<std::uint32_t>(ChannelID), id, pInput, pOutput);
    });
}

ELMLINK_EXPORT long QuentaSetupDeviceFill(ZEPH32_SETUP_PAGE* page) {
    return elm::FillSetupPage(page);
}

ELMLINK_EXPORT long QuentaSetupDeviceSave(const ZEPH32_SETUP_PAGE* page) {
    return elm::SaveSetupPage(page);
}

ELMLINK_EXPORT long QuentaSetupDeviceCommand(ZEPH32_SETUP_PAGE* page, unsigned long id, unsigned long code) {
    return elm::SetupPageCommand(page, id, code);
}

ELMLINK_EXPORT long QuentaSetupDeviceLabels(const char* language, char* portLabel, char* baudLabel) {
    return elm::SetupPageLabels(language, portLabel, baudLabel);
}

ELMLINK_EXPORT long QuentaSetupDeviceTest(const ZEPH32_SETUP_PAGE* page, char* text, unsigned long size) {
    if (CurrentDevice()) return ERR_CHANNEL_IN_USE;
    return elm::TestSetupPage(page, text, size);
}

// One registered J2534 interface and, once loaded, its library.
#ifndef QUENTA_CORE_COMM_PASS_THRU_LIBRARY_H
#define QUENTA_CORE_COMM_PASS_THRU_LIBRARY_H

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/j2534.h"

namespace platform {
class CSettingsStore;
}

// Registrations live in the machine root under this key:
//   PASSTHRU_REGISTRY_ROOT \ <vendor> with "Id" (u32), "Name";
//   PASSTHRU_REGISTRY_ROOT \ <vendor> \ "Devices" \ <device> with "DeviceId" (u32), "Name",
//   "ProtocolsSupported", "ConfigApplication", "FunctionLibrary" (absolute path), optional "DeviceType".
inline constexpr const char* PASSTHRU_REGISTRY_ROOT = "SOFTWARE\\KTW\\Quenta\\PassThruDevice";

class CPassThruLibrary {
public:
    CPassThruLibrary();
    ~CPassThruLibrary();
    CPassThruLibrary(const CPassThruLibrary&) = delete;
    CPassThruLibrary& operator=(const CPassThruLibrary&) = delete;

    // Reads the registration (machine root). FALSE when a key cannot be opened
    // or a value other than "DeviceType" is missing. Protocols is appended to.
    bool ReadRegistry(const std::string& vendorKey, const std::string& deviceKey);

    // Unloads a loaded library, reads the registration afresh, loads FunctionLibrary
    // (refused unless it is an absolute path) and binds the twelve functions by
    // name; a missing one stays null. FALSE when reading or loading fails.
    bool Load(const std::string& vendorKey, const std::string& deviceKey);
    // Frees the library and nulls every entry point.
    void Unload();

    // Each passes its arguments to the bound function, or answers ERR_NOT_SUPPORTED when it is missing.
    long PassThruConnect(unsigned long protocolId, unsigned long flags, unsigned long* channelId);
    long PassThruDisconnect(unsigned long channelId);
    long PassThruReadMsgs(unsigned long channelId, PASSTHRU_MSG* msgs, unsigned long* numMsgs,
                          unsigned long timeout);
    long PassThruWriteMsgs(unsigned long channelId, PASSTHRU_MSG* msgs, unsigned long* numMsgs,
                           unsigned long timeout);
    long PassThruReadVersion(char* firmwareVersion, char* dllVersion, char* apiVersion);
    long PassThruIoctl(unsigned long channelId, unsigned long ioctlId, void* input, void* output);
    long PassThruStartMsgFilter(unsigned long channelId, unsigned long filterType, PASSTHRU_MSG* mask,
                                PASSTHRU_MSG* pattern, PASSTHRU_MSG* flowControl, unsigned long* filterId);
    // The library's text for its last failure; empty without the function or a text.
    std::string LastErrorText();

    // The store the registration is read from; null (the default): the machine root.
    void SetMachineStore(const platform::CSettingsStore* store) { m_pMachineStore = store; }

    // The registration as read; empty (0) until ReadRegistry or Load read it.
    bool IsLoaded() const { return m_bLoaded; }
    const std::string& VendorKey() const { return m_strVendorKey; }
    const std::string& DeviceKey() const { return m_strDeviceKey; }
    std::uint32_t VendorId() const { return m_nVendorId; }
    const std::string& VendorName() const { return m_strVendorName; }
    std::uint32_t DeviceId() const { return m_nDeviceId; }
    const std::string& DeviceName() const { return m_strDeviceName; }
    const std::vector<std::string>& Protocols() const { return m_Protocols; }
    // Whether ProtocolsSupported names the protocol ("ISO15765").
    bool SupportsProtocol(const std::string& name) const;
    const std::string& ConfigApplication() const { return m_strConfigApplication; }
    const std::string& FunctionLibrary() const { return m_strFunctionLibrary; }
    const std::string& DeviceType() const { return m_strDeviceType; }
    // Whether the loaded library gave the named one of the twelve functions ("PassThruIoctl").
    bool IsBound(const std::string& function) const;

private:
    void UnbindAll();
    // Calls visit(name, entry point) for each of the twelve, in the order of the SAE header.
    template <class TSelf, class TVisit>
    static void ForEachEntry(TSelf& self, TVisit&& visit);

    // The twelve entry points, null until bound.
    PTCONNECT m_PassThruConnect = nullptr;
    PTDISCONNECT m_PassThruDisconnect = nullptr;
    PTREADMSGS m_PassThruReadMsgs = nullptr;
    PTWRITEMSGS m_PassThruWriteMsgs = nullptr;
    PTSTARTPERIODICMSG m_PassThruStartPeriodicMsg = nullptr;
    PTSTOPPERIODICMSG m_PassThruStopPeriodicMsg = nullptr;
    PTSTARTMSGFILTER m_PassThruStartMsgFilter = nullptr;
    PTSTOPMSGFILTER m_PassThruStopMsgFilter = nullptr;
    PTSETPROGRAMMINGVOLTAGE m_PassThruSetProgrammingVoltage = nullptr;
    PTREADVERSION m_PassThruReadVersion = nullptr;
    PTGETLASTERROR m_PassThruGetLastError = nullptr;
    PTIOCTL m_PassThruIoctl = nullptr;

    const platform::CSettingsStore* m_pMachineStore = nullptr;
    bool m_bLoaded = false;
    std::string m_strVendorKey;
    std::string m_strDeviceKey;
    std::uint32_t m_nVendorId = 0;
    std::string m_strVendorName;
    std::uint32_t m_nDeviceId = 0;
    std::string m_strDeviceName;
    std::vector<std::string> m_Protocols;
    std::string m_strConfigApplication;
    std::string m_strFunctionLibrary;
    std::string m_strDeviceType;

    struct ModuleHolder;
    std::unique_ptr<ModuleHolder> m_pModule;
};

#endif  // QUENTA_CORE_COMM_PASS_THRU_LIBRARY_H

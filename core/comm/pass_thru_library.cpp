#include "core/comm/pass_thru_library.h"

#include <algorithm>
#include <type_traits>

#include "platform/dynamic_library.h"
#include "platform/settings_store.h"

struct CPassThruLibrary::ModuleHolder {
    platform::CDynamicLibrary Library;
};

namespace {

std::string Trim(const std::string& text) {
    const char* space = " \t\r\n\v\f";
    const auto first = text.find_first_not_of(space);
    if (first == std::string::npos) return std::string();
    const auto last = text.find_last_not_of(space);
    return text.substr(first, last - first + 1);
}

}  // namespace

template <class TSelf, class TVisit>
void CPassThruLibrary::ForEachEntry(TSelf& self, TVisit&& visit) {
    visit("PassThruConnect", self.m_PassThruConnect);
    visit("PassThruDisconnect", self.m_PassThruDisconnect);
    visit("PassThruReadMsgs", self.m_PassThruReadMsgs);
    visit("PassThruWriteMsgs", self.m_PassThruWriteMsgs);
    visit("PassThruStartPeriodicMsg", self.m_PassThruStartPeriodicMsg);
    visit("PassThruStopPeriodicMsg", self.m_PassThruStopPeriodicMsg);
    visit("PassThruStartMsgFilter", self.m_PassThruStartMsgFilter);
    visit("PassThruStopMsgFilter", self.m_PassThruStopMsgFilter);
    visit("PassThruSetProgrammingVoltage", self.m_PassThruSetProgrammingVoltage);
    visit("PassThruReadVersion", self.m_PassThruReadVersion);
    visit("PassThruGetLastError", self.m_PassThruGetLastError);
    visit("PassThruIoctl", self.m_PassThruIoctl);
}

CPassThruLibrary::CPassThruLibrary() : m_pModule(std::make_unique<ModuleHolder>()) {}

CPassThruLibrary::~CPassThruLibrary() {
    Unload();
}

bool CPassThruLibrary::ReadRegistry(const std::string& vendorKey, const std::string& deviceKey) {
    m_strVendorKey = vendorKey;
    m_strDeviceKey = deviceKey;
    const platform::CSettingsStore& store =
        m_pMachineStore != nullptr ? *m_pMachineStore : platform::CSettingsStore::Machine();

    if (!store.KeyExists(vendorKey)) return false;
    if (!store.GetU32(vendorKey, "Id", m_nVendorId)) return false;
    if (!store.GetString(vendorKey, "Name", m_strVendorName)) return false;

    if (!store.KeyExists(deviceKey)) return false;
    std::string protocols;
    if (!store.GetU32(deviceKey, "DeviceId", m_nDeviceId)) return false;
    if (!store.GetString(deviceKey, "Name", m_strDeviceName)) return false;
    if (!store.GetString(deviceKey, "ProtocolsSupported", protocols)) return false;
    if (!store.GetString(deviceKey, "ConfigApplication", m_strConfigApplication)) return false;
    if (!store.GetString(deviceKey, "FunctionLibrary", m_strFunctionLibrary)) return false;
    if (!store.GetString(deviceKey, "DeviceType", m_strDeviceType)) m_strDeviceType.clear();

    std::size_t start = 0;
    while (start <= protocols.size()) {
        const std::size_t comma = protocols.find(',', start);
        const std::string piece =
            Trim(protocols.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (piece.empty()) break;
        m_Protocols.push_back(piece);
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return true;
}

bool CPassThruLibrary::Load(const std::string& vendorKey, const std::string& deviceKey) {
    if (m_bLoaded) Unload();
    // Another box's protocols must not stay with this one.
    m_Protocols.clear();
    if (!ReadRegistry(vendorKey, deviceKey)) return false;
    // Only an absolute path is loaded: no search path decides which code runs.
    if (m_strFunctionLibrary.empty() || m_strFunctionLibrary[0] != '/') return false;
    if (!m_pModule->Library.Load(m_strFunctionLibrary)) return false;

    platform::CDynamicLibrary& lib = m_pModule->Library;
    ForEachEntry(*this, [&lib](const char* name, auto& entry) {
        entry = lib.Function<std::remove_reference_t<decltype(entry)>>(name);
    });
    m_bLoaded = true;
    return true;
}

bool CPassThruLibrary::IsBound(const std::string& function) const {
    bool bound = false;
    ForEachEntry(*this, [&](const char* name, const auto& entry) {
        if (function == name) bound = entry != nullptr;
    });
    return bound;
}

void CPassThruLibrary::UnbindAll() {
    ForEachEntry(*this, [](const char*, auto& entry) { entry = nullptr; });
}

void CPassThruLibrary::Unload() {
    UnbindAll();
    if (m_pModule) m_pModule->Library.Unload();
    m_bLoaded = false;
}

long CPassThruLibrary::PassThruConnect(unsigned long protocolId, unsigned long flags,
                                       unsigned long* channelId) {
    return m_PassThruConnect ? m_PassThruConnect(protocolId, flags, channelId) : ERR_NOT_SUPPORTED;
}

long CPassThruLibrary::PassThruDisconnect(unsigned long channelId) {
    return m_PassThruDisconnect ? m_PassThruDisconnect(channelId) : ERR_NOT_SUPPORTED;
}

long CPassThruLibrary::PassThruReadMsgs(unsigned long channelId, PASSTHRU_MSG* msgs, unsigned long* numMsgs,
                                        unsigned long timeout) {
    return m_PassThruReadMsgs ? m_PassThruReadMsgs(channelId, msgs, numMsgs, timeout) : ERR_NOT_SUPPORTED;
}

long CPassThruLibrary::PassThruWriteMsgs(unsigned long channelId, PASSTHRU_MSG* msgs, unsigned long* numMsgs,
                                         unsigned long timeout) {
    return m_PassThruWriteMsgs ? m_PassThruWriteMsgs(channelId, msgs, numMsgs, timeout) : ERR_NOT_SUPPORTED;
}

long CPassThruLibrary::PassThruReadVersion(char* firmwareVersion, char* dllVersion, char* apiVersion) {
    return m_PassThruReadVersion ? m_PassThruReadVersion(firmwareVersion, dllVersion, apiVersion)
                                 : ERR_NOT_SUPPORTED;
}

long CPassThruLibrary::PassThruStartMsgFilter(unsigned long channelId, unsigned long filterType,
                                              PASSTHRU_MSG* mask, PASSTHRU_MSG* pattern,
                                              PASSTHRU_MSG* flowControl, unsigned long* filterId) {
    return m_PassThruStartMsgFilter
               ? m_PassThruStartMsgFilter(channelId, filterType, mask, pattern, flowControl, filterId)
               : ERR_NOT_SUPPORTED;
}

bool CPassThruLibrary::SupportsProtocol(const std::string& name) const {
    return std::find(m_Protocols.begin(), m_Protocols.end(), name) != m_Protocols.end();
}

long CPassThruLibrary::PassThruIoctl(unsigned long channelId, unsigned long ioctlId, void* input,
                                     void* output) {
    return m_PassThruIoctl ? m_PassThruIoctl(channelId, ioctlId, input, output) : ERR_NOT_SUPPORTED;
}

std::string CPassThruLibrary::LastErrorText() {
    // J2534 texts are at most 80 characters; the rest is room for a library that writes more.
    char text[512] = {};
    if (m_PassThruGetLastError == nullptr || m_PassThruGetLastError(text) != STATUS_NOERROR)
        return std::string();
    text[sizeof text - 1] = '\0';
    return text;
}

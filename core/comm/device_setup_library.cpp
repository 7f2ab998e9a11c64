#include "core/comm/device_setup_library.h"

#include <cstring>

#include "elmlink/elmlink_vendor.h"
#include "platform/dynamic_library.h"

struct CDeviceSetupLibrary::Module {
    platform::CDynamicLibrary Library;
    PTSETUPFILL Fill = nullptr;
    PTSETUPCOMMAND Command = nullptr;
    PTSETUPLABELS Labels = nullptr;
    PTSETUPTEST Test = nullptr;
};

CDeviceSetupLibrary::CDeviceSetupLibrary() : m_pModule(std::make_unique<Module>()) {}

CDeviceSetupLibrary::~CDeviceSetupLibrary() {
    Close();
}

bool CDeviceSetupLibrary::Open(const std::string& functionLibrary, const char* language) {
    Close();
    Module& m = *m_pModule;
    // Only an absolute path is loaded: no search path decides which code runs.
    if (functionLibrary.empty() || functionLibrary[0] != '/' || !m.Library.Load(functionLibrary))
        return false;
    m.Fill = m.Library.Function<PTSETUPFILL>("QuentaSetupDeviceFill");
    m.Command = m.Library.Function<PTSETUPCOMMAND>("QuentaSetupDeviceCommand");
    m.Labels = m.Library.Function<PTSETUPLABELS>("QuentaSetupDeviceLabels");
    m.Test = m.Library.Function<PTSETUPTEST>("QuentaSetupDeviceTest");
    char port[ZEPH32_SETUP_TEXT] = {};
    char baud[ZEPH32_SETUP_TEXT] = {};
    const bool labelled =
        m.Labels != nullptr && (m.Labels(language, port, baud) == 0 || m.Labels("", port, baud) == 0);
    if (m.Fill == nullptr || m.Command == nullptr || !labelled || m.Fill(&m_Page) != 0 ||
        m_Page.PortCount > ZEPH32_SETUP_MAX_PORTS || m_Page.BaudCount > ZEPH32_SETUP_MAX_BAUDS) {
        Close();
        return false;
    }
    // The library's texts are bounded; a missing terminator is not trusted.
    port[ZEPH32_SETUP_TEXT - 1] = '\0';
    baud[ZEPH32_SETUP_TEXT - 1] = '\0';
    for (auto& name : m_Page.PortNames) name[ZEPH32_SETUP_PORT_NAME - 1] = '\0';
    for (auto& text : m_Page.BaudTexts) text[sizeof text - 1] = '\0';
    m_strPortLabel = port;
    m_strBaudLabel = baud;
    m_bOpen = true;
    return true;
}

void CDeviceSetupLibrary::Close() {
    m_bOpen = false;
    m_nTypedEntry = -1;
    m_Page = ZEPH32_SETUP_PAGE{};
    m_strPortLabel.clear();
    m_strBaudLabel.clear();
    Module& m = *m_pModule;
    m.Fill = nullptr;
    m.Command = nullptr;
    m.Labels = nullptr;
    m.Test = nullptr;
    m.Library.Unload();
}

void CDeviceSetupLibrary::SelectPort(long entry) {
    if (!m_bOpen) return;
    m_Page.SelectedPort = entry >= 0 && static_cast<unsigned long>(entry) < m_Page.PortCount ? entry : -1;
    m_pModule->Command(&m_Page, ZEPH32_SETUP_IDC_COMPORT, ZEPH32_SETUP_CBN_SELENDOK);
}

void CDeviceSetupLibrary::SelectBaud(long entry) {
    if (!m_bOpen) return;
    m_Page.SelectedBaud = entry >= 0 && static_cast<unsigned long>(entry) < m_Page.BaudCount ? entry : -1;
    m_pModule->Command(&m_Page, ZEPH32_SETUP_IDC_BAUDRATE, ZEPH32_SETUP_CBN_SELENDOK);
}

long CDeviceSetupLibrary::Ok() {
    return m_bOpen ? m_pModule->Command(&m_Page, ZEPH32_SETUP_IDOK, 0) : 0;
}

void CDeviceSetupLibrary::Cancel() {
    if (m_bOpen) m_pModule->Command(&m_Page, ZEPH32_SETUP_IDCANCEL, 0);
}

bool CDeviceSetupLibrary::CanTest() const {
    return m_bOpen && m_pModule->Test != nullptr;
}

long CDeviceSetupLibrary::Test(std::string& report) {
    report.clear();
    if (!CanTest()) return -1;
    char text[1024] = {};
    const long status = m_pModule->Test(&m_Page, text, sizeof text);
    text[sizeof text - 1] = '\0';
    report = text;
    return status;
}

bool CDeviceSetupLibrary::TypePort(const std::string& port) {
    if (!CanTypePort() || port.empty() || port.size() >= ZEPH32_SETUP_PORT_NAME ||
        port.find('\0') != std::string::npos)
        return false;
    for (unsigned long i = 0; i < m_Page.PortCount; ++i) {
        if (port == m_Page.PortNames[i]) {
            SelectPort(static_cast<long>(i));
            return true;
        }
    }
    long entry = m_nTypedEntry;
    if (entry < 0) {
        entry = m_Page.PortCount < ZEPH32_SETUP_MAX_PORTS ? static_cast<long>(m_Page.PortCount++)
                                                          : static_cast<long>(m_Page.PortCount) - 1;
        m_nTypedEntry = entry;
    }
    char* name = m_Page.PortNames[entry];
    std::memset(name, 0, ZEPH32_SETUP_PORT_NAME);
    std::memcpy(name, port.data(), port.size());
    m_Page.PortIndex[entry] = ZEPH32_SETUP_PATH_ENTRY;
    SelectPort(entry);
    return true;
}

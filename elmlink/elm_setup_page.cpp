#include "elmlink/elm_setup_page.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "elmlink/elm_adapter.h"
#include "elmlink/elm_settings.h"
#include "platform/j2534.h"
#include "platform/tcp_socket.h"

namespace elm {

namespace {

void CopyText(char* out, std::size_t size, const std::string& text) {
    if (size == 0) return;
    const std::size_t n = std::min(text.size(), size - 1);
    std::memcpy(out, text.data(), n);
    out[n] = '\0';
}

bool IsTcp(const std::string& port) {
    std::string host;
    std::uint16_t p = 0;
    return platform::ParseHostPort(port, host, p);
}

struct Labels {
    const char* Language;
    const char* Port;
    const char* Baud;
};

const Labels kLabels[] = {
    {"ENU", "Adapter (tty or host:port)", "Serial rate"},
    {"DEU", "Adapter (tty oder Host:Port)",
     "\xC3\x9C"
     "bertragungsrate"},
};

// Set by the host page's selection before a test or a save: the stored entry name.
std::string SelectedPort(const ZEPH32_SETUP_PAGE* page) {
    if (page->SelectedPort < 0 || static_cast<unsigned long>(page->SelectedPort) >= page->PortCount ||
        page->PortCount > ZEPH32_SETUP_MAX_PORTS)
        return std::string();
    const char* name = page->PortNames[page->SelectedPort];
    return std::string(name, strnlen(name, ZEPH32_SETUP_PORT_NAME));
}

}  // namespace

std::vector<std::string> AdapterDevices() {
    std::vector<std::string> devices;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/dev", ec)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("ttyUSB", 0) == 0 || name.rfind("ttyACM", 0) == 0 || name.rfind("rfcomm", 0) == 0)
            devices.push_back(entry.path().string());
    }
    std::sort(devices.begin(), devices.end());
    return devices;
}

long FillSetupPage(ZEPH32_SETUP_PAGE* page) {
    if (page == nullptr) return ERR_NULL_PARAMETER;
    std::memset(page, 0, sizeof *page);
    const ElmSettings settings = LoadSettings();
    std::vector<std::string> ports = {settings.Port};
    for (const std::string& d : AdapterDevices()) {
        if (ports.size() >= ZEPH32_SETUP_MAX_PORTS) break;
        if (d != settings.Port) ports.push_back(d);
    }
    for (const std::string& p : ports) {
        const unsigned long entry = page->PortCount++;
        CopyText(page->PortNames[entry], ZEPH32_SETUP_PORT_NAME, p);
        page->PortIndex[entry] = ZEPH32_SETUP_PATH_ENTRY;
    }
    page->SelectedPort = 0;
    page->SelectedBaud = -1;
    for (std::uint32_t rate : kBaudChoices) {
        const unsigned long i = page->BaudCount++;
        if (rate == kAutoBaud) {
            CopyText(page->BaudTexts[i], sizeof page->BaudTexts[i], "find by trying");
        } else {
            std::snprintf(page->BaudTexts[i], sizeof page->BaudTexts[i], "%u bps",
                          static_cast<unsigned>(rate));
        }
        page->BaudRates[i] = rate;
        if (rate == settings.BaudRate) page->SelectedBaud = static_cast<long>(i);
    }
    page->BaudEnabled = !IsTcp(settings.Port);
    return 0;
}

long SaveSetupPage(const ZEPH32_SETUP_PAGE* page) {
    if (page == nullptr) return ERR_NULL_PARAMETER;
    ElmSettings settings = LoadSettings();
    settings.Port = SelectedPort(page);
    if (page->BaudCount > ZEPH32_SETUP_MAX_BAUDS) return ERR_FAILED;
    if (page->SelectedBaud >= 0) {
        if (static_cast<unsigned long>(page->SelectedBaud) >= page->BaudCount) return ERR_FAILED;
        settings.BaudRate = static_cast<std::uint32_t>(page->BaudRates[page->SelectedBaud]);
    }
    return SaveSettings(settings) ? 0 : ERR_FAILED;
}

long SetupPageCommand(ZEPH32_SETUP_PAGE* page, unsigned long id, unsigned long code) {
    if (page == nullptr) return ERR_NULL_PARAMETER;
    if (id == ZEPH32_SETUP_IDOK) return SaveSetupPage(page);
    if (id == ZEPH32_SETUP_IDC_COMPORT && code == ZEPH32_SETUP_CBN_SELENDOK) {
        const std::string port = SelectedPort(page);
        // A WiFi adapter has no serial rate.
        if (!port.empty()) page->BaudEnabled = !IsTcp(port);
    }
    return 0;
}

long SetupPageLabels(const char* language, char* portLabel, char* baudLabel) {
    if (language == nullptr || portLabel == nullptr || baudLabel == nullptr) return ERR_NULL_PARAMETER;
    for (const Labels& l : kLabels) {
        // The host asks with "" for the library's default.
        if (std::strcmp(l.Language, language) == 0 || (language[0] == '\0' && &l == &kLabels[0])) {
            CopyText(portLabel, ZEPH32_SETUP_TEXT, l.Port);
            CopyText(baudLabel, ZEPH32_SETUP_TEXT, l.Baud);
            return 0;
        }
    }
    return ERR_NOT_SUPPORTED;
}

long TestSetupPage(const ZEPH32_SETUP_PAGE* page, char* text, unsigned long size) {
    if (page == nullptr || text == nullptr || size == 0) return ERR_NULL_PARAMETER;
    const std::string port = SelectedPort(page);
    std::uint32_t baud = LoadSettings().BaudRate;
    if (page->SelectedBaud >= 0 && static_cast<unsigned long>(page->SelectedBaud) < page->BaudCount &&
        page->BaudCount <= ZEPH32_SETUP_MAX_BAUDS)
        baud = static_cast<std::uint32_t>(page->BaudRates[page->SelectedBaud]);
    if (!IsValidPort(port)) {
        CopyText(text, size, "No port is chosen.");
        return ERR_FAILED;
    }
    CElmAdapter adapter;
    const std::uint32_t status = adapter.Open(port, baud);
    if (status == kErrPortDenied) {
        CopyText(text, size,
                 "No permission to open " + port +
                     ".\nAdd the user to the dialout group (sudo adduser $USER "
                     "dialout) and log in again.");
        return ERR_FAILED;
    }
    if (status != 0) {
        CopyText(text, size, "No ELM327 adapter answers at " + port + ".");
        return ERR_DEVICE_NOT_CONNECTED;
    }
    std::string report = adapter.Info().Identity;
    if (!adapter.Info().StnIdentity.empty()) report.append("\n").append(adapter.Info().StnIdentity);
    if (adapter.Info().Baud != 0)
        report.append("\n").append(std::to_string(adapter.Info().Baud)).append(" bps");
    std::vector<std::string> lines;
    if (adapter.Query(Line(Cmd::kReadVoltage), lines) == 0 && !lines.empty())
        report.append("\nBattery ").append(lines.back());
    adapter.Close();
    CopyText(text, size, report);
    return 0;
}

}  // namespace elm

#include "passthru/setup_page.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "passthru/port_settings.h"
#include "platform/j2534.h"
#include "platform/settings_store.h"

namespace zeph {

namespace {

void CopyText(char* out, std::size_t size, const char* text) {
    std::size_t n = std::strlen(text);
    if (n >= size) n = size - 1;
    std::memcpy(out, text, n);
    out[n] = '\0';
}

struct Labels {
    const char* Language;
    const char* Port;
    const char* Baud;
};

const Labels kLabels[] = {
    {"DEU", "Kommunikationsport", "Baudrate"},
    {"ENU", "Communication port", "Baud rate"},
    {"ESP", "Puerto de comunicaci\xC3\xB3n", "Velocidad en baudios"},
    {"FRA", "Port de communication",
     "D\xC3\xA9"
     "bit en bauds"},
    {"ITA", "Porta di comunicazione", "Velocit\xC3\xA0 di trasmissione"},
    // Half-width katakana, as the page has always shown them.
    {"JPN", "\xE9\x80\x9A\xE4\xBF\xA1\xEF\xBE\x8E\xEF\xBE\x9F\xEF\xBD\xB0\xEF\xBE\x84",
     "\xEF\xBE\x8E\xEF\xBE\x9E\xEF\xBD\xB0\xEF\xBE\x9A\xEF\xBD\xB0\xEF\xBE\x84"},
};

}  // namespace

long FillSetupPage(ZEPH32_SETUP_PAGE* page) {
    if (page == nullptr) return ERR_NULL_PARAMETER;
    std::memset(page, 0, sizeof *page);
    bool usbPresent = IsUsbBoxPresent();
    std::string port = usbPresent ? "USB" : "COM1";
    std::uint32_t baud = kDefaultBaud;
    platform::CSettingsStore& store = platform::CSettingsStore::User();
    if (store.KeyExists(kSettingsKey)) {
        std::string stored;
        if (store.GetString(kSettingsKey, kValueComPort, stored) && !stored.empty() &&
            stored.size() <= kMaxPortName) {
            port = stored;
        }
        std::uint32_t storedBaud;
        if (store.GetU32(kSettingsKey, kValueBaudRate, storedBaud)) baud = storedBaud;
    } else if (store.CreateKey(kSettingsKey)) {
        store.SetString(kSettingsKey, kValueComPort, port);
        store.SetU32(kSettingsKey, kValueBaudRate, baud);
    }
    const int storedRow = PortTableIndex(port);
    page->SelectedPort = -1;
    for (std::size_t row = 0; row < kPortCount; ++row) {
        if (row == 0 && !usbPresent && storedRow != 0) continue;
        unsigned long entry = page->PortCount++;
        CopyText(page->PortNames[entry], sizeof page->PortNames[entry], kPortTable[row]);
        page->PortIndex[entry] = row;
        if (static_cast<int>(row) == storedRow) page->SelectedPort = static_cast<long>(entry);
    }
    // A device path (or a device that is gone) stays choosable as it is stored.
    if (storedRow < 0) {
        unsigned long entry = page->PortCount++;
        CopyText(page->PortNames[entry], sizeof page->PortNames[entry], port.c_str());
        page->PortIndex[entry] = ZEPH32_SETUP_PATH_ENTRY;
        page->SelectedPort = static_cast<long>(entry);
    }
    page->SelectedBaud = -1;
    for (std::size_t i = 0; i < kBaudCount; ++i) {
        std::snprintf(page->BaudTexts[i], sizeof page->BaudTexts[i], "%u bps",
                      static_cast<unsigned>(kBaudTable[i]));
        page->BaudRates[i] = kBaudTable[i];
        if (kBaudTable[i] == baud) page->SelectedBaud = static_cast<long>(i);
    }
    page->BaudCount = kBaudCount;
    page->BaudEnabled = storedRow != 0;
    return 0;
}

long SaveSetupPage(const ZEPH32_SETUP_PAGE* page) {
    if (page == nullptr) return ERR_NULL_PARAMETER;
    if (page->PortCount > ZEPH32_SETUP_MAX_PORTS || page->BaudCount > ZEPH32_SETUP_MAX_BAUDS)
        return ERR_FAILED;
    // Both lists need a selection, else nothing is written.
    if (page->SelectedPort < 0 || static_cast<unsigned long>(page->SelectedPort) >= page->PortCount ||
        page->SelectedBaud < 0 || static_cast<unsigned long>(page->SelectedBaud) >= page->BaudCount) {
        return ERR_FAILED;
    }
    const unsigned long row = page->PortIndex[page->SelectedPort];
    std::string port;
    if (row < kPortCount) {
        port = kPortTable[row];
    } else if (row == ZEPH32_SETUP_PATH_ENTRY) {
        const char* name = page->PortNames[page->SelectedPort];
        const std::size_t length = strnlen(name, ZEPH32_SETUP_PORT_NAME);
        if (length == 0 || length > kMaxPortName) return ERR_FAILED;
        port.assign(name, length);
    } else {
        return ERR_FAILED;
    }
    platform::CSettingsStore& store = platform::CSettingsStore::User();
    if (!store.CreateKey(kSettingsKey) || !store.SetString(kSettingsKey, kValueComPort, port) ||
        !store.SetU32(kSettingsKey, kValueBaudRate,
                      static_cast<std::uint32_t>(page->BaudRates[page->SelectedBaud]))) {
        return ERR_FAILED;
    }
    return 0;
}

long SetupPageCommand(ZEPH32_SETUP_PAGE* page, unsigned long id, unsigned long code) {
    if (page == nullptr) return ERR_NULL_PARAMETER;
    if (id == ZEPH32_SETUP_IDOK) return SaveSetupPage(page);
    if (id == ZEPH32_SETUP_IDC_COMPORT && code == ZEPH32_SETUP_CBN_SELENDOK && page->SelectedPort >= 0 &&
        static_cast<unsigned long>(page->SelectedPort) < page->PortCount &&
        page->PortCount <= ZEPH32_SETUP_MAX_PORTS) {
        page->BaudEnabled = page->PortIndex[page->SelectedPort] != 0;
    }
    return 0;
}

long SetupPageLabels(const char* language, char* portLabel, char* baudLabel) {
    if (language == nullptr || portLabel == nullptr || baudLabel == nullptr) return ERR_NULL_PARAMETER;
    for (const Labels& l : kLabels) {
        if (std::strcmp(l.Language, language) == 0) {
            CopyText(portLabel, ZEPH32_SETUP_TEXT, l.Port);
            CopyText(baudLabel, ZEPH32_SETUP_TEXT, l.Baud);
            return 0;
        }
    }
    return ERR_NOT_SUPPORTED;
}

}  // namespace zeph

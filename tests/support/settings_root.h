// A private user settings root for one test: a temporary XDG_CONFIG_HOME, removed afterwards.
#ifndef QUENTA_TESTS_SUPPORT_SETTINGS_ROOT_H
#define QUENTA_TESTS_SUPPORT_SETTINGS_ROOT_H

#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "passthru/port_settings.h"
#include "platform/settings_store.h"
#include "tests/support/test_folder.h"

class CTestSettingsRoot {
public:
    CTestSettingsRoot() {
        const char* old = getenv("XDG_CONFIG_HOME");
        m_hadOld = old != nullptr;
        if (m_hadOld) m_old = old;
        setenv("XDG_CONFIG_HOME", m_folder.Path().c_str(), 1);
    }
    ~CTestSettingsRoot() {
        if (m_hadOld) {
            setenv("XDG_CONFIG_HOME", m_old.c_str(), 1);
        } else {
            unsetenv("XDG_CONFIG_HOME");
        }
    }
    CTestSettingsRoot(const CTestSettingsRoot&) = delete;
    CTestSettingsRoot& operator=(const CTestSettingsRoot&) = delete;

    const std::string& Folder() const { return m_folder.Path(); }

private:
    TestFolder m_folder;
    std::string m_old;
    bool m_hadOld = false;
};

// The library's stored port and link rate in the user root ("" and 0 when missing).
inline const char* const kZeph32SettingsKey = zeph::kSettingsKey;
inline std::string StoredComPort() {
    std::string port;
    platform::CSettingsStore::User().GetString(kZeph32SettingsKey, "ComPort", port);
    return port;
}
inline std::uint32_t StoredBaudRate() {
    std::uint32_t baud = 0;
    platform::CSettingsStore::User().GetU32(kZeph32SettingsKey, "BaudRate", baud);
    return baud;
}

#endif  // QUENTA_TESTS_SUPPORT_SETTINGS_ROOT_H

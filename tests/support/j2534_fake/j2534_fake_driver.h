// Drives the scripted J2534 library from a test: loads the same library the
// program under test loads (so both see one state), scripts its answers,
// reads its call log and registers it in a settings store.
#ifndef QUENTA_TESTS_FAKES_J2534_FAKE_DRIVER_H
#define QUENTA_TESTS_FAKES_J2534_FAKE_DRIVER_H

#include <cstdint>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/dynamic_library.h"
#include "platform/j2534.h"
#include "platform/settings_store.h"
#include "tests/support/kline.h"

class CJ2534FakeDriver {
public:
    // The full library and one that lacks PassThruIoctl (absolute paths, set by the build).
    static std::string LibraryPath() { return J2534_FAKE_PATH; }
    static std::string LibraryWithoutIoctlPath() { return J2534_FAKE_NOIOCTL_PATH; }

    explicit CJ2534FakeDriver(const std::string& path = LibraryPath()) {
        if (!m_Library.Load(path))
            throw std::runtime_error("cannot load " + path + ": " + m_Library.LastError());
        m_Reset = Bind<void (*)()>("FakeJ2534_Reset");
        m_PushRead = Bind<PushReadFn>("FakeJ2534_PushRead");
        m_SetIdleRead = Bind<PushReadFn>("FakeJ2534_SetIdleRead");
        m_PushResult = Bind<void (*)(const char*, long)>("FakeJ2534_PushResult");
        m_SetChannelId = Bind<void (*)(unsigned long)>("FakeJ2534_SetChannelId");
        m_SetKeyBytes = Bind<void (*)(unsigned char, unsigned char)>("FakeJ2534_SetKeyBytes");
        m_SetAutoAnswer = Bind<void (*)(int)>("FakeJ2534_SetAutoAnswer");
        m_SetLogging = Bind<void (*)(int)>("FakeJ2534_SetLogging");
        m_SetReadDelayMs = Bind<void (*)(unsigned)>("FakeJ2534_SetReadDelayMs");
        m_SetLastError = Bind<void (*)(const char*)>("FakeJ2534_SetLastError");
        m_CallCount = Bind<unsigned long (*)()>("FakeJ2534_CallCount");
        m_GetLog = Bind<unsigned long (*)(char*, unsigned long)>("FakeJ2534_GetLog");
        Reset();
    }

    void Reset() { m_Reset(); }

    // One read that returns a message with these bytes; the last byte is marked as checksum when
    // withChecksum.
    void PushAnswer(const std::vector<std::uint8_t>& bytes, unsigned long rxStatus = 0,
                    bool withChecksum = true) {
        const unsigned long extra = withChecksum && !bytes.empty() ? bytes.size() - 1 : 0;
        m_PushRead(STATUS_NOERROR, 1, rxStatus, bytes.data(), bytes.size(), extra);
    }
    // A KWP message from addresses and data: 0x80|n header (or a length byte when n > 63), checksum appended.
    static std::vector<std::uint8_t> Kwp(std::uint8_t target, std::uint8_t source,
                                         const std::vector<std::uint8_t>& data) {
        std::vector<std::uint8_t> bytes;
        if (data.size() <= 63) {
            bytes = {static_cast<std::uint8_t>(0x80 | data.size()), target, source};
        } else {
            bytes = {0x80, target, source, static_cast<std::uint8_t>(data.size())};
        }
        bytes.insert(bytes.end(), data.begin(), data.end());
        return testkline::WithSum(std::move(bytes));
    }
    // A read that fails with a status (ERR_BUFFER_EMPTY: silence), or status 0 without a message.
    void PushReadStatus(long status) { m_PushRead(status, 0, 0, nullptr, 0, 0); }
    // What reads return once the script is used up (default: ERR_BUFFER_EMPTY).
    void SetIdleAnswer(const std::vector<std::uint8_t>& bytes, unsigned long rxStatus = 0) {
        m_SetIdleRead(STATUS_NOERROR, 1, rxStatus, bytes.data(), bytes.size(),
                      bytes.empty() ? 0 : bytes.size() - 1);
    }
    // The next call of a function returns this status (queued per function name).
    void PushResult(const std::string& function, long status) { m_PushResult(function.c_str(), status); }
    void SetChannelId(unsigned long id) { m_SetChannelId(id); }
    void SetKeyBytes(std::uint8_t key1, std::uint8_t key2) { m_SetKeyBytes(key1, key2); }
    // Every written request is answered positively at once (addresses swapped, service | 0x40, rest echoed).
    void SetAutoAnswer(bool on) { m_SetAutoAnswer(on ? 1 : 0); }
    void SetLogging(bool on) { m_SetLogging(on ? 1 : 0); }
    void SetReadDelayMs(unsigned ms) { m_SetReadDelayMs(ms); }
    // The text PassThruGetLastError gives (at most 79 characters).
    void SetLastError(const std::string& text) { m_SetLastError(text.c_str()); }
    unsigned long CallCount() const { return m_CallCount(); }

    std::vector<std::string> Log() const {
        const unsigned long size = m_GetLog(nullptr, 0);
        std::string text(size + 1, '\0');
        m_GetLog(text.data(), text.size());
        text.resize(size);
        std::vector<std::string> lines;
        std::istringstream in(text);
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }

    // Registers a library under SOFTWARE\KTW\Quenta\PassThruDevice\<vendor>\Devices\<device>;
    // returns {vendor key, device key}.
    static std::pair<std::string, std::string> Register(platform::CSettingsStore& store,
                                                        const std::string& library,
                                                        const std::string& vendor = "FakeVendor",
                                                        const std::string& device = "FakeBox",
                                                        const std::string& protocols = "ISO14230, ISO9141") {
        const std::string vendorKey = std::string("SOFTWARE\\KTW\\Quenta\\PassThruDevice\\") + vendor;
        const std::string deviceKey = vendorKey + "\\Devices\\" + device;
        store.SetU32(vendorKey, "Id", 0x4B54);
        store.SetString(vendorKey, "Name", "Fake Vendor");
        store.SetU32(deviceKey, "DeviceId", 1);
        store.SetString(deviceKey, "Name", "Fake Box");
        store.SetString(deviceKey, "ProtocolsSupported", protocols);
        store.SetString(deviceKey, "ConfigApplication", "");
        store.SetString(deviceKey, "FunctionLibrary", library);
        return {vendorKey, deviceKey};
    }

private:
    using PushReadFn = void (*)(long, unsigned long, unsigned long, const unsigned char*, unsigned long,
                                unsigned long);
    template <typename F>
    F Bind(const char* name) {
        F f = m_Library.Function<F>(name);
        if (f == nullptr) throw std::runtime_error(std::string("fake library lacks ") + name);
        return f;
    }

    platform::CDynamicLibrary m_Library;
    void (*m_Reset)() = nullptr;
    PushReadFn m_PushRead = nullptr;
    PushReadFn m_SetIdleRead = nullptr;
    void (*m_PushResult)(const char*, long) = nullptr;
    void (*m_SetChannelId)(unsigned long) = nullptr;
    void (*m_SetKeyBytes)(unsigned char, unsigned char) = nullptr;
    void (*m_SetAutoAnswer)(int) = nullptr;
    void (*m_SetLogging)(int) = nullptr;
    void (*m_SetReadDelayMs)(unsigned) = nullptr;
    void (*m_SetLastError)(const char*) = nullptr;
    unsigned long (*m_CallCount)() = nullptr;
    unsigned long (*m_GetLog)(char*, unsigned long) = nullptr;
};

#endif  // QUENTA_TESTS_FAKES_J2534_FAKE_DRIVER_H

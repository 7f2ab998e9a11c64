// The delivered libzeph32.so through its exported functions only, loaded as a host loads it.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "passthru/box_commands.h"
#include "passthru/port_settings.h"
#include "passthru/zeph32_vendor.h"
#include "platform/j2534.h"
#include "platform/pseudo_terminal.h"
#include "platform/settings_store.h"
#include "platform/stream_io.h"
#include "tests/passthru/scripted_box.h"
#include "tests/support/settings_root.h"

namespace {

class ApiTest : public testing::Test {
protected:
    void SetUp() override {
        const char* bin = std::getenv("QUENTA_BIN_DIR");
        ASSERT_NE(bin, nullptr) << "QUENTA_BIN_DIR not set";
        // A fresh load per test: the library-wide state starts from its defaults.
        handle = dlopen((std::string(bin) + "/libzeph32.so").c_str(), RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(handle, nullptr) << dlerror();
        Connect = Bind<PTCONNECT>("PassThruConnect");
        Disconnect = Bind<PTDISCONNECT>("PassThruDisconnect");
        ReadMsgs = Bind<PTREADMSGS>("PassThruReadMsgs");
        WriteMsgs = Bind<PTWRITEMSGS>("PassThruWriteMsgs");
        ReadVersion = Bind<PTREADVERSION>("PassThruReadVersion");
        GetLastError = Bind<PTGETLASTERROR>("PassThruGetLastError");
        Ioctl = Bind<PTIOCTL>("PassThruIoctl");
        SetVoltage = Bind<PTSETPROGRAMMINGVOLTAGE>("PassThruSetProgrammingVoltage");
    }
    void TearDown() override {
        if (handle != nullptr) dlclose(handle);
    }
    template <typename F>
    F Bind(const char* name) {
        void* p = dlsym(handle, name);
        EXPECT_NE(p, nullptr) << name;
        return reinterpret_cast<F>(p);
    }
    std::string LastError() {
        char text[80] = {};
        EXPECT_EQ(GetLastError(text), 0);
        return text;
    }
    void UsePort(const std::string& port) {
        ASSERT_TRUE(platform::CSettingsStore::User().SetString(zeph::kSettingsKey, "ComPort", port));
        ASSERT_TRUE(platform::CSettingsStore::User().SetU32(zeph::kSettingsKey, "BaudRate", 57600));
    }
    long Extended(bool on) {
        unsigned char flag = on ? 1 : 0;
        SBYTE_ARRAY in{1, &flag};
        return Ioctl(0, IOCTL_EXTENDED_ERRORS, &in, nullptr);
    }

    CTestSettingsRoot root;
    void* handle = nullptr;
    PTCONNECT Connect = nullptr;
    PTDISCONNECT Disconnect = nullptr;
    PTREADMSGS ReadMsgs = nullptr;
    PTWRITEMSGS WriteMsgs = nullptr;
    PTREADVERSION ReadVersion = nullptr;
    PTGETLASTERROR GetLastError = nullptr;
    PTIOCTL Ioctl = nullptr;
    PTSETPROGRAMMINGVOLTAGE SetVoltage = nullptr;
};

TEST_F(ApiTest, ExportsTheTwelveFunctionsAndHidesTheRest) {
    for (const char* name : {"PassThruConnect", "PassThruDisconnect", "PassThruReadMsgs", "PassThruWriteMsgs",
                             "PassThruStartPeriodicMsg", "PassThruStopPeriodicMsg", "PassThruStartMsgFilter",
                             "PassThruStopMsgFilter", "PassThruSetProgrammingVoltage", "PassThruReadVersion",
                             "PassThruGetLastError", "PassThruIoctl"}) {
        EXPECT_NE(dlsym(handle, name), nullptr) << name;
    }
    for (const char* name : {"QuentaSetupDeviceFill", "QuentaSetupDeviceSave", "QuentaSetupDeviceCommand",
                             "QuentaSetupDeviceLabels"}) {
        EXPECT_NE(dlsym(handle, name), nullptr) << name;
    }
    // Internal code stays private to the library.
    EXPECT_EQ(dlsym(handle, "_Z13NextChannelIdv"), nullptr);
    EXPECT_EQ(dlsym(handle, "_ZN14CBoxLinkDevice7ConnectEjjjjjPj"), nullptr);
}

TEST_F(ApiTest, VersionsBeforeAnyConnect) {
    char firmware[80] = "x", dll[80] = {}, api[80] = {};
    ASSERT_EQ(ReadVersion(firmware, dll, api), 0);
    EXPECT_STREQ(firmware, "");
    EXPECT_STREQ(dll, "01.00");
    EXPECT_STREQ(api, "02.02");
    EXPECT_EQ(ReadVersion(nullptr, dll, api), ERR_NULL_PARAMETER);
    EXPECT_EQ(LastError(), "NULL pointer supplied where a valid pointer is required.");
}

TEST_F(ApiTest, LastErrorRules) {
    EXPECT_EQ(LastError(), "Function call successful.");
    EXPECT_EQ(GetLastError(nullptr), ERR_NULL_PARAMETER);
    EXPECT_EQ(LastError(), "Function call successful.");  // its own null is not stored

    unsigned char byte = 1;
    SBYTE_ARRAY none{0, &byte};
    EXPECT_EQ(Ioctl(0, IOCTL_EXTENDED_ERRORS, &none, nullptr), ERR_INVALID_IOCTL_VALUE);
    EXPECT_EQ(LastError(), "Invalid value for Ioctrl parameter.");
    EXPECT_EQ(Ioctl(0, IOCTL_EXTENDED_ERRORS, nullptr, nullptr), ERR_NULL_PARAMETER);
    SBYTE_ARRAY nullBytes{1, nullptr};
    EXPECT_EQ(Ioctl(0, IOCTL_EXTENDED_ERRORS, &nullBytes, nullptr), ERR_NULL_PARAMETER);

    // Success does not clear the stored failure.
    char firmware[80], dll[80], api[80];
    ASSERT_EQ(ReadVersion(firmware, dll, api), 0);
    EXPECT_EQ(LastError(), "NULL pointer supplied where a valid pointer is required.");

    EXPECT_EQ(Ioctl(0, 0x20027, nullptr, nullptr), ERR_NOT_SUPPORTED);
    EXPECT_EQ(Ioctl(0, READ_VBATT, nullptr, nullptr), ERR_DEVICE_NOT_CONNECTED);
    EXPECT_EQ(LastError(), "Device not connected to PC.");
    EXPECT_EQ(ReadMsgs(1, nullptr, nullptr, 0), ERR_DEVICE_NOT_CONNECTED);
    EXPECT_EQ(Disconnect(1), ERR_DEVICE_NOT_CONNECTED);
    EXPECT_EQ(SetVoltage(15, 5000), ERR_DEVICE_NOT_CONNECTED);
    unsigned long channel;
    EXPECT_EQ(Connect(ISO14230, 0, nullptr), ERR_NULL_PARAMETER);
    (void)channel;
}

TEST_F(ApiTest, WholeCodeOrLowWord) {
    UsePort(root.Folder() + "/no-such-port");
    unsigned long channel = 0;
    EXPECT_EQ(Connect(ISO14230, 0, &channel), ERR_FAILED);
    EXPECT_EQ(LastError(), "Cannot open communication port.");
    ASSERT_EQ(Extended(true), 0);
    EXPECT_EQ(static_cast<unsigned long>(Connect(ISO14230, 0, &channel)), ERR_ORG_PORT_OPEN_FAILED);
    EXPECT_EQ(LastError(), "Cannot open communication port.");
    ASSERT_EQ(Extended(false), 0);
    EXPECT_EQ(Connect(ISO14230, 0, &channel), ERR_FAILED);
}

TEST_F(ApiTest, PortSearchTakesFurtherPorts) {
    CScriptedBox box;
    ASSERT_TRUE(box.Start());
    // The configured port is missing; a USB transport at the box's line answers as the further port.
    UsePort(root.Folder() + "/no-such-port");
    ASSERT_TRUE(platform::CSettingsStore::User().SetString(zeph::kSettingsKey, "UsbPath", box.Path()));
    unsigned char count[4] = {1, 0, 0, 0};
    SBYTE_ARRAY search{4, count};
    SBYTE_ARRAY shortSearch{3, count};
    EXPECT_EQ(Ioctl(0, IOCTL_SET_PORT_SEARCH, &shortSearch, nullptr), ERR_INVALID_IOCTL_VALUE);
    unsigned long channel = 0;
    ASSERT_EQ(Ioctl(0, IOCTL_SET_PORT_SEARCH, &search, nullptr), 0);
    ASSERT_EQ(Connect(ISO14230, 0, &channel), 0);
    std::string stored;
    platform::CSettingsStore::User().GetString(zeph::kSettingsKey, "ComPort", stored);
    EXPECT_EQ(stored, "USB");
    EXPECT_EQ(Disconnect(channel), 0);
}

TEST_F(ApiTest, ConnectOnceDisconnectByChannel) {
    CScriptedBox box;
    ASSERT_TRUE(box.Start());
    UsePort(box.Path());
    unsigned long channel = 0, second = 0;
    ASSERT_EQ(Connect(ISO14230, 0, &channel), 0);
    EXPECT_EQ(Connect(ISO14230, 0, &second), ERR_CHANNEL_IN_USE);
    EXPECT_EQ(Disconnect(channel + 1), ERR_INVALID_CHANNEL_ID);
    unsigned char all[4] = {0xFF, 0xFF, 0xFF, 0xFF};
    SBYTE_ARRAY mask{4, all};
    EXPECT_EQ(Ioctl(channel, IOCTL_SET_RXSTATUS_MASK, &mask, nullptr), 0);
    EXPECT_EQ(Ioctl(channel, 6, nullptr, nullptr), ERR_INVALID_IOCTL_ID);
    char firmware[80], dll[80], api[80];
    ASSERT_EQ(ReadVersion(firmware, dll, api), 0);
    EXPECT_STREQ(firmware, "BOX 1.00");
    EXPECT_EQ(Disconnect(channel), 0);
    EXPECT_EQ(Disconnect(channel), ERR_DEVICE_NOT_CONNECTED);
    EXPECT_EQ(Ioctl(channel, 6, nullptr, nullptr), ERR_DEVICE_NOT_CONNECTED);
}

// A plain ERR_FAILED from the box (no extended cause) still has a description.
TEST_F(ApiTest, PlainFailureHasTheUndefinedErrorText) {
    CScriptedBox box;
    ASSERT_TRUE(box.Start());
    UsePort(box.Path());
    box.SetHandler(CScriptedBox::Refusing(::box::kCmdSetConfig, ERR_FAILED));
    unsigned long channel = 0;
    ASSERT_EQ(Connect(ISO14230, 0, &channel), 0);
    SCONFIG config{DATA_RATE, 10400};
    SCONFIG_LIST list{1, &config};
    EXPECT_EQ(Ioctl(channel, SET_CONFIG, &list, nullptr), ERR_FAILED);
    EXPECT_EQ(LastError(), "Undefined error.");
    EXPECT_EQ(Disconnect(channel), 0);
    box.Stop();
}

TEST_F(ApiTest, BoxSessionOpensAndCloses) {
    CScriptedBox box;
    ASSERT_TRUE(box.Start());
    UsePort(box.Path());
    std::uint32_t out[2] = {7, 7};
    int any = 0;
    EXPECT_EQ(Ioctl(0, IOCTL_OPEN_BOX_SESSION, nullptr, out), ERR_NULL_PARAMETER);
    ASSERT_EQ(Ioctl(0, IOCTL_OPEN_BOX_SESSION, &any, out), 0);
    EXPECT_EQ(out[0], 0u);
    EXPECT_NE(out[1], 0u);
    EXPECT_EQ(box.Count(0x20), 1);
    EXPECT_EQ(Ioctl(0, IOCTL_OPEN_BOX_SESSION, &any, out), ERR_CHANNEL_IN_USE);
    std::uint32_t a = 5, result = 9;
    ASSERT_EQ(Ioctl(out[1], IOCTL_CLOSE_BOX_SESSION, &a, &result), 0);
    EXPECT_EQ(result, 0u);
    EXPECT_EQ(box.Count(0x2F), 1);
    EXPECT_EQ(Ioctl(out[1], IOCTL_CLOSE_BOX_SESSION, &a, &result), ERR_DEVICE_NOT_CONNECTED);
}

TEST_F(ApiTest, UnloadWhileConnectedEndsEveryThread) {
    CScriptedBox box;
    ASSERT_TRUE(box.Start());
    UsePort(box.Path());
    unsigned long channel = 0;
    ASSERT_EQ(Connect(ISO14230, 0, &channel), 0);
    PASSTHRU_MSG msg{};
    msg.ProtocolID = ISO14230;
    msg.DataSize = 2;
    msg.Data[0] = 0x01;
    msg.Data[1] = 0x3E;
    unsigned long id = 0;
    auto start = reinterpret_cast<PTSTARTPERIODICMSG>(dlsym(handle, "PassThruStartPeriodicMsg"));
    ASSERT_EQ(start(channel, &msg, &id, 10), 0);
    // The watchdog fails the program if unloading hangs.
    ASSERT_EQ(dlclose(handle), 0);
    handle = nullptr;
}

// A connect that waits for a silent box (about 25 s) does not hold up the unload: it is ended at
// once and the library unloads while the box still says nothing.
TEST_F(ApiTest, UnloadDuringAConnectToASilentBoxEndsTheConnect) {
    platform::CPseudoTerminal silent;
    ASSERT_TRUE(silent.Open());
    UsePort(silent.SlavePath());
    long result = 0;
    std::thread connecting([&] {
        unsigned long channel = 0;
        result = Connect(ISO14230, 0, &channel);
    });
    // The connect has begun once its first bytes reach the box's side of the line.
    EXPECT_EQ(platform::WaitReadable(silent.MasterFd(), 10000), platform::StreamWait::kReadable);
    std::atomic<bool> unloaded{false};
    std::thread unloading([&] {
        dlclose(handle);
        unloaded = true;
    });
    // Bounded only for the failing case: hanging up the line then ends the connect.
    for (int i = 0; i < 1000 && !unloaded; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    const bool unloadedWhileSilent = unloaded;
    silent.Close();
    unloading.join();
    connecting.join();
    handle = nullptr;
    EXPECT_TRUE(unloadedWhileSilent);
    EXPECT_NE(result, 0);
}

}  // namespace

// The device set-up page of libzeph32.so in the option sheet's interface
// page: the technician picks the box's port and a link rate, confirms the
// sheet, and the next connection reaches boxsim through them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "core/session/command_ids.h"
#include "core/session/settings_keys.h"
#include "core/ui/test_events.h"
#include "platform/settings_store.h"
#include "tests/support/program_test.h"
#include "tests/support/settings_root.h"

using testaction::Await;

namespace fs = std::filesystem;

namespace {

class SetupPageE2E : public e2e::ProgramTest {
protected:
    void SetUp() override {
        ProgramTest::SetUp();
        if (HasFatalFailure()) return;
        // Each test starts without the port settings, USB path and interface choice of the one before.
        UserRoot().DeleteKey(kZeph32SettingsKey);
        UserRoot().DeleteKey(kSettingsKey);
    }
    // The harness points the user root at its private folder for this process and the program.
    static platform::CSettingsStore& UserRoot() { return platform::CSettingsStore::User(); }
    static std::string Artifact(const std::string& name) {
        const char* screen = std::getenv("QUENTA_SCREEN");
        return e2e::ArtifactPath(name + "_" + (screen ? screen : "screen") + ".png");
    }
    // Options, the choices on the set-up page, OK; then the engine is identified over the saved port.
    static e2e::QuentaRun PickAndConnect(const std::string& picks, const std::string& shot) {
        return e2e::RunQuenta(Await(testevent::kMainMenuOpened) + ";" + testaction::Menu(ID_TOOL_OPTION) +
                              ";" + Await(testevent::kDeviceSetupPage) + ";settle;" + picks +
                              ";settle;rootshot:" + shot + ";dialog:ok;" +
                              Await(testevent::kDeviceSetupSaved) +
                              ";settle;click:Start diagnosis;click:Engine;" + Await(testevent::kEcuOpened) +
                              ";" + Await(testevent::kFrameNumberAsked) + ";awaitdialog;dialog:cancel;" +
                              Await(testevent::kFrameNumberKept) + ";settle;close");
    }
};

// The box's USB socket is present, so "USB" is offered; the stored port is
// COM3 with a rate outside the list. The rate is picked first: choosing USB
// disables the rate list, and both are saved.
TEST_F(SetupPageE2E, TheUsbPortAndARatePickedOnThePageAreUsedByTheNextConnection) {
    StartBox({}, true);
    if (HasFatalFailure()) return;
    ASSERT_TRUE(UserRoot().SetString(kZeph32SettingsKey, "ComPort", "COM3"));
    ASSERT_TRUE(UserRoot().SetU32(kZeph32SettingsKey, "BaudRate", 4800));
    const std::string shot = Artifact("e2e_setup_page_usb");
    const e2e::QuentaRun r = PickAndConnect("label:1002;label:1003;select:1001:1;select:1000:0", shot);
    EXPECT_EQ(e2e::EndProblems(r), "") << r.Output;
    // One label per row, in the user's language: the page's own, not the library's again.
    EXPECT_TRUE(r.Has(testevent::Line(testevent::Label(1002, "(none)")))) << r.Output;
    EXPECT_TRUE(r.Has(testevent::Line(testevent::Label(1003, "(none)")))) << r.Output;
    EXPECT_TRUE(
        r.Has("quenta: device setup page ports USB,COM1,COM2,COM3,COM4; rates 9600 bps,19200 bps,38400 "
              "bps,57600 bps; selected COM3, none; baud list enabled"))
        << r.Output;
    EXPECT_TRUE(r.Has(testevent::Line(testevent::Selected(1001, 1)))) << r.Output;
    EXPECT_TRUE(r.Has(testevent::Line(testevent::Selected(1000, 0)))) << r.Output;
    EXPECT_TRUE(r.Has("quenta: device setup saved USB, 19200 bps: 0")) << r.Output;
    EXPECT_TRUE(r.Has(testevent::Line(testevent::kEcuOpened))) << r.Output;
    EXPECT_TRUE(fs::exists(shot));
    EXPECT_EQ(StoredComPort(), "USB");
    EXPECT_EQ(StoredBaudRate(), 19200u);
    // Start diagnosis connects once per system; every connect asks for the saved rate.
    EXPECT_GE(box_.CountLog({"connected, protocol 4, link baud 19200"}), 1u);
    EXPECT_EQ(box_.CountLog({"connected, protocol"}), box_.CountLog({"link baud 19200"}));
}

// The box's pseudo-terminal is stored: it is its own entry beside COM1 to
// COM4, so it can be picked again after another port was tried; the new rate
// reaches the box with the connect command.
TEST_F(SetupPageE2E, TheStoredPseudoTerminalStaysAnEntryAndTheNewRateReachesTheBox) {
    StartBox();
    if (HasFatalFailure()) return;
    const std::string pty = box_.PortPath();
    const std::string shot = Artifact("e2e_setup_page_pty");
    const e2e::QuentaRun r = PickAndConnect("select:1000:1;select:1001:2;select:1000:4", shot);
    EXPECT_EQ(e2e::EndProblems(r), "") << r.Output;
    EXPECT_TRUE(r.Has("quenta: device setup page ports COM1,COM2,COM3,COM4," + pty +
                      "; rates 9600 bps,19200 bps,38400 bps,57600 bps; selected " + pty +
                      ", 57600 bps; baud list enabled"))
        << r.Output;
    EXPECT_TRUE(r.Has("quenta: device setup saved " + pty + ", 38400 bps: 0")) << r.Output;
    EXPECT_TRUE(r.Has(testevent::Line(testevent::kEcuOpened))) << r.Output;
    EXPECT_EQ(StoredComPort(), pty);
    EXPECT_EQ(StoredBaudRate(), 38400u);
    EXPECT_GE(box_.CountLog({"connected, protocol 4, link baud 38400"}), 1u);
    EXPECT_EQ(box_.CountLog({"connected, protocol"}), box_.CountLog({"link baud 38400"}));
}

// The stored interface is no longer registered: the page shows the device
// list; choosing Zeph32 there brings its set-up page, whose choice is saved
// with the interface.
TEST_F(SetupPageE2E, ChoosingTheInterfaceInTheListBringsItsPage) {
    StartBox();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(
        UserRoot().SetString(kSettingsKey, "VendorPath", "SOFTWARE\\KTW\\Quenta\\PassThruDevice\\Gone"));
    ASSERT_TRUE(UserRoot().SetString(kSettingsKey, "DevicePath",
                                     "SOFTWARE\\KTW\\Quenta\\PassThruDevice\\Gone\\Devices\\X"));
    const std::string pty = box_.PortPath();
    const std::string shot = Artifact("e2e_setup_page_chosen");
    const e2e::QuentaRun r =
        e2e::RunQuenta(Await(testevent::kInterfaceOpenResult) + ";" + testaction::Menu(ID_TOOL_OPTION) +
                       ";awaitdialog;select:1007:0;" + Await(testevent::kDeviceSetupPage) +
                       ";settle;select:1001:1;settle;rootshot:" + shot + ";dialog:ok;" +
                       Await(testevent::kDeviceSetupSaved) + ";settle;close");
    EXPECT_EQ(e2e::EndProblems(r), "") << r.Output;
    EXPECT_TRUE(r.Has(testevent::Line(testevent::InterfaceList(false, 1, -1)))) << r.Output;
    EXPECT_TRUE(r.Has("quenta: device setup page ports COM1,COM2,COM3,COM4," + pty)) << r.Output;
    EXPECT_TRUE(r.Has("quenta: device setup saved " + pty + ", 19200 bps: 0")) << r.Output;
    EXPECT_TRUE(r.Has(testevent::Line(testevent::Dialog(false)))) << r.Output;
    std::string device;
    UserRoot().GetString(kSettingsKey, "DevicePath", device);
    EXPECT_EQ(device, "SOFTWARE\\KTW\\Quenta\\PassThruDevice\\Zeph32\\Devices\\Box");
    EXPECT_EQ(StoredComPort(), pty);
    EXPECT_EQ(StoredBaudRate(), 19200u);
}

// Cancel keeps the settings whatever was picked.
TEST_F(SetupPageE2E, CancelSavesNothing) {
    StartBox();
    if (HasFatalFailure()) return;
    const e2e::QuentaRun r = e2e::RunQuenta(
        Await(testevent::kMainMenuOpened) + ";" + testaction::Menu(ID_TOOL_OPTION) + ";" +
        Await(testevent::kDeviceSetupPage) + ";settle;select:1000:0;select:1001:0;dialog:cancel;" +
        Await(testevent::kDeviceSetupCancelled) + ";settle;close");
    EXPECT_EQ(e2e::EndProblems(r), "") << r.Output;
    EXPECT_FALSE(r.Has(testevent::kDeviceSetupSaved)) << r.Output;
    EXPECT_EQ(StoredComPort(), box_.PortPath());
    EXPECT_EQ(StoredBaudRate(), 57600u);
}

}  // namespace

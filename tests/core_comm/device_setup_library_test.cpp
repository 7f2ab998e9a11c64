#include "core/comm/device_setup_library.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/settings_store.h"
#include "tests/support/j2534_fake/j2534_fake_driver.h"
#include "tests/support/settings_root.h"

namespace {

std::string Zeph32() {
    const char* bin = std::getenv("QUENTA_BIN_DIR");
    return bin != nullptr ? std::string(bin) + "/libzeph32.so" : std::string();
}

std::string ElmLink() {
    const char* bin = std::getenv("QUENTA_BIN_DIR");
    return bin != nullptr ? std::string(bin) + "/libelmlink.so" : std::string();
}

class DeviceSetupLibraryTest : public ::testing::Test {
protected:
    platform::CSettingsStore& User() { return platform::CSettingsStore::User(); }
    CTestSettingsRoot root;
    CDeviceSetupLibrary page;
};

TEST_F(DeviceSetupLibraryTest, TheLibrarysPageIsFilledWithItsEnglishLabels) {
    ASSERT_TRUE(User().SetString(kZeph32SettingsKey, "ComPort", "/dev/pts/7"));
    ASSERT_TRUE(User().SetU32(kZeph32SettingsKey, "BaudRate", 19200));
    ASSERT_TRUE(page.Open(Zeph32(), "ENU"));
    EXPECT_EQ(page.PortLabel(), "Communication port");
    EXPECT_EQ(page.BaudLabel(), "Baud rate");
    ASSERT_EQ(page.Page().PortCount, 5u);
    EXPECT_STREQ(page.Page().PortNames[4], "/dev/pts/7");
    EXPECT_EQ(page.Page().SelectedPort, 4);
    EXPECT_EQ(page.Page().SelectedBaud, 1);
    ASSERT_TRUE(page.Open(Zeph32(), "DEU"));
    EXPECT_EQ(page.PortLabel(), "Kommunikationsport");
}

TEST_F(DeviceSetupLibraryTest, OkSavesTheChoiceAndCancelLeavesTheSettings) {
    ASSERT_TRUE(User().SetString(kZeph32SettingsKey, "ComPort", "/dev/pts/7"));
    ASSERT_TRUE(User().SetU32(kZeph32SettingsKey, "BaudRate", 4800));
    ASSERT_TRUE(page.Open(Zeph32(), "ENU"));
    EXPECT_EQ(page.Page().SelectedBaud, -1);
    page.SelectPort(1);  // COM2
    page.Cancel();
    EXPECT_EQ(StoredComPort(), "/dev/pts/7");
    // The rate outside the list has no entry: without a rate chosen nothing is saved.
    EXPECT_NE(page.Ok(), 0);
    EXPECT_EQ(StoredComPort(), "/dev/pts/7");
    EXPECT_EQ(StoredBaudRate(), 4800u);
    page.SelectPort(4);
    page.SelectBaud(2);
    EXPECT_EQ(page.Ok(), 0);
    EXPECT_EQ(StoredComPort(), "/dev/pts/7");
    EXPECT_EQ(StoredBaudRate(), 38400u);
    // A choice outside the list is no choice: nothing is saved.
    page.SelectPort(9);
    EXPECT_EQ(page.Page().SelectedPort, -1);
    EXPECT_NE(page.Ok(), 0);
    EXPECT_EQ(StoredComPort(), "/dev/pts/7");
}

TEST_F(DeviceSetupLibraryTest, ChoosingUsbDisablesTheBaudList) {
    ASSERT_TRUE(User().SetString(kZeph32SettingsKey, "UsbPath", "/dev/null"));
    ASSERT_TRUE(User().SetString(kZeph32SettingsKey, "ComPort", "COM1"));
    ASSERT_TRUE(page.Open(Zeph32(), "ENU"));
    ASSERT_STREQ(page.Page().PortNames[0], "USB");
    EXPECT_TRUE(page.Page().BaudEnabled);
    page.SelectPort(0);
    EXPECT_FALSE(page.Page().BaudEnabled);
    page.SelectPort(2);
    EXPECT_TRUE(page.Page().BaudEnabled);
}

// A typed port becomes one entry of the page, replaced by the next typing, and the library hears
// of it (a host:port has no serial rate); a name already listed is chosen instead of added.
TEST_F(DeviceSetupLibraryTest, ATypedPortIsOneEntryTheLibraryHearsOf) {
    ASSERT_TRUE(page.Open(ElmLink(), "ENU"));
    ASSERT_TRUE(page.CanTypePort());
    const unsigned long listed = page.Page().PortCount;
    ASSERT_GE(listed, 1u);
    ASSERT_LT(listed, static_cast<unsigned long>(ZEPH32_SETUP_MAX_PORTS));
    const std::string first = page.Page().PortNames[0];

    ASSERT_TRUE(page.TypePort("192.168.0.10:35000"));
    EXPECT_EQ(page.Page().PortCount, listed + 1);
    EXPECT_EQ(page.Page().SelectedPort, static_cast<long>(listed));
    EXPECT_STREQ(page.Page().PortNames[listed], "192.168.0.10:35000");
    EXPECT_EQ(page.Page().PortIndex[listed], static_cast<unsigned long>(ZEPH32_SETUP_PATH_ENTRY));
    EXPECT_FALSE(page.Page().BaudEnabled);

    ASSERT_TRUE(page.TypePort("/dev/rfcomm0"));
    EXPECT_EQ(page.Page().PortCount, listed + 1);
    EXPECT_STREQ(page.Page().PortNames[listed], "/dev/rfcomm0");
    EXPECT_TRUE(page.Page().BaudEnabled);

    ASSERT_TRUE(page.TypePort(first));
    EXPECT_EQ(page.Page().PortCount, listed + 1);
    EXPECT_EQ(page.Page().SelectedPort, 0);

    EXPECT_FALSE(page.TypePort(""));
    EXPECT_FALSE(page.TypePort(std::string(ZEPH32_SETUP_PORT_NAME, 'x')));
    EXPECT_EQ(page.Page().SelectedPort, 0);
}

TEST_F(DeviceSetupLibraryTest, ALibraryWithoutADeviceTestTakesNoTypedPort) {
    ASSERT_TRUE(User().SetString(kZeph32SettingsKey, "ComPort", "COM1"));
    ASSERT_TRUE(page.Open(Zeph32(), "ENU"));
    EXPECT_FALSE(page.CanTest());
    EXPECT_FALSE(page.CanTypePort());
    const unsigned long listed = page.Page().PortCount;
    EXPECT_FALSE(page.TypePort("/dev/ttyUSB3"));
    EXPECT_EQ(page.Page().PortCount, listed);
    std::string report = "old";
    EXPECT_EQ(page.Test(report), -1);
    EXPECT_EQ(report, "");
}

TEST_F(DeviceSetupLibraryTest, ALibraryWithoutAPageOrAPathThatIsNotAbsoluteShowsNone) {
    EXPECT_FALSE(page.Open(CJ2534FakeDriver::LibraryPath(), "ENU"));
    EXPECT_FALSE(page.IsOpen());
    EXPECT_FALSE(page.Open("libzeph32.so", "ENU"));
    EXPECT_FALSE(page.Open("", "ENU"));
    EXPECT_FALSE(page.Open("/nonexistent/libzeph32.so", "ENU"));
    // Without a page the commands do nothing.
    page.SelectPort(0);
    page.Cancel();
    EXPECT_EQ(page.Ok(), 0);
    EXPECT_FALSE(User().KeyExists(kZeph32SettingsKey));
}

}  // namespace

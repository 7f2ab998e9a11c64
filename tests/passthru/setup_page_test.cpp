#include "passthru/setup_page.h"

#include <gtest/gtest.h>

#include <string>

#include "passthru/port_settings.h"
#include "platform/j2534.h"
#include "platform/settings_store.h"
#include "tests/passthru/test_settings.h"

namespace {

std::string Ports(const ZEPH32_SETUP_PAGE& page) {
    std::string out;
    for (unsigned long i = 0; i < page.PortCount; ++i) out += std::string(page.PortNames[i]) + ";";
    return out;
}

TEST(SetupPage, NewKeyGetsDefaultsWritten) {
    CTestSettingsRoot root;
    ZEPH32_SETUP_PAGE page;
    ASSERT_EQ(zeph::FillSetupPage(&page), 0);
    EXPECT_EQ(Ports(page), "COM1;COM2;COM3;COM4;");
    EXPECT_EQ(page.SelectedPort, 0);
    EXPECT_EQ(page.SelectedBaud, 3);
    EXPECT_STREQ(page.BaudTexts[0], "9600 bps");
    EXPECT_EQ(page.BaudRates[3], 57600u);
    EXPECT_TRUE(page.BaudEnabled);
    std::string port;
    EXPECT_TRUE(platform::CSettingsStore::User().GetString(zeph::kSettingsKey, "ComPort", port));
    EXPECT_EQ(port, "COM1");
    EXPECT_EQ(zeph::FillSetupPage(nullptr), ERR_NULL_PARAMETER);
}

TEST(SetupPage, StoredValuesSelectEntries) {
    CTestSettingsRoot root;
    platform::CSettingsStore& store = platform::CSettingsStore::User();
    struct Case {
        const char* port;
        std::uint32_t baud;
        const char* ports;
        long selectedPort, selectedBaud;
        int baudEnabled;
    } cases[] = {
        {"COM2", 19200, "COM1;COM2;COM3;COM4;", 1, 1, 1},
        // A stored USB port stays in the list even without a box, with the baud list disabled.
        {"USB", 9600, "USB;COM1;COM2;COM3;COM4;", 0, 0, 0},
        // A rate outside the table leaves the baud list without a selection.
        {"COM3", 4800, "COM1;COM2;COM3;COM4;", 2, -1, 1},
        {"/dev/pts/9", 57600, "COM1;COM2;COM3;COM4;", -1, 3, 1},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(store.SetString(zeph::kSettingsKey, "ComPort", c.port));
        ASSERT_TRUE(store.SetU32(zeph::kSettingsKey, "BaudRate", c.baud));
        ZEPH32_SETUP_PAGE page;
        ASSERT_EQ(zeph::FillSetupPage(&page), 0);
        EXPECT_EQ(Ports(page), c.ports) << c.port;
        EXPECT_EQ(page.SelectedPort, c.selectedPort) << c.port;
        EXPECT_EQ(page.SelectedBaud, c.selectedBaud) << c.port;
        EXPECT_EQ(page.BaudEnabled, c.baudEnabled) << c.port;
    }
}

TEST(SetupPage, SaveWritesSelectionOnly) {
    CTestSettingsRoot root;
    platform::CSettingsStore& store = platform::CSettingsStore::User();
    ASSERT_TRUE(store.SetString(zeph::kSettingsKey, "ComPort", "COM2"));
    ASSERT_TRUE(store.SetU32(zeph::kSettingsKey, "BaudRate", 4800));
    ZEPH32_SETUP_PAGE page;
    ASSERT_EQ(zeph::FillSetupPage(&page), 0);
    EXPECT_EQ(zeph::SaveSetupPage(&page), ERR_FAILED);  // no baud selected: nothing written
    std::uint32_t baud = 0;
    store.GetU32(zeph::kSettingsKey, "BaudRate", baud);
    EXPECT_EQ(baud, 4800u);

    page.SelectedPort = 3;  // COM4
    page.SelectedBaud = 0;
    ASSERT_EQ(zeph::SaveSetupPage(&page), 0);
    std::string port;
    store.GetString(zeph::kSettingsKey, "ComPort", port);
    store.GetU32(zeph::kSettingsKey, "BaudRate", baud);
    EXPECT_EQ(port, "COM4");
    EXPECT_EQ(baud, 9600u);

    page.SelectedPort = 9;  // outside the list
    EXPECT_EQ(zeph::SaveSetupPage(&page), ERR_FAILED);
}

TEST(SetupPage, Labels) {
    char port[ZEPH32_SETUP_TEXT], baud[ZEPH32_SETUP_TEXT];
    ASSERT_EQ(zeph::SetupPageLabels("ENU", port, baud), 0);
    EXPECT_STREQ(port, "Communication port");
    EXPECT_STREQ(baud, "Baud rate");
    ASSERT_EQ(zeph::SetupPageLabels("FRA", port, baud), 0);
    EXPECT_STREQ(baud,
                 "D\xC3\xA9"
                 "bit en bauds");
    ASSERT_EQ(zeph::SetupPageLabels("JPN", port, baud), 0);
    EXPECT_STREQ(port, "通信ﾎﾟｰﾄ");
    EXPECT_STREQ(baud, "ﾎﾞｰﾚｰﾄ");
    EXPECT_EQ(zeph::SetupPageLabels("XYZ", port, baud), ERR_NOT_SUPPORTED);
    EXPECT_EQ(zeph::SetupPageLabels(nullptr, port, baud), ERR_NULL_PARAMETER);
}

}  // namespace

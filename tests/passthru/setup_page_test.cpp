/*
 * Tests the port setup page as a plain record, without a window: filling it from the settings
 * store, changing the selection, sending it commands and saving it back. Most tests follow one
 * path: Store sets the starting settings, FillSetupPage builds the lists, the test changes the
 * page, and the stored port and rate are read back. Refused saves must leave both values as they
 * were. A test settings root is created first in each test that touches the store, and the last
 * test checks the label texts by language.
 */
#include "passthru/setup_page.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "passthru/port_settings.h"
#include "platform/j2534.h"
#include "platform/settings_store.h"
#include "tests/support/settings_root.h"

namespace {

// Ends each name with a semicolon, so one string comparison covers the names, their order and
// their number.
std::string Ports(const ZEPH32_SETUP_PAGE& page) {
    std::string out;
    for (unsigned long i = 0; i < page.PortCount; ++i) out += std::string(page.PortNames[i]) + ";";
    return out;
}

// The settings a case starts from. The rate is written together with the port, so baud has no
// effect when port is nullptr.
struct Stored {
    const char* port;  // nullptr: no settings key yet
    std::uint32_t baud;
    bool usbPresent;  // the USB path names a character device
};

void Store(const Stored& s) {
    platform::CSettingsStore& store = platform::CSettingsStore::User();
    // Starts from no key at all, so nothing is left over from the case before. With no port and no
    // USB path the key stays absent, which is the state of a first run.
    store.DeleteKey(zeph::kSettingsKey);
    if (s.usbPresent) {
        // A failed ASSERT leaves just this helper, not the test that called it, and it needs a
        // function returning void.
        ASSERT_TRUE(store.SetString(zeph::kSettingsKey, "UsbPath", "/dev/null"));
    }
    if (s.port != nullptr) {
        ASSERT_TRUE(store.SetString(zeph::kSettingsKey, "ComPort", s.port));
        ASSERT_TRUE(store.SetU32(zeph::kSettingsKey, "BaudRate", s.baud));
    }
}

// The prefix /dev/ has 5 characters, so the whole name is exactly kMaxPortName long: the longest
// that is accepted. One more character makes it unusable.
const std::string kLongPath = "/dev/" + std::string(zeph::kMaxPortName - 5, 'p');

TEST(SetupPage, FillShowsTheStoredPortAndRateAmongTheEntries) {
    CTestSettingsRoot root;
    // The case table keeps bare pointers into these two strings, so they have to outlive it.
    const std::string longPath = kLongPath;
    const std::string tooLong = kLongPath + "p";
    struct Case {
        Stored stored;
        std::string ports;
        // Positions in the lists, counted from 0, with -1 for no selection. The rates run 9600,
        // 19200, 38400, 57600, so 19200 is 1. A USB entry moves the COM ports down by one: COM2 is
        // at 1 without it and at 2 with it.
        long selectedPort, selectedBaud;
        // Off when the selected port is USB. The selected rate is still filled in then, as the
        // stored USB case with 9600 shows.
        int baudEnabled;
    } cases[] = {
        // A new key: the defaults, USB first when a box is present.
        {{nullptr, 0, false}, "COM1;COM2;COM3;COM4;", 0, 3, 1},
        {{nullptr, 0, true}, "USB;COM1;COM2;COM3;COM4;", 0, 3, 0},
        {{"COM2", 19200, false}, "COM1;COM2;COM3;COM4;", 1, 1, 1},
        {{"COM2", 19200, true}, "USB;COM1;COM2;COM3;COM4;", 2, 1, 1},
        // A stored USB port stays in the list even without a box, with the baud list disabled.
        {{"USB", 9600, false}, "USB;COM1;COM2;COM3;COM4;", 0, 0, 0},
        // A rate outside the table leaves the baud list without a selection.
        {{"COM3", 4800, false}, "COM1;COM2;COM3;COM4;", 2, -1, 1},
        // A device path is its own entry, whether or not the device is still there.
        {{"/dev/pts/9", 57600, false}, "COM1;COM2;COM3;COM4;/dev/pts/9;", 4, 3, 1},
        {{"/dev/ttyUSB0", 38400, true}, "USB;COM1;COM2;COM3;COM4;/dev/ttyUSB0;", 5, 2, 1},
        {{"com2", 57600, false}, "COM1;COM2;COM3;COM4;com2;", 4, 3, 1},
        {{longPath.c_str(), 57600, false}, "COM1;COM2;COM3;COM4;" + longPath + ";", 4, 3, 1},
        // Unusable names fall back to the default port.
        {{"", 57600, false}, "COM1;COM2;COM3;COM4;", 0, 3, 1},
        {{tooLong.c_str(), 57600, true}, "USB;COM1;COM2;COM3;COM4;", 0, 3, 0},
    };
    for (const Case& c : cases) {
        const std::string name = c.stored.port ? c.stored.port : "(new key)";
        // The name is cut to 20 characters so that the very long paths do not flood a failure
        // message.
        SCOPED_TRACE(name.substr(0, 20) + (c.stored.usbPresent ? " with USB" : ""));
        Store(c.stored);
        ZEPH32_SETUP_PAGE page;
        ASSERT_EQ(zeph::FillSetupPage(&page), 0);
        EXPECT_EQ(Ports(page), c.ports);
        EXPECT_EQ(page.SelectedPort, c.selectedPort);
        EXPECT_EQ(page.SelectedBaud, c.selectedBaud);
        EXPECT_EQ(page.BaudEnabled, c.baudEnabled);
        EXPECT_EQ(page.BaudCount, 4u);
        EXPECT_STREQ(page.BaudTexts[0], "9600 bps");
        EXPECT_EQ(page.BaudRates[3], 57600u);
        for (unsigned long i = 0; i < page.PortCount; ++i) {
            // PortIndex tells what an entry is, apart from where it stands in the list. Without
            // USB, COM1 is entry 0 but has table row 1. A path has row -1 and carries the path
            // marker instead.
            const int row = zeph::PortTableIndex(page.PortNames[i]);
            EXPECT_EQ(page.PortIndex[i], row < 0 ? ZEPH32_SETUP_PATH_ENTRY : static_cast<unsigned long>(row));
        }
        if (c.stored.port == nullptr && !c.stored.usbPresent) {
            // The defaults are written with a new key.
            EXPECT_EQ(StoredComPort(), "COM1");
            EXPECT_EQ(StoredBaudRate(), 57600u);
        } else if (c.stored.port == nullptr) {
            // The key holds the USB path: missing values are only defaulted.
            EXPECT_EQ(StoredComPort(), "");
        }
    }
    EXPECT_EQ(zeph::FillSetupPage(nullptr), ERR_NULL_PARAMETER);
}

TEST(SetupPage, SaveWritesThePortAndTheRateOnlyWhenBothAreChosen) {
    CTestSettingsRoot root;
    struct Case {
        Stored stored;
        // The meaning of a port number depends on the filled list: 0 is USB when a box is present
        // and COM1 otherwise, and 4 is the stored path if there is one. For COM2 without a box the
        // list ends at 3, so 4 is refused. Port 3 with rate 0 saves COM4 and 9600.
        long port, baud;  // entries chosen on the filled page
        long result;
        const char* savedPort;
        std::uint32_t savedBaud;
    } cases[] = {
        {{"COM2", 19200, false}, 3, 0, 0, "COM4", 9600},
        // No rate chosen (the stored one is outside the list, or none is picked): nothing is written.
        {{"COM2", 4800, false}, 3, -1, ERR_FAILED, "COM2", 4800},
        {{"COM2", 19200, true}, 0, -1, ERR_FAILED, "COM2", 19200},
        {{"/dev/pts/9", 57600, false}, 4, 1, 0, "/dev/pts/9", 19200},
        {{"/dev/pts/9", 57600, false}, 0, 3, 0, "COM1", 57600},
        // USB: the rate is saved as well.
        {{"COM1", 9600, true}, 0, 2, 0, "USB", 38400},
        // Entries outside the lists write nothing.
        {{"COM2", 19200, false}, -1, 0, ERR_FAILED, "COM2", 19200},
        {{"COM2", 19200, false}, 4, 0, ERR_FAILED, "COM2", 19200},
        {{"COM2", 19200, false}, 0, 4, ERR_FAILED, "COM2", 19200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.stored.port) + " -> " + std::to_string(c.port) + "/" +
                     std::to_string(c.baud));
        Store(c.stored);
        ZEPH32_SETUP_PAGE page;
        // The page is filled anew for each case, because its lists depend on what was just stored.
        ASSERT_EQ(zeph::FillSetupPage(&page), 0);
        page.SelectedPort = c.port;
        page.SelectedBaud = c.baud;
        EXPECT_EQ(zeph::SaveSetupPage(&page), c.result);
        // Both values are checked after a refusal too: a bad rate must not leave a new port
        // behind, nor a bad port a new rate.
        EXPECT_EQ(StoredComPort(), c.savedPort);
        EXPECT_EQ(StoredBaudRate(), c.savedBaud);
    }
}

TEST(SetupPage, SaveRefusesABrokenPage) {
    CTestSettingsRoot root;
    // COM1 to COM4 take entries 0 to 3, so the stored path is entry 4 and is the selected one. The
    // damage below is done to that entry or to the list size.
    Store({"/dev/pts/9", 57600, false});
    ZEPH32_SETUP_PAGE page;
    ASSERT_EQ(zeph::FillSetupPage(&page), 0);
    // Each attempt starts from a fresh copy of the good page, so one fault at a time is the reason
    // for the refusal.
    ZEPH32_SETUP_PAGE broken = page;
    broken.PortNames[4][0] = '\0';  // a path entry without a name
    EXPECT_EQ(zeph::SaveSetupPage(&broken), ERR_FAILED);
    broken = page;
    std::memset(broken.PortNames[4], 'x', sizeof broken.PortNames[4]);  // no terminating zero
    EXPECT_EQ(zeph::SaveSetupPage(&broken), ERR_FAILED);
    broken = page;
    // Neither the path marker nor a row of the port table, which runs from 0 for USB to 4 for
    // COM4.
    broken.PortIndex[4] = 7;
    EXPECT_EQ(zeph::SaveSetupPage(&broken), ERR_FAILED);
    broken = page;
    // One more than the page's arrays can hold, so the count has to be checked before it is used
    // to reach an entry.
    broken.PortCount = ZEPH32_SETUP_MAX_PORTS + 1;
    EXPECT_EQ(zeph::SaveSetupPage(&broken), ERR_FAILED);
    EXPECT_EQ(StoredComPort(), "/dev/pts/9");
    EXPECT_EQ(zeph::SaveSetupPage(nullptr), ERR_NULL_PARAMETER);
}

TEST(SetupPage, CommandsSwitchTheBaudListAndSaveOnlyOnOk) {
    CTestSettingsRoot root;
    Store({"COM2", 19200, true});
    ZEPH32_SETUP_PAGE page;
    ASSERT_EQ(zeph::FillSetupPage(&page), 0);
    ASSERT_STREQ(page.PortNames[0], "USB");
    // Changing the field alone does not touch BaudEnabled; the page reacts when it is told that a
    // choice in the port list is final.
    page.SelectedPort = 0;
    EXPECT_EQ(zeph::SetupPageCommand(&page, ZEPH32_SETUP_IDC_COMPORT, ZEPH32_SETUP_CBN_SELENDOK), 0);
    EXPECT_EQ(page.BaudEnabled, 0);
    // With USB at entry 0, entry 3 is COM3. The baud list stays disabled from the USB choice until
    // the right notification comes.
    page.SelectedPort = 3;
    // Another notification of the port list changes nothing.
    EXPECT_EQ(zeph::SetupPageCommand(&page, ZEPH32_SETUP_IDC_COMPORT, 1), 0);
    EXPECT_EQ(page.BaudEnabled, 0);
    EXPECT_EQ(zeph::SetupPageCommand(&page, ZEPH32_SETUP_IDC_COMPORT, ZEPH32_SETUP_CBN_SELENDOK), 0);
    EXPECT_EQ(page.BaudEnabled, 1);
    page.SelectedBaud = 0;
    // The page now holds COM3 and 9600. Cancel and a choice in the baud list both report success
    // but write nothing, so the store still has COM2 and 19200.
    EXPECT_EQ(zeph::SetupPageCommand(&page, ZEPH32_SETUP_IDCANCEL, 0), 0);
    EXPECT_EQ(zeph::SetupPageCommand(&page, ZEPH32_SETUP_IDC_BAUDRATE, ZEPH32_SETUP_CBN_SELENDOK), 0);
    EXPECT_EQ(StoredComPort(), "COM2");
    EXPECT_EQ(StoredBaudRate(), 19200u);
    EXPECT_EQ(zeph::SetupPageCommand(&page, ZEPH32_SETUP_IDOK, 0), 0);
    EXPECT_EQ(StoredComPort(), "COM3");
    EXPECT_EQ(StoredBaudRate(), 9600u);
    page.SelectedPort = -1;
    // OK passes on the error of the failed save, so the caller can tell that nothing was stored.
    EXPECT_EQ(zeph::SetupPageCommand(&page, ZEPH32_SETUP_IDOK, 0), ERR_FAILED);
    EXPECT_EQ(zeph::SetupPageCommand(nullptr, ZEPH32_SETUP_IDOK, 0), ERR_NULL_PARAMETER);
}

TEST(SetupPage, SixLanguagesHaveTheirLabels) {
    struct Case {
        const char* language;
        const char* port;
        const char* baud;
    } cases[] = {
        {"DEU", "Kommunikationsport", "Baudrate"},
        {"ENU", "Communication port", "Baud rate"},
        {"ESP", "Puerto de comunicación", "Velocidad en baudios"},
        {"FRA", "Port de communication", "Débit en bauds"},
        {"ITA", "Porta di comunicazione", "Velocità di trasmissione"},
        {"JPN", "通信ﾎﾟｰﾄ", "ﾎﾞｰﾚｰﾄ"},
    };
    for (const Case& c : cases) {
        // Both buffers hold ZEPH32_SETUP_TEXT bytes, not characters. In UTF-8 an accented letter
        // takes two bytes and a half-width Japanese one three, so the six signs of the Japanese
        // baud label need 18 bytes and a terminating zero.
        char port[ZEPH32_SETUP_TEXT], baud[ZEPH32_SETUP_TEXT];
        ASSERT_EQ(zeph::SetupPageLabels(c.language, port, baud), 0) << c.language;
        EXPECT_STREQ(port, c.port);
        EXPECT_STREQ(baud, c.baud);
    }
    char port[ZEPH32_SETUP_TEXT], baud[ZEPH32_SETUP_TEXT];
    // An unknown language is refused instead of being given the labels of another one.
    EXPECT_EQ(zeph::SetupPageLabels("XYZ", port, baud), ERR_NOT_SUPPORTED);
    EXPECT_EQ(zeph::SetupPageLabels(nullptr, port, baud), ERR_NULL_PARAMETER);
    EXPECT_EQ(zeph::SetupPageLabels("ENU", nullptr, baud), ERR_NULL_PARAMETER);
}

}  // namespace

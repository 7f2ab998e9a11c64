/*
 * Checks how the serial port settings are turned into timeouts, device paths and a search order,
 * and how they are loaded from the user's settings store. The first tests call pure functions with
 * tables of expected values. The later ones put a test settings root in place first and then reach
 * the same store both directly and through the loader, so they see what loading writes as well as
 * what it returns.
 */
#include "passthru/port_settings.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>

#include "platform/settings_store.h"
#include "tests/support/settings_root.h"

namespace {

TEST(PortSettings, TimeOutFormulas) {
    struct Case {
        std::uint32_t baud, reply, stall;
    } cases[] = {
        {57600, 177, 100}, {38400, 266, 100}, {19200, 533, 100},
        {9600, 1066, 100}, {1200, 8533, 100}, {300, 34133, 333},
    };
    for (const Case& c : cases) {
        // The expected reply times equal 10,240,000 / baud rounded down, for example 10,240,000 /
        // 57600 = 177. The stall times equal 100,000 / baud but not less than 100: 300 baud gives
        // 333, while 1200 would give 83 and is raised to 100.
        EXPECT_EQ(zeph::ReplyTimeoutMs(c.baud), c.reply) << c.baud;
        EXPECT_EQ(zeph::WriteStallTimeoutMs(c.baud), c.stall) << c.baud;
    }
    // A zero rate from a damaged setting must not divide by zero.
    EXPECT_EQ(zeph::ReplyTimeoutMs(0), 8533u);
}

TEST(PortSettings, PortNames) {
    // COM numbers start at 1 and the ttyS devices at 0, so COM4 becomes ttyS3. A name that is
    // already a path passes through unchanged.
    EXPECT_EQ(zeph::PortDevicePath("COM1"), "/dev/ttyS0");
    EXPECT_EQ(zeph::PortDevicePath("COM4"), "/dev/ttyS3");
    EXPECT_EQ(zeph::PortDevicePath("/dev/pts/7"), "/dev/pts/7");
    // USB holds row 0, so the row of a COM port equals its number. A path has no row and gives -1.
    EXPECT_EQ(zeph::PortTableIndex("USB"), 0);
    EXPECT_EQ(zeph::PortTableIndex("COM3"), 3);
    EXPECT_EQ(zeph::PortTableIndex("/dev/ttyUSB0"), -1);
}

// Joins the attempts with commas and puts skipped ones in parentheses, so a whole search order can
// be compared as one string.
std::string Order(const std::string& configured, std::uint32_t count) {
    std::string out;
    for (const zeph::PortAttempt& a : zeph::PortSearchOrder(configured, count)) {
        if (!out.empty()) out += ",";
        out += a.Skipped ? "(" + a.Name + ")" : a.Name;
    }
    return out;
}

// The configured port comes first, followed by the first count rows of USB, COM1 to COM4. The
// configured port's own row is marked as skipped, so it is not tried twice. A count of 99 stops at
// the five rows, and a device path matches no row, so nothing is skipped for it.
TEST(PortSettings, PortSearchOrder) {
    struct Case {
        const char* configured;
        std::uint32_t count;
        const char* order;
    } cases[] = {
        {"COM1", 0, "COM1"},
        {"COM1", 1, "COM1,USB"},
        {"USB", 1, "USB,(USB)"},
        {"COM3", 2, "COM3,USB,COM1"},
        {"COM2", 5, "COM2,USB,COM1,(COM2),COM3,COM4"},
        {"COM2", 99, "COM2,USB,COM1,(COM2),COM3,COM4"},
        {"/dev/pts/3", 2, "/dev/pts/3,USB,COM1"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Order(c.configured, c.count), c.order) << c.configured << " " << c.count;
}

TEST(PortSettings, LoadWritesDefaultsAndKeepsValues) {
    CTestSettingsRoot root;
    platform::CSettingsStore& store = platform::CSettingsStore::User();
    zeph::PortSettings s = zeph::LoadPortSettings();
    EXPECT_EQ(s.ComPort, "COM1");
    EXPECT_EQ(s.BaudRate, 57600u);
    std::string port;
    std::uint32_t baud = 0;
    // Reading the store directly proves that loading wrote the defaults and did not merely return
    // them.
    EXPECT_TRUE(store.GetString(zeph::kSettingsKey, "ComPort", port));
    EXPECT_TRUE(store.GetU32(zeph::kSettingsKey, "BaudRate", baud));
    EXPECT_EQ(port, "COM1");
    EXPECT_EQ(baud, 57600u);

    ASSERT_TRUE(store.SetString(zeph::kSettingsKey, "ComPort", "COM3"));
    ASSERT_TRUE(store.SetU32(zeph::kSettingsKey, "BaudRate", 9600));
    s = zeph::LoadPortSettings();
    EXPECT_EQ(s.ComPort, "COM3");
    EXPECT_EQ(s.BaudRate, 9600u);

    // A value of the wrong type falls back to its default.
    ASSERT_TRUE(store.SetU32(zeph::kSettingsKey, "ComPort", 5));
    s = zeph::LoadPortSettings();
    EXPECT_EQ(s.ComPort, "COM1");
}

TEST(PortSettings, UsbBoxPresentOnlyForExistingSocketOrDevice) {
    CTestSettingsRoot root;
    platform::CSettingsStore& store = platform::CSettingsStore::User();
    EXPECT_FALSE(zeph::IsUsbBoxPresent());
    ASSERT_TRUE(store.SetString(zeph::kSettingsKey, "UsbPath", root.Folder() + "/missing.sock"));
    EXPECT_FALSE(zeph::IsUsbBoxPresent());
    // /dev/null is a character device that exists on the system, so it can stand for a connected
    // box.
    ASSERT_TRUE(store.SetString(zeph::kSettingsKey, "UsbPath", "/dev/null"));
    EXPECT_TRUE(zeph::IsUsbBoxPresent());
    // With no port stored the loader picks a default, and a box that is present makes that USB
    // instead of COM1.
    store.DeleteValue(zeph::kSettingsKey, "ComPort");
    EXPECT_EQ(zeph::LoadPortSettings().ComPort, "USB");
}

}  // namespace

// The box library's registration as the install scripts make and remove it:
// what was there before stays, and removal takes only what the install added.
#include "drvinstall/interface_registration.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "platform/settings_store.h"
#include "tests/support/test_folder.h"

namespace {

using drvinstall::kBoxDeviceKey;
using drvinstall::kBoxVendorKey;
using drvinstall::RegistrationOutcome;
using platform::CSettingsStore;

constexpr char kLibrary[] = "/opt/quenta/bin/libzeph32.so";
constexpr char kOtherVendor[] = "SOFTWARE\\KTW\\Quenta\\PassThruDevice\\Other";
constexpr char kOtherDevice[] = "SOFTWARE\\KTW\\Quenta\\PassThruDevice\\Other\\Devices\\Cable";

class InterfaceRegistrationTest : public ::testing::Test {
protected:
    std::string Get(const std::string& key, const std::string& name) const {
        std::string value;
        EXPECT_TRUE(m_store.GetString(key, name, value)) << key << " " << name;
        return value;
    }
    RegistrationOutcome Register(const std::string& library = kLibrary) {
        std::string error;
        const RegistrationOutcome outcome = drvinstall::RegisterBoxLibrary(m_store, library, error);
        if (outcome != RegistrationOutcome::kFailed) {
            EXPECT_EQ(error, "");
        }
        return outcome;
    }
    void Unregister() {
        std::string error;
        ASSERT_TRUE(drvinstall::UnregisterBoxLibrary(m_store, error)) << error;
    }
    void AddOtherVendor() {
        ASSERT_TRUE(m_store.SetU32(kOtherVendor, "Id", 2));
        ASSERT_TRUE(m_store.SetString(kOtherDevice, "FunctionLibrary", "/usr/lib/other/libcable.so"));
    }

    TestFolder m_folder;
    CSettingsStore m_store{m_folder.Path()};
};

TEST_F(InterfaceRegistrationTest, AFreshRootGetsTheKeysTheProgramReadsAndRemovalLeavesNoKey) {
    EXPECT_EQ(Register(), RegistrationOutcome::kAdded);
    std::uint32_t number = 0;
    EXPECT_TRUE(m_store.GetU32(kBoxVendorKey, "Id", number));
    EXPECT_EQ(number, 1u);
    EXPECT_EQ(Get(kBoxVendorKey, "Name"), "KTW");
    EXPECT_TRUE(m_store.GetU32(kBoxDeviceKey, "DeviceId", number));
    EXPECT_EQ(number, 1u);
    EXPECT_EQ(Get(kBoxDeviceKey, "Name"), "Zeph32");
    EXPECT_EQ(Get(kBoxDeviceKey, "ProtocolsSupported"), "ISO14230");
    EXPECT_EQ(Get(kBoxDeviceKey, "ConfigApplication"), "");
    EXPECT_EQ(Get(kBoxDeviceKey, "FunctionLibrary"), kLibrary);

    Unregister();
    EXPECT_FALSE(m_store.KeyExists("SOFTWARE"));
}

TEST_F(InterfaceRegistrationTest, RegisteringAgainKeepsTheOneRegistration) {
    EXPECT_EQ(Register(), RegistrationOutcome::kAdded);
    EXPECT_EQ(Register(), RegistrationOutcome::kKept);
    EXPECT_EQ(m_store.EnumSubkeys(std::string(kBoxVendorKey) + "\\Devices").size(), 1u);
    Unregister();
    EXPECT_FALSE(m_store.KeyExists(kBoxVendorKey));
}

TEST_F(InterfaceRegistrationTest, AnotherVendorsLibraryStaysThroughInstallAndRemoval) {
    AddOtherVendor();
    EXPECT_EQ(Register(), RegistrationOutcome::kAdded);
    Unregister();
    EXPECT_FALSE(m_store.KeyExists(kBoxVendorKey));
    EXPECT_EQ(Get(kOtherDevice, "FunctionLibrary"), "/usr/lib/other/libcable.so");
    std::uint32_t id = 0;
    EXPECT_TRUE(m_store.GetU32(kOtherVendor, "Id", id));
}

TEST_F(InterfaceRegistrationTest, ARegistrationMadeBeforeTheInstallIsKeptAndOutlivesRemoval) {
    ASSERT_TRUE(m_store.SetU32(kBoxVendorKey, "Id", 1));
    ASSERT_TRUE(m_store.SetString(kBoxVendorKey, "Name", "KTW"));
    ASSERT_TRUE(m_store.SetString(kBoxDeviceKey, "FunctionLibrary", "/usr/local/lib/libzeph32.so"));
    EXPECT_EQ(Register(), RegistrationOutcome::kCompleted);
    EXPECT_EQ(Get(kBoxDeviceKey, "FunctionLibrary"), "/usr/local/lib/libzeph32.so");
    EXPECT_EQ(Get(kBoxDeviceKey, "Name"), "Zeph32");

    Unregister();
    EXPECT_EQ(Get(kBoxDeviceKey, "FunctionLibrary"), "/usr/local/lib/libzeph32.so");
    EXPECT_EQ(Get(kBoxVendorKey, "Name"), "KTW");
}

TEST_F(InterfaceRegistrationTest, RemovalKeepsAnotherDeviceOfTheSameVendor) {
    EXPECT_EQ(Register(), RegistrationOutcome::kAdded);
    const std::string second = std::string(kBoxVendorKey) + "\\Devices\\Second";
    ASSERT_TRUE(m_store.SetString(second, "FunctionLibrary", "/opt/other/libsecond.so"));
    Unregister();
    EXPECT_FALSE(m_store.KeyExists(kBoxDeviceKey));
    EXPECT_EQ(Get(second, "FunctionLibrary"), "/opt/other/libsecond.so");
}

TEST_F(InterfaceRegistrationTest, ALibraryNotNamedByAnAbsolutePathIsRefusedAndNothingWritten) {
    for (const char* library : {"", "libzeph32.so", "bin/libzeph32.so"}) {
        std::string error;
        EXPECT_EQ(drvinstall::RegisterBoxLibrary(m_store, library, error), RegistrationOutcome::kFailed)
            << library;
        EXPECT_NE(error, "");
    }
    EXPECT_FALSE(m_store.KeyExists("SOFTWARE"));
}

TEST_F(InterfaceRegistrationTest, RemovingFromARootWithoutARegistrationChangesNothing) {
    Unregister();
    EXPECT_FALSE(m_store.KeyExists("SOFTWARE"));
    AddOtherVendor();
    Unregister();
    EXPECT_EQ(Get(kOtherDevice, "FunctionLibrary"), "/usr/lib/other/libcable.so");
}

}  // namespace

namespace {

TEST(LibraryRegistrations, TheAdaptersLibrarySitsBesideTheBoxsAndEachGoesAlone) {
    TestFolder folder;
    CSettingsStore store(folder.Path());
    std::string error;
    const drvinstall::LibraryRegistration& elm = drvinstall::kElmRegistration;
    ASSERT_EQ(drvinstall::RegisterBoxLibrary(store, kLibrary, error), RegistrationOutcome::kAdded) << error;
    ASSERT_EQ(drvinstall::RegisterLibrary(store, elm, "/opt/quenta/bin/libelmlink.so", error),
              RegistrationOutcome::kAdded)
        << error;
    EXPECT_EQ(drvinstall::RegisterLibrary(store, elm, "/opt/quenta/bin/libelmlink.so", error),
              RegistrationOutcome::kKept);
    std::string text;
    EXPECT_TRUE(store.GetString(elm.DeviceKey, "FunctionLibrary", text));
    EXPECT_EQ(text, "/opt/quenta/bin/libelmlink.so");
    EXPECT_TRUE(store.GetString(elm.DeviceKey, "ProtocolsSupported", text));
    EXPECT_EQ(text, "ISO14230,ISO9141,ISO15765");
    std::uint32_t id = 0;
    EXPECT_TRUE(store.GetU32(elm.VendorKey, "Id", id));
    EXPECT_EQ(id, 2u) << "a vendor id of its own";
    EXPECT_TRUE(store.GetString(kBoxDeviceKey, "FunctionLibrary", text));
    EXPECT_EQ(text, kLibrary);

    ASSERT_TRUE(drvinstall::UnregisterLibrary(store, elm, error)) << error;
    EXPECT_FALSE(store.KeyExists(elm.VendorKey));
    EXPECT_TRUE(store.GetString(kBoxDeviceKey, "FunctionLibrary", text)) << "the box's stays";
    ASSERT_TRUE(drvinstall::RegisterLibrary(store, elm, "/opt/quenta/bin/libelmlink.so", error) ==
                RegistrationOutcome::kAdded);
    ASSERT_TRUE(drvinstall::UnregisterBoxLibrary(store, error)) << error;
    EXPECT_FALSE(store.KeyExists(kBoxVendorKey));
    EXPECT_TRUE(store.GetString(elm.DeviceKey, "FunctionLibrary", text)) << "the adapters' stays";
    ASSERT_TRUE(drvinstall::UnregisterLibrary(store, elm, error)) << error;
    EXPECT_FALSE(store.KeyExists(drvinstall::kPassThruRoot)) << "nothing the registrations added is left";
}

}  // namespace

#include "core/comm/pass_thru_library.h"

#include <gtest/gtest.h>

#include "tests/support/comm_harness.h"
#include "tests/support/j2534_fake/j2534_fake_driver.h"

namespace {

class PassThruLibraryTest : public ::testing::Test {
protected:
    void SetUp() override {
        keys = CJ2534FakeDriver::Register(temp.Store(), CJ2534FakeDriver::LibraryPath());
        library.SetMachineStore(&temp.Store());
    }
    TempStore temp;
    std::pair<std::string, std::string> keys;
    CPassThruLibrary library;
};

TEST_F(PassThruLibraryTest, ReadsTheRegistration) {
    temp.Store().SetString(keys.second, "ProtocolsSupported", " ISO14230 ,ISO9141,, CAN");
    temp.Store().SetString(keys.second, "DeviceType", "USB");
    ASSERT_TRUE(library.ReadRegistry(keys.first, keys.second));
    EXPECT_EQ(library.VendorKey(), keys.first);
    EXPECT_EQ(library.DeviceKey(), keys.second);
    EXPECT_EQ(library.VendorId(), 0x4B54u);
    EXPECT_EQ(library.VendorName(), "Fake Vendor");
    EXPECT_EQ(library.DeviceId(), 1u);
    EXPECT_EQ(library.DeviceName(), "Fake Box");
    // Split at commas, trimmed, up to the first empty piece.
    EXPECT_EQ(library.Protocols(), (std::vector<std::string>{"ISO14230", "ISO9141"}));
    EXPECT_EQ(library.FunctionLibrary(), CJ2534FakeDriver::LibraryPath());
    EXPECT_EQ(library.DeviceType(), "USB");
    // Protocols is appended to, not replaced.
    ASSERT_TRUE(library.ReadRegistry(keys.first, keys.second));
    EXPECT_EQ(library.Protocols().size(), 4u);
}

TEST_F(PassThruLibraryTest, MissingValuesRefuseTheRegistration) {
    // DeviceType is optional.
    ASSERT_TRUE(library.ReadRegistry(keys.first, keys.second));
    EXPECT_EQ(library.DeviceType(), "");

    const struct {
        bool Vendor;
        const char* Name;
    } required[] = {{true, "Id"},
                    {true, "Name"},
                    {false, "DeviceId"},
                    {false, "Name"},
                    {false, "ProtocolsSupported"},
                    {false, "ConfigApplication"},
                    {false, "FunctionLibrary"}};
    for (const auto& value : required) {
        TempStore other;
        auto otherKeys = CJ2534FakeDriver::Register(other.Store(), CJ2534FakeDriver::LibraryPath());
        other.Store().DeleteValue(value.Vendor ? otherKeys.first : otherKeys.second, value.Name);
        CPassThruLibrary lib;
        lib.SetMachineStore(&other.Store());
        EXPECT_FALSE(lib.ReadRegistry(otherKeys.first, otherKeys.second)) << value.Name;
        EXPECT_FALSE(lib.Load(otherKeys.first, otherKeys.second)) << value.Name;
    }
    EXPECT_FALSE(library.ReadRegistry(keys.first + "X", keys.second));
    EXPECT_FALSE(library.ReadRegistry(keys.first, keys.second + "X"));
}

TEST_F(PassThruLibraryTest, LoadBindsAllTwelveAndUnloadClearsThem) {
    CJ2534FakeDriver fake;
    ASSERT_TRUE(library.Load(keys.first, keys.second));
    EXPECT_TRUE(library.IsLoaded());
    for (const char* name : {"PassThruConnect", "PassThruDisconnect", "PassThruReadMsgs", "PassThruWriteMsgs",
                             "PassThruStartPeriodicMsg", "PassThruStopPeriodicMsg", "PassThruStartMsgFilter",
                             "PassThruStopMsgFilter", "PassThruSetProgrammingVoltage", "PassThruReadVersion",
                             "PassThruGetLastError", "PassThruIoctl"}) {
        EXPECT_TRUE(library.IsBound(name)) << name;
    }
    EXPECT_FALSE(library.IsBound("PassThruOpen"));  // not one of the twelve 02.02 functions

    // The wrappers reach the loaded library.
    unsigned long channel = 0;
    fake.SetChannelId(42);
    EXPECT_EQ(library.PassThruConnect(ISO14230, 0, &channel), STATUS_NOERROR);
    EXPECT_EQ(channel, 42ul);
    fake.PushResult("PassThruDisconnect", ERR_INVALID_CHANNEL_ID);
    EXPECT_EQ(library.PassThruDisconnect(42), ERR_INVALID_CHANNEL_ID);
    EXPECT_EQ(fake.Log(), (std::vector<std::string>{"PassThruConnect 4 0x0", "PassThruDisconnect 42"}));

    library.Unload();
    EXPECT_FALSE(library.IsLoaded());
    EXPECT_FALSE(library.IsBound("PassThruConnect"));
    EXPECT_FALSE(library.IsBound("PassThruIoctl"));
    EXPECT_EQ(library.PassThruConnect(ISO14230, 0, &channel), ERR_NOT_SUPPORTED);
    EXPECT_EQ(fake.Log().size(), 2u);
}

TEST_F(PassThruLibraryTest, MissingEntryPointAnswersNotSupported) {
    auto otherKeys =
        CJ2534FakeDriver::Register(temp.Store(), CJ2534FakeDriver::LibraryWithoutIoctlPath(), "Other", "Box");
    ASSERT_TRUE(library.Load(otherKeys.first, otherKeys.second));
    EXPECT_FALSE(library.IsBound("PassThruIoctl"));
    EXPECT_TRUE(library.IsBound("PassThruConnect"));
    EXPECT_EQ(library.PassThruIoctl(0, 0x10000, nullptr, nullptr), ERR_NOT_SUPPORTED);
    EXPECT_EQ(library.PassThruIoctl(0, 0x10000, nullptr, nullptr), ERR_NOT_SUPPORTED);
}

TEST_F(PassThruLibraryTest, RefusesRelativeAndUnloadablePaths) {
    const std::string relative[] = {"libj2534_fake.so", "./libj2534_fake.so", "tests/libj2534_fake.so", ""};
    for (const std::string& path : relative) {
        temp.Store().SetString(keys.second, "FunctionLibrary", path);
        EXPECT_FALSE(library.Load(keys.first, keys.second)) << path;
        EXPECT_FALSE(library.IsLoaded());
    }
    temp.Store().SetString(keys.second, "FunctionLibrary", "/nonexistent/libnothing.so");
    EXPECT_FALSE(library.Load(keys.first, keys.second));
    EXPECT_FALSE(library.IsBound("PassThruConnect"));
}

TEST_F(PassThruLibraryTest, LoadAgainReplacesTheLibrary) {
    ASSERT_TRUE(library.Load(keys.first, keys.second));
    auto otherKeys =
        CJ2534FakeDriver::Register(temp.Store(), CJ2534FakeDriver::LibraryWithoutIoctlPath(), "Other", "Box");
    ASSERT_TRUE(library.Load(otherKeys.first, otherKeys.second));
    EXPECT_FALSE(library.IsBound("PassThruIoctl"));
    EXPECT_EQ(library.FunctionLibrary(), CJ2534FakeDriver::LibraryWithoutIoctlPath());
}

TEST_F(PassThruLibraryTest, AnotherBoxLoadedLeavesNoProtocolOfTheFirstBehind) {
    temp.Store().SetString(keys.second, "ProtocolsSupported", "ISO14230, ISO9141, ISO15765");
    ASSERT_TRUE(library.Load(keys.first, keys.second));
    EXPECT_TRUE(library.SupportsProtocol("ISO15765"));
    auto kline = CJ2534FakeDriver::Register(temp.Store(), CJ2534FakeDriver::LibraryPath(), "Other", "Box");
    ASSERT_TRUE(library.Load(kline.first, kline.second));
    EXPECT_EQ(library.Protocols(), (std::vector<std::string>{"ISO14230", "ISO9141"}));
    EXPECT_FALSE(library.SupportsProtocol("ISO15765"));
}

}  // namespace

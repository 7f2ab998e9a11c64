// A connected device against the scripted box, with a private settings root.
#ifndef QUENTA_TESTS_PASSTHRU_ENGINE_FIXTURE_H
#define QUENTA_TESTS_PASSTHRU_ENGINE_FIXTURE_H

#include <gtest/gtest.h>

#include <memory>

#include "passthru/box_commands.h"
#include "passthru/box_link_device.h"
#include "passthru/port_settings.h"
#include "passthru/zeph32_vendor.h"
#include "platform/settings_store.h"
#include "tests/passthru/scripted_box.h"
#include "tests/support/settings_root.h"

class EngineTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(box.Start());
        platform::CSettingsStore& store = platform::CSettingsStore::User();
        ASSERT_TRUE(store.SetString(zeph::kSettingsKey, "ComPort", box.Path()));
        ASSERT_TRUE(store.SetU32(zeph::kSettingsKey, "BaudRate", 57600));
        device = std::make_unique<CBoxLinkDevice>();
        ASSERT_EQ(device->Connect(1, ISO14230, 32, 32, 0, &channel), 0u);
    }
    void TearDown() override {
        device.reset();
        box.Stop();
    }

    std::uint32_t GetConfig(std::uint32_t parameter, unsigned long* value) {
        SCONFIG config{parameter, 0};
        SCONFIG_LIST list{1, &config};
        std::uint32_t status = device->Ioctl(channel, GET_CONFIG, &list, nullptr);
        *value = config.Value;
        return status;
    }
    std::uint32_t SetConfig(std::uint32_t parameter, unsigned long value) {
        SCONFIG config{parameter, value};
        SCONFIG_LIST list{1, &config};
        return device->Ioctl(channel, SET_CONFIG, &list, nullptr);
    }
    static PASSTHRU_MSG Msg(std::initializer_list<std::uint8_t> data, unsigned long txFlags = 0x10000) {
        PASSTHRU_MSG m{};
        m.ProtocolID = ISO14230;
        m.TxFlags = txFlags;
        m.DataSize = data.size();
        std::size_t i = 0;
        for (std::uint8_t b : data) m.Data[i++] = b;
        return m;
    }
    // Answers received by the box for its own frames (acks 0xC0.. and refusals 0xFF).
    int Answers() const {
        int n = 0;
        for (const ReceivedFrame& f : box.Frames()) n += f.Frame.Command >= 0x80 ? 1 : 0;
        return n;
    }
    bool WaitAnswers(int n) {
        return box.WaitUntil(
            [n](const std::vector<ReceivedFrame>& frames) {
                int k = 0;
                for (const ReceivedFrame& f : frames) k += f.Frame.Command >= 0x80 ? 1 : 0;
                return k >= n;
            },
            5000);
    }

    CTestSettingsRoot root;
    CScriptedBox box;
    std::unique_ptr<CBoxLinkDevice> device;
    std::uint32_t channel = 0;
};

#endif  // QUENTA_TESTS_PASSTHRU_ENGINE_FIXTURE_H

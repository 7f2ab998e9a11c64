// The simulated adapter on CAN prints what an ELM327 prints: each frame of a segmented answer with
// its id and PCI byte with headers on, the length and numbered segments without, padding as sent,
// and it finds CAN by searching when the vehicle has CAN nodes.
#include <gtest/gtest.h>

#include "elmlink/elm_can.h"
#include "elmlink/elm_commands.h"
#include "tests/support/e2e_harness.h"
#include "tests/tools_elmsim/elmsim_fixture.h"
#include "tools/elmsim/elm_sim.h"

namespace {

using Bytes = std::vector<uint8_t>;

const Bytes kVin = {0x49, 0x02, 0x01, 0x31, 0x44, 0x34, 0x47, 0x50, 0x30, 0x30,
                    0x52, 0x35, 0x35, 0x42, 0x31, 0x32, 0x33, 0x34, 0x35, 0x36};

using elmsimtest::CCapturedLine;

// Two nodes as ISO 15765-4 pairs them: the engine at 7E0/7E8, the gearbox at 7E1/7E9.
std::vector<elmsim::CanAnswer> TwoNodes(uint32_t id, const Bytes& data, std::vector<uint32_t>* heard) {
    heard->push_back(id);
    std::vector<elmsim::CanAnswer> out;
    const bool engine = id == elm::kCanFunctionalId || id == 0x7E0;
    const bool gearbox = id == elm::kCanFunctionalId || id == 0x7E1;
    if (data == Bytes{0x01, 0x00}) {
        if (engine) out.push_back({0x7E8, {0x41, 0x00, 0xBE, 0x1F, 0xA8, 0x13}});
        if (gearbox) out.push_back({0x7E9, {0x41, 0x00, 0x98, 0x18, 0x00, 0x01}});
    } else if (data == Bytes{0x09, 0x02} && engine) {
        out.push_back({0x7E8, kVin});
    } else if (data == Bytes{0x01, 0x0D}) {
        if (engine) out.push_back({0x7E8, {0x41, 0x0D, 0x32}});
    }
    return out;
}

class ElmSimCan : public ::testing::Test {
protected:
    void Make(bool withNodes, bool timing = false) {
        std::string error;
        auto vehicle = ecusim::VehicleSim::Load(e2e::SourceDir() + "/data/vehicles/demo.vehicle",
                                                e2e::SourceDir() + "/data/vehicles", error);
        ASSERT_TRUE(vehicle) << error;
        elmsim::SimSettings settings;
        settings.profile = *elmsim::FindProfile("v1.4b");
        settings.klineTiming = timing;
        m_sim = std::make_unique<elmsim::CElmSim>(settings, std::move(vehicle),
                                                  std::vector<elmsim::FaultRule>{}, m_log, m_line);
        if (withNodes) {
            m_sim->SetCanNodes(
                [this](uint32_t id, const Bytes& data) { return TwoNodes(id, data, &m_heard); });
        } else {
            m_sim->SetCanNodes(nullptr);  // a vehicle without CAN
        }
        for (const char* line : {"ATE0", "ATL0"}) Say(line);
    }

    std::string Say(const std::string& line) {
        return elmsimtest::SayToPrompt(*m_sim, m_line, m_nowUs, line);
    }

    boxsim::CFrameLog m_log;
    CCapturedLine m_line;
    std::unique_ptr<elmsim::CElmSim> m_sim;
    std::vector<uint32_t> m_heard;
    uint64_t m_nowUs = 1000;
};

TEST_F(ElmSimCan, AnswersPrintAsTheFormattingSettingsSay) {
    struct Case {
        const char* Name;
        std::vector<const char*> Settings;
        const char* Request;
        const char* Expected;
    };
    const Case cases[] = {
        {"headers on, two nodes",
         {"ATH1", "ATS1"},
         "0100",
         "7E8 06 41 00 BE 1F A8 13 55\r7E9 06 41 00 98 18 00 01 55\r\r>"},
        {"headers on, padding as sent", {"ATH1", "ATS1"}, "010D", "7E8 03 41 0D 32 55 55 55 55\r\r>"},
        {"headers on, segmented",
         {"ATH1", "ATS1"},
         "0902",
         "7E8 10 14 49 02 01 31 44 34\r7E8 21 47 50 30 30 52 35 35\r7E8 22 42 31 32 33 34 35 36\r\r>"},
        {"headers on, spaces off", {"ATH1", "ATS0"}, "010D", "7E803410D3255555555\r\r>"},
        {"headers off, data only", {"ATH0", "ATS1"}, "010D", "41 0D 32\r\r>"},
        {"headers off, segmented",
         {"ATH0", "ATS1"},
         "0902",
         "014\r0: 49 02 01 31 44 34\r1: 47 50 30 30 52 35 35\r2: 42 31 32 33 34 35 36\r\r>"},
        {"formatting off, frames as received",
         {"ATH0", "ATS1", "ATCAF0"},
         "010D",
         "03 41 0D 32 55 55 55 55\r\r>"},
        {"answer count", {"ATH1", "ATS1", "ATCAF1"}, "0100 1", "7E8 06 41 00 BE 1F A8 13 55\r\r>"},
        {"nobody answers", {"ATH1"}, "0105", "NO DATA\r\r>"},
    };
    Make(true);
    EXPECT_EQ(Say("ATSP6"), "OK\r\r>");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        for (const char* s : c.Settings) EXPECT_EQ(Say(s), "OK\r\r>") << s;
        EXPECT_EQ(Say(c.Request), c.Expected);
    }
}

TEST_F(ElmSimCan, HeaderChoosesTheNodeAndTheSearchFindsCan) {
    Make(true);
    Say("ATH1");
    EXPECT_EQ(Say("ATDPN"), "A0\r\r>");
    const std::string searched = Say("0100");
    EXPECT_EQ(searched.find("SEARCHING...\r"), 0u) << searched;
    EXPECT_NE(searched.find("7E9 06 41 00"), std::string::npos) << searched;
    EXPECT_EQ(Say("ATDPN"), "A6\r\r>");
    EXPECT_EQ(Say("ATSH7E1"), "OK\r\r>");
    m_heard.clear();
    EXPECT_EQ(Say("0100"), "7E9 06 41 00 98 18 00 01 55\r\r>");
    EXPECT_EQ(m_heard, (std::vector<uint32_t>{0x7E1}));
    EXPECT_EQ(Say("0902"), "NO DATA\r\r>");
    EXPECT_EQ(Say("01 02 03 04 05 06 07 08"), "?\r\r>") << "more than one frame can carry";
}

TEST_F(ElmSimCan, WithoutCanNodesTheBusIsInErrorAndTheSearchStaysOnTheKLine) {
    Make(false);
    EXPECT_EQ(Say("ATSP6"), "OK\r\r>");
    EXPECT_EQ(Say("0100"), "CAN ERROR\r\r>");
    EXPECT_EQ(Say("ATSP0"), "OK\r\r>");
    Say("0100");
    EXPECT_NE(Say("ATDPN").find("A5"), std::string::npos);
}

TEST_F(ElmSimCan, TimingOnTakesTheNodesTimeAndTheAdaptersWait) {
    Make(true, true);
    Say("ATH1");
    Say("ATSP6");
    uint64_t start = m_nowUs;
    EXPECT_NE(Say("0100 2").find("7E9"), std::string::npos);
    const uint64_t counted = m_nowUs - start;
    // The nodes answer after 2 ms; the line to the PC carries the answer at 38400 baud.
    EXPECT_GE(counted, 2000u);
    start = m_nowUs;
    Say("0100");
    // Without a count the adapter waits at least 20 ms after the last answer for more.
    EXPECT_GE(m_nowUs - start, 2000u + 20000u);
    EXPECT_GT(m_nowUs - start, counted);
}

}  // namespace

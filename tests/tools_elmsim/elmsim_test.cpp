// The simulated adapter answers as the data sheet says an ELM327 does: the dialogue's form (echo,
// line ends, prompt), bus initiation, answers with and without headers, the answer count, STOPPED,
// and what the adapter profiles and faults change.
#include <gtest/gtest.h>

#include "elmlink/elm_commands.h"
#include "tests/support/e2e_harness.h"
#include "tests/support/kline.h"
#include "tests/tools_elmsim/elmsim_fixture.h"
#include "tools/elmsim/elm_sim.h"

namespace {

using elmsimtest::CCapturedLine;

class ElmSim : public ::testing::Test {
protected:
    void Make(const std::string& profile, std::vector<elmsim::FaultRule> faults = {}) {
        std::string error;
        auto vehicle = ecusim::VehicleSim::Load(e2e::SourceDir() + "/data/vehicles/demo.vehicle",
                                                e2e::SourceDir() + "/data/vehicles", error);
        ASSERT_TRUE(vehicle) << error;
        elmsim::SimSettings settings;
        settings.profile = *elmsim::FindProfile(profile);
        m_sim =
            std::make_unique<elmsim::CElmSim>(settings, std::move(vehicle), std::move(faults), m_log, m_line);
    }

    // Sends a line and lets time pass until the prompt (or 10 s of simulated time).
    std::string Say(const std::string& line) {
        return elmsimtest::SayToPrompt(*m_sim, m_line, m_nowUs, line);
    }

    std::string Run() { return elmsimtest::RunToPrompt(*m_sim, m_line, m_nowUs); }

    void Quiet() {
        for (const char* line : {"ATE0", "ATL0", "ATH1", "ATS1"})
            ASSERT_NE(Say(line).find("OK"), std::string::npos);
    }

    boxsim::CFrameLog m_log;
    CCapturedLine m_line;
    std::unique_ptr<elmsim::CElmSim> m_sim;
    uint64_t m_nowUs = 1000;
};

TEST_F(ElmSim, ResetEchoesAndAnswersWithTheBannerAfterItsTime) {
    Make("v1.5-clone");
    const uint64_t start = m_nowUs;
    EXPECT_EQ(Say("ATZ"), "ATZ\r\n\r\n\r\n\r\nELM327 v1.5\r\n\r\n>");
    EXPECT_GE(m_nowUs - start, 1200000u) << "the clone's reset is slow";
    EXPECT_EQ(Say("ATE0"), "ATE0\r\n\r\nOK\r\n\r\n>");
    EXPECT_EQ(Say("ATL0"), "\r\nOK\r\r>") << "one extra blank line before every answer";
}

TEST_F(ElmSim, FastInitThenRequestsWithHeadersAndChecksums) {
    Make("v1.4b");
    Quiet();
    EXPECT_EQ(Say("ATSP5"), "OK\r\r>");
    EXPECT_EQ(Say("ATSH 81 12 F1"), "OK\r\r>");
    const std::string init = Say("ATFI");
    EXPECT_EQ(init, "BUS INIT: OK\r\r>");
    EXPECT_EQ(Say("ATKW"), "1:E9 2:8F\r\r>");
    // The format byte's length is the adapter's: 81 becomes 82 for two data bytes.
    const std::string answer = Say("1A9A 1");
    ASSERT_EQ(answer.rfind("\r\r>"), answer.size() - 3) << answer;
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(elm::ParseHexBytes(answer.substr(0, answer.find('\r')), bytes)) << answer;
    ASSERT_GE(bytes.size(), 6u);
    EXPECT_EQ(bytes[1], 0xF1);
    EXPECT_EQ(bytes[2], 0x12);
    EXPECT_EQ(bytes[3], 0x5A);
    EXPECT_EQ(bytes.back(), testkline::Sum(std::vector<uint8_t>(bytes.begin(), bytes.end() - 1)));
}

TEST_F(ElmSim, FirstRequestInitiatesTheBusAndSilenceIsNoData) {
    Make("v1.5-clone");
    Quiet();
    Say("ATSP5");
    Say("ATSH 81 12 F1");
    EXPECT_NE(Say("ATFI").find("?"), std::string::npos) << "the clone has no ATFI";
    const std::string first = Say("81 1");
    EXPECT_EQ(first.find("BUS INIT: OK"), first.find('B')) << first;
    EXPECT_NE(first.find(" C1 E9 8F "), std::string::npos) << first;
    Say("ATSH 81 7A F1");
    EXPECT_NE(Say("21 01 1").find("NO DATA"), std::string::npos) << "no ECU at 7A";
}

TEST_F(ElmSim, HeadersOffShowTheDataOnly) {
    Make("v2.1");
    Say("ATE0");
    Say("ATSP5");
    Say("ATSH8112F1");
    Say("ATFI");
    const std::string answer = Say("1A9A1");
    EXPECT_EQ(answer.substr(0, 6), "5A 9A ") << answer;
}

TEST_F(ElmSim, ACharacterWhileWorkingStops) {
    Make("v1.4b");
    Quiet();
    Say("ATSP5");
    Say("ATSH8112F1");
    const std::string bytes = "81\r";
    m_sim->OnBytes(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), m_nowUs);
    m_sim->OnBytes(reinterpret_cast<const uint8_t*>("\r"), 1, m_nowUs);
    EXPECT_EQ(Run(), "STOPPED\r\r>");
}

TEST_F(ElmSim, ProfilesDifferInWhatTheyKnow) {
    struct Case {
        const char* Profile;
        bool Iia;
        const char* Sti;
        const char* Blank;  // what comes before every answer
    };
    for (const Case& c : {Case{"v1.4b", true, "?", ""}, Case{"v1.5-clone", false, "?", "\r"},
                          Case{"v2.1", true, "?", ""}, Case{"stn", true, "STN1110 v4.2.1", ""}}) {
        Make(c.Profile);
        Quiet();
        EXPECT_EQ(Say("ATIIA 12") == std::string(c.Blank) + "OK\r\r>", c.Iia) << c.Profile;
        EXPECT_EQ(Say("STI"), std::string(c.Blank) + c.Sti + "\r\r>") << c.Profile;
        EXPECT_EQ(Say("ATXX"), std::string(c.Blank) + "?\r\r>") << c.Profile;
    }
}

TEST_F(ElmSim, FaultsDropGarbleSilenceAndPull) {
    elmsim::FaultRule drop;
    std::string error;
    ASSERT_TRUE(elmsim::ParseFaultRule("dropped,2", drop, error)) << error;
    elmsim::FaultRule garble;
    ASSERT_TRUE(elmsim::ParseFaultRule("garbled,3", garble, error)) << error;
    elmsim::FaultRule pull;
    ASSERT_TRUE(elmsim::ParseFaultRule("pulled,1,data", pull, error)) << error;
    Make("v1.4b", {drop, garble, pull});
    EXPECT_EQ(Say("ATE0"), "ATE0\r\nOK\r\n\r\n>");
    EXPECT_EQ(Say("ATL0"), "") << "dropped: no answer, no prompt";
    const std::string garbled = Say("ATI");
    EXPECT_EQ(garbled.back(), '>');
    EXPECT_EQ(garbled.find("ELM327"), std::string::npos) << garbled;
    EXPECT_FALSE(m_line.Closed());
    Say("0100");
    EXPECT_TRUE(m_line.Closed()) << "pulled at the first vehicle request";
}

TEST(ElmSimFaultRules, AreParsedStrictly) {
    struct Case {
        const char* Text;
        bool Ok;
    };
    for (const Case& c :
         {Case{"silent,1", true}, Case{"garbled,4,count=2", true}, Case{"pulled,3,data", true},
          Case{"dropped,0", false}, Case{"loud,1", false}, Case{"dropped", false},
          Case{"dropped,1,count=0", false}, Case{"dropped,1,later", false}}) {
        elmsim::FaultRule rule;
        std::string error;
        EXPECT_EQ(elmsim::ParseFaultRule(c.Text, rule, error), c.Ok) << c.Text << ": " << error;
    }
}

}  // namespace

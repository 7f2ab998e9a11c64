// libelmlink.so on CAN against elmsim in front of a vehicle with OBD-II ECUs on ISO 15765-4: the
// channel on ATSP6, the flow-control filters that decide where requests go and which answers come
// in, a functional request answered by two ECUs as two messages, a segmented VIN reassembled, the
// configuration the adapter cannot follow kept, and what it cannot do refused.
#include <algorithm>
#include <cstring>

#include "elmlink/elm_device.h"
#include "tests/elmlink_e2e/elmlink_fixture.h"

namespace elmtest {
namespace {

constexpr uint32_t kFunctional = 0x7DF;

struct ObdEcuUnderTest {
    uint16_t canId = 0;
    std::string vin;
};

PASSTHRU_MSG CanMsg(uint32_t id, const std::vector<uint8_t>& data,
                    unsigned long txFlags = ISO15765_FRAME_PAD) {
    PASSTHRU_MSG m;
    std::memset(&m, 0, sizeof m);
    m.ProtocolID = ISO15765;
    m.TxFlags = txFlags;
    for (int i = 0; i < 4; ++i) m.Data[i] = static_cast<uint8_t>(id >> (24 - 8 * i));
    std::copy(data.begin(), data.end(), m.Data + 4);
    m.DataSize = 4 + data.size();
    return m;
}

uint32_t IdOf(const PASSTHRU_MSG& m) {
    return uint32_t{m.Data[0]} << 24 | uint32_t{m.Data[1]} << 16 | uint32_t{m.Data[2]} << 8 | m.Data[3];
}

class ElmLinkCan : public ElmLinkTest {
protected:
    void SetUp() override {
        ElmLinkTest::SetUp();
        std::string error;
        auto sim = ecusim::VehicleSim::Load(VehicleFile(), e2e::SourceDir() + "/data/vehicles", error);
        ASSERT_TRUE(sim) << error;
        for (const ecusim::EcuModel& e : sim->Model().ecus) {
            if (e.obd.enabled && e.obd.canId != 0) obdEcus.push_back({e.obd.canId, e.obd.vin});
        }
        std::sort(obdEcus.begin(), obdEcus.end(),
                  [](const ObdEcuUnderTest& a, const ObdEcuUnderTest& b) { return a.canId < b.canId; });
        ASSERT_GE(obdEcus.size(), 2u) << VehicleFile() << " has fewer than two OBD-II ECUs on CAN";
    }

    static std::string VehicleFile() { return e2e::SourceDir() + "/data/vehicles/demo.vehicle"; }

    void StartCan(std::vector<std::string> args = {}) {
        args.insert(args.end(), {"--vehicle", VehicleFile()});
        StartAdapter(args);
        ExtendedCodes();
        ASSERT_EQ(api.Connect(ISO15765, 0, &channel), STATUS_NOERROR) << LastError();
        connected = true;
    }

    long FlowFilter(uint32_t answerId, unsigned long* id) {
        PASSTHRU_MSG mask = CanMsg(0xFFFFFFFF, {});
        PASSTHRU_MSG pattern = CanMsg(answerId, {});
        PASSTHRU_MSG flow = CanMsg(answerId - 8, {});
        return api.StartMsgFilter(channel, FLOW_CONTROL_FILTER, &mask, &pattern, &flow, id);
    }

    long Send(uint32_t id, const std::vector<uint8_t>& data) {
        PASSTHRU_MSG m = CanMsg(id, data);
        unsigned long n = 1;
        return api.WriteMsgs(channel, &m, &n, 1000);
    }

    // Every message that arrives within the time-out, by CAN id.
    std::vector<PASSTHRU_MSG> ReadAll(unsigned long timeoutMs = 300) {
        std::vector<PASSTHRU_MSG> out;
        for (;;) {
            PASSTHRU_MSG m;
            unsigned long n = 1;
            if (api.ReadMsgs(channel, &m, &n, timeoutMs) != STATUS_NOERROR || n != 1) break;
            out.push_back(m);
        }
        std::stable_sort(out.begin(), out.end(),
                         [](const PASSTHRU_MSG& a, const PASSTHRU_MSG& b) { return IdOf(a) < IdOf(b); });
        return out;
    }

    std::vector<ObdEcuUnderTest> obdEcus;
};

TEST_F(ElmLinkCan, FunctionalRequestReachesEveryEcuAndEachAnswersApart) {
    StartCan();
    auto watchdog = Watchdog();
    EXPECT_EQ(adapter.CountLog({"PC>ELM ATSP6"}), 1u);
    EXPECT_EQ(adapter.CountLog({"PC>ELM ATCAF1"}), 1u);
    // No filter yet: nothing could come back, so the request does not go out.
    EXPECT_EQ(Send(kFunctional, {0x01, 0x00}), static_cast<long>(elm::kErrNoFlowControl));
    EXPECT_EQ(adapter.CountLog({"PC>ELM 0100"}), 0u);
    std::vector<unsigned long> filters(obdEcus.size());
    for (size_t i = 0; i < obdEcus.size(); ++i)
        ASSERT_EQ(FlowFilter(obdEcus[i].canId, &filters[i]), STATUS_NOERROR);

    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        ASSERT_EQ(Send(kFunctional, {0x01, 0x00}), STATUS_NOERROR) << LastError();
        const std::vector<PASSTHRU_MSG> answers = ReadAll();
        ASSERT_EQ(answers.size(), obdEcus.size());
        for (size_t i = 0; i < answers.size(); ++i) {
            EXPECT_EQ(IdOf(answers[i]), obdEcus[i].canId);
            EXPECT_EQ(answers[i].DataSize, 4u + 6u);
            EXPECT_EQ(answers[i].Data[4], 0x41);
            EXPECT_EQ(answers[i].Data[5], 0x00);
            EXPECT_EQ(answers[i].ProtocolID, static_cast<unsigned long>(ISO15765));
        }
    }
    EXPECT_EQ(adapter.CountLog({"PC>ELM ATSH7DF"}), 1u) << "the header is set once";
    // The answers' count learnt from the first request ends the later ones without the adapter's wait.
    const std::string counted = "PC>ELM 0100" + std::to_string(obdEcus.size());
    EXPECT_EQ(adapter.CountLog({counted}), 2u);

    // Without the second ECU's filter its answer stays out.
    ASSERT_EQ(api.StopMsgFilter(channel, filters[1]), STATUS_NOERROR);
    ASSERT_EQ(Send(kFunctional, {0x01, 0x00}), STATUS_NOERROR);
    const std::vector<PASSTHRU_MSG> one = ReadAll();
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(IdOf(one[0]), obdEcus[0].canId);
    EXPECT_EQ(Send(obdEcus[1].canId - 8, {0x01, 0x00}), static_cast<long>(elm::kErrNoFlowControl));
}

TEST_F(ElmLinkCan, PhysicalRequestAndSegmentedVin) {
    StartCan();
    auto watchdog = Watchdog();
    for (const ObdEcuUnderTest& e : obdEcus) {
        unsigned long id = 0;
        ASSERT_EQ(FlowFilter(e.canId, &id), STATUS_NOERROR);
    }
    ASSERT_EQ(Send(obdEcus[1].canId - 8, {0x01, 0x00}), STATUS_NOERROR);
    const std::vector<PASSTHRU_MSG> physical = ReadAll();
    ASSERT_EQ(physical.size(), 1u);
    EXPECT_EQ(IdOf(physical[0]), obdEcus[1].canId);
    char header[16];
    std::snprintf(header, sizeof header, "PC>ELM ATSH%03X", static_cast<unsigned>(obdEcus[1].canId - 8));
    EXPECT_EQ(adapter.CountLog({header}), 1u);

    const auto withVin =
        std::find_if(obdEcus.begin(), obdEcus.end(), [](const ObdEcuUnderTest& e) { return !e.vin.empty(); });
    ASSERT_NE(withVin, obdEcus.end()) << "no ECU of the vehicle has a VIN";
    ASSERT_EQ(Send(kFunctional, {0x09, 0x02}), STATUS_NOERROR);
    const std::vector<PASSTHRU_MSG> vin = ReadAll();
    ASSERT_GE(vin.size(), 1u);
    const auto it = std::find_if(vin.begin(), vin.end(),
                                 [&](const PASSTHRU_MSG& m) { return IdOf(m) == withVin->canId; });
    ASSERT_NE(it, vin.end());
    // 49 02, the item count, then the 17 characters: three frames on the bus, one message here.
    ASSERT_EQ(it->DataSize, 4u + 3u + 17u);
    EXPECT_EQ(it->Data[4], 0x49);
    EXPECT_EQ(it->Data[5], 0x02);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(it->Data + 7), 17), withVin->vin);
    EXPECT_GE(adapter.CountLog({"ELM>PC", "7E8 21 "}), 1u) << "the VIN came in consecutive frames";
}

TEST_F(ElmLinkCan, ConfigurationKeptAndWhatTheAdapterCannotDoRefused) {
    StartCan();
    auto watchdog = Watchdog();
    SCONFIG set[] = {{ISO15765_BS, 8}, {ISO15765_STMIN, 20}, {DATA_RATE, 250000}};
    SCONFIG_LIST setList{3, set};
    ASSERT_EQ(Ioctl(SET_CONFIG, &setList, nullptr), STATUS_NOERROR);
    EXPECT_EQ(adapter.CountLog({"PC>ELM ATSP8"}), 1u) << "250 kbit/s is protocol 8";
    SCONFIG bad[] = {{DATA_RATE, 125000}};
    SCONFIG_LIST badList{1, bad};
    EXPECT_EQ(Ioctl(SET_CONFIG, &badList, nullptr), ERR_NOT_SUPPORTED);
    SCONFIG get[] = {{ISO15765_BS, 0}, {ISO15765_STMIN, 0}, {DATA_RATE, 0}, {LOOPBACK, 9}};
    SCONFIG_LIST getList{4, get};
    ASSERT_EQ(Ioctl(GET_CONFIG, &getList, nullptr), STATUS_NOERROR);
    EXPECT_EQ(get[0].Value, 8u);
    EXPECT_EQ(get[1].Value, 20u);
    EXPECT_EQ(get[2].Value, 250000u);
    EXPECT_EQ(get[3].Value, 0u);
    SCONFIG kline[] = {{P2_MAX, 0}};
    SCONFIG_LIST klineList{1, kline};
    EXPECT_EQ(Ioctl(GET_CONFIG, &klineList, nullptr), ERR_NOT_SUPPORTED) << "no K-line times on CAN";

    unsigned long id = 0;
    ASSERT_EQ(FlowFilter(obdEcus[0].canId, &id), STATUS_NOERROR);
    PASSTHRU_MSG mask = CanMsg(0xFFFFFFFF, {});
    PASSTHRU_MSG pattern = CanMsg(obdEcus[1].canId, {});
    PASSTHRU_MSG wrongPartner = CanMsg(0x700, {});
    EXPECT_EQ(api.StartMsgFilter(channel, FLOW_CONTROL_FILTER, &mask, &pattern, &wrongPartner, &id),
              ERR_NOT_SUPPORTED);
    EXPECT_EQ(Send(kFunctional, {0x01, 0x00, 0x20, 0x40, 0x60, 0x80, 0xA0, 0xC0}), ERR_NOT_SUPPORTED)
        << "a request longer than one frame";
    PASSTHRU_MSG extended = CanMsg(kFunctional, {0x01, 0x00}, ISO15765_ADDR_TYPE);
    unsigned long n = 1;
    EXPECT_EQ(api.WriteMsgs(channel, &extended, &n, 1000), ERR_NOT_SUPPORTED);
    EXPECT_EQ(api.Disconnect(channel), STATUS_NOERROR);
    connected = false;
    EXPECT_EQ(api.Connect(ISO15765, CAN_29BIT_ID, &channel), ERR_NOT_SUPPORTED);
}

}  // namespace
}  // namespace elmtest

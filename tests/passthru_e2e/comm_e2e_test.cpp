// The communication thread over the real libzeph32.so and a boxsim process: what the program's
// screens get back for a request, nothing in between mocked.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "core/comm/pass_thru_thread.h"
#include "core/comm/request_builder.h"
#include "tests/passthru_e2e/comm_thread_run.h"
#include "tests/support/e2e_harness.h"
#include "tools/ecusim/vehicle_sim.h"

namespace {

constexpr uint8_t kEngine = 0x12;
constexpr uint8_t kTester = 0xF1;

class CommE2E : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(comm_.Start("comm-machine")); }
    std::uint32_t Run(std::uint32_t message, void* request) { return comm_.Run(message, request); }

    void ReadDtcsThroughTheThread(const std::string& vehicleFile, const std::vector<std::string>& boxArgs,
                                  const std::vector<uint8_t>& mustHold) {
        std::string error;
        const auto sim = ecusim::VehicleSim::Load(vehicleFile, e2e::SourceDir() + "/data/vehicles", error);
        ASSERT_TRUE(sim) << error;
        const uint8_t params[3] = {0x00, 0x00,
                                   0x00};  // every status of the powertrain group, as the engine asks
        // What the engine sends on the K-line for it: more than one 0x58 frame.
        ASSERT_FALSE(sim->FastInit(e2e::Bytes(e2e::KMessage({0x81, kEngine, kTester, 0x81}))).empty());
        const std::vector<ecusim::SimAnswer> frames = sim->Request(
            e2e::Bytes(e2e::KMessage({0x84, kEngine, kTester, 0x18, params[0], params[1], params[2]})));
        ASSERT_GE(frames.size(), 2u) << "the engine answers its DTCs in one frame";
        std::vector<uint8_t> dtcs;  // the 3-byte records of all frames, in order
        for (size_t i = 0; i < frames.size(); ++i) {
            const std::vector<uint8_t>& m = frames[i].message;
            dtcs.insert(dtcs.end(), m.begin() + (i == 0 ? 5 : 4), m.end() - 1);
        }
        const size_t count = frames[0].message[4];
        ASSERT_EQ(dtcs.size(), 3 * count);
        if (!mustHold.empty()) {
            EXPECT_NE(std::search(dtcs.begin(), dtcs.end(), mustHold.begin(), mustHold.end()), dtcs.end());
        }

        e2e::CBoxProcess box;
        ASSERT_TRUE(box.Start(boxArgs, error)) << error;
        e2e::CWatchdog watchdog(&box, 60);
        ASSERT_EQ(Run(WM_PT_OPEN, &comm_.Open), 0u);
        PT_CONNECT connect{ISO14230, 0};
        ASSERT_EQ(Run(WM_PT_CONNECT, &connect), 0u);
        PASSTHRU_MSG initIn = e2e::KMessage({0x81, kEngine, kTester, 0x81}, 0);
        PASSTHRU_MSG initOut;
        std::memset(&initOut, 0, sizeof initOut);
        PT_FASTINIT init{&initIn, &initOut};
        ASSERT_EQ(Run(WM_PT_FASTINIT, &init), 0u);

        struct Form {
            const char* name;
            std::uint16_t headerFlags;
            unsigned header;
        };
        for (const Form& form : {Form{"length in the format byte", HEADER_LENGTH_IN_FORMAT, 3},
                                 Form{"separate length byte", 0, 4}}) {
            SCOPED_TRACE(form.name);
            REQUEST_SESSION session{kTester, kEngine, form.headerFlags, ISO14230};
            PASSTHRU_MSG request, response;
            std::memset(&request, 0, sizeof request);
            std::memset(&response, 0, sizeof response);
            BuildRequest(&request, REQ_READ_DTC_BY_STATUS, params, 0, 0, 0, session);
            PT_TRANSACTION transaction;
            transaction.MsgCount = 1;
            transaction.Requests = &request;
            transaction.Responses = &response;
            ASSERT_EQ(Run(WM_PT_TRANSACT, &transaction), 0u);

            // Header, 58, the count and every DTC record, without a checksum.
            ASSERT_EQ(response.DataSize, form.header + 2 + 3 * count);
            EXPECT_EQ(response.Data[form.header], 0x58);
            EXPECT_EQ(response.Data[form.header + 1], count);
            EXPECT_EQ(
                std::vector<uint8_t>(response.Data + form.header + 2, response.Data + response.DataSize),
                dtcs);
        }
        // Each frame went over the line as its own message (counted in the 3-byte header form).
        EXPECT_EQ(box.CountLog({"KLINE< ", " F1 12 58 "}), frames.size());
        EXPECT_EQ(Run(WM_PT_DISCONNECT, nullptr), 0u);
        EXPECT_EQ(Run(WM_PT_CLOSE, nullptr), 0u);
    }

    e2e::CCommThreadRun comm_;
};

// The joined record of each vehicle, as its ECU simulator answers the request frame by frame.
TEST_F(CommE2E, MultiFrameDtcAnswersAreJoinedIntoOneRecord) {
    struct Vehicle {
        const char* fixture;            // empty: the demonstration vehicle
        std::vector<uint8_t> mustHold;  // a DTC record the joined answer must hold
    };
    // P0100 present sits in the test vehicle's second frame.
    for (const Vehicle& vehicle : {Vehicle{"", {}}, Vehicle{"dtc-second-frame", {0x01, 0x00, 0x60}}}) {
        SCOPED_TRACE(*vehicle.fixture ? vehicle.fixture : "demonstration vehicle");
        const std::vector<std::string> args =
            *vehicle.fixture ? e2e::FixtureVehicleArgs(vehicle.fixture) : std::vector<std::string>{};
        const std::string file =
            *vehicle.fixture ? args[1] : e2e::SourceDir() + "/data/vehicles/demo.vehicle";
        ReadDtcsThroughTheThread(file, args, vehicle.mustHold);
    }
}

}  // namespace

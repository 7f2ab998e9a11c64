// Loading a vehicle from its vehicle file and the module descriptions.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/kline.h"
#include "tests/support/test_folder.h"
#include "tools/ecusim/vehicle_sim.h"

namespace ecusim {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

// A K-line message: the bytes given and their 8-bit sum.
Bytes K(Bytes bytes) {
    return testkline::WithSum(std::move(bytes));
}

const char* const kEngine = R"(module name=KRMX0000 system=engine serves=0-1
ecu id=0x310001 ident=11111-01AA link=0x320001 partno=PN-0001
ecu id=0x310002 ident=11111-02BB link=0x320001 partno=PN-0002
link id=0x320001 options=0x200001 first=0x8000
sim variants=all address=0x12 keybytes=0xEF,0x8F
  record lid=0x01 size=3 fill=0xAA
    value at=0 len=2 wave=ramp min=0 max=100 period=100
  dtcs list=P0105:0x60,P0300:0x20
  ctrl number=2 busy=1 release=0,0,0x80,0x01
sim variants=0x310002 address=0x12 keybytes=0x6B,0x8F ident1=0x9B p2=40
)";

class LoaderTest : public ::testing::Test {
protected:
    std::string Write(const std::string& file, const std::string& text) {
        const std::string path = dir_ + "/" + file;
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
    TestFolder folder_;
    const std::string dir_{folder_.Path()};
};

TEST_F(LoaderTest, BuildsTheVariantTheVehicleNames) {
    Write("KRMX0000.veh", kEngine);
    const std::string vehicle =
        Write("car.vehicle", "vehicle name=CAR\necu system=engine module=KRMX0000 variant=0x310001\n");
    std::string error;
    auto sim = VehicleSim::Load(vehicle, "", error);
    ASSERT_NE(sim, nullptr) << error;
    EXPECT_EQ(sim->Addresses(), Bytes{0x12});
    const std::vector<SimAnswer> init = sim->FastInit(K({0x81, 0x12, 0xF1, 0x81}));
    ASSERT_EQ(init.size(), 1u);
    EXPECT_EQ(init[0].message, K({0x83, 0xF1, 0x12, 0xC1, 0xEF, 0x8F}));
    // Ident1 is the identification key padded to 16 bytes; Ident2 the part number.
    const std::vector<SimAnswer> id1 = sim->Request(K({0x82, 0x12, 0xF1, 0x1A, 0x9A}));
    ASSERT_EQ(id1.size(), 1u);
    EXPECT_EQ(id1[0].message, K({0x92, 0xF1, 0x12, 0x5A, 0x9A, '1', '1', '1', '1', '1', '-',
                                 '0',  '1',  'A',  'A',  0,    0,   0,   0,   0,   0}));
    const std::vector<SimAnswer> id2 = sim->Request(K({0x82, 0x12, 0xF1, 0x1A, 0x91}));
    ASSERT_EQ(id2.size(), 1u);
    EXPECT_EQ(id2[0].message, K({0x89, 0xF1, 0x12, 0x5A, 0x91, 'P', 'N', '-', '0', '0', '0', '1'}));
    sim->Advance(50);
    const std::vector<SimAnswer> rec = sim->Request(K({0x82, 0x12, 0xF1, 0x21, 0x01}));
    ASSERT_EQ(rec.size(), 1u);
    EXPECT_EQ(rec[0].message, K({0x85, 0xF1, 0x12, 0x61, 0x01, 0x00, 0x32, 0xAA}));
    const std::vector<SimAnswer> dtcs = sim->Request(K({0x84, 0x12, 0xF1, 0x18, 0x00, 0x00, 0x00}));
    ASSERT_EQ(dtcs.size(), 1u);
    EXPECT_EQ(dtcs[0].message, K({0x88, 0xF1, 0x12, 0x58, 0x02, 0x01, 0x05, 0x60, 0x03, 0x00, 0x20}));
    // busy=1: one refusal, then the control; the release bytes hand the actuator back.
    const Bytes drive = K({0x86, 0x12, 0xF1, 0xA5, 0x02, 0x00, 0x00, 0x80, 0x03});
    EXPECT_EQ(sim->Request(drive)[0].message, K({0x83, 0xF1, 0x12, 0x7F, 0xA5, 0x23}));
    EXPECT_EQ(sim->Request(drive)[0].message, K({0x82, 0xF1, 0x12, 0xE5, 0x02}));
    EXPECT_TRUE(sim->Actuator(0x12, 2).active);
    const Bytes release = K({0x86, 0x12, 0xF1, 0xA5, 0x02, 0x00, 0x00, 0x80, 0x01});
    sim->Request(release);
    sim->Request(release);
    EXPECT_FALSE(sim->Actuator(0x12, 2).active);
}

TEST_F(LoaderTest, AVariantBlockWinsOverTheGeneralOne) {
    Write("KRMX0000.veh", kEngine);
    const std::string vehicle =
        Write("car.vehicle", "vehicle name=CAR\necu system=engine module=KRMX0000 variant=0x310002\n");
    std::string error;
    auto sim = VehicleSim::Load(vehicle, dir_, error);
    ASSERT_NE(sim, nullptr) << error;
    const std::vector<SimAnswer> init = sim->FastInit(K({0x81, 0x12, 0xF1, 0x81}));
    ASSERT_EQ(init.size(), 1u);
    EXPECT_EQ(init[0].message, K({0x83, 0xF1, 0x12, 0xC1, 0x6B, 0x8F}));
    EXPECT_EQ(init[0].delayMs, 40u);
    const std::vector<SimAnswer> id1 = sim->Request(K({0x82, 0x12, 0xF1, 0x1A, 0x9B}));
    ASSERT_EQ(id1.size(), 1u);
    EXPECT_EQ(id1[0].message[7], '1');
    EXPECT_EQ(id1[0].message[12], '2');
    // This variant's block has no records.
    EXPECT_EQ(sim->Request(K({0x82, 0x12, 0xF1, 0x21, 0x01}))[0].message,
              K({0x83, 0xF1, 0x12, 0x7F, 0x21, 0x31}));
}

TEST_F(LoaderTest, DescriptionsFolderDefaultsToTheVehicleFilesFolder) {
    fs::create_directory(dir_ + "/other");
    Write("other/KRMX0000.veh", kEngine);
    const std::string vehicle =
        Write("car.vehicle", "vehicle name=CAR\necu system=engine module=KRMX0000 variant=0x310001\n");
    std::string error;
    EXPECT_EQ(VehicleSim::Load(vehicle, "", error), nullptr);
    EXPECT_NE(error.find("KRMX0000.veh"), std::string::npos) << error;
    error.clear();
    EXPECT_NE(VehicleSim::Load(vehicle, dir_ + "/other", error), nullptr) << error;
}

// The DTC block's frame size, and freeze frames found from the freeze-frame function: clearing a
// group removes its DTCs and blanks the frames of those DTCs; a frame described without a DTC
// stays as it is.
TEST_F(LoaderTest, DtcFramesAndFreezeFramesFollowTheDescription) {
    Write("KRMX0000.veh", R"(module name=KRMX0000 system=engine serves=0-1
ecu id=0x310001 ident=11111-01AA link=0x320001 partno=PN-0001
link id=0x320001 options=0x200001 first=0x8000
fffunc id=0x50000 title=IDL_FF
  frame number=0 label=IDL_F1 req=readlid:0x40
  frame number=1 label=IDL_F2 req=readlid:0x50
  moment group=0 label=IDL_M0 code=0
  moment group=0 label=IDL_M1 code=1
sim variants=all address=0x12 keybytes=0xEF,0x8F
  dtcs list=P0105:0x60,P0300:0x20,C0120:0x20 perframe=2
  record lid=0x01 size=2
  record lid=0x40 size=4
    value at=0 len=3 min=0x010560
    value at=3 len=1 min=0x33
  record lid=0x41 size=4
    value at=0 len=3 min=0x430120
  record lid=0x50 size=4
    value at=3 len=1 min=0x44
)");
    const std::string vehicle =
        Write("car.vehicle", "vehicle name=CAR\necu system=engine module=KRMX0000 variant=0x310001\n");
    std::string error;
    auto sim = VehicleSim::Load(vehicle, "", error);
    ASSERT_NE(sim, nullptr) << error;
    const EcuModel& ecu = sim->Model().ecus.at(0);
    EXPECT_EQ(ecu.dtcsPerFrame, 2u);
    for (const RecordModel& r : ecu.records) {
        EXPECT_EQ(r.freezeFrame, r.localId == 0x40 || r.localId == 0x41 || r.localId == 0x50)
            << std::hex << int(r.localId);
    }
    ASSERT_FALSE(sim->FastInit(K({0x81, 0x12, 0xF1, 0x81})).empty());
    auto ask = [&](const Bytes& request) {
        std::vector<Bytes> out;
        for (const SimAnswer& a : sim->Request(K(request))) out.push_back(a.message);
        return out;
    };
    // Three DTCs, two per frame: the third sits in the second frame.
    EXPECT_EQ(ask({0x84, 0x12, 0xF1, 0x18, 0x00, 0xFF, 0x00}),
              (std::vector<Bytes>{K({0x88, 0xF1, 0x12, 0x58, 0x03, 0x01, 0x05, 0x60, 0x03, 0x00, 0x20}),
                                  K({0x84, 0xF1, 0x12, 0x58, 0x41, 0x20, 0x20})}));
    // Clearing the powertrain group: its DTCs and the frame of P0105 go; the chassis DTC, its
    // frame and the frame without a DTC stay.
    EXPECT_EQ(ask({0x83, 0x12, 0xF1, 0x14, 0x00, 0x00}),
              (std::vector<Bytes>{K({0x83, 0xF1, 0x12, 0x54, 0x00, 0x00})}));
    EXPECT_EQ(ask({0x84, 0x12, 0xF1, 0x18, 0x00, 0xFF, 0x00}),
              (std::vector<Bytes>{K({0x85, 0xF1, 0x12, 0x58, 0x01, 0x41, 0x20, 0x20})}));
    EXPECT_EQ(ask({0x82, 0x12, 0xF1, 0x21, 0x40}),
              (std::vector<Bytes>{K({0x86, 0xF1, 0x12, 0x61, 0x40, 0x00, 0x00, 0x00, 0x00})}));
    EXPECT_EQ(ask({0x82, 0x12, 0xF1, 0x21, 0x41}),
              (std::vector<Bytes>{K({0x86, 0xF1, 0x12, 0x61, 0x41, 0x43, 0x01, 0x20, 0x00})}));
    EXPECT_EQ(ask({0x82, 0x12, 0xF1, 0x21, 0x50}),
              (std::vector<Bytes>{K({0x86, 0xF1, 0x12, 0x61, 0x50, 0x00, 0x00, 0x00, 0x44})}));
    // Clearing everything: none left, every frame without a DTC.
    EXPECT_EQ(ask({0x83, 0x12, 0xF1, 0x14, 0xFF, 0x00}).size(), 1u);
    EXPECT_EQ(ask({0x84, 0x12, 0xF1, 0x18, 0x00, 0xFF, 0x00}),
              (std::vector<Bytes>{K({0x82, 0xF1, 0x12, 0x58, 0x00})}));
    EXPECT_EQ(ask({0x82, 0x12, 0xF1, 0x21, 0x41}),
              (std::vector<Bytes>{K({0x86, 0xF1, 0x12, 0x61, 0x41, 0x00, 0x00, 0x00, 0x00})}));
}

TEST_F(LoaderTest, MalformedInputGivesAClearError) {
    struct Case {
        const char* name;
        std::string description;  // KRMX0000.veh
        std::string vehicle;
        std::string expected;  // part of the message
    };
    const std::string line1 = "vehicle name=CAR\necu system=engine module=KRMX0000 variant=0x310001\n";
    const std::string head =
        "module name=KRMX0000 system=engine serves=0-1\n"
        "ecu id=0x310001 ident=11111-01AA link=0x320001 partno=PN\n";
    const std::vector<Case> cases = {
        {"no vehicle record", kEngine, "ecu system=engine module=KRMX0000 variant=0x310001\n",
         "car.vehicle:"},
        {"unknown system", kEngine, "vehicle name=CAR\necu system=boat module=KRMX0000 variant=0x310001\n",
         "car.vehicle:2: unknown system"},
        {"variant of another kind", kEngine,
         "vehicle name=CAR\necu system=engine module=KRMX0000 variant=0x320001\n", "car.vehicle:2:"},
        {"module file missing", kEngine,
         "vehicle name=CAR\necu system=engine module=KRMX0009 variant=0x310001\n", "KRMX0009.veh"},
        {"module names a path", kEngine,
         "vehicle name=CAR\necu system=engine module=../KRMX0 variant=0x310001\n", "car.vehicle:2:"},
        {"variant not in the module", kEngine,
         "vehicle name=CAR\necu system=engine module=KRMX0000 variant=0x310007\n",
         "car.vehicle:2: module KRMX0000 has no ecu record 0x310007"},
        {"no sim block", head, line1, "car.vehicle:2: module KRMX0000 has no sim block for variant 0x310001"},
        {"wrong address", head + "sim variants=all address=0x19 keybytes=0xEF,0x8F\n", line1,
         "KRMX0000.veh:3: address 0x19 is not the address of system engine (0x12)"},
        {"same identification options", head + "sim variants=all address=0x12 keybytes=1,2 ident1=0x91\n",
         line1, "KRMX0000.veh:3: ident1 and ident2"},
        {"local identifier twice",
         head + "sim variants=all address=0x12 keybytes=1,2\n  record lid=1 size=1\n  record lid=1 size=2\n",
         line1, "KRMX0000.veh:5: a second record for local identifier 0x1"},
        {"control twice",
         head + "sim variants=all address=0x12 keybytes=1,2\n  ctrl number=3\n  ctrl number=3\n", line1,
         "KRMX0000.veh:5: control number 0x3 given twice"},
        {"value outside its record",
         head + "sim variants=all address=0x12 keybytes=1,2\n  record lid=1 size=2\n    value at=1 len=2\n",
         line1, "KRMX0000.veh:5:"},
        {"description of another module", "module name=KRMX0001 system=engine serves=0-1\n", line1,
         "KRMX0001"},
        {"profile without points",
         head + "sim variants=all address=0x12 keybytes=1,2\n  record lid=1 size=2\n    value at=0 "
                "wave=profile\n",
         line1, "KRMX0000.veh:5: wave=profile needs points"},
        {"profile points out of order",
         head + "sim variants=all address=0x12 keybytes=1,2\n  record lid=1 size=2\n"
                "    value at=0 wave=profile points=100:1,50:2\n",
         line1, "KRMX0000.veh:5: field 'points'"},
        {"profile point past the period",
         head + "sim variants=all address=0x12 keybytes=1,2\n  record lid=1 size=2\n"
                "    value at=0 wave=profile points=0:1,1000:2\n",
         line1, "KRMX0000.veh:5: field 'points'"},
        {"points of another wave",
         head + "sim variants=all address=0x12 keybytes=1,2\n  record lid=1 size=2\n"
                "    value at=0 wave=sine points=0:1\n",
         line1, "KRMX0000.veh:5: field 'points' belongs to wave=profile"},
        {"no DTC per frame",
         head + "sim variants=all address=0x12 keybytes=1,2\n  dtcs list=P0100:0x20 perframe=0\n", line1,
         "KRMX0000.veh:4: field 'perframe'"},
        {"more DTCs per frame than fit",
         head + "sim variants=all address=0x12 keybytes=1,2\n  dtcs list=P0100:0x20 perframe=85\n", line1,
         "KRMX0000.veh:4: field 'perframe'"},
        {"overlay outside the folder", kEngine,
         "vehicle name=CAR\necu system=engine module=KRMX0000 variant=0x310001 sim=../x.sim\n",
         "car.vehicle:2: field 'sim'"},
        {"overlay missing", kEngine,
         "vehicle name=CAR\necu system=engine module=KRMX0000 variant=0x310001 sim=none.sim\n",
         "car.vehicle:2: "},
        {"overlay of another module", kEngine,
         "vehicle name=CAR\necu system=engine module=KRMX0000 variant=0x310001 sim=KRMX0000.veh\n"
         "ecu system=transmission module=KRMX1000 variant=0x310001 sim=KRMX0000.veh\n",
         "car.vehicle:3: "},
        {"OBD PID of the wrong length",
         head + "sim variants=all address=0x12 keybytes=1,2\n  obd\n  obdpid pid=0x0C size=1\n", line1,
         "KRMX0000.veh:5: field 'size': PID 0xC has 2 data bytes in J1979, not 1"},
        {"OBD PID without a known length",
         head + "sim variants=all address=0x12 keybytes=1,2\n  obd\n  obdpid pid=0x9A\n", line1,
         "KRMX0000.veh:5: PID 0x9A needs its data length in size="},
        {"OBD bitmap PID given",
         head + "sim variants=all address=0x12 keybytes=1,2\n  obd\n  obdpid pid=0x20\n", line1,
         "KRMX0000.veh:5: field 'pid': 0x20 is computed"},
        {"OBD monitor status given",
         head + "sim variants=all address=0x12 keybytes=1,2\n  obd\n  obdpid pid=0x01\n", line1,
         "KRMX0000.veh:5: field 'pid': 0x1 is computed"},
        {"OBD PID twice",
         head + "sim variants=all address=0x12 keybytes=1,2\n  obd\n  obdpid pid=0x05\n  obdpid pid=0x05\n",
         line1, "KRMX0000.veh:6: a second obdpid for PID 0x5"},
        {"OBD value outside its PID",
         head +
             "sim variants=all address=0x12 keybytes=1,2\n  obd\n  obdpid pid=0x05\n    value at=0 len=2\n",
         line1, "KRMX0000.veh:6: value at 0 length 2 does not fit"},
        {"OBD value before any PID or record",
         head + "sim variants=all address=0x12 keybytes=1,2\n  obd\n    value at=0 len=1\n", line1,
         "KRMX0000.veh:5: 'value' before any 'record' or 'obdpid'"},
        {"OBD PID with a DTC wave",
         head + "sim variants=all address=0x12 keybytes=1,2\n  obd\n  obdpid pid=0x05\n    value at=0 "
                "wave=dtccount\n",
         line1, "KRMX0000.veh:6: wave dtccount and dtc belong to records"},
        {"OBD VIN too short", head + "sim variants=all address=0x12 keybytes=1,2\n  obd vin=WKT123\n", line1,
         "KRMX0000.veh:4: field 'vin': 'WKT123' is not 17"},
        {"OBD VIN with an O",
         head + "sim variants=all address=0x12 keybytes=1,2\n  obd vin=WKTDEMOENG1N00042\n", line1,
         "KRMX0000.veh:4: field 'vin'"},
        {"OBD CAN id out of range", head + "sim variants=all address=0x12 keybytes=1,2\n  obd canid=0x7E0\n",
         line1, "KRMX0000.veh:4: field 'canid': 0x7E0 is not an OBD-II response id"},
        {"OBD calibration id too long",
         head + "sim variants=all address=0x12 keybytes=1,2\n  obd calid=ABCDEFGHIJKLMNOPQ\n", line1,
         "KRMX0000.veh:4: field 'calid'"},
        {"OBD CVNs not one per calibration id",
         head + "sim variants=all address=0x12 keybytes=1,2\n  obd calid=A,B cvn=1\n", line1,
         "KRMX0000.veh:4: field 'cvn': 1 CVNs for 2 calibration ids"},
        {"OBD monitors of two bytes",
         head + "sim variants=all address=0x12 keybytes=1,2\n  obd monitors=1,2\n", line1,
         "KRMX0000.veh:4: field 'monitors' needs three bytes"},
        {"OBD code not a code",
         head + "sim variants=all address=0x12 keybytes=1,2\n  obd\n  obdcodes stored=P0301,X12\n", line1,
         "KRMX0000.veh:5: field 'stored': 'X12' is not a DTC code"},
        {"OBD freeze frame of an unknown PID",
         head + "sim variants=all address=0x12 keybytes=1,2\n  obd\n  obdfreeze dtc=P0301 pids=0x0C\n", line1,
         "KRMX0000.veh:5: freeze-frame PID 0xC is no obdpid of this ECU"},
        {"OBD freeze frame without its DTC",
         head + "sim variants=all address=0x12 keybytes=1,2\n  obd\n  obdfreeze dtc=0\n", line1,
         "KRMX0000.veh:5: field 'dtc'"},
        {"OBD lines without an obd line",
         head + "sim variants=all address=0x12 keybytes=1,2\n  obdcodes stored=P0301\n", line1,
         "KRMX0000.veh:4: OBD-II lines without an 'obd' line"},
        {"OBD line twice", head + "sim variants=all address=0x12 keybytes=1,2\n  obd\n  obd mil\n", line1,
         "KRMX0000.veh:5: a second 'obd' line"},
        {"OBD key bytes not bytes", kEngine, "vehicle name=CAR obdkeys=0x108,8\n",
         "car.vehicle:1: field 'obdkeys' needs two bytes"},
        {"empty description", "", line1, "KRMX0000.veh:"},
        {"binary garbage", std::string("\x01\x02\xFF\x00zz", 6), line1, "KRMX0000.veh:"},
    };
    for (const Case& c : cases) {
        Write("KRMX0000.veh", c.description);
        const std::string vehicle = Write("car.vehicle", c.vehicle);
        std::string error;
        EXPECT_EQ(VehicleSim::Load(vehicle, dir_, error), nullptr) << c.name;
        EXPECT_NE(error.find(c.expected), std::string::npos) << c.name << ": " << error;
    }
    std::string error;
    EXPECT_EQ(VehicleSim::Load(dir_ + "/none.vehicle", dir_, error), nullptr);
    EXPECT_NE(error.find("none.vehicle"), std::string::npos) << error;
}

TEST_F(LoaderTest, ObdLinesBuildTheObdSide) {
    std::string text = kEngine;
    // Into the general sim block, before the variant's.
    text.insert(text.find("sim variants=0x310002"),
                "  obd mil monitors=0x07,0x61,0x20 vin=WKTDEM0ENG1N00042 calid=CAL1 cvn=0xDEADBEEF\n"
                "  obdpid pid=0x0C fill=0x11\n"
                "    value at=1 len=1 min=0x22\n"
                "  record lid=0x02 size=1\n"
                "    value at=0 len=1 min=0x33\n"
                "  obdpid pid=0x14\n"
                "    value at=0 len=1 min=0x5A\n"
                "    value at=1 len=1 wave=ramp min=0 max=100 period=100\n"
                "  obdcodes stored=P0301,P0420 pending=P0171 permanent=P0420\n"
                "  obdfreeze dtc=P0301 at=50 pids=0x14\n");
    Write("KRMX0000.veh", text);
    const std::string vehicle = Write("car.vehicle",
                                      "vehicle name=CAR obdkeys=0xE9,0x8F\n"
                                      "ecu system=engine module=KRMX0000 variant=0x310001\n");
    std::string error;
    auto sim = VehicleSim::Load(vehicle, "", error);
    ASSERT_NE(sim, nullptr) << error;
    const ObdModel& obd = sim->Model().ecus.at(0).obd;
    EXPECT_TRUE(obd.enabled);
    EXPECT_EQ(obd.canId, 0x7E8) << "the engine's default";
    EXPECT_TRUE(obd.mil);
    EXPECT_EQ(obd.vin, "WKTDEM0ENG1N00042");
    EXPECT_EQ(obd.calIds, std::vector<std::string>{"CAL1"});
    EXPECT_EQ(obd.cvns, std::vector<uint32_t>{0xDEADBEEF});
    EXPECT_EQ(obd.stored, (std::vector<uint16_t>{0x0301, 0x0420}));
    EXPECT_EQ(obd.pending, (std::vector<uint16_t>{0x0171}));
    EXPECT_EQ(obd.permanent, (std::vector<uint16_t>{0x0420}));
    EXPECT_EQ(sim->FiveBaudInit(0x33), (Bytes{0x55, 0xE9, 0x8F}));
    sim->Advance(25);
    // The value after a record belongs to the record; after the second obdpid, to the PID.
    EXPECT_EQ(sim->ObdRequest(ObdBus::kCan, {0x01, 0x01, 0x0C, 0x14}).at(0).data,
              (Bytes{0x41, 0x01, 0x82, 0x07, 0x61, 0x20, 0x0C, 0x11, 0x22, 0x14, 0x5A, 25}));
    EXPECT_EQ(sim->ObdRequest(ObdBus::kCan, {0x02, 0x02, 0x00, 0x14, 0x00}).at(0).data,
              (Bytes{0x42, 0x02, 0x00, 0x03, 0x01, 0x14, 0x00, 0x5A, 50}));
    const std::vector<SimAnswer> rec = sim->Request(K({0x82, 0x12, 0xF1, 0x21, 0x02}));
    ASSERT_EQ(rec.size(), 1u);
    EXPECT_EQ(rec[0].message, K({0x83, 0xF1, 0x12, 0x61, 0x02, 0x33}));
}

TEST_F(LoaderTest, ObdOnAnotherSystemNeedsItsCanId) {
    const std::string abs =
        "module name=KRMX2000 system=abs serves=0-1\n"
        "ecu id=0x310001 ident=22222-01AA link=0x320001 partno=PN\n"
        "sim variants=all address=0x29 keybytes=1,2\n";
    const std::string vehicle =
        Write("car.vehicle", "vehicle name=CAR\necu system=abs module=KRMX2000 variant=0x310001\n");
    Write("KRMX2000.veh", abs + "  obd\n");
    std::string error;
    EXPECT_EQ(VehicleSim::Load(vehicle, dir_, error), nullptr);
    EXPECT_NE(error.find("KRMX2000.veh:4: system abs needs canid="), std::string::npos) << error;
    Write("KRMX2000.veh", abs + "  obd canid=0x7EA\n");
    auto sim = VehicleSim::Load(vehicle, dir_, error);
    ASSERT_NE(sim, nullptr) << error;
    EXPECT_EQ(sim->Model().ecus.at(0).obd.canId, 0x7EA);
}

TEST_F(LoaderTest, EmptyVehicleHasNoEcu) {
    const std::string vehicle = Write("car.vehicle", "vehicle name=EMPTY\n");
    std::string error;
    auto sim = VehicleSim::Load(vehicle, dir_, error);
    ASSERT_NE(sim, nullptr) << error;
    EXPECT_TRUE(sim->Addresses().empty());
    EXPECT_TRUE(sim->FastInit(K({0x81, 0x12, 0xF1, 0x81})).empty());
}

}  // namespace
}  // namespace ecusim

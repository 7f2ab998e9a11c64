// The vehicle description reader: refused inputs with their line numbers, a
// small accepted description, and the committed descriptions themselves.
#include <gtest/gtest.h>

#include <set>

#include "dbmodule/db_records.h"
#include "tests/dbmodule/module_fixture.h"
#include "tools/vehdesc/vehicle_description.h"

namespace {

using vehdesc::ParseDescriptionText;
using vehdesc::VehicleDescription;

const char kHead[] = "module name=KRMX0000 system=engine serves=0-16\n";

struct BadCase {
    const char* what;
    std::string text;
    int line;
    const char* fragment;
};

class RefusedDescription : public ::testing::TestWithParam<BadCase> {};

TEST_P(RefusedDescription, NamesTheLineAndTheFault) {
    const BadCase& c = GetParam();
    VehicleDescription d;
    d.module = "untouched";
    std::string error;
    ASSERT_FALSE(ParseDescriptionText(c.text, "bad.veh", &d, &error));
    EXPECT_NE(error.find("bad.veh:" + std::to_string(c.line) + ":"), std::string::npos) << error;
    EXPECT_NE(error.find(c.fragment), std::string::npos) << error;
    EXPECT_EQ(d.module, "untouched") << "a refused text leaves the output alone";
}

const std::string H = kHead;
INSTANTIATE_TEST_SUITE_P(
    Cases, RefusedDescription,
    ::testing::Values(
        BadCase{"empty", "", 1, "no 'module'"},
        BadCase{"record before module", "ecu id=0x310001 ident=A link=0x320001\n", 1, "first record"},
        BadCase{"module twice", H + H, 2, "twice"},
        BadCase{"bad module name", "module name=KRMX00 system=engine serves=0-16\n", 1, "not KRMX"},
        BadCase{"system digit", "module name=KRMX1000 system=engine serves=0-16\n", 1, "does not belong"},
        BadCase{"unknown system", "module name=KRMX0000 system=boat serves=0-16\n", 1, "unknown system"},
        BadCase{"served range", "module name=KRMX0000 system=engine serves=0-19\n", 1, "serves"},
        BadCase{"unknown record", H + "\n# c\nfoo id=1\n", 4, "unknown record 'foo'"},
        BadCase{"unknown field", H + "link id=0x320001 options=0x200001 first=0x8000 colour=red\n", 2,
                "unknown field 'colour'"},
        BadCase{"duplicate field", H + "link id=0x320001 id=0x320002 options=0x200001 first=1\n", 2, "twice"},
        BadCase{"missing field", H + "ecu id=0x310001 link=0x320001\n", 2, "missing field 'ident'"},
        BadCase{"bad number", H + "link id=0x32000G options=0x200001 first=1\n", 2, "not a number"},
        BadCase{"number too large", H + "link id=0x1FFFFFFFF options=0x200001 first=1\n", 2, "not a number"},
        BadCase{"wrong id kind", H + "ecu id=0x320001 ident=A link=0x320001\n", 2, "not of kind 0x31"},
        BadCase{"bits 28-31", H + "dtc id=0x10110001 code=P0100\n", 2, "bits 28-31"},
        BadCase{"menu id zero", H + "menu id=0 title=IDL_X\n", 2, "not 1-0xFFFF"},
        BadCase{"item without menu", H + "  item label=IDL_X action=0\n", 2, "belongs to no record"},
        BadCase{"33 menu items",
                H + "menu id=1\n" +
                    [] {
                        std::string s;
                        for (int i = 0; i < 33; ++i) s += "  item label=IDL_X action=0\n";
                        return s;
                    }(),
                35, "more than 32 items"},
        BadCase{"option index range", H + "dtc id=0x110001 opt=0x10:0x01 code=P0100\n", 2,
                "outside 0x20-0x3F"},
        BadCase{"option syntax", H + "dtc id=0x110001 opt=0x20 code=P0100\n", 2, "INDEX:MASK"},
        BadCase{"bad dtc code", H + "dtc id=0x110001 code=X0100\n", 2, "not a DTC code"},
        BadCase{"bad key", H + "dtc id=0x110001 code=P0100 text=IDL-X\n", 2, "not a key"},
        BadCase{"bad request", H + "datalist id=0x20000 req=fetch:1\n", 2, "not a request"},
        BadCase{"request byte", H + "datalist id=0x20000 req=readdtc:0x100\n", 2, "not a byte"},
        BadCase{"item length", H + "item id=0x100001 len=5\n", 2, "not 1-4"},
        BadCase{"state list kind", H + "item id=0x100001 len=1 states=0x110001\n", 2, "not of kind 0x22"},
        BadCase{"state list without end", H + "states id=0x220001\n  state kind=display text=IDL_SEV_ON\n", 2,
                "no 'end'"},
        BadCase{"state list without end before next",
                H + "states id=0x220001\n  state kind=display text=IDL_SEV_A\n"
                    "dtc id=0x110001 code=P0100\n",
                2, "no 'end'"},
        BadCase{"state after end", H + "states id=0x220001\n  end\n  state kind=display text=IDL_SEV_A\n", 4,
                "after the end record"},
        BadCase{"two ends", H + "states id=0x220001\n  end\n  end\n", 4, "after the end record"},
        BadCase{"end bit in kind", H + "states id=0x220001\n  state kind=0x40000001 text=IDL_SEV_A\n  end\n",
                3, "kind"},
        BadCase{"precondition kind", H + "control id=0x130001 len=1 pre=0x230001,0x100001\n", 2,
                "not a condition id"},
        BadCase{"control length", H + "control id=0x130001 len=3\n", 2, "not 1, 2 or 4"},
        BadCase{"ident too long", H + "ecu id=0x310001 ident=12345678901234567 link=0x320001\n", 2, "longer"},
        BadCase{"flag with value", H + "menu id=1\n  item label=IDL_X gap=1\n", 3, "flag"},
        BadCase{"value needs a name", H + "menu id=1\n  item =IDL_X\n", 3, "no field name"},
        BadCase{"sim value outside record",
                H + "sim variants=all address=0x12 keybytes=0xE9,0x8F\n"
                    "  record lid=0x01 size=4\n    value at=3 len=2\n",
                4, "does not fit"},
        BadCase{"sim value offset wraps",
                H + "sim variants=all address=0x12 keybytes=0xE9,0x8F\n"
                    "  record lid=0x01 size=4\n    value at=0xFFFFFFFE len=4\n",
                4, "does not fit"},
        BadCase{"sim value before record",
                H + "sim variants=all address=0x12 keybytes=0xE9,0x8F\n"
                    "  value at=0\n",
                3, "before any 'record'"},
        BadCase{"sim wave",
                H + "sim variants=all address=0x12 keybytes=1,2\n  record lid=1 size=2\n"
                    "    value at=0 wave=zigzag\n",
                4, "unknown wave"},
        BadCase{"sim keybytes", H + "sim variants=all address=0x12 keybytes=0xE9\n", 2, "two bytes"},
        BadCase{"sim dtcs", H + "sim variants=all address=0x12 keybytes=1,2\n  dtcs list=P0100\n", 3,
                "CODE:STATUS"},
        BadCase{"sim variants", H + "sim variants=0x320001 address=0x12 keybytes=1,2\n", 2, "not an ecu id"},
        BadCase{"control character", H + "link id=0x320001\x01 options=0x200001 first=1\n", 2, "printable"},
        BadCase{"non-ASCII", H + "dtc id=0x110001 code=P0100 text=IDL_\xC3\xA9\n", 2, "printable"}),
    [](const ::testing::TestParamInfo<BadCase>& p) {
        std::string n = p.param.what;
        for (char& ch : n) {
            if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
        }
        return n;
    });

const std::string& SmallDescription() {
    static const std::string kText =
        std::string(kHead) +
        "ecu id=0x310001 ident=23710-00A0 link=0x320001 partno=PN-1  # variant\n"
        "link id=0x320001 options=0x200001 first=0x8000\n"
        "options id=0x200001 set=0xE4:0x80,0x00:0xFF\n"
        "menu id=0x8000 help=10004 title=IDL_MENUITEM_DIAGMENU\n"
        "\titem label=IDL_MENUITEM_DATALIST action=0x20000 opt=0xE0:0x01\n"
        "  item label=IDL_MENUITEM_QUIT action=0 gap disabled avail\n"
        "datalist id=0x20000 help=10005 title=IDL_MENUITEM_DATALIST req=readdtc:0,0x40,0\n"
        "item id=0x100004 flags=0x80000 tag=1 req=readlid:0x02 at=3 len=2 name=IDL_DATA_X "
        "conv=0 scale=0.25 offset=-40 shift=-4 min=-32768 max=32767 tests=0x60001,0x80001\n"
        "states id=0x220001\n  state kind=select mask=0xFF value=2 text=IDL_SEV_REAR level=800\n"
        "  end mask=0x1\n"
        "dtc id=0x110001 code=C1625 text=IDL_DTC_ABS_C1625\n"
        "partno pattern=23710-00?? model=IDL_MODEL_X\n"
        "sim variants=all address=0x12 keybytes=0xE9,0x8F\n"
        "  dtcs list=P0105:0x60,U0100:0x20\n"
        "  record lid=0x02 size=5 fill=0xFF\n"
        "    value at=3 len=2 wave=sine min=-100 max=100 period=1500\n"
        "  ctrl number=3 busy=2 release=0,0,1,0\n";
    return kText;
}

TEST(Description, ReadsASmallDescription) {
    const std::string& text = SmallDescription();
    VehicleDescription d;
    std::string error;
    ASSERT_TRUE(ParseDescriptionText(text, "ok.veh", &d, &error)) << error;
    EXPECT_EQ(d.module, "KRMX0000");
    EXPECT_EQ(d.HighestServedType(), 16);
    EXPECT_TRUE(d.Serves(16));
    EXPECT_FALSE(d.Serves(17));
    ASSERT_EQ(d.ecus.size(), 1u);
    EXPECT_EQ(d.ecus[0].ident, "23710-00A0");
    EXPECT_EQ(d.ecus[0].partNumber, "PN-1");
    EXPECT_EQ(d.optionBytes[0].bytes[0xE4], 0x80);
    EXPECT_EQ(d.optionBytes[0].bytes[0x00], 0xFF);
    ASSERT_EQ(d.menus[0].items.size(), 2u);
    EXPECT_EQ(d.menus[0].items[0].opt.index, 0xE0);
    EXPECT_EQ(d.menus[0].items[1].displayFlags, 3u);
    EXPECT_EQ(d.menus[0].items[1].availFlags, 0x10000u);
    EXPECT_EQ(d.dataListFuncs[0].dtcRequest.code, DB_REQ_READ_DTC_BY_STATUS);
    EXPECT_EQ(d.dataListFuncs[0].dtcRequest.params[1], 0x40);
    const auto& item = d.dataItems[0];
    EXPECT_EQ(item.request.params[0], 0x02);
    EXPECT_DOUBLE_EQ(item.scale, 0.25);
    EXPECT_DOUBLE_EQ(item.offset, -40);
    EXPECT_EQ(item.bitShift, -4);
    EXPECT_EQ(item.rawMin, -32768);
    EXPECT_EQ(item.opt.index, 0x00) << "an absent option bit takes the family's first index";
    EXPECT_EQ(item.activeTestIds, (std::vector<uint32_t>{0x60001, 0x80001}));
    ASSERT_EQ(d.stateTexts.size(), 2u);
    EXPECT_EQ(d.stateTexts[0].kind, 2u);
    EXPECT_EQ(d.stateTexts[1].kind, 0x40000000u);
    EXPECT_EQ(d.stateTexts[1].text, "IDL_SEV_");
    EXPECT_EQ(d.stateTexts[1].mask, 1u);
    EXPECT_EQ(d.dtcs[0].code, 0x5625);
    EXPECT_EQ(d.dtcs[0].opt.index, 0x20);
    EXPECT_EQ(d.partNoPatterns[0].mask[8], 0x00);
    EXPECT_EQ(d.partNoPatterns[0].mask[7], 0xFF);
    EXPECT_EQ(d.partNoPatterns[0].mask[15], 0xFF) << "the padding is masked too";
    const vehdesc::SimBlock* sim = d.FindSim(0x310001);
    ASSERT_NE(sim, nullptr);
    EXPECT_EQ(sim->keyByte1, 0xE9);
    EXPECT_EQ(sim->ident1Option, 0x9A);
    ASSERT_EQ(sim->dtcs.size(), 2u);
    EXPECT_EQ(sim->dtcs[1].code, 0xC100);
    EXPECT_EQ(sim->records[0].fill, 0xFF);
    EXPECT_EQ(sim->records[0].values[0].min, -100);
    EXPECT_EQ(sim->records[0].values[0].wave, vehdesc::Wave::kSine);
    EXPECT_EQ(sim->controls[0].busyCount, 2u);
    EXPECT_EQ(sim->controls[0].release[2], 1);
}

// Every cut and every single-character change of a valid text is either read or
// refused with a located message; none crashes (the sanitizers watch the run).
TEST(Description, DamagedTextNeverCrashes) {
    const std::string& good = SmallDescription();
    const char replacements[] = {'=', ' ', '\n', '#', 'x', '-', ',', ':', '\0', '\xFF'};
    size_t refused = 0;
    auto check = [&](const std::string& text) {
        VehicleDescription d;
        std::string error;
        if (!ParseDescriptionText(text, "cut.veh", &d, &error)) {
            ++refused;
            ASSERT_EQ(error.rfind("cut.veh:", 0), 0u) << error;
        }
    };
    for (size_t n = 0; n < good.size(); ++n) {
        check(good.substr(0, n));
        for (char c : replacements) {
            std::string damaged = good;
            damaged[n] = c;
            check(damaged);
        }
    }
    EXPECT_GT(refused, good.size()) << "most damage must be refused";
}

TEST(Description, AVariantListWinsOverAll) {
    const std::string text = std::string(kHead) +
                             "sim variants=all address=0x12 keybytes=1,2\n"
                             "sim variants=0x310002 address=0x12 keybytes=3,4\n";
    VehicleDescription d;
    std::string error;
    ASSERT_TRUE(ParseDescriptionText(text, "x.veh", &d, &error)) << error;
    EXPECT_EQ(d.FindSim(0x310001)->keyByte1, 1);
    EXPECT_EQ(d.FindSim(0x310002)->keyByte1, 3);
}

TEST(Description, MissingFileIsReportedNotThrown) {
    VehicleDescription d;
    std::string error;
    EXPECT_FALSE(vehdesc::ParseDescriptionFile("/nonexistent/none.veh", &d, &error));
    EXPECT_NE(error.find("none.veh"), std::string::npos);
    vehdesc::Vehicle v;
    EXPECT_FALSE(vehdesc::ParseVehicleFile("/nonexistent/x.vehicle", &v, &error));
}

TEST(VehicleFile, DamagedTextNeverCrashes) {
    const std::string good =
        "vehicle name=DEMO\necu system=engine module=KRMX0000 variant=0x310001\n"
        "ecu system=ev module=KRMX5000 variant=0x310001\n";
    for (size_t n = 0; n < good.size(); ++n) {
        for (char c : {'=', ' ', '\n', 'x', '\0'}) {
            std::string damaged = good;
            damaged[n] = c;
            vehdesc::Vehicle v;
            std::string error;
            if (!vehdesc::ParseVehicleText(damaged, "d.vehicle", &v, &error)) {
                EXPECT_EQ(error.rfind("d.vehicle:", 0), 0u) << error;
            }
            vehdesc::ParseVehicleText(good.substr(0, n), "d.vehicle", &v, &error);
        }
    }
}

TEST(VehicleFile, RefusesBadLines) {
    const struct {
        const char* text;
        int line;
        const char* fragment;
    } cases[] = {
        {"ecu system=engine module=KRMX0000 variant=0x310001\n", 1, "no 'vehicle'"},
        {"vehicle name=A\necu system=engine module=KRMX1000 variant=0x310001\n", 2, "does not belong"},
        {"vehicle name=A\necu system=engine module=KRMX0000 variant=0x320001\n", 2, "not an ecu id"},
        {"vehicle name=A\necu system=engine module=KRMX0000 variant=0x310001\n"
         "ecu system=engine module=KRMX0001 variant=0x310001\n",
         3, "second ecu"},
        {"vehicle name=A\nbus speed=1\n", 2, "unknown record"},
    };
    for (const auto& c : cases) {
        vehdesc::Vehicle v;
        std::string error;
        EXPECT_FALSE(vehdesc::ParseVehicleText(c.text, "v.vehicle", &v, &error)) << c.text;
        EXPECT_NE(error.find("v.vehicle:" + std::to_string(c.line) + ":"), std::string::npos) << error;
        EXPECT_NE(error.find(c.fragment), std::string::npos) << error;
    }
}

// ---- the committed descriptions -------------------------------------------------

class CommittedDescription : public ::testing::TestWithParam<dbtest::ModuleShape> {
protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(vehdesc::ParseDescriptionFile(
            dbtest::SourceDir() + "/data/vehicles/" + GetParam().name + ".veh", &d_, &error))
            << error;
    }
    VehicleDescription d_;
};

TEST_P(CommittedDescription, MatchesTheBuiltModule) {
    std::string error;
    auto m = dbtest::LoadModule(GetParam().name, &error);
    ASSERT_TRUE(m) << error;
    for (uint32_t t = 0; t < DBT_COUNT; ++t) {
        const void* first = nullptr;
        uint32_t count = 0;
        m->getTable(t, &first, &count);
        EXPECT_EQ(count, d_.Serves(t) ? d_.RecordCount(t) : 0u) << "type " << t;
    }
    if (!d_.Serves(16)) {
        EXPECT_GT(d_.RecordCount(16), 0u) << "newer modules carry part-number patterns they do not serve";
    }
}

TEST_P(CommittedDescription, TheSimulatedEcuAnswersEveryRequestTheDataMakes) {
    const vehdesc::SimBlock* sim = d_.FindSim(d_.ecus.at(0).id);
    ASSERT_NE(sim, nullptr);
    EXPECT_EQ(sim->address, vehdesc::SystemAddress(d_.system));
    EXPECT_EQ(sim->tester, 0xF1);
    auto recordSize = [&](uint8_t lid) -> int {
        for (const auto& r : sim->records) {
            if (r.localId == lid) return static_cast<int>(r.size);
        }
        return -1;
    };
    for (const auto& it : d_.dataItems) {
        EXPECT_GE(recordSize(it.request.params[0]), static_cast<int>(it.byteOffset + it.length))
            << "item at line " << it.line;
    }
    for (const auto& c : d_.dataConditions) {
        EXPECT_GE(recordSize(c.request.params[0]), static_cast<int>(c.byteOffset + c.length))
            << "condition at line " << c.line;
    }
    for (const auto& f : d_.freezeFrameFuncs) {
        for (const auto& fr : f.frames) {
            for (const auto& mo : f.moments) {
                const int size = recordSize(static_cast<uint8_t>(fr.request.params[0] + mo.code));
                for (const auto& ffi : d_.ffItems) {
                    EXPECT_GE(size, static_cast<int>(ffi.byteOffset + ffi.length))
                        << "frame item line " << ffi.line;
                }
            }
        }
    }
    std::set<uint8_t> accepted;
    for (const auto& c : sim->controls) accepted.insert(c.number);
    for (const auto& c : d_.controls) {
        EXPECT_TRUE(accepted.count(c.request.params[0])) << "control at line " << c.line;
    }
    std::set<uint16_t> defined;
    for (const auto& dtc : d_.dtcs) defined.insert(dtc.code);
    for (const auto& dtc : sim->dtcs) {
        EXPECT_TRUE(defined.count(dtc.code)) << dtc.code;
    }
    // The DTC count at byte 0 of local identifier 0x01 and the two DTCs after it follow the
    // DTCs stored at the time (a clear empties them).
    bool countFound = false;
    for (const auto& r : sim->records) {
        if (r.localId != 0x01) continue;
        for (const auto& v : r.values) {
            if (v.offset == 0 && v.length == 1) {
                countFound = true;
                EXPECT_EQ(v.wave, vehdesc::Wave::kDtcCount);
            }
            if (v.offset == 1 || v.offset == 4) {
                EXPECT_EQ(v.wave, vehdesc::Wave::kDtc) << v.offset;
                EXPECT_EQ(v.min, v.offset == 1 ? 0 : 1);
            }
        }
    }
    EXPECT_TRUE(countFound);
}

INSTANTIATE_TEST_SUITE_P(AllModules, CommittedDescription, ::testing::ValuesIn(dbtest::DeliveredShapes()),
                         [](const ::testing::TestParamInfo<dbtest::ModuleShape>& p) {
                             return std::string(p.param.name);
                         });

TEST(DemoVehicle, NamesOneAnsweringEcuPerSystemWithoutEps) {
    const std::string dir = dbtest::SourceDir() + "/data/vehicles/";
    vehdesc::Vehicle v;
    std::string error;
    ASSERT_TRUE(vehdesc::ParseVehicleFile(dir + "demo.vehicle", &v, &error)) << error;
    std::set<std::string> systems;
    for (const auto& e : v.ecus) {
        systems.insert(vehdesc::SystemName(e.system));
        VehicleDescription d;
        ASSERT_TRUE(vehdesc::ParseDescriptionFile(dir + e.module + ".veh", &d, &error)) << error;
        EXPECT_NE(d.FindEcu(e.variant), nullptr) << e.module;
        EXPECT_NE(d.FindSim(e.variant), nullptr) << e.module;
        EXPECT_EQ(d.system, e.system);
    }
    EXPECT_EQ(systems, (std::set<std::string>{"engine", "transmission", "abs", "epi_at", "ev"}));
}

}  // namespace

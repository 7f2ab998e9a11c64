// The GetDbTable contract of every built module, against the delivered shapes.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "tests/dbmodule/module_fixture.h"

namespace {

using dbtest::DeliveredShapes;
using dbtest::LoadModule;

class ModuleContract : public ::testing::TestWithParam<dbtest::ModuleShape> {};

TEST_P(ModuleContract, AnswersEveryTypeAsTheShapeSays) {
    const dbtest::ModuleShape& shape = GetParam();
    std::string error;
    auto m = LoadModule(shape.name, &error);
    ASSERT_TRUE(m) << error;
    int highest = -1;
    for (uint32_t t = 0; t < DBT_COUNT; ++t) {
        if (shape.counts[t] >= 0) {
            highest = static_cast<int>(t);
        }
    }
    for (uint32_t t = 0; t < DBT_COUNT; ++t) {
        SCOPED_TRACE("type " + std::to_string(t));
        const void* first = reinterpret_cast<const void*>(0x1234);  // must be cleared
        uint32_t count = 0xDEADBEEF;
        m->getTable(t, &first, &count);
        const int expected = shape.counts[t];
        if (expected <= 0) {
            EXPECT_EQ(first, nullptr);
            EXPECT_EQ(count, 0u);
        } else {
            EXPECT_NE(first, nullptr);
            EXPECT_EQ(count, static_cast<uint32_t>(expected));
            EXPECT_EQ(reinterpret_cast<uintptr_t>(first) % 8, 0u) << "tables start on 8-byte boundaries";
        }
        // A second call hands out the same table.
        const void* again = nullptr;
        uint32_t againCount = 0;
        m->getTable(t, &again, &againCount);
        EXPECT_EQ(again, first);
        EXPECT_EQ(againCount, count);
    }
    EXPECT_TRUE(highest == 16 || highest == 17 || highest == 18);
}

TEST_P(ModuleContract, TypesAboveTheServedRangeGiveNothing) {
    std::string error;
    auto m = LoadModule(GetParam().name, &error);
    ASSERT_TRUE(m) << error;
    for (uint32_t t : {19u, 20u, 0x8000u, 0x8013u, 0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFFu}) {
        const void* first = &error;
        uint32_t count = 55;
        m->getTable(t, &first, &count);
        EXPECT_EQ(first, nullptr) << t;
        EXPECT_EQ(count, 0u) << t;
    }
}

TEST_P(ModuleContract, NullOutputsAreRefusedWithoutWriting) {
    std::string error;
    auto m = LoadModule(GetParam().name, &error);
    ASSERT_TRUE(m) << error;
    uint32_t count = 77;
    const void* first = &count;
    m->getTable(DBT_ECU, nullptr, &count);
    EXPECT_EQ(count, 77u);
    m->getTable(DBT_ECU, &first, nullptr);
    EXPECT_EQ(first, &count);
    m->getTable(DBT_ECU, nullptr, nullptr);
}

TEST_P(ModuleContract, ExportsOnlyGetDbTable) {
    std::string error;
    auto m = LoadModule(GetParam().name, &error);
    ASSERT_TRUE(m) << error;
    EXPECT_EQ(m->library.Symbol("kDbTableSet"), nullptr);
    EXPECT_EQ(m->library.Symbol("_Z10GetDbTablejPPKvPj"), nullptr);
}

TEST_P(ModuleContract, LoadsAgainAfterUnloadWithTheSameData) {
    std::string error;
    uint32_t firstCount = 0;
    std::string firstKey;
    for (int round = 0; round < 2; ++round) {
        auto m = LoadModule(GetParam().name, &error);
        ASSERT_TRUE(m) << error;
        uint32_t count = 0;
        const DB_ECU* ecu = m->Table<DB_ECU>(DBT_ECU, &count);
        ASSERT_NE(ecu, nullptr);
        if (round == 0) {
            firstCount = count;
            firstKey.assign(ecu[0].identKey, sizeof ecu[0].identKey);
        } else {
            EXPECT_EQ(count, firstCount);
            EXPECT_EQ(std::string(ecu[0].identKey, sizeof ecu[0].identKey), firstKey);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(AllModules, ModuleContract, ::testing::ValuesIn(dbtest::AllBuiltShapes()),
                         [](const ::testing::TestParamInfo<dbtest::ModuleShape>& p) {
                             return std::string(p.param.name);
                         });

TEST(ModuleFolder, HoldsExactlyTheSeventeenModulesAndTheObdModule) {
    std::vector<std::string> found;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(dbtest::DatabaseDir(), ec)) {
        if (e.path().extension() == ".so") {
            found.push_back(e.path().stem().string());
        }
    }
    ASSERT_FALSE(ec) << dbtest::DatabaseDir() << ": " << ec.message();
    std::sort(found.begin(), found.end());
    std::vector<std::string> expected;
    for (const auto& s : dbtest::AllBuiltShapes()) {
        expected.emplace_back(s.name);
    }
    EXPECT_EQ(found, expected);
}

TEST(ModuleFolder, TwoModulesLoadSideBySide) {
    std::string error;
    auto a = LoadModule("KRMX0000", &error);
    auto b = LoadModule("KRMX5000", &error);
    ASSERT_TRUE(a && b) << error;
    uint32_t ca = 0;
    uint32_t cb = 0;
    EXPECT_NE(a->Table<DB_ECU>(DBT_ECU, &ca), b->Table<DB_ECU>(DBT_ECU, &cb));
    EXPECT_EQ(ca, 21u);
    EXPECT_EQ(cb, 1u);
}

}  // namespace

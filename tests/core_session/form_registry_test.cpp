// The form-id registry: what the screen families claim from their folders
// must open the same classes with the same type ids as settings files and
// database modules store them, and claims that collide are refused.
#include <gtest/gtest.h>

#include <string>

#include "core/session/form_id.h"
#include "tests/support/param_name.h"

namespace {

// One id with the decision expected for it. The archive flag tells an id read from a file from a
// live one and matters for 0x60000 to 0x6FFFF: live, these open CCtrlAc with type 7, from a file
// CCtrlDataList with type 3. Rows without a screen have an empty class and type id 0.
struct DecideCase {
    std::uint32_t formId;
    bool archive;
    FormAction action;
    const char* cls;  // "" for no screen
    std::uint32_t typeId;
};

// Every id range the manager dispatched on before the families registered
// themselves, at both ends, live and from a file.
const DecideCase kDecideCases[] = {
    {0, false, FormAction::kNone, "", 0},
    {0x80000000, false, FormAction::kNone, "", 0},
    {0, true, FormAction::kNone, "", 0},
    {1, false, FormAction::kScreen, "CCtrlMenu", 1},
    {2, true, FormAction::kScreen, "CCtrlMenu", 1},
    {0x8000, false, FormAction::kScreen, "CCtrlMenu", 1},
    {0xFFFF, false, FormAction::kScreen, "CCtrlMenu", 1},
    {0x80008000, true, FormAction::kScreen, "CCtrlMenu", 1},
    {0x10000, false, FormAction::kScreen, "CCtrlInitEcu", 2},
    {0x10012, false, FormAction::kScreen, "CCtrlInitEcu", 2},
    {0x10033, false, FormAction::kScreen, "CCtrlInitEcu", 2},
    {0x1FFFF, true, FormAction::kScreen, "CCtrlInitEcu", 2},
    {0x20000, false, FormAction::kScreen, "CCtrlDataList", 3},
    {0x20001, false, FormAction::kScreen, "CCtrlDataList", 3},
    {0x80020001, true, FormAction::kScreen, "CCtrlDataList", 3},
    {0x2FFFF, true, FormAction::kScreen, "CCtrlDataList", 3},
    {0x30000, false, FormAction::kScreen, "CCtrlDtc", 4},
    {0x3FFFF, true, FormAction::kScreen, "CCtrlDtc", 4},
    {0x40000, false, FormAction::kScreen, "CCtrlClearDtc", 5},
    {0x4FFFF, true, FormAction::kScreen, "CCtrlClearDtc", 5},
    {0x50000, false, FormAction::kScreen, "CCtrlFreezeFrame", 6},
    {0x5FFFF, true, FormAction::kScreen, "CCtrlFreezeFrame", 6},
    {0x60000, false, FormAction::kScreen, "CCtrlAc", 7},
    {0x60001, false, FormAction::kScreen, "CCtrlAc", 7},
    {0x6FFFF, false, FormAction::kScreen, "CCtrlAc", 7},
    {0x60000, true, FormAction::kScreen, "CCtrlDataList", 3},
    {0x80060001, true, FormAction::kScreen, "CCtrlDataList", 3},
    {0x6FFFF, true, FormAction::kScreen, "CCtrlDataList", 3},
    {0x70000, false, FormAction::kNone, "", 0},
    {0x70001, true, FormAction::kNone, "", 0},
    {0x7FFFF, false, FormAction::kNone, "", 0},
    {0x80000, false, FormAction::kScreen, "CCtrlABSHU", 8},
    {0x8FFFF, true, FormAction::kScreen, "CCtrlABSHU", 8},
    {0x90000, false, FormAction::kScreen, "CCtrlDataDump", 9},
    {0x9FFFF, true, FormAction::kScreen, "CCtrlDataDump", 9},
    {0xA0000, false, FormAction::kScreen, "CCtrlDataDumpAc", 10},
    {0xAFFFF, true, FormAction::kScreen, "CCtrlDataDumpAc", 10},
    {0xB0000, false, FormAction::kNone, "", 0},
    {0xEFFFF, false, FormAction::kNone, "", 0},
    {0xF0000, false, FormAction::kLoadDataFile, "", 0},
    {0xF0000, true, FormAction::kLoadDataFile, "", 0},
    {0xF0001, false, FormAction::kOpenManual, "", 0},
    {0xF0002, false, FormAction::kShowModelList, "", 0},
    {0xF0003, false, FormAction::kScreen, "CCtrlStartDiag", 2},
    {0xF0004, false, FormAction::kNone, "", 0},
    {0xFFFFF, false, FormAction::kNone, "", 0},
    {0x100000, false, FormAction::kNone, "", 0},
    {0x310001, false, FormAction::kNone, "", 0},
    {0x320000, false, FormAction::kEcuLink, "", 0},
    {0x80320001, true, FormAction::kEcuLink, "", 0},
    {0x32FFFF, false, FormAction::kEcuLink, "", 0},
    {0x330000, false, FormAction::kNone, "", 0},
    {0x0FFFFFFF, false, FormAction::kNone, "", 0},
    // Bits 28-30 are outside the id and ignored by the dispatch.
    {0x70020001, false, FormAction::kScreen, "CCtrlDataList", 3},
    {0x10010001, false, FormAction::kScreen, "CCtrlInitEcu", 2},
};

// Bits 28 to 31 take no part in the lookup: 0x80020001 and 0x70020001 both decide as 0x20001, and
// 0x80000000 decides as 0. Both ends of a range are tried because the bounds are inclusive, so a
// limit wrong by one shows up in a neighbouring row.
TEST(FormRegistryTest, EveryFamilyOpensItsIdsWithTheStoredTypeIds) {
    for (const DecideCase& c : kDecideCases) {
        const FormDecision d = DecideForm(c.formId, c.archive);
        // EXPECT and not ASSERT, so one wrong row does not hide the others; the hex id in the
        // message identifies the row.
        EXPECT_EQ(d.action, c.action) << std::hex << c.formId << " archive " << c.archive;
        EXPECT_EQ(d.cls, FormClass(c.cls)) << std::hex << c.formId << " archive " << c.archive;
        EXPECT_EQ(d.typeId, c.typeId) << std::hex << c.formId << " archive " << c.archive;
        // Commands and links have no class to ask about. For screens the type id can be had in two
        // ways, from the decision and from the class name, and the two must agree. The reverse
        // lookup would be ambiguous, since CCtrlInitEcu and CCtrlStartDiag share type 2.
        if (d.action == FormAction::kScreen) {
            EXPECT_EQ(TypeIdOf(d.cls), c.typeId) << c.cls;
        }
    }
}

TEST(FormRegistryTest, OnlyTheDataListShowsADataFile) {
    for (const DecideCase& c : kDecideCases) {
        const FormDecision d = DecideForm(c.formId, c.archive);
        // The expectation follows the class and not the id, so 0x60001 must set the flag when it
        // comes from a file and must not when it is live. Rows without a screen expect false,
        // because their class is empty.
        EXPECT_EQ(d.showsDataFile, FormClass(c.cls) == "CCtrlDataList") << std::hex << c.formId;
    }
}

TEST(FormRegistryTest, TheFamiliesClaimWithoutConflict) {
    std::string all;
    // A claim that collides is only recorded when it is made, so this is where it becomes a
    // failure. Joining the texts puts every conflict into one message.
    for (const std::string& r : FormRegistry().Refusals()) all += r + "\n";
    EXPECT_TRUE(all.empty()) << all;
}

TEST(FormRegistryTest, AnIdNoFamilyClaimsOpensNothing) {
    // A registry of its own, empty from the start, so the claims of the real families in the
    // shared one cannot answer.
    CFormRegistry registry;
    for (std::uint32_t id : {1u, 0x20001u, 0xF0003u, 0x80020001u}) {
        const FormDecision d = registry.Decide(id, false);
        EXPECT_EQ(d.action, FormAction::kNone) << std::hex << id;
        EXPECT_TRUE(d.cls.empty());
    }
    // An unknown class gives type id 0, which is also why 0 cannot serve as the type id of a
    // claim.
    EXPECT_EQ(registry.TypeIdOf("CCtrlDataList"), 0u);
    // The ids core keeps still decide without any family.
    EXPECT_EQ(registry.Decide(0xF0000, false).action, FormAction::kLoadDataFile);
    EXPECT_EQ(registry.Decide(0x320005, false).action, FormAction::kEcuLink);
}

// A claim made after two others, and whether it may stand. The description also becomes the name
// of the test.
struct ClaimCase {
    const char* what;
    FormRange second;
    bool accepted;
};

class SecondClaim : public ::testing::TestWithParam<ClaimCase> {};

TEST_P(SecondClaim, IsRefusedWhereItMeetsTheFirst) {
    const ClaimCase& c = GetParam();
    // Each case starts from a new registry, so the second claim meets exactly the two made here
    // and the number of refusals is known.
    CFormRegistry registry;
    ASSERT_TRUE(registry.Add({0x20000, 0x2FFFF, FormSource::kAny, "First", 3, false}));
    // A live claim leaves the same ids free for files. That is why a files-only claim on 0x60000
    // to 0x6FFFF is accepted, while one for any source is refused: it would include the live ids.
    ASSERT_TRUE(registry.Add({0x60000, 0x6FFFF, FormSource::kLive, "Live", 7, false}));
    EXPECT_EQ(registry.Add(c.second), c.accepted);
    // A refusal is both returned and recorded, exactly once.
    EXPECT_EQ(registry.Refusals().size(), c.accepted ? 0u : 1u);
    // A refused claim changes nothing: the first claims still decide.
    EXPECT_EQ(registry.Decide(0x20000, false).cls, FormClass("First"));
    // The last id of the range, asked as a file id, shows that the upper bound is inclusive and
    // that an any claim covers both sources.
    EXPECT_EQ(registry.Decide(0x2FFFF, true).cls, FormClass("First"));
    EXPECT_EQ(registry.Decide(0x60001, false).cls, FormClass("Live"));
    // The class of a refused claim must stay unknown as well. "First" is left out because its own
    // first claim has registered it, so its type id is not 0.
    if (!c.accepted && FormClass(c.second.cls) != "First") {
        EXPECT_EQ(registry.TypeIdOf(c.second.cls), 0u);
    }
}

// One shared id is enough for a refusal: 0x10000 to 0x20000 touches the first claim only at
// 0x20000. The ids core keeps count as taken, so a range ending at 0xF0002 is refused while
// 0xF0003 is free, and 0x32FFFF still belongs to the ECU links. A class may claim several ranges,
// but only with the same type id. The remaining refusals are malformed claims: id 0, reversed
// bounds, a bound that needs bit 28, an empty class or type id 0.
INSTANTIATE_TEST_SUITE_P(
    Table, SecondClaim,
    ::testing::Values(
        ClaimCase{"the same range", {0x20000, 0x2FFFF, FormSource::kAny, "Second", 9, false}, false},
        ClaimCase{"one id inside", {0x20010, 0x20010, FormSource::kAny, "Second", 9, false}, false},
        ClaimCase{"over the lower end", {0x10000, 0x20000, FormSource::kAny, "Second", 9, false}, false},
        ClaimCase{"over the upper end", {0x2FFFF, 0x3FFFF, FormSource::kAny, "Second", 9, false}, false},
        ClaimCase{"around it", {0x10000, 0x3FFFF, FormSource::kAny, "Second", 9, false}, false},
        ClaimCase{"live only inside an any claim",
                  {0x20000, 0x2FFFF, FormSource::kLive, "Second", 9, false},
                  false},
        ClaimCase{"files only inside an any claim",
                  {0x20000, 0x2FFFF, FormSource::kArchive, "Second", 9, false},
                  false},
        ClaimCase{"live beside live", {0x60000, 0x6FFFF, FormSource::kLive, "Second", 9, false}, false},
        ClaimCase{"any over a live claim", {0x6FFFF, 0x7FFFF, FormSource::kAny, "Second", 9, false}, false},
        ClaimCase{"files beside live", {0x60000, 0x6FFFF, FormSource::kArchive, "Second", 9, false}, true},
        ClaimCase{"the next range", {0x30000, 0x3FFFF, FormSource::kAny, "Second", 9, false}, true},
        ClaimCase{"a class twice", {0x30000, 0x3FFFF, FormSource::kAny, "First", 3, false}, true},
        ClaimCase{
            "a class with another type id", {0x30000, 0x3FFFF, FormSource::kAny, "First", 4, false}, false},
        ClaimCase{"id 0", {0, 0xFFFF, FormSource::kAny, "Second", 9, false}, false},
        ClaimCase{"the load command", {0xF0000, 0xF0000, FormSource::kAny, "Second", 9, false}, false},
        ClaimCase{"the model list", {0xE0000, 0xF0002, FormSource::kAny, "Second", 9, false}, false},
        ClaimCase{"beside the commands", {0xF0003, 0xF0003, FormSource::kAny, "Second", 9, false}, true},
        ClaimCase{"an ECU link", {0x32FFFF, 0x330000, FormSource::kAny, "Second", 9, false}, false},
        ClaimCase{"reversed", {0x3FFFF, 0x30000, FormSource::kAny, "Second", 9, false}, false},
        ClaimCase{"above the id bits", {0x30000, 0x10000000, FormSource::kAny, "Second", 9, false}, false},
        ClaimCase{"no class", {0x30000, 0x3FFFF, FormSource::kAny, "", 9, false}, false},
        ClaimCase{"no type id", {0x30000, 0x3FFFF, FormSource::kAny, "Second", 0, false}, false}),
    [](const ::testing::TestParamInfo<ClaimCase>& param) {
        // Test names may hold only letters, digits and underscores, so the description is
        // converted. Names must also be unique, so every new case needs a description of its own.
        return testsupport::ParamName(param.param.what);
    });

TEST(FormRegistryTest, ARefusalNamesBothClaims) {
    CFormRegistry registry;
    ASSERT_TRUE(registry.Add({0x20000, 0x2FFFF, FormSource::kAny, "First", 3, false}));
    ASSERT_FALSE(registry.Add({0x20000, 0x20000, FormSource::kAny, "Second", 9, false}));
    // Asserted, because the checks below index the first entry and would read past an empty list.
    ASSERT_EQ(registry.Refusals().size(), 1u);
    // Only the two class names are looked for, which leaves the wording of the message free to
    // change.
    EXPECT_NE(registry.Refusals()[0].find("Second"), std::string::npos) << registry.Refusals()[0];
    EXPECT_NE(registry.Refusals()[0].find("First"), std::string::npos) << registry.Refusals()[0];
}

}  // namespace

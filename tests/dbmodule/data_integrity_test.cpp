// Integrity of the data in every built module: id kinds, option ranges, state
// lists, references between records, request blocks and dictionary keys.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "tests/dbmodule/module_fixture.h"

namespace {

using dbtest::DeliveredShapes;
using dbtest::LoadModule;

// key -> text of data/Locale/ENU.csv (first column key, second the text, quoted when it holds a comma).
const std::map<std::string, std::string>& EnglishTexts() {
    // The lambda runs on the first call and the map is kept for the rest of the run, so the file
    // is read once however many tests ask for it. If the file can't be opened, the read loop ends
    // at once and the map stays empty; callers check for that before they look up a key.
    static const std::map<std::string, std::string> kTexts = [] {
        std::map<std::string, std::string> texts;
        // Binary mode keeps any carriage return in the line on every platform, so the trimming
        // below works the same way for CRLF and LF files.
        std::ifstream in(dbtest::SourceDir() + "/data/Locale/ENU.csv", std::ios::binary);
        std::string line;
        while (std::getline(in, line)) {
            if (!line.empty() && line.back() == '\r') {
                line.pop_back();
            }
            // The first comma splits key from text, so later commas stay in the text. A line
            // without a comma, such as a blank one, holds no entry and is skipped.
            const size_t comma = line.find(',');
            if (comma == std::string::npos) {
                continue;
            }
            std::string value = line.substr(comma + 1);
            if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
                std::string unq;
                // Copies what lies between the outer quotes and folds each doubled quote into one,
                // as CSV escapes it. For example, "a ""b"", c" becomes a "b", c. The bound i + 1 <
                // size leaves out the closing quote and also keeps the look at value[i + 1] inside
                // the string.
                for (size_t i = 1; i + 1 < value.size(); ++i) {
                    unq += value[i];
                    if (value[i] == '"' && value[i + 1] == '"') {
                        ++i;
                    }
                }
                value = unq;
            }
            // If a key occurs twice, the later line replaces the text of the earlier one.
            texts[line.substr(0, comma)] = value;
        }
        return texts;
    }();
    return kTexts;
}

// Fixture for the checks that run once per delivered module. GoogleTest builds a new fixture
// object for each test and parameter, so every test loads its own module and starts with an empty
// keys_; no test can count on keys gathered by another.
class ModuleData : public ::testing::TestWithParam<dbtest::ModuleShape> {
protected:
    // A fatal failure here makes GoogleTest skip the test body, which is why the bodies use
    // module_ without checking it for null.
    void SetUp() override {
        std::string error;
        module_ = LoadModule(GetParam().name, &error);
        ASSERT_TRUE(module_) << error;
    }

    // Returns a table as a pair of first row and row count. Loops run up to .second, so a table
    // with no rows passes the per-row checks without any comparison; tests that need a row assert
    // the count themselves.
    template <typename T>
    std::pair<const T*, uint32_t> Get(uint32_t type) const {
        uint32_t n = 0;
        const T* p = module_->Table<T>(type, &n);
        return {p, n};
    }

    // Every table, served or not, through the served ones only: the contract test checks the rest.
    void CheckKey(const char* key, const std::string& where, bool required = true) {
        // A null key is a failure where the record must have a text, and is accepted where
        // required is false, as for units or unused label slots. Either way nothing goes into
        // keys_.
        if (key == nullptr) {
            EXPECT_FALSE(required) << where << ": missing key";
            return;
        }
        // The key is stored before its prefix is checked, so a key with a wrong prefix is still
        // looked up by the test that compares keys_ with the English texts.
        keys_.insert(key);
        EXPECT_TRUE(std::strncmp(key, "IDL_", 4) == 0) << where << ": " << key;
    }

    // Checks the top four bits apart from the kind, so that a stray high bit is reported by
    // itself. The message switches to hex before the id is printed, because the kind is part of
    // the id's bits and is hard to see in decimal.
    void CheckKind(uint32_t id, uint32_t kind, const std::string& where) {
        EXPECT_EQ(id & 0xF0000000u, 0u) << where << std::hex << " id 0x" << id << " sets bits 28-31";
        EXPECT_EQ(DbIdKind(id), kind) << where << std::hex << " id 0x" << id;
    }

    // Both ends of the range are allowed values.
    void CheckOpt(uint8_t index, uint8_t first, uint8_t last, const std::string& where) {
        EXPECT_GE(index, first) << where << " option index";
        EXPECT_LE(index, last) << where << " option index";
    }

    std::unique_ptr<dbtest::LoadedModule> module_;
    // Distinct keys seen by CheckKey during the current test; a key used by many records is kept
    // once.
    std::set<std::string> keys_;
};

// Builds the label that locates a record in a failure message: At("ecu", 3) gives "ecu[3]".
std::string At(const char* what, uint32_t i) {
    return std::string(what) + "[" + std::to_string(i) + "]";
}

// Linear search through a table as returned by Get. It stops at the first match and gives false
// for an empty table, so a reference into an empty table counts as unresolved.
template <typename T, typename F>
bool Any(std::pair<const T*, uint32_t> table, F pred) {
    for (uint32_t i = 0; i < table.second; ++i) {
        if (pred(table.first[i])) {
            return true;
        }
    }
    return false;
}

TEST_P(ModuleData, IdsCarryTheirKindsAndAreUnique) {
    auto ecu = Get<DB_ECU>(DBT_ECU);
    auto link = Get<DB_ECU_LINK>(DBT_ECU_LINK);
    auto opt = Get<DB_OPTION_BYTES>(DBT_OPTION_BYTES);
    auto menu = Get<DB_MENU>(DBT_MENU);
    auto test = Get<DB_ACTIVE_TEST>(DBT_ACTIVE_TEST);
    auto item = Get<DB_DATA_ITEM>(DBT_DATA_ITEM);
    auto dtc = Get<DB_DTC>(DBT_DTC);
    auto ff = Get<DB_FF_ITEM>(DBT_FF_ITEM);
    auto ctrl = Get<DB_CONTROL>(DBT_CONTROL);
    auto dcond = Get<DB_DATA_CONDITION>(DBT_DATA_CONDITION);
    auto tcond = Get<DB_DTC_CONDITION>(DBT_DTC_CONDITION);
    // Works for every row type that has an id field. insert() reports false in .second when the
    // value is already in the set. Repeats have to be looked for here, because the lookups in the
    // reference test stop at the first match and would not notice a second record with the same
    // id.
    auto unique = [](auto table, const char* what) {
        std::set<uint32_t> seen;
        for (uint32_t i = 0; i < table.second; ++i) {
            EXPECT_TRUE(seen.insert(table.first[i].id).second)
                << what << " id repeated: " << table.first[i].id;
        }
    };
    for (uint32_t i = 0; i < ecu.second; ++i) {
        CheckKind(ecu.first[i].id, DB_KIND_ECU, At("ecu", i));
    }
    for (uint32_t i = 0; i < link.second; ++i) {
        CheckKind(link.first[i].id, DB_KIND_ECU_LINK, At("link", i));
    }
    for (uint32_t i = 0; i < opt.second; ++i) {
        CheckKind(opt.first[i].id, DB_KIND_OPTION_BYTES, At("options", i));
    }
    // Menu ids are recognised by their own predicate instead of a comparison with one kind value;
    // the reference test makes the same distinction when it resolves a menu action.
    for (uint32_t i = 0; i < menu.second; ++i) {
        EXPECT_TRUE(DbIsMenuId(menu.first[i].id)) << At("menu", i);
    }
    for (uint32_t i = 0; i < test.second; ++i) {
        // This table may hold two kinds of id, so CheckKind with its single expected kind doesn't
        // fit. The check of the top four bits, which CheckKind would have made, is therefore
        // repeated below.
        const uint32_t k = DbIdKind(test.first[i].id);
        EXPECT_TRUE(k == DB_KIND_ACTIVE_TEST || k == DB_KIND_AIR_BLEEDING) << At("test", i);
        EXPECT_EQ(test.first[i].id & 0xF0000000u, 0u);
    }
    for (uint32_t i = 0; i < item.second; ++i) {
        CheckKind(item.first[i].id, DB_KIND_DATA_ITEM, At("item", i));
    }
    for (uint32_t i = 0; i < dtc.second; ++i) {
        CheckKind(dtc.first[i].id, DB_KIND_DTC, At("dtc", i));
    }
    for (uint32_t i = 0; i < ff.second; ++i) {
        CheckKind(ff.first[i].id, DB_KIND_FF_ITEM, At("ffitem", i));
    }
    for (uint32_t i = 0; i < ctrl.second; ++i) {
        CheckKind(ctrl.first[i].id, DB_KIND_CONTROL, At("control", i));
    }
    for (uint32_t i = 0; i < dcond.second; ++i)
        CheckKind(dcond.first[i].id, DB_KIND_DATA_CONDITION, At("datacond", i));
    for (uint32_t i = 0; i < tcond.second; ++i)
        CheckKind(tcond.first[i].id, DB_KIND_DTC_CONDITION, At("dtccond", i));
    unique(ecu, "ecu");
    unique(link, "link");
    unique(opt, "options");
    unique(menu, "menu");
    unique(test, "test");
    unique(item, "item");
    unique(dtc, "dtc");
    unique(ff, "ffitem");
    unique(ctrl, "control");
    unique(dcond, "datacond");
    unique(tcond, "dtccond");
}

TEST_P(ModuleData, OptionIndicesStayInTheirFamilyRange) {
    auto menu = Get<DB_MENU>(DBT_MENU);
    for (uint32_t m = 0; m < menu.second; ++m) {
        for (const DB_MENU_ITEM& it : menu.first[m].items) {
            // Menu items sit in a fixed array and a null label marks an unused slot. The option
            // index of such a slot is not checked.
            if (it.label != nullptr) {
                CheckOpt(it.optIndex, DB_OPT_MENU_FIRST, DB_OPT_MENU_LAST, At("menu", m));
            }
        }
    }
    auto item = Get<DB_DATA_ITEM>(DBT_DATA_ITEM);
    for (uint32_t i = 0; i < item.second; ++i)
        CheckOpt(item.first[i].optIndex, DB_OPT_DATA_FIRST, DB_OPT_DATA_LAST, At("item", i));
    auto dtc = Get<DB_DTC>(DBT_DTC);
    for (uint32_t i = 0; i < dtc.second; ++i)
        CheckOpt(dtc.first[i].optIndex, DB_OPT_DTC_FIRST, DB_OPT_DTC_LAST, At("dtc", i));
    auto ff = Get<DB_FF_ITEM>(DBT_FF_ITEM);
    for (uint32_t i = 0; i < ff.second; ++i)
        CheckOpt(ff.first[i].optIndex, DB_OPT_FF_FIRST, DB_OPT_FF_LAST, At("ffitem", i));
    auto ctrl = Get<DB_CONTROL>(DBT_CONTROL);
    for (uint32_t i = 0; i < ctrl.second; ++i)
        CheckOpt(ctrl.first[i].optIndex, DB_OPT_CONTROL_FIRST, DB_OPT_CONTROL_LAST, At("control", i));
    // Data conditions take their option index from the same range as data items, and the DTC
    // conditions below share the range of the DTCs.
    auto dcond = Get<DB_DATA_CONDITION>(DBT_DATA_CONDITION);
    for (uint32_t i = 0; i < dcond.second; ++i)
        CheckOpt(dcond.first[i].optIndex, DB_OPT_DATA_FIRST, DB_OPT_DATA_LAST, At("datacond", i));
    auto tcond = Get<DB_DTC_CONDITION>(DBT_DTC_CONDITION);
    for (uint32_t i = 0; i < tcond.second; ++i)
        CheckOpt(tcond.first[i].optIndex, DB_OPT_DTC_FIRST, DB_OPT_DTC_LAST, At("dtccond", i));
}

TEST_P(ModuleData, EveryStateListEndsWithExactlyOneEndRecord) {
    auto st = Get<DB_STATE_TEXT>(DBT_STATE_TEXT);
    // Ids of the lists already met. The rows of one list must lie together: with rows A, A-end, B,
    // B-end, A the second run of A fails the insert below.
    std::set<uint32_t> closed;
    uint32_t i = 0;
    // Each pass handles one list and the inner loop moves i past its rows. The first row always
    // matches its own list id, so every pass consumes at least one row and the loop ends.
    while (i < st.second) {
        const uint32_t list = st.first[i].listId;
        SCOPED_TRACE(At("state list starting at", i));
        CheckKind(list, DB_KIND_STATE_LIST, "state");
        EXPECT_TRUE(closed.insert(list).second) << "list id appears in two places: " << list;
        uint32_t ends = 0;
        uint32_t states = 0;
        while (i < st.second && st.first[i].listId == list) {
            const DB_STATE_TEXT& s = st.first[i];
            // The end bit is tested with a mask first and the whole kind compared afterwards, so a
            // record that combines the end bit with other bits is treated as an end record and
            // then reported.
            if ((s.kind & DB_STATE_END) != 0) {
                ++ends;
                EXPECT_EQ(s.kind, DB_STATE_END);
                EXPECT_EQ(s.value, 0u);
                EXPECT_EQ(s.level, 0);
                ASSERT_NE(s.text, nullptr);
                EXPECT_STREQ(s.text, "IDL_SEV_");
                ++i;
                // Leaves the list at its first end record. If the next row still has the same list
                // id, the check after the loop reports it, and the outer loop then takes that row
                // as a new list, whose id is already in closed.
                break;
            }
            EXPECT_TRUE(s.kind == DB_STATE_DISPLAY || s.kind == DB_STATE_SELECTABLE) << s.kind;
            // With a mask of 0x0F, a value of 0x13 leaves 0x10 here and fails, since a masked
            // reading can't contain that bit.
            EXPECT_EQ(s.value & ~s.mask, 0u) << "a value outside its mask never matches";
            CheckKey(s.text, At("state", i));
            EXPECT_TRUE(std::strncmp(s.text, "IDL_SEV_", 8) == 0) << s.text;
            ++states;
            ++i;
        }
        // Zero here means that the list ran into another list or the end of the table without an
        // end record. The next check rejects a list that consists of nothing but its end record.
        EXPECT_EQ(ends, 1u);
        EXPECT_GE(states, 1u);
        if (i < st.second) {
            EXPECT_NE(st.first[i].listId, list) << "records after the end record";
        }
        keys_.insert("IDL_SEV_");
    }
}

TEST_P(ModuleData, EveryReferenceResolves) {
    auto ecu = Get<DB_ECU>(DBT_ECU);
    auto link = Get<DB_ECU_LINK>(DBT_ECU_LINK);
    auto opt = Get<DB_OPTION_BYTES>(DBT_OPTION_BYTES);
    auto menu = Get<DB_MENU>(DBT_MENU);
    auto dl = Get<DB_FUNC_DATALIST>(DBT_DATALIST_FUNC);
    auto dtcf = Get<DB_FUNC_DTC>(DBT_DTC_FUNC);
    auto clr = Get<DB_FUNC_CLEARDTC>(DBT_CLEARDTC_FUNC);
    auto fff = Get<DB_FUNC_FREEZEFRAME>(DBT_FREEZEFRAME_FUNC);
    auto test = Get<DB_ACTIVE_TEST>(DBT_ACTIVE_TEST);
    auto item = Get<DB_DATA_ITEM>(DBT_DATA_ITEM);
    auto st = Get<DB_STATE_TEXT>(DBT_STATE_TEXT);
    auto ff = Get<DB_FF_ITEM>(DBT_FF_ITEM);
    auto ctrl = Get<DB_CONTROL>(DBT_CONTROL);
    auto dcond = Get<DB_DATA_CONDITION>(DBT_DATA_CONDITION);
    auto tcond = Get<DB_DTC_CONDITION>(DBT_DTC_CONDITION);
    auto order = Get<DB_MENU_ORDER>(DBT_MENU_ORDER);
    auto desc = Get<DB_CONTROL_DESC>(DBT_CONTROL_DESC);
    // Finds a record by id in any table whose rows have an id field. The tables are passed as
    // pointer and count, so copying them is cheap.
    auto byId = [](auto table, uint32_t id) {
        return Any(table, [id](const auto& r) { return r.id == id; });
    };
    // State rows have no id of their own, so a list exists as soon as one row carries its list id.
    auto listExists = [&](uint32_t id) {
        return Any(st, [id](const DB_STATE_TEXT& s) { return s.listId == id; });
    };
    // Resolves the target of a menu action. Menus are tried first because they are recognised by
    // DbIsMenuId; for the rest the kind inside the id picks the table to search. An id of any
    // other kind counts as unresolved, so a new kind of form needs a case here before a menu may
    // point to it.
    auto formExists = [&](uint32_t id) {
        if (DbIsMenuId(id)) return byId(menu, id);
        switch (DbIdKind(id)) {
            case DB_KIND_DATALIST_FUNC:
                return byId(dl, id);
            case DB_KIND_DTC_FUNC:
                return byId(dtcf, id);
            case DB_KIND_CLEARDTC_FUNC:
                return byId(clr, id);
            case DB_KIND_FREEZEFRAME_FUNC:
                return byId(fff, id);
            case DB_KIND_ACTIVE_TEST:
            case DB_KIND_AIR_BLEEDING:
                return byId(test, id);
            default:
                return false;
        }
    };
    for (uint32_t i = 0; i < ecu.second; ++i) {
        EXPECT_TRUE(byId(link, ecu.first[i].ecuLinkId)) << At("ecu", i);
    }
    for (uint32_t i = 0; i < link.second; ++i) {
        EXPECT_TRUE(byId(opt, link.first[i].optionBytesId)) << At("link", i);
        EXPECT_EQ(link.first[i].firstFormId, DB_MENU_DIAGNOSIS);
    }
    // Every link was just checked to start at this menu id, so one lookup for the module proves
    // that the start form exists.
    ASSERT_TRUE(byId(menu, DB_MENU_DIAGNOSIS));
    for (uint32_t m = 0; m < menu.second; ++m) {
        const DB_MENU& r = menu.first[m];
        CheckKey(r.title, At("menu", m));
        bool ended = false;
        for (const DB_MENU_ITEM& it : r.items) {
            // The first null label ends the menu. The loop still goes through the remaining slots
            // to catch a labelled item behind the gap.
            if (it.label == nullptr) {
                ended = true;
                continue;
            }
            EXPECT_FALSE(ended) << "an item after the end of the list is never shown";
            CheckKey(it.label, At("menu", m));
            // An action of 0 refers to no form, so there is nothing to resolve.
            if (it.action != 0) {
                EXPECT_TRUE(formExists(it.action)) << std::hex << it.action;
            }
        }
    }
    for (uint32_t i = 0; i < dtcf.second; ++i) {
        EXPECT_TRUE(byId(clr, dtcf.first[i].clearDtcFuncId));
    }
    for (uint32_t i = 0; i < test.second; ++i) {
        const DB_ACTIVE_TEST& t = test.first[i];
        EXPECT_TRUE(byId(ctrl, t.controlId)) << At("test", i);
        EXPECT_TRUE(byId(dl, t.dataListFuncId)) << At("test", i);
        EXPECT_EQ(t.helpContextId, DB_HELP_ACTIVE_TEST);
        CheckKey(t.title, At("test", i));
    }
    for (uint32_t i = 0; i < item.second; ++i) {
        const DB_DATA_ITEM& r = item.first[i];
        if (r.stateListId != 0) {
            EXPECT_TRUE(listExists(r.stateListId)) << At("item", i);
        }
        // The ids fill the array from the front and a 0 ends them early. A completely filled array
        // has no 0 and ends with the array itself.
        for (uint32_t t : r.activeTestIds) {
            if (t == 0) break;
            EXPECT_TRUE(byId(test, t)) << At("item", i);
        }
    }
    for (uint32_t i = 0; i < ff.second; ++i) {
        if (ff.first[i].stateListId != 0) {
            EXPECT_TRUE(listExists(ff.first[i].stateListId)) << At("ffitem", i);
        }
    }
    for (uint32_t i = 0; i < ctrl.second; ++i) {
        const DB_CONTROL& c = ctrl.first[i];
        if (c.stateListId != 0) {
            // Stricter than listExists: the list must hold a selectable state. A list with nothing
            // but display states and its end record would exist, but it fails here.
            EXPECT_TRUE(Any(st,
                            [&](const DB_STATE_TEXT& s) {
                                return s.listId == c.stateListId && s.kind == DB_STATE_SELECTABLE;
                            }))
                << At("control", i) << ": no selectable state";
        }
        // One array holds both kinds of condition, ended by a 0 if it isn't full. The kind in each
        // id decides which table must contain it, and an id that is neither kind fails the
        // comparison in the else branch.
        for (uint32_t p : c.preconditionIds) {
            if (p == 0) break;
            if (DbIdKind(p) == DB_KIND_DATA_CONDITION) {
                EXPECT_TRUE(byId(dcond, p)) << At("control", i);
            } else {
                EXPECT_EQ(DbIdKind(p), DB_KIND_DTC_CONDITION) << At("control", i);
                EXPECT_TRUE(byId(tcond, p)) << At("control", i);
            }
        }
        // Flag bits 0-1: the field names the monitored item; else it is the panel's starting value.
        if (c.flags & 3) {
            EXPECT_TRUE(byId(item, c.monitoredItemId)) << At("control", i);
        } else if (c.stateListId != 0) {
            // Without a monitored item the field is a zero-based position among the selectable
            // states of the list. With three selectable states, 0 to 2 are valid and 3 fails.
            // Display and end records don't count.
            std::uint32_t selectable = 0;
            for (uint32_t k = 0; k < st.second; ++k)
                selectable += st.first[k].listId == c.stateListId && st.first[k].kind == DB_STATE_SELECTABLE;
            EXPECT_LT(c.monitoredItemId, selectable) << At("control", i) << ": start beyond the states";
        } else {
            // For a control without states the starting value must lie within the limits, ends
            // included. Taking min and max keeps this check meaningful if the two limits are
            // swapped; their order is checked in another test.
            EXPECT_GE(c.monitoredItemId, std::min(c.valueMin, c.valueMax)) << At("control", i);
            EXPECT_LE(c.monitoredItemId, std::max(c.valueMin, c.valueMax)) << At("control", i);
        }
    }
    for (uint32_t i = 0; i < order.second; ++i) {
        const DB_MENU_ORDER& o = order.first[i];
        // A menuId of 0 is accepted without a lookup; any other value must name a menu of this
        // module.
        EXPECT_TRUE(o.menuId == 0 || byId(menu, o.menuId)) << At("order", i);
        EXPECT_LT(o.slot, 32u);
    }
    for (uint32_t i = 0; i < desc.second; ++i) {
        EXPECT_TRUE(byId(ctrl, desc.first[i].controlId)) << At("desc", i);
        CheckKey(desc.first[i].text, At("desc", i));
        // The 14 characters compared are the whole prefix, so any text key that starts with it
        // passes.
        EXPECT_EQ(std::strncmp(desc.first[i].text, "IDL_ACDESC_EV_", 14), 0);
    }
}

TEST_P(ModuleData, FunctionsCarryTheirRequestsAndHelpContexts) {
    const std::string name = GetParam().name;
    // The one request byte that differs between modules: 0x40 for KRMX2000, 0xFF for KRMX5000 and
    // 0x00 for the others. The read and clear requests below are both checked against it. A module
    // that needs another value has to be added here.
    const uint8_t groupHigh = name == "KRMX2000" ? 0x40 : name == "KRMX5000" ? 0xFF : 0x00;
    auto dl = Get<DB_FUNC_DATALIST>(DBT_DATALIST_FUNC);
    // A fatal check, because the lines below read the first row directly.
    ASSERT_EQ(dl.second, 1u);
    EXPECT_EQ(dl.first->id, DB_ID_DATALIST_FUNC);
    EXPECT_EQ(dl.first->helpContextId, DB_HELP_DATALIST);
    EXPECT_EQ(dl.first->reserved2, 1u);
    EXPECT_EQ(dl.first->dtcRequest.code, DB_REQ_READ_DTC_BY_STATUS);
    // For KRMX2000 the expected parameters are 00 40 00.
    const uint8_t read[3] = {0x00, groupHigh, 0x00};
    EXPECT_EQ(std::memcmp(dl.first->dtcRequest.params, read, 3), 0);
    CheckKey(dl.first->title, "datalist");
    auto dtcf = Get<DB_FUNC_DTC>(DBT_DTC_FUNC);
    ASSERT_EQ(dtcf.second, 1u);
    EXPECT_EQ(dtcf.first->id, DB_ID_DTC_FUNC);
    EXPECT_EQ(dtcf.first->helpContextId, DB_HELP_DTC);
    // Compares the complete request with the one checked above, so its code and parameters need no
    // checks of their own here. The two records must stay identical byte for byte.
    EXPECT_EQ(std::memcmp(&dtcf.first->request, &dl.first->dtcRequest, sizeof(DB_REQUEST)), 0);
    EXPECT_EQ(dtcf.first->clearDtcFuncId, DB_ID_CLEARDTC_FUNC);
    CheckKey(dtcf.first->title, "dtcfunc");
    auto clr = Get<DB_FUNC_CLEARDTC>(DBT_CLEARDTC_FUNC);
    ASSERT_EQ(clr.second, 1u);
    EXPECT_EQ(clr.first->helpContextId, DB_HELP_CLEARDTC);
    EXPECT_EQ(clr.first->request.code, DB_REQ_CLEAR_DTC);
    // The group byte comes first in the clear request, whereas in the read request it is the
    // second parameter.
    EXPECT_EQ(clr.first->request.params[0], groupHigh);
    EXPECT_EQ(clr.first->request.params[1], 0x00);
    CheckKey(clr.first->title, "clearfunc");
    // The freeze-frame function is optional: a module without such a row skips the loop and
    // passes.
    auto fff = Get<DB_FUNC_FREEZEFRAME>(DBT_FREEZEFRAME_FUNC);
    for (uint32_t i = 0; i < fff.second; ++i) {
        const DB_FUNC_FREEZEFRAME& f = fff.first[i];
        EXPECT_EQ(f.id, DB_ID_FREEZEFRAME_FUNC);
        EXPECT_EQ(f.helpContextId, DB_HELP_FREEZEFRAME);
        EXPECT_EQ(f.flags, name == "KRMX5000" ? 1u : 0u);
        CheckKey(f.title, "fffunc");
        // A label in slot 1 and none in slot 2 mean exactly two frames, together with the check of
        // slot 0 below. The first frame is requested with 0x40 and the second with 0x50.
        ASSERT_NE(f.frames[1].label, nullptr);
        EXPECT_EQ(f.frames[2].label, nullptr);
        EXPECT_EQ(f.frames[0].request.code, DB_REQ_READ_DATA_BY_LOCAL_ID);
        EXPECT_EQ(f.frames[0].request.params[0], 0x40);
        EXPECT_EQ(f.frames[1].request.params[0], 0x50);
        CheckKey(f.frames[0].label, "frame");
        CheckKey(f.frames[1].label, "frame");
        uint32_t moments = 0;
        // Stops at the first null label or after 15 entries, whichever comes first, and leaves the
        // number of moments in the counter.
        while (moments < 15 && f.moments[moments].label != nullptr) {
            CheckKey(f.moments[moments].label, "moment");
            // In KRMX5000 the first moment belongs to group 0 and the six after it to group 1. In
            // the other modules every moment belongs to group 0.
            const uint32_t expectedGroup = name == "KRMX5000" && moments > 0 ? 1u : 0u;
            EXPECT_EQ(f.moments[moments].itemGroup, expectedGroup) << moments;
            ++moments;
        }
        EXPECT_EQ(moments, name == "KRMX5000" ? 7u : 6u);
    }
    auto menu = Get<DB_MENU>(DBT_MENU);
    for (uint32_t i = 0; i < menu.second; ++i) {
        EXPECT_EQ(menu.first[i].helpContextId,
                  menu.first[i].id == DB_MENU_DIAGNOSIS ? DB_HELP_DIAG_MENU : DB_HELP_AC_MENU);
    }
}

TEST_P(ModuleData, ItemsControlsAndConditionsAreWellFormed) {
    const std::string name = GetParam().name;
    const uint8_t groupHigh = name == "KRMX2000" ? 0x40 : 0x00;
    auto item = Get<DB_DATA_ITEM>(DBT_DATA_ITEM);
    // Set as soon as one item of the table fits. The three may come from different items at any
    // position, so they can be judged only after the loop.
    bool dtcCount = false, dtcCode2 = false, dtcCode3 = false;
    for (uint32_t i = 0; i < item.second; ++i) {
        const DB_DATA_ITEM& r = item.first[i];
        SCOPED_TRACE(At("item", i));
        EXPECT_EQ(r.request.code, DB_REQ_READ_DATA_BY_LOCAL_ID);
        EXPECT_GE(r.length, 1u);
        EXPECT_LE(r.length, 4u);
        EXPECT_LE(r.unitCategory, DB_UNIT_MASS_FLOW);
        EXPECT_EQ(r.graphTag, 1u);
        CheckKey(r.name, "name");
        CheckKey(r.format, "format");
        // A unit may be absent, while name and format are required.
        CheckKey(r.unit, "unit", false);
        EXPECT_LE(r.rawMin, r.rawMax);
        EXPECT_LE(r.graphMin, r.graphMax);
        // Items shown through a state list have fixed limits of 0 to 1000 and the string format,
        // whatever their raw bytes can hold.
        if (r.stateListId != 0) {
            EXPECT_EQ(r.rawMin, 0);
            EXPECT_EQ(r.rawMax, 1000);
            EXPECT_STREQ(r.format, "IDL_UNIT_FMT_S");
        }
        // The limits must fit the two's complement range of the item's length: -128 to 127 for one
        // byte, -32768 to 32767 for two. The lower limit must also be below zero.
        if ((r.flags & DB_ITEM_SIGNED) != 0) {
            EXPECT_LT(r.rawMin, 0) << "signed limits are stored signed";
            EXPECT_GE(r.rawMin, -(1 << (8 * r.length - 1)));
            EXPECT_LE(r.rawMax, (1 << (8 * r.length - 1)) - 1);
        }
        // The list of tests ends at its first 0, so a nonzero first entry means that the item has
        // at least one test.
        if ((r.flags & DB_ITEM_AVAIL_BIT1_OR_TEST) != 0) {
            EXPECT_NE(r.activeTestIds[0], 0u);
        }
        // A numeric item's mask takes its bits out of the bytes; the maker's numeric items
        // are whole bytes, so that rule leaves every value they show as it was.
        if (r.stateListId == 0) {
            EXPECT_EQ(r.bitMask, 0u);
            EXPECT_EQ(r.bitShift, 0);
        }
        dtcCount |= (r.flags & DB_ITEM_DTC_COUNT) != 0 && r.byteOffset == 0;
        dtcCode2 |= r.convKind == DB_CONV_DTC_CODE && r.length == 2;
        dtcCode3 |= r.convKind == DB_CONV_DTC_CODE3 && r.length == 3;
    }
    EXPECT_TRUE(dtcCount && dtcCode2 && dtcCode3) << "DTC count and the two DTC-code items";
    auto dtc = Get<DB_DTC>(DBT_DTC);
    std::set<uint16_t> codes;
    for (uint32_t i = 0; i < dtc.second; ++i) {
        const DB_DTC& d = dtc.first[i];
        // The DTC ids are checked for repeats elsewhere; here the code itself must be unique
        // within the module.
        EXPECT_TRUE(codes.insert(d.code).second) << At("dtc", i);
        CheckKey(d.text, At("dtc", i));
        EXPECT_TRUE(std::strncmp(d.text, "IDL_DTC_", 8) == 0 ||
                    std::strncmp(d.text, "IDL_DTCITEM_", 12) == 0);
        EXPECT_EQ(d.statusMask, 0);
    }
    auto ff = Get<DB_FF_ITEM>(DBT_FF_ITEM);
    for (uint32_t i = 0; i < ff.second; ++i) {
        EXPECT_GE(ff.first[i].byteOffset, 3u) << "frame bytes 0-2 carry the DTC";
        // The low four bits of the flags may be 0 or 1 in KRMX5000 and must be 0 in the other
        // modules.
        EXPECT_LE(ff.first[i].flags & 0xF, name == "KRMX5000" ? 1u : 0u);
        if (ff.first[i].stateListId == 0) {
            EXPECT_EQ(ff.first[i].bitMask, 0u) << At("ffitem", i);
        }
        CheckKey(ff.first[i].name, At("ffitem", i));
        CheckKey(ff.first[i].format, At("ffitem", i));
        CheckKey(ff.first[i].unit, At("ffitem", i), false);
    }
    auto ctrl = Get<DB_CONTROL>(DBT_CONTROL);
    for (uint32_t i = 0; i < ctrl.second; ++i) {
        const DB_CONTROL& c = ctrl.first[i];
        SCOPED_TRACE(At("control", i));
        EXPECT_EQ(c.request.code, DB_REQ_CONTROL);
        EXPECT_LE(c.request.params[0], 9);
        // A length of 3 is not accepted, unlike for data items, whose length may be anything from
        // 1 to 4.
        EXPECT_TRUE(c.valueLength == 1 || c.valueLength == 2 || c.valueLength == 4);
        EXPECT_LE(c.valueMin, c.valueMax);
        // The mask covers bits 0 to 29, so only bits 30 and 31 of this field may be set.
        EXPECT_EQ(c.valueBits & 0x3FFFFFFFu, 0u);
        // The id must be present here; the reference test checks that it belongs to a real data
        // item.
        if ((c.flags & DB_CTRL_MONITOR_MASK) != 0) {
            EXPECT_NE(c.monitoredItemId, 0u);
        }
        CheckKey(c.name, "name");
        CheckKey(c.format, "format");
        CheckKey(c.unit, "unit", false);
    }
    auto dcond = Get<DB_DATA_CONDITION>(DBT_DATA_CONDITION);
    for (uint32_t i = 0; i < dcond.second; ++i) {
        const DB_DATA_CONDITION& c = dcond.first[i];
        EXPECT_EQ(c.request.code, DB_REQ_READ_DATA_BY_LOCAL_ID) << At("datacond", i);
        EXPECT_LE(c.lower, c.upper);
        EXPECT_GE(c.length, 1u);
        EXPECT_LE(c.length, 4u);
        CheckKey(c.message, At("datacond", i), false);
    }
    auto tcond = Get<DB_DTC_CONDITION>(DBT_DTC_CONDITION);
    for (uint32_t i = 0; i < tcond.second; ++i) {
        const DB_DTC_CONDITION& c = tcond.first[i];
        SCOPED_TRACE(At("dtccond", i));
        EXPECT_EQ(c.flags, DB_COND_NEGATE);
        EXPECT_EQ(c.request.code, DB_REQ_READ_DTC_BY_STATUS);
        EXPECT_EQ(c.request.params[1], groupHigh);
        // The code mask is all or nothing: 0xFFFF keeps every bit of a code and 0 keeps none. A
        // mask for a part of the code is rejected.
        EXPECT_TRUE(c.codeMask == 0xFFFF || c.codeMask == 0);
        // Mask and value are both 0x60, which selects bits 5 and 6 of the status and expects both
        // to be set.
        EXPECT_EQ(c.statusMask, 0x60);
        EXPECT_EQ(c.statusValue, 0x60);
        CheckKey(c.message, "message", false);
    }
}

TEST_P(ModuleData, IdentificationKeysHaveThePartNumberForm) {
    auto ecu = Get<DB_ECU>(DBT_ECU);
    for (uint32_t i = 0; i < ecu.second; ++i) {
        const char* k = ecu.first[i].identKey;
        // strnlen stops after 16 characters, because a key that fills the whole field would have
        // no NUL to end it.
        const std::string key(k, strnlen(k, 16));
        // Fatal, since the loop below indexes ten characters.
        ASSERT_EQ(key.size(), 10u) << key;
        for (size_t c = 0; c < 10; ++c) {
            const char ch = key[c];
            // The form is five digits, a hyphen, two digits and two characters that may be digits
            // or capital letters, for example 12345-67A8.
            if (c < 5 || c == 6 || c == 7) {
                EXPECT_TRUE(ch >= '0' && ch <= '9') << key;
            } else if (c == 5) {
                EXPECT_EQ(ch, '-') << key;
            } else {
                EXPECT_TRUE((ch >= '0' && ch <= '9') || (ch >= 'A' && ch <= 'Z')) << key;
            }
        }
        // The check for distinct keys across modules compares all 16 bytes. Without clean padding,
        // two equal part numbers could differ in the bytes after the NUL and pass as distinct.
        for (size_t c = 10; c < 16; ++c) {
            EXPECT_EQ(k[c], '\0') << "NUL padding";
        }
    }
}

TEST_P(ModuleData, EveryKeyHasAnEnglishText) {
    // Walk the other checks first so that keys_ holds every key of the module.
    auto menu = Get<DB_MENU>(DBT_MENU);
    for (uint32_t m = 0; m < menu.second; ++m) {
        CheckKey(menu.first[m].title, "menu");
        for (const DB_MENU_ITEM& it : menu.first[m].items) {
            // Not required, because the unused slots at the end of a menu have a null label.
            CheckKey(it.label, "menu item", false);
        }
    }
    // Feeds one text field of every row, chosen by a member pointer, into keys_. Null fields are
    // allowed here; whether a field may be missing is decided by the other tests.
    auto collect = [&](auto table, auto member) {
        for (uint32_t i = 0; i < table.second; ++i) {
            CheckKey(table.first[i].*member, "key", false);
        }
    };
    collect(Get<DB_FUNC_DATALIST>(DBT_DATALIST_FUNC), &DB_FUNC_DATALIST::title);
    collect(Get<DB_FUNC_DTC>(DBT_DTC_FUNC), &DB_FUNC_DTC::title);
    collect(Get<DB_FUNC_CLEARDTC>(DBT_CLEARDTC_FUNC), &DB_FUNC_CLEARDTC::title);
    auto fff = Get<DB_FUNC_FREEZEFRAME>(DBT_FREEZEFRAME_FUNC);
    for (uint32_t i = 0; i < fff.second; ++i) {
        CheckKey(fff.first[i].title, "fffunc");
        // Goes through the whole array instead of stopping at the first null label, so a label
        // behind a gap is collected as well. The moments are handled in the same way.
        for (const auto& f : fff.first[i].frames) {
            CheckKey(f.label, "frame", false);
        }
        for (const auto& m : fff.first[i].moments) {
            CheckKey(m.label, "moment", false);
        }
    }
    collect(Get<DB_ACTIVE_TEST>(DBT_ACTIVE_TEST), &DB_ACTIVE_TEST::title);
    auto item = Get<DB_DATA_ITEM>(DBT_DATA_ITEM);
    collect(item, &DB_DATA_ITEM::name);
    collect(item, &DB_DATA_ITEM::format);
    collect(item, &DB_DATA_ITEM::unit);
    // This includes the end records of the state lists, so their bare "IDL_SEV_" key needs an
    // English text too.
    collect(Get<DB_STATE_TEXT>(DBT_STATE_TEXT), &DB_STATE_TEXT::text);
    collect(Get<DB_DTC>(DBT_DTC), &DB_DTC::text);
    auto ff = Get<DB_FF_ITEM>(DBT_FF_ITEM);
    collect(ff, &DB_FF_ITEM::name);
    collect(ff, &DB_FF_ITEM::format);
    collect(ff, &DB_FF_ITEM::unit);
    auto ctrl = Get<DB_CONTROL>(DBT_CONTROL);
    collect(ctrl, &DB_CONTROL::name);
    collect(ctrl, &DB_CONTROL::format);
    collect(ctrl, &DB_CONTROL::unit);
    collect(Get<DB_DATA_CONDITION>(DBT_DATA_CONDITION), &DB_DATA_CONDITION::message);
    collect(Get<DB_DTC_CONDITION>(DBT_DTC_CONDITION), &DB_DTC_CONDITION::message);
    collect(Get<DB_PARTNO_PATTERN>(DBT_PARTNO_PATTERN), &DB_PARTNO_PATTERN::modelName);
    collect(Get<DB_CONTROL_DESC>(DBT_CONTROL_DESC), &DB_CONTROL_DESC::text);
    const auto& texts = EnglishTexts();
    // Fatal, so that a missing file gives this one message instead of a failure for each key.
    ASSERT_FALSE(texts.empty()) << "data/Locale/ENU.csv not found under " << dbtest::SourceDir();
    // Guards against passing with nothing to compare, for instance if the tables came back empty.
    EXPECT_GT(keys_.size(), 20u);
    for (const std::string& key : keys_) {
        const auto it = texts.find(key);
        // A key whose text is empty fails just like a key that isn't in the file.
        EXPECT_TRUE(it != texts.end() && !it->second.empty()) << key << " has no English text";
    }
}

// Runs every ModuleData test once for each delivered shape. The lambda appends the module's name
// to the test name instead of a running number. GoogleTest accepts only letters, digits and
// underscores there and needs each name to be unique.
INSTANTIATE_TEST_SUITE_P(AllModules, ModuleData, ::testing::ValuesIn(DeliveredShapes()),
                         [](const ::testing::TestParamInfo<dbtest::ModuleShape>& p) {
                             return std::string(p.param.name);
                         });

TEST(AllModulesData, IdentificationKeysAreDistinctAcrossModules) {
    std::set<std::string> keys;
    size_t total = 0;
    for (const auto& shape : DeliveredShapes()) {
        std::string error;
        auto m = LoadModule(shape.name, &error);
        ASSERT_TRUE(m) << error;
        uint32_t n = 0;
        const DB_ECU* ecu = m->Table<DB_ECU>(DBT_ECU, &n);
        for (uint32_t i = 0; i < n; ++i) {
            // Takes all 16 bytes, padding included, instead of stopping at the first NUL.
            keys.insert(std::string(ecu[i].identKey, 16));
            ++total;
        }
    }
    // The number of ECU records over all delivered modules. It has to be changed whenever a record
    // is added or removed; it also shows when a table is read short, which the comparison below
    // can't notice.
    EXPECT_EQ(total, 78u);
    // A set drops duplicates, so the sizes agree only if no key occurs twice, either within a
    // module or between two.
    EXPECT_EQ(keys.size(), total);
}

TEST(AllModulesData, TheAbsModuleHasTheAirBleedingTestWithThreeChoices) {
    std::string error;
    auto m = LoadModule("KRMX2000", &error);
    ASSERT_TRUE(m) << error;
    uint32_t nt = 0, nc = 0, ns = 0;
    const DB_ACTIVE_TEST* t = m->Table<DB_ACTIVE_TEST>(DBT_ACTIVE_TEST, &nt);
    const DB_CONTROL* c = m->Table<DB_CONTROL>(DBT_CONTROL, &nc);
    const DB_STATE_TEXT* s = m->Table<DB_STATE_TEXT>(DBT_STATE_TEXT, &ns);
    // The row counts are asserted before the first row is read through the pointer; the control
    // table gets the same treatment below.
    ASSERT_EQ(nt, 1u);
    EXPECT_EQ(DbIdKind(t->id), DB_KIND_AIR_BLEEDING);
    ASSERT_EQ(nc, 1u);
    EXPECT_EQ(c->id, t->controlId);
    uint32_t selectable = 0;
    for (uint32_t i = 0; i < ns; ++i) {
        // Counts just the selectable rows of the control's own list; display rows and the end
        // record don't count as choices.
        if (s[i].listId == c->stateListId && s[i].kind == DB_STATE_SELECTABLE) ++selectable;
    }
    EXPECT_GE(selectable, 3u) << "stop, front and rear circuit";
}

// The generic OBD-II module: the standard PIDs with their SAE J1979 formulas.
class ObdModule : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        module_ = LoadModule("KRMX9000", &error);
        ASSERT_TRUE(module_) << error;
        uint32_t n = 0;
        const DB_DATA_ITEM* items = module_->Table<DB_DATA_ITEM>(DBT_DATA_ITEM, &n);
        // Copies the rows into the fixture. ItemsOf returns pointers into this vector, so it must
        // not be changed while such a pointer is in use.
        items_.assign(items, items + n);
    }
    // The items read from one PID's answer, in table order.
    std::vector<const DB_DATA_ITEM*> ItemsOf(uint8_t pid) const {
        std::vector<const DB_DATA_ITEM*> found;
        for (const DB_DATA_ITEM& it : items_) {
            // Matches both the request code for service 0x01 and the PID in the first parameter,
            // so an item with another request code isn't found even if its parameter is the same.
            if (it.request.code == DbRequestCode(0x01) && it.request.params[0] == pid) found.push_back(&it);
        }
        return found;
    }
    std::unique_ptr<dbtest::LoadedModule> module_;
    std::vector<DB_DATA_ITEM> items_;
};

TEST_F(ObdModule, OffersTheStandardPids) {
    std::vector<uint8_t> pids;
    // These PIDs each carry a single item: the run from 0x04 to 0x11 and the twelve listed after
    // it.
    for (uint8_t p = 0x04; p <= 0x11; ++p) pids.push_back(p);
    for (uint8_t p : {0x1F, 0x21, 0x2F, 0x31, 0x33, 0x42, 0x43, 0x44, 0x45, 0x46, 0x49, 0x5C})
        pids.push_back(p);
    for (uint8_t pid : pids) {
        EXPECT_EQ(ItemsOf(pid).size(), 1u) << std::hex << int{pid};
    }
    // Two values an O2 sensor: its voltage and its short-term fuel trim.
    for (uint8_t pid = 0x14; pid <= 0x1B; ++pid) {
        const auto two = ItemsOf(pid);
        ASSERT_EQ(two.size(), 2u) << std::hex << int{pid};
        // ItemsOf keeps table order, so this also fixes the order of the records: the voltage in
        // byte 0 must come before the trim in byte 1.
        EXPECT_EQ(two[0]->byteOffset, 0u);
        EXPECT_EQ(two[1]->byteOffset, 1u);
    }
    for (const DB_DATA_ITEM& it : items_) {
        // The code is written out as a number here, while ItemsOf compares with
        // DbRequestCode(0x01). A change in how that function builds the code would therefore show
        // up.
        EXPECT_EQ(it.request.code, 0x400800u) << it.name;
        EXPECT_EQ(it.optMask, 0) << "every PID is offered by its bitmap, not by option bytes: " << it.name;
    }
}

// Raw answer bytes after the PID and what SAE J1979 says they mean.
TEST_F(ObdModule, FormulasGiveTheStandardValues) {
    // Each row gives the PID, the byte offset of the item in the answer, the raw number with its
    // bytes already combined, the expected physical value and the unit category. For PID 0x0C the
    // raw 0x1AF8 is 6904, and a quarter of it is 1726 rpm. For PID 0x05 the raw 0x7B is 123, and
    // less 40 it is 83 degrees.
    const struct {
        uint8_t Pid;
        uint32_t At;
        uint32_t Raw;
        double Value;
        uint32_t UnitCategory;
    } rows[] = {
        {0x04, 0, 0xFF, 100.0, DB_UNIT_NONE},        {0x05, 0, 0x7B, 83.0, DB_UNIT_TEMPERATURE},
        {0x05, 0, 0x00, -40.0, DB_UNIT_TEMPERATURE}, {0x06, 0, 0x80, 0.0, DB_UNIT_NONE},
        {0x07, 0, 0x00, -100.0, DB_UNIT_NONE},       {0x09, 0, 0xFF, 99.21875, DB_UNIT_NONE},
        {0x0A, 0, 0x64, 300.0, DB_UNIT_PRESSURE},    {0x0B, 0, 0x21, 33.0, DB_UNIT_PRESSURE},
        {0x0C, 0, 0x1AF8, 1726.0, DB_UNIT_NONE},     {0x0D, 0, 0x78, 120.0, DB_UNIT_SPEED},
        {0x0E, 0, 0x80, 0.0, DB_UNIT_NONE},          {0x0E, 0, 0x00, -64.0, DB_UNIT_NONE},
        {0x0F, 0, 0x41, 25.0, DB_UNIT_TEMPERATURE},  {0x10, 0, 0x0190, 4.0, DB_UNIT_MASS_FLOW},
        {0x11, 0, 0x33, 20.0, DB_UNIT_NONE},         {0x14, 0, 0x5A, 0.45, DB_UNIT_NONE},
        {0x14, 1, 0x80, 0.0, DB_UNIT_NONE},          {0x1B, 1, 0xFE, 98.4375, DB_UNIT_NONE},
        {0x1F, 0, 0x0E10, 3600.0, DB_UNIT_NONE},     {0x21, 0, 0x0102, 258.0, DB_UNIT_NONE},
        {0x2F, 0, 0x80, 50.196, DB_UNIT_NONE},       {0x31, 0, 0xFFFF, 65535.0, DB_UNIT_NONE},
        {0x33, 0, 0x65, 101.0, DB_UNIT_PRESSURE},    {0x42, 0, 0x3A98, 15.0, DB_UNIT_NONE},
        {0x43, 0, 0x00FF, 100.0, DB_UNIT_NONE},      {0x44, 0, 0x8000, 1.0, DB_UNIT_NONE},
        {0x45, 0, 0x00, 0.0, DB_UNIT_NONE},          {0x46, 0, 0x3C, 20.0, DB_UNIT_TEMPERATURE},
        {0x49, 0, 0xFF, 100.0, DB_UNIT_NONE},        {0x5C, 0, 0xD2, 170.0, DB_UNIT_TEMPERATURE},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::Message() << "PID " << std::hex << int{row.Pid} << " at " << row.At);
        const DB_DATA_ITEM* item = nullptr;
        // The offset is needed because an O2 sensor PID has two items; with it, each row picks
        // either the voltage or the trim.
        for (const DB_DATA_ITEM* it : ItemsOf(row.Pid))
            if (it->byteOffset == row.At) item = it;
        ASSERT_NE(item, nullptr);
        // The O2 sensors' short-term trims (byte B of 0x14-0x1B) know 0xFF as "not used".
        const bool trim = row.Pid >= 0x14 && row.Pid <= 0x1B && row.At == 1;
        EXPECT_EQ(item->convKind, trim ? DB_CONV_LINEAR_FF_UNUSED : DB_CONV_LINEAR);
        EXPECT_EQ(item->bitMask, 0u);
        // A raw value above 0xFF doesn't fit in one byte, so the item must be two bytes long, as
        // must PIDs 0x0C and 0x10. The other rows make no demand on the length.
        EXPECT_EQ(item->length, row.Raw > 0xFF || row.Pid == 0x0C || row.Pid == 0x10 ? 2u : item->length);
        // The tolerance allows for rounding in the table and in the expected value. For PID 0x2F,
        // 0x80 is 128, and 128 * 100 / 255 is 50.19608 against the 50.196 given above.
        EXPECT_NEAR(row.Raw * item->scale + item->offset, row.Value, 0.001);
        EXPECT_EQ(item->unitCategory, row.UnitCategory);
    }
}

TEST_F(ObdModule, TheMilIsBitSevenOfTheFirstMonitorStatusByteAndTheCodeCountBitsZeroToSix) {
    const auto items = ItemsOf(0x01);
    ASSERT_EQ(items.size(), 2u);
    // The two items may stand in either order; the one with a state list is taken as the lamp. If
    // neither has one, the second is taken and the state list check below fails.
    const DB_DATA_ITEM* mil = items[0]->stateListId != 0 ? items[0] : items[1];
    const DB_DATA_ITEM* count = mil == items[0] ? items[1] : items[0];
    EXPECT_EQ(mil->byteOffset, 0u);
    EXPECT_EQ(mil->convKind, DB_CONV_BIT_FIRST + 7);
    EXPECT_NE(mil->stateListId, 0u);
    EXPECT_EQ(count->byteOffset, 0u);
    EXPECT_EQ(count->length, 1u);
    EXPECT_EQ(count->convKind, DB_CONV_LINEAR);
    EXPECT_EQ(count->stateListId, 0u);
    EXPECT_EQ(count->bitShift, 0);
    // The mask drops the lamp bit from the count. An answer byte of 0x83 means that the lamp is on
    // and three codes are stored; without the mask the count would read 131.
    EXPECT_EQ(count->bitMask, 0x7Fu);
}

TEST_F(ObdModule, EveryKeyHasAnEnglishTextAndEveryCodeADescription) {
    const auto& texts = EnglishTexts();
    ASSERT_FALSE(texts.empty());
    // A null key counts as known, so that items without a unit pass. Where a key is required, the
    // caller checks for null as well.
    auto known = [&](const char* key) { return key == nullptr || texts.count(key) != 0; };
    for (const DB_DATA_ITEM& it : items_) {
        EXPECT_TRUE(known(it.name) && it.name != nullptr) << it.id;
        EXPECT_TRUE(known(it.unit)) << it.unit;
        EXPECT_TRUE(known(it.format)) << it.format;
    }
    uint32_t n = 0;
    const DB_DTC* dtcs = module_->Table<DB_DTC>(DBT_DTC, &n);
    ASSERT_GT(n, 0u);
    std::set<uint16_t> codes;
    for (uint32_t i = 0; i < n; ++i) {
        // Room for the five characters of a code such as P0133 and the closing NUL.
        char text[6];
        DbFormatDtcCode(dtcs[i].code, text);
        EXPECT_EQ(text[0], 'P');
        // The text key is derived from the code: the record for P0133 must name IDL_OBD_DTC_P0133.
        // A null text is compared as an empty string, so it fails here instead of being read.
        EXPECT_EQ(std::string("IDL_OBD_DTC_") + text, dtcs[i].text ? dtcs[i].text : "");
        EXPECT_TRUE(known(dtcs[i].text)) << text;
        EXPECT_TRUE(codes.insert(dtcs[i].code).second) << text << " twice";
    }
    // The codes of the demonstration vehicle and the MIL test vehicle.
    for (const char* code : {"P0105", "P0120", "P0133", "P0171", "P0300", "P0420", "P0442"}) {
        uint16_t c = 0;
        // Parsing must succeed before the result is used; c then holds the numeric form in which
        // the table stores its codes.
        ASSERT_TRUE(DbParseDtcCode(code, &c));
        EXPECT_TRUE(codes.count(c)) << code;
    }
    const DB_ECU* ecu = module_->Table<DB_ECU>(DBT_ECU, &n);
    ASSERT_EQ(n, 1u);
    // The explicit length of 16 keeps the two NULs in the expected string; without it the string
    // would end after 14 characters. This key is a fixed name and doesn't follow the part-number
    // form checked for the other modules.
    EXPECT_EQ(std::string(ecu->identKey, 16), std::string("GENERIC-OBD-II\0\0", 16));
}

}  // namespace

// The freeze frame's printout: a table whose columns are wider than the page
// is drawn smaller to fit it, every title, name and value whole, for the
// maker's systems and generic OBD-II alike.
#include <gtest/gtest.h>

#include "controls/datagraph/graph_canvas.h"
#include "core/comm/request_builder.h"
#include "screens/freezeframe/freeze_frame_logic.h"
#include "tests/controls_datagraph/graph_test_support.h"
#include "tests/screens_dtc/dtc_test_support.h"
#include "tests/screens_dtc/print_on_page.h"

namespace {

class NoView : public IFreezeFrameView {
public:
    void RefreshTable(int) override {}
    void SetDtcTexts(const std::string&, const std::string&) override {}
};

// The table as the freeze-frame screen makes it from its columns, and as its
// window tells its printed width.
class PrintedTable : public IPrintPageStarts {
public:
    virtual ~PrintedTable() = default;
    PrintedTable() {
        model_.SetHost(&host_);
        model_.SetMetrics(8, 16);
        model_.SetScrollBarMetrics(16, 16);
        sink_.Unit = "km/h";
    }
    void Init(const CFreezeFrameLogic& logic, const FakeScreenHost& screen) {
        std::vector<COLUMN_DEF> columns;
        for (const FF_TABLE_COLUMN& c : logic.TableColumns()) {
            titles_.push_back(screen.LookupText(c.titleKey));
            const std::int32_t titleWidth = 8 * static_cast<std::int32_t>(titles_.back().size());
            const FF_COLUMN& entry = kFfColumns[c.entry];
            columns.push_back({nullptr, entry.align,
                               FitColumnToTitle(logic.EntryWidth(c.entry), 8, titleWidth), entry.content});
        }
        for (std::size_t i = 0; i < columns.size(); ++i) columns[i].text = titles_[i].c_str();
        model_.Init(static_cast<int>(columns.size()), columns.data(), nullptr, 0, nullptr);
        model_.SetSink(0, &sink_);
        model_.WindowCreated(800, 600);
    }
    void SetRows(const std::vector<const char*>& names) {
        std::vector<GRAPH_ITEM_DEF> rows;
        for (std::size_t i = 0; i < names.size(); ++i) {
            const auto id = static_cast<std::uint32_t>(i + 1);
            rows.push_back(NumericItem(id, names[i], 0, 0, 100000, 0, 100000));
            sink_.Values[id] = 12345;
        }
        model_.SetItems(0, static_cast<int>(rows.size()), rows.data());
    }
    const std::vector<std::string>& Titles() const { return titles_; }

    std::vector<int> PageStarts(IGraphCanvas& dc, const CTRL_RECT* pages) override {
        return model_.PageStarts(dc, pages);
    }
    std::int32_t PrintedWidth(IGraphCanvas& dc) override { return model_.PrintedWidth(dc); }

    PRINTED_PAGES Print() { return PrintOnA4(*this, model_); }

private:
    CDataGraphModel model_;
    FakeSink sink_;
    FakeHost host_;
    std::vector<std::string> titles_;
};

DB_FUNC_FREEZEFRAME MakersRecord() {
    DB_FUNC_FREEZEFRAME r{};
    r.id = 0x50000;
    r.frames[0].label = "IDL_UNIT_FF_FARAME1";
    r.frames[0].request.code = DB_REQ_READ_DATA_BY_LOCAL_ID;
    r.frames[0].request.params[0] = 0x40;
    const char* const moments[] = {"IDL_UNIT_FF_BEFORE_DETECT", "IDL_UNIT_FF_ON_DETECT",
                                   "IDL_UNIT_FF_AFTER_DETECT",  "IDL_UNIT_FF_ON_FIX",
                                   "IDL_UNIT_FF_CYCLE_MIN",     "IDL_UNIT_FF_CYCLE_MAX"};
    for (std::uint32_t j = 0; j < 6; ++j) r.moments[j] = {0, moments[j], j};
    return r;
}

DB_FUNC_FREEZEFRAME ObdRecord() {
    DB_FUNC_FREEZEFRAME r{};
    r.id = 0x50000;
    r.frames[0].label = "IDL_OBD_FF_FRAME0";
    r.frames[0].request.code = REQ_OBD_FREEZE_FRAME;
    r.frames[0].request.params[0] = 0x02;
    r.moments[0] = {0, "IDL_OBD_FF_FRAME0_VALUE", 0};
    return r;
}

struct PrintCase {
    const char* name;
    DB_FUNC_FREEZEFRAME (*record)();
    std::int32_t itemWidth;  // 0: the default
};

class FreezeFramePrint : public ::testing::TestWithParam<PrintCase> {
protected:
    void SetUp() override {
        host_.Texts = {{"IDL_RES_DL_COMUMN_ITEM", "Item"},
                       {"IDL_RES_DL_COMUMN_UNIT", "Unit"},
                       {"IDL_UNIT_FF_BEFORE_DETECT", "Before detection"},
                       {"IDL_UNIT_FF_ON_DETECT", "On detection"},
                       {"IDL_UNIT_FF_AFTER_DETECT", "After detection"},
                       {"IDL_UNIT_FF_ON_FIX", "On fixing"},
                       {"IDL_UNIT_FF_CYCLE_MIN", "Cycle minimum"},
                       {"IDL_UNIT_FF_CYCLE_MAX", "Cycle maximum"},
                       {"IDL_OBD_FF_FRAME0_VALUE", "Value"}};
        record_ = GetParam().record();
        ASSERT_TRUE(logic_.Attach(&record_, &items_, 0));
        if (GetParam().itemWidth != 0) logic_.OnColumnWidth(0, GetParam().itemWidth);
        table_.Init(logic_, host_);
        table_.SetRows({"Engine coolant temperature", "Vehicle speed", "Intake manifold absolute pressure"});
    }

    FakeScreenHost host_;
    NoView view_;
    DB_FUNC_FREEZEFRAME record_{};
    std::vector<CCtrlFreezeFrameItem> items_;
    CFreezeFrameLogic logic_{host_, view_};
    PrintedTable table_;
};

TEST_P(FreezeFramePrint, EveryColumnPrintsWholeWithinThePage) {
    const PRINTED_PAGES printed = table_.Print();
    ExpectWithinThePage(printed);
    const std::string all = printed.Joined();
    for (const std::string& title : table_.Titles())
        EXPECT_NE(all.find(title), std::string::npos) << "'" << title << "' is missing from: " << all;
    for (const char* text :
         {"Engine coolant temperature", "Vehicle speed", "Intake manifold absolute pressure", "km/h"})
        EXPECT_NE(all.find(text), std::string::npos) << "'" << text << "' is missing from: " << all;
    EXPECT_GT(printed.layout.PageWidth, 643) << "the page is drawn smaller";
}

INSTANTIATE_TEST_SUITE_P(Tables, FreezeFramePrint,
                         ::testing::Values(PrintCase{"MakersSixMomentsAtTheDefaultWidths", MakersRecord, 0},
                                           PrintCase{"GenericObdWithAWidenedItemColumn", ObdRecord, 900}),
                         [](const ::testing::TestParamInfo<PrintCase>& p) {
                             return std::string(p.param.name);
                         });

}  // namespace

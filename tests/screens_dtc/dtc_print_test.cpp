// The DTC list's printout: a list whose columns are wider than the page is
// drawn smaller to fit it, every code and description whole, for the maker's
// systems and generic OBD-II alike.
#include <gtest/gtest.h>

#include "controls/datagraph/graph_canvas.h"
#include "core/comm/request_builder.h"
#include "screens/dtc/dtc_logic.h"
#include "tests/controls_textlist/measuring_text_host.h"
#include "tests/screens_dtc/dtc_test_support.h"
#include "tests/screens_dtc/print_on_page.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// The text list as the DTC screen fills it and as its window tells its printed width.
class PrintedList : public IDtcListView, public IPrintPageStarts {
public:
    PrintedList() {
        model_.SetHost(&host_);
        model_.SetMetrics(8, 16);
        model_.SetScrollBarMetrics(16, 16);
    }
    void Init(const CDtcLogic& logic, const FakeScreenHost& screen) {
        COLUMN_DEF columns[kDtcColumnCount];
        for (int i = 0; i < kDtcColumnCount; ++i) {
            titles_[i] = screen.LookupText(kDtcColumns[i].key);
            columns[i] = {titles_[i].c_str(), kDtcColumns[i].align, logic.ColumnWidth(i),
                          kDtcColumns[i].content};
        }
        model_.Init(kDtcColumnCount, columns);
        model_.WindowCreated(800, 600);
    }
    void SetRows(int groupCount, const LIST_GROUP* groups) override { model_.SetRows(groupCount, groups); }
    std::vector<int> PageStarts(IGraphCanvas&, const CTRL_RECT* pages) override {
        return model_.PageStarts(pages);
    }
    std::int32_t PrintedWidth(IGraphCanvas&) override { return model_.PrintedWidth(); }

    PRINTED_PAGES Print() { return PrintOnA4(*this, model_); }

private:
    MeasuringHost host_;
    CTextListModel model_;
    std::string titles_[kDtcColumnCount];
};

const char* const kMisfire =
    "Cylinder 1 misfire detected while the engine ran under load above idle speed with the fuel trim at its "
    "limit";
const char* const kCatalyst = "Catalyst system efficiency below threshold on bank 1 after the warm-up cycle";

struct PrintCase {
    const char* name;
    bool obd;
    std::int32_t descriptionWidth;  // 0: the default
    bool widerThanThePage;
};

class DtcPrint : public ::testing::TestWithParam<PrintCase> {
protected:
    void SetUp() override {
        host_.Descriptions = {{"P0301", kMisfire}, {"P0420", kCatalyst}};
        host_.Texts = {{"IDL_RES_DTCCATEGORY_CODE", "Code"},
                       {"IDL_RES_DTCCOLUMN_DESCRIPT", "Description"},
                       {"IDL_RES_DTC_NUM_NONEZERO", " (%d)"},
                       {"IDL_RES_DTC_NUM_ZERO", " (none)"}};
        host_.Options[0xE4] = 0x80;
        record_.id = 0x30000;
        record_.clearDtcFuncId = 0x40000;
        record_.request.code = GetParam().obd ? REQ_OBD_STORED_DTC : DB_REQ_READ_DTC_BY_STATUS;
        if (GetParam().descriptionWidth != 0) logic_.OnColumnWidth(1, GetParam().descriptionWidth);
        list_.Init(logic_, host_);
        ASSERT_TRUE(logic_.Attach(&record_));
        logic_.OnActivate();
    }
    void Answer() {
        if (!GetParam().obd) {
            *logic_.Transaction().Responses = ::Answer({0x58, 0x02, 0x03, 0x01, 0x60, 0x04, 0x20, 0x20});
            host_.Reply(logic_, 0);
            return;
        }
        // Stored, pending and permanent codes in turn, one ECU answering.
        for (std::uint8_t service : {0x43, 0x47, 0x4A}) {
            *logic_.Transaction().Responses =
                ObdKLineAnswer(0x12, {service, 0x03, 0x01, 0x04, 0x20, 0x00, 0x00});
            logic_.Transaction().MoreAnswers->clear();
            host_.Reply(logic_, 0);
        }
    }

    FakeScreenHost host_;
    PrintedList list_;
    DB_FUNC_DTC record_{};
    CDtcLogic logic_{host_, list_};
};

TEST_P(DtcPrint, EveryCodeAndDescriptionPrintsWholeWithinThePage) {
    Answer();
    const PRINTED_PAGES printed = list_.Print();
    ExpectWithinThePage(printed);
    const std::string all = printed.Joined();
    for (const char* text : {"Code", "Description", "P0301", "P0420", kMisfire, kCatalyst})
        EXPECT_NE(all.find(text), std::string::npos) << "'" << text << "' is missing from: " << all;
    if (GetParam().widerThanThePage)
        EXPECT_GT(printed.layout.PageWidth, 643) << "the page is drawn smaller";
    else
        EXPECT_EQ(printed.layout.PageWidth, 643) << "a list that fits keeps its size";
}

INSTANTIATE_TEST_SUITE_P(Lists, DtcPrint,
                         ::testing::Values(PrintCase{"MakersAtTheDefaultWidths", false, 0, false},
                                           PrintCase{"MakersWithAWidenedDescription", false, 1000, true},
                                           PrintCase{"GenericObdWithAWidenedDescription", true, 1000, true}),
                         [](const ::testing::TestParamInfo<PrintCase>& p) {
                             return std::string(p.param.name);
                         });

}  // namespace

// Generic OBD-II freeze frame 0: the storing DTC, the frame's bitmaps and its
// PIDs read in steps of functional requests, each ECU's frame apart, the
// items' own formulas, and a clear word where an ECU stored no frame.
#include <gtest/gtest.h>

#include <cstring>

#include "core/comm/request_builder.h"
#include "core/comm/result_code.h"
#include "screens/freezeframe/freeze_frame_logic.h"
#include "tests/screens_dtc/dtc_test_support.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using Strings = std::vector<std::string>;

class RecordingView : public IFreezeFrameView {
public:
    void RefreshTable(int sample) override { Log.push_back("refresh " + std::to_string(sample)); }
    void SetDtcTexts(const std::string& code, const std::string& description) override {
        Bar = code + " | " + description;
    }
    void SetFrameLabels(const Strings& labels, int selected) override {
        Labels = labels;
        Selected = selected;
    }
    void SetRows(const std::vector<int>& shown) override { Rows.push_back(shown); }
    Strings Log;
    std::vector<std::vector<int>> Rows;
    Strings Labels;
    int Selected = -1;
    std::string Bar;
};

CCtrlFreezeFrameItem PidItem(std::uint32_t id, std::uint8_t pid, std::uint32_t offset, std::uint32_t length,
                             double scale, double offset0, const char* format) {
    CCtrlFreezeFrameItem item;
    item.m_nItemId = id;
    item.m_nObdPid = pid;
    item.m_nByteOffset = offset;
    item.m_nLength = length;
    item.m_dScale = scale;
    item.m_dOffset = offset0;
    std::strcpy(item.m_szFormat, format);
    return item;
}

class ObdFreezeFrame : public ::testing::Test {
protected:
    void SetUp() override {
        record_.id = 0x50000;
        record_.frames[0].label = "IDL_OBD_FF_FRAME0";
        record_.frames[0].request.code = REQ_OBD_FREEZE_FRAME;
        record_.frames[0].request.params[0] = 0x02;
        record_.moments[0] = {0, "IDL_OBD_FF_FRAME0_VALUE", 0};
        host_.Texts["IDL_OBD_FF_FRAME0"] = "Freeze frame 0";
        host_.Texts["IDL_OBD_FF_NONE"] = "No freeze frame stored";
        // Coolant (0x05, A-40), engine speed (0x0C, (256A+B)/4), the second O2 sensor's
        // trim (0x15 byte B) and distance since the clear (0x31), as the data list has them.
        items_ = {PidItem(1, 0x05, 0, 1, 1, -40, "%.0f"), PidItem(2, 0x0C, 0, 2, 0.25, 0, "%.0f"),
                  PidItem(3, 0x15, 1, 1, 0.78125, -100, "%.1f"), PidItem(4, 0x31, 0, 2, 1, 0, "%.0f")};
        ASSERT_TRUE(logic_.Attach(&record_, &items_, 0));
        EXPECT_EQ(logic_.FrameCount(), 0);
        logic_.OnActivate();
    }
    // The PIDs of the requests out (02 <PID> 00 each).
    Strings Asked() {
        Strings pids;
        const PT_TRANSACTION& t = logic_.Transaction();
        for (std::uint32_t i = 0; i < t.MsgCount; ++i) {
            const Bytes data = RequestData(t.Requests[i]);
            char text[16];
            std::snprintf(text, sizeof text, "%02X %02X %02X", data.size() > 0 ? data[0] : 0,
                          data.size() > 1 ? data[1] : 0, data.size() > 2 ? data[2] : 0);
            pids.push_back(text);
        }
        return pids;
    }
    void Reply(const std::vector<PASSTHRU_MSG>& answers) {
        const PT_TRANSACTION& t = logic_.Transaction();
        ASSERT_NE(t.MoreAnswers, nullptr);
        ASSERT_GT(t.MsgCount, 0u);
        // The first answer as the first request's response, every other one collected.
        t.Responses[0] = answers.at(0);
        t.MoreAnswers->assign(answers.begin() + 1, answers.end());
        host_.Reply(logic_, 0);
    }
    // The item ids of the rows the table shows.
    std::vector<std::uint32_t> RowIds() {
        std::vector<std::uint32_t> ids;
        for (int index : logic_.ShownItems())
            ids.push_back(items_.at(static_cast<std::size_t>(index)).m_nItemId);
        return ids;
    }
    Strings Column() {
        Strings texts;
        ITEM_INFO info;
        for (const CCtrlFreezeFrameItem& item : items_) {
            if (logic_.GetItemInfo(item.m_nItemId, ITEM_INFO_STATE_TEXTS, &info) != 0) return {};
            texts.push_back(info.stateTexts[0]);
        }
        return texts;
    }
    // The engine (12) stored P0301 with a frame holding 0x05, 0x0C and 0x21 (no item); the
    // transmission (19) answers PID 0x02 with 00 00 and a bitmap of 0x00 and 0x02 only.
    void ReadEngineAndTransmission() {
        EXPECT_EQ(Asked(), (Strings{"02 02 00", "02 00 00"}));
        Reply({ObdKLineAnswer(0x12, {0x42, 0x02, 0x00, 0x03, 0x01}),
               ObdKLineAnswer(0x19, {0x42, 0x02, 0x00, 0x00, 0x00}),
               ObdKLineAnswer(0x12, {0x42, 0x00, 0x00, 0x48, 0x10, 0x00, 0x01}),
               ObdKLineAnswer(0x19, {0x42, 0x00, 0x00, 0x40, 0x00, 0x00, 0x00})});
        // Bitmap 0x20 is named by the engine's frame, so it is asked before the values.
        EXPECT_EQ(Asked(), (Strings{"02 20 00"}));
        Reply({ObdKLineAnswer(0x12, {0x42, 0x20, 0x00, 0x80, 0x00, 0x00, 0x00})});
        // Only PIDs with an item are read; 0x21 has none here.
        EXPECT_EQ(Asked(), (Strings{"02 05 00", "02 0C 00"}));
        Reply({ObdKLineAnswer(0x12, {0x42, 0x05, 0x00, 0x7B}),
               ObdKLineAnswer(0x12, {0x42, 0x0C, 0x00, 0x1A, 0xF8})});
    }

    FakeScreenHost host_;
    RecordingView view_;
    DB_FUNC_FREEZEFRAME record_{};
    std::vector<CCtrlFreezeFrameItem> items_;
    CFreezeFrameLogic logic_{host_, view_};
};

TEST_F(ObdFreezeFrame, EachEcuIsAFrameOfItsOwnOpenedOnTheOneThatStoredIt) {
    ReadEngineAndTransmission();
    EXPECT_EQ(view_.Labels, (Strings{"Freeze frame 0 (12)", "Freeze frame 0 (19)"}));
    EXPECT_EQ(view_.Selected, 0);
    ASSERT_TRUE(logic_.FrameHasDtc());
    EXPECT_EQ(logic_.CodeText(), "P0301 (12)");
    EXPECT_EQ(view_.Bar, "P0301 (12) | text of P0301");
    // 0x7B - 40 = 83 degrees; 0x1AF8 / 4 = 1726 rpm; PIDs outside the frame show no value.
    EXPECT_EQ(Column(), (Strings{"83", "1726", kFfNoValue, kFfNoValue}));
    EXPECT_EQ(logic_.PrintDtcLine(),
              (std::pair<std::string, std::string>{"Freeze frame 0 (12)", "P0301 (12) text of P0301"}));
    // With a DTC there is no message, and the next read starts at once.
    const Strings log = host_.Take();
    EXPECT_EQ(std::count(log.begin(), log.end(), "error C0070000"), 0);
    EXPECT_EQ(Asked(), (Strings{"02 02 00", "02 00 00"}));
}

TEST_F(ObdFreezeFrame, AnEcuWithoutAFrameSaysSoOnceAndShowsNoValues) {
    ReadEngineAndTransmission();
    host_.Take();
    logic_.OnFrameChosen(1);
    EXPECT_FALSE(logic_.FrameHasDtc());
    EXPECT_EQ(view_.Bar, " | No freeze frame stored");
    EXPECT_EQ(Column(), (Strings{kFfNoValue, kFfNoValue, kFfNoValue, kFfNoValue}));
    // The next whole read tells the technician once; polling goes on.
    ReadEngineAndTransmission();
    ReadEngineAndTransmission();
    const Strings log = host_.Take();
    EXPECT_EQ(std::count(log.begin(), log.end(), "error C0070000"), 1);
    EXPECT_EQ(log.back(), "post");
    // Back on the engine the values are there again.
    logic_.OnFrameChosen(0);
    EXPECT_EQ(Column(), (Strings{"83", "1726", kFfNoValue, kFfNoValue}));
}

TEST_F(ObdFreezeFrame, TwoEcusWithFramesKeepTheirValuesApart) {
    EXPECT_EQ(Asked(), (Strings{"02 02 00", "02 00 00"}));
    // Both name 0x05 and 0x0C; only the transmission (18) names bitmap 0x20 and 0x31.
    Reply({ObdKLineAnswer(0x18, {0x42, 0x02, 0x00, 0x07, 0x00}),
           ObdKLineAnswer(0x10, {0x42, 0x02, 0x00, 0x03, 0x00}),
           ObdKLineAnswer(0x10, {0x42, 0x00, 0x00, 0x48, 0x10, 0x00, 0x00}),
           ObdKLineAnswer(0x18, {0x42, 0x00, 0x00, 0x48, 0x10, 0x00, 0x01})});
    EXPECT_EQ(Asked(), (Strings{"02 20 00"}));
    Reply({ObdKLineAnswer(0x18, {0x42, 0x20, 0x00, 0x00, 0x00, 0x80, 0x00})});
    EXPECT_EQ(Asked(), (Strings{"02 05 00", "02 0C 00", "02 31 00"}));
    Reply({ObdKLineAnswer(0x10, {0x42, 0x05, 0x00, 0x50}), ObdKLineAnswer(0x18, {0x42, 0x05, 0x00, 0x64}),
           ObdKLineAnswer(0x10, {0x42, 0x0C, 0x00, 0x0B, 0xB8}),
           ObdKLineAnswer(0x18, {0x42, 0x0C, 0x00, 0x0F, 0xA0}),
           ObdKLineAnswer(0x18, {0x42, 0x31, 0x00, 0x01, 0x2C}),
           // Another frame's and another service's answers are not this frame's.
           ObdKLineAnswer(0x10, {0x42, 0x31, 0x01, 0x00, 0x10}),
           ObdKLineAnswer(0x10, {0x41, 0x31, 0x00, 0x20})});
    // Frames in address order, each with its own code and values.
    EXPECT_EQ(view_.Labels, (Strings{"Freeze frame 0 (10)", "Freeze frame 0 (18)"}));
    EXPECT_EQ(logic_.CodeText(), "P0300 (10)");
    EXPECT_EQ(Column(), (Strings{"40", "750", kFfNoValue, kFfNoValue}));
    logic_.OnFrameChosen(1);
    EXPECT_EQ(logic_.CodeText(), "P0700 (18)");
    EXPECT_EQ(Column(), (Strings{"60", "1000", kFfNoValue, "300"}));
}

// The table lists the PIDs the chosen ECU's frame names, as far as the module has items
// for them: not every item of the module with "- - -" beside the few the frame holds.
TEST_F(ObdFreezeFrame, RowsAreThePidsTheChosenFrameNames) {
    using Ids = std::vector<std::uint32_t>;
    // Before the first whole read no frame is known, so no row.
    EXPECT_EQ(RowIds(), Ids{});
    EXPECT_EQ(Asked(), (Strings{"02 02 00", "02 00 00"}));
    // The engine (10) names 0x05 and 0x0C; the transmission (18) names 0x0C, bitmap 0x20 and
    // there 0x31; 0x21 has no item.
    Reply({ObdKLineAnswer(0x10, {0x42, 0x02, 0x00, 0x03, 0x00}),
           ObdKLineAnswer(0x18, {0x42, 0x02, 0x00, 0x07, 0x00}),
           ObdKLineAnswer(0x10, {0x42, 0x00, 0x00, 0x48, 0x10, 0x00, 0x00}),
           ObdKLineAnswer(0x18, {0x42, 0x00, 0x00, 0x40, 0x10, 0x00, 0x01})});
    Reply({ObdKLineAnswer(0x18, {0x42, 0x20, 0x00, 0x80, 0x00, 0x80, 0x00})});
    EXPECT_EQ(Asked(), (Strings{"02 05 00", "02 0C 00", "02 31 00"}));
    Reply({ObdKLineAnswer(0x10, {0x42, 0x05, 0x00, 0x50}),
           ObdKLineAnswer(0x10, {0x42, 0x0C, 0x00, 0x0B, 0xB8}),
           ObdKLineAnswer(0x18, {0x42, 0x0C, 0x00, 0x0F, 0xA0}),
           ObdKLineAnswer(0x18, {0x42, 0x31, 0x00, 0x01, 0x2C})});
    EXPECT_EQ(RowIds(), (Ids{1, 2}));
    ASSERT_FALSE(view_.Rows.empty());
    EXPECT_EQ(view_.Rows.back(), logic_.ShownItems());
    logic_.OnFrameChosen(1);
    EXPECT_EQ(RowIds(), (Ids{2, 4}));
    EXPECT_EQ(view_.Rows.back(), logic_.ShownItems());
    // The next whole read of the same frames hands the table no new rows.
    const std::size_t handed = view_.Rows.size();
    Reply({ObdKLineAnswer(0x10, {0x42, 0x02, 0x00, 0x03, 0x00}),
           ObdKLineAnswer(0x18, {0x42, 0x02, 0x00, 0x07, 0x00}),
           ObdKLineAnswer(0x10, {0x42, 0x00, 0x00, 0x48, 0x10, 0x00, 0x00}),
           ObdKLineAnswer(0x18, {0x42, 0x00, 0x00, 0x40, 0x10, 0x00, 0x01})});
    Reply({ObdKLineAnswer(0x18, {0x42, 0x20, 0x00, 0x80, 0x00, 0x80, 0x00})});
    Reply({ObdKLineAnswer(0x18, {0x42, 0x0C, 0x00, 0x0F, 0xA0})});
    EXPECT_EQ(RowIds(), (Ids{2, 4}));
    EXPECT_EQ(view_.Rows.size(), handed);
    logic_.OnFrameChosen(0);
    EXPECT_EQ(RowIds(), (Ids{1, 2}));
}

// An ECU without a stored frame has no row to show, whatever its bitmap names.
TEST_F(ObdFreezeFrame, AnEcuWithoutAFrameHasNoRows) {
    ReadEngineAndTransmission();
    EXPECT_EQ(RowIds(), (std::vector<std::uint32_t>{1, 2}));
    logic_.OnFrameChosen(1);
    EXPECT_EQ(RowIds(), std::vector<std::uint32_t>{});
    ASSERT_FALSE(view_.Rows.empty());
    EXPECT_EQ(view_.Rows.back(), std::vector<int>{});
}

TEST_F(ObdFreezeFrame, ShortOrForeignAnswersAreSkipped) {
    Reply({ObdKLineAnswer(0x10, {0x42, 0x02, 0x00, 0x03}),                    // a DTC of one byte
           ObdKLineAnswer(0x11, {0x42, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF}),  // bitmap without PID 0x02
           ObdKLineAnswer(0x12, {0x42, 0x02, 0x00, 0x01, 0x71}),
           ObdKLineAnswer(0x12, {0x42, 0x00, 0x00, 0x08, 0x00, 0x00, 0x00})});
    // Only the engine at 12 named its DTC; its frame holds 0x05 alone.
    EXPECT_EQ(Asked(), (Strings{"02 05 00"}));
    // A value shorter than the item leaves it without a value.
    Reply({ObdKLineAnswer(0x12, {0x42, 0x05, 0x00})});
    EXPECT_EQ(view_.Labels, (Strings{"Freeze frame 0 (12)"}));
    EXPECT_EQ(logic_.CodeText(), "P0171 (12)");
    EXPECT_EQ(Column(), (Strings{kFfNoValue, kFfNoValue, kFfNoValue, kFfNoValue}));
}

}  // namespace

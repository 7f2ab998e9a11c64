#include "controls/panel_button_model.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "controls/recording_canvas.h"

namespace {

using Calls = std::vector<std::string>;

struct DrawCase {
    const char* name;
    std::uint32_t flags;
    std::uint32_t itemState;
    Calls expected;
};

class PanelButtonDraw : public ::testing::TestWithParam<DrawCase> {};

TEST_P(PanelButtonDraw, DrawsThroughTheCanvas) {
    const DrawCase& c = GetParam();
    CPanelButtonModel button("Go", c.flags);
    button.SetTextMargins(20, 10);
    CRecordingCanvas canvas;
    button.Draw(canvas, {0, 0, 100, 40}, c.itemState);
    EXPECT_EQ(canvas.Calls(), c.expected) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Table, PanelButtonDraw,
    ::testing::Values(DrawCase{"plain",
                               0,
                               0,
                               {"FillRect 0,0,100,40 sys15", "SetBkColor sys15", "SetTextColor sys18",
                                "DrawEdge 0,0,100,40 0x4 0xF", "DrawStateText 'Go' 20,10"}},
                      DrawCase{"selected is black with white text",
                               PBF_SELECTED,
                               0,
                               {"FillRect 0,0,100,40 #000000", "SetBkColor #000000", "SetTextColor #FFFFFF",
                                "DrawEdge 0,0,100,40 0x4 0xF", "DrawStateText 'Go' 20,10"}},
                      DrawCase{"pressed moves the text by one and frames it",
                               0,
                               ODS_SELECTED,
                               {"FillRect 0,0,100,40 sys15", "SetBkColor sys15", "SetTextColor sys18",
                                "FrameRect 0,0,100,40 sys21", "DrawStateText 'Go' 21,11"}},
                      DrawCase{"never pressed ignores the held state",
                               PBF_NEVER_PRESSED,
                               ODS_SELECTED,
                               {"FillRect 0,0,100,40 sys15", "SetBkColor sys15", "SetTextColor sys18",
                                "DrawEdge 0,0,100,40 0x4 0xF", "DrawStateText 'Go' 20,10"}},
                      DrawCase{
                          "face style selected: black frame, face colours, shrunk rectangle",
                          PBF_FACE_STYLE | PBF_SELECTED,
                          0,
                          {"FrameRect 0,0,100,40 #000000", "FillRect 1,1,99,39 sys15", "SetBkColor sys15",
                           "SetTextColor sys18", "DrawEdge 1,1,99,39 0x4 0xF", "DrawStateText 'Go' 21,11"}},
                      DrawCase{"face style unselected",
                               PBF_FACE_STYLE,
                               0,
                               {"FillRect 0,0,100,40 sys15", "SetBkColor sys15", "SetTextColor sys18",
                                "DrawEdge 0,0,100,40 0x4 0xF", "DrawStateText 'Go' 20,10"}},
                      DrawCase{"disabled text is greyed",
                               PBF_DISABLED,
                               ODS_DISABLED,
                               {"FillRect 0,0,100,40 sys15", "SetBkColor sys15", "SetTextColor sys18",
                                "DrawEdge 0,0,100,40 0x4 0xF", "DrawStateText 'Go' 20,10 disabled"}}));

TEST(PanelButton, EmptyCaptionDrawsNoText) {
    CPanelButtonModel button("", 0);
    CRecordingCanvas canvas;
    button.Draw(canvas, {5, 5, 50, 25}, 0);
    ASSERT_FALSE(canvas.Calls().empty());
    for (const std::string& call : canvas.Calls()) EXPECT_EQ(call.find("DrawStateText"), std::string::npos);
}

TEST(PanelButton, ConstructedWithoutMarginsAndKeepsFlags) {
    CPanelButtonModel button("A", 0x3);
    EXPECT_EQ(button.GetMarginX(), 0);
    EXPECT_EQ(button.GetMarginY(), 0);
    button.SetFlags(0x10003);
    EXPECT_EQ(button.GetFlags(), 0x10003u);
}

TEST(RecordingCanvas, MeasuresCharactersNotBytes) {
    CRecordingCanvas canvas(7, 13);
    EXPECT_EQ(canvas.GetTextExtent("abc"), (CTRL_SIZE{21, 13}));
    EXPECT_EQ(canvas.GetTextExtent("\xC3\xA9t\xC3\xA9"), (CTRL_SIZE{21, 13}));
    EXPECT_EQ(canvas.GetTextExtent(""), (CTRL_SIZE{0, 13}));
}

}  // namespace

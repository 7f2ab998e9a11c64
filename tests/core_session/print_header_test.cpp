// The header every printout starts with: one date form, the session's
// vehicle in the default header.
#include "core/session/print_header.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "tests/support/fixed_time.h"

namespace {

std::string Lookup(const char* key) {
    return std::string("<") + key + ">";
}

TEST(PrintHeader, DefaultHeaderNamesTheSessionsVehicle) {
    std::uint8_t full[16];
    std::memcpy(full, "PNO-ZERO-SIXTEEN", 16);  // exactly 16, no terminator
    const std::uint8_t shorter[16] = {'2', '3', '7', '1', '0'};
    const std::uint8_t none[16] = {};
    const struct {
        const std::uint8_t* ident2;
        const char* frame;
        const char* pno;
        const char* frameText;
    } cases[] = {
        {full, "JF1GD", "PNO-ZERO-SIXTEEN", "JF1GD"},
        {shorter, "", "23710", " "},
        {none, "VIN42", "", "VIN42"},
        {nullptr, "", "", " "},
    };
    for (const auto& c : cases) {
        const std::vector<PRINT_HEADER_LINE> lines =
            DefaultPrintHeaderLines("DTC", FixedTime(), "Engine", c.ident2, c.frame, Lookup);
        ASSERT_EQ(lines.size(), 6u);
        EXPECT_EQ(lines[0], (PRINT_HEADER_LINE{"DTC", ""}));
        EXPECT_EQ(lines[1].label, "<IDL_RES_PRINT_DATE>");
        EXPECT_EQ(lines[2].label, "<IDL_RES_PRINT_TIME>");
        EXPECT_EQ(lines[3], (PRINT_HEADER_LINE{"<IDL_RES_PRINT_SYSTEM>", "Engine"}));
        EXPECT_EQ(lines[4], (PRINT_HEADER_LINE{"<IDL_RES_PRINT_PNO>", c.pno})) << c.pno;
        EXPECT_EQ(lines[5], (PRINT_HEADER_LINE{"<IDL_RES_PRINT_FRAMENO>", c.frameText})) << c.frame;
    }
}

// Generic OBD-II: the VIN, then each ECU's calibration ids and CVNs follow the frame number.
TEST(PrintHeader, VehicleIdentificationFollowsTheFrameNumber) {
    const std::vector<PRINT_HEADER_LINE> info =
        VehicleInfoLines("WKTDEM0ENG1N00042", {"12: KRMX0000DEMO0001", "19: KRMX1000DEMO0001"},
                         {"12: 5EC0A1F3", "19: 7A11C0DE"}, Lookup);
    const std::uint8_t calid[16] = {'K', 'R', 'M', 'X'};
    const std::vector<PRINT_HEADER_LINE> lines =
        DefaultPrintHeaderLines("Freeze frame", FixedTime(), "Generic OBD-II", calid, "", Lookup, info);
    ASSERT_EQ(lines.size(), 11u);
    EXPECT_EQ(lines[5].label, "<IDL_RES_PRINT_FRAMENO>");
    EXPECT_EQ(std::vector<PRINT_HEADER_LINE>(lines.begin() + 6, lines.end()),
              (std::vector<PRINT_HEADER_LINE>{{"<IDL_OBD_PRINT_VIN>", "WKTDEM0ENG1N00042"},
                                              {"<IDL_OBD_PRINT_CALID>", "12: KRMX0000DEMO0001"},
                                              {"<IDL_OBD_PRINT_CALID>", "19: KRMX1000DEMO0001"},
                                              {"<IDL_OBD_PRINT_CVN>", "12: 5EC0A1F3"},
                                              {"<IDL_OBD_PRINT_CVN>", "19: 7A11C0DE"}}));
    EXPECT_EQ(VehicleInfoText(info),
              "<IDL_OBD_PRINT_VIN>: WKTDEM0ENG1N00042\n<IDL_OBD_PRINT_CALID>: 12: KRMX0000DEMO0001\n"
              "<IDL_OBD_PRINT_CALID>: 19: KRMX1000DEMO0001\n<IDL_OBD_PRINT_CVN>: 12: 5EC0A1F3\n"
              "<IDL_OBD_PRINT_CVN>: 19: 7A11C0DE\n");
    // What the vehicle did not report gives no line.
    EXPECT_TRUE(VehicleInfoLines("", {}, {}, Lookup).empty());
    EXPECT_EQ(VehicleInfoLines("", {}, {"12: 5EC0A1F3"}, Lookup).size(), 1u);
}

// A recording's identification text gives its header lines back, a value's own ": " kept.
TEST(PrintHeader, VehicleIdentificationTextGivesItsLinesBack) {
    const std::vector<PRINT_HEADER_LINE> info = VehicleInfoLines(
        "WKTDEM0ENG1N00042", {"12: KRMX0000DEMO0001"}, {"12: 5EC0A1F3", "19: 7A11C0DE"}, Lookup);
    EXPECT_EQ(VehicleInfoLinesOfText(VehicleInfoText(info)), info);
    EXPECT_TRUE(VehicleInfoLinesOfText("").empty());
    // A file's text need not end in a new line, and a line without a label is still shown.
    EXPECT_EQ(VehicleInfoLinesOfText("CVN: 12: 5EC0A1F3\n\nno label"),
              (std::vector<PRINT_HEADER_LINE>{{"CVN", "12: 5EC0A1F3"}, {"", "no label"}}));
}

TEST(PrintHeader, DateIsTheLocalesOneForm) {
    EXPECT_EQ(FormatPrintDate(FixedTime(), std::locale::classic()), "12/17/26");
    // The default header and every screen's head write the date the same way.
    const std::string date = FormatPrintDate(FixedTime());
    EXPECT_EQ(PrintHeaderHead("Data list", FixedTime(), "Engine", Lookup)[1].value, date);
    EXPECT_EQ(DefaultPrintHeaderLines("DTC", FixedTime(), "Engine", nullptr, "", Lookup)[1].value, date);
}

TEST(PrintHeader, UnusableLocaleWritesTheCForm) {
    const char* saved = std::getenv("LC_ALL");
    const std::string restore = saved ? saved : "";
    setenv("LC_ALL", "xx_NOWHERE.BROKEN", 1);
    const std::string date = FormatPrintDate(FixedTime());
    if (saved) {
        setenv("LC_ALL", restore.c_str(), 1);
    } else {
        unsetenv("LC_ALL");
    }
    EXPECT_EQ(date, "12/17/26");
}

TEST(PrintHeader, TimeFormatsLimitedToTimeFields) {
    const std::tm t = FixedTime();
    EXPECT_EQ(FormatPrintTime(t, "%I:%M %p"), "09:05 AM");
    EXPECT_EQ(FormatPrintTime(t, "%H.%M.%S"), "09.05.07");
    for (const char* bad : {"%s", "%n", "%Y %H", "", "%"})
        EXPECT_EQ(FormatPrintTime(t, bad), "09:05:07") << bad;
}

}  // namespace

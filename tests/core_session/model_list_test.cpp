#include "core/session/model_list.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "tests/support/test_folder.h"

namespace fs = std::filesystem;

namespace {

using Rows = std::vector<std::vector<std::string>>;

TEST(ModelListCsv, QuotesLineBreaksAndColumns) {
    struct Case {
        const char* what;
        std::string text;
        std::vector<std::string> columns;
        Rows rows;
    } cases[] = {
        {"plain, LF", "A,B\n1,2\n3,4\n", {"A", "B"}, {{"1", "2"}, {"3", "4"}}},
        {"CR LF and lone CR end lines", "A,B\r\n1,2\r3,4\r\n", {"A", "B"}, {{"1", "2"}, {"3", "4"}}},
        {"last line without a line break is read", "A,B\n1,2\n3,4", {"A", "B"}, {{"1", "2"}, {"3", "4"}}},
        {"quoted commas and line breaks belong to the field",
         "A,B\n\"x, y\",\"two\r\nlines\"\n\"a\nb\",z\n",
         {"A", "B"},
         {{"x, y", "two\r\nlines"}, {"a\nb", "z"}}},
        {"doubled quotes inside quotes",
         "A\n\"say \"\"hi\"\"\"\n\"\"\"\"\n",
         {"A"},
         {{"say \"hi\""}, {"\""}}},
        {"a quoted header", "\"Model, name\",Code\nX,1\n", {"Model, name", "Code"}, {{"X", "1"}}},
        {"an empty title keeps its column", "A,,C\n1,2,3\n", {"A", "", "C"}, {{"1", "2", "3"}}},
        {"further fields are ignored, fewer are kept", "A,B\n1,2,3,4\n5\n", {"A", "B"}, {{"1", "2"}, {"5"}}},
        {"an empty line is a row of one empty field", "A\n1\n\n2\n", {"A"}, {{"1"}, {""}, {"2"}}},
        {"an unterminated quote runs to the end", "A,B\n1,\"open\nend", {"A", "B"}, {{"1", "open\nend"}}},
        {"a quote inside an unquoted field is text", "A\nab\"c\n", {"A"}, {{"ab\"c"}}},
        {"text after a closing quote is kept", "A\n\"ab\"cd,x\n", {"A"}, {{"abcd"}}},
        {"header only", "A,B", {"A", "B"}, {}},
        {"empty file", "", {}, {}},
    };
    for (const Case& c : cases) {
        const ModelListTable t = ParseModelListCsv(c.text);
        EXPECT_EQ(t.Columns, c.columns) << c.what;
        EXPECT_EQ(t.Rows, c.rows) << c.what;
    }
}

TEST(ModelListCsv, CellTextIsOneLine) {
    EXPECT_EQ(ModelListCellText("From frame\r\nKRV2\nto\rend"), "From frame KRV2 to end");
    EXPECT_EQ(ModelListCellText("\n\n"), "  ");
    EXPECT_EQ(ModelListCellText("plain"), "plain");
}

TEST(ModelListCsv, LimitsOfColumnsRowsAndFieldLength) {
    std::string header;
    for (int i = 0; i < 300; ++i) header += (i ? "," : "") + std::to_string(i);
    ModelListTable t = ParseModelListCsv(header + "\n");
    ASSERT_EQ(t.Columns.size(), kModelListMaxColumns);
    EXPECT_EQ(t.Columns.back(), "255");

    std::string many = "A\n";
    for (std::size_t i = 0; i < kModelListMaxRows + 10; ++i) many += std::to_string(i) + "\n";
    t = ParseModelListCsv(many);
    ASSERT_EQ(t.Rows.size(), kModelListMaxRows);
    EXPECT_EQ(t.Rows.back(), std::vector<std::string>{std::to_string(kModelListMaxRows - 1)});

    // Cut at 259 characters, never inside one.
    std::string wide;
    for (int i = 0; i < 300; ++i) wide += "\xC3\xA9";  // é
    t = ParseModelListCsv("A\n" + std::string(300, 'x') + ",\n\"" + wide + "\"\n");
    ASSERT_EQ(t.Rows.size(), 2u);
    EXPECT_EQ(t.Rows[0][0], std::string(kModelListMaxFieldChars, 'x'));
    EXPECT_EQ(t.Rows[1][0], wide.substr(0, 2 * kModelListMaxFieldChars));
}

TEST(ModelListCsv, FilesAreReadInTheirCodePage) {
    const TestFolder folder;
    const fs::path dir = folder.Path();
    const auto write = [&](const char* name, const std::string& bytes) {
        std::ofstream(dir / name, std::ios::binary) << bytes;
        return (dir / name).string();
    };
    ModelListTable t;
    ASSERT_TRUE(LoadModelListCsv(write("deu.csv", "Modell,Motor\nCaf\xE9,2.0\n"), 1252, t));
    EXPECT_EQ(t.Rows, (Rows{{"Caf\xC3\xA9", "2.0"}}));
    // Shift-JIS: a trail byte never looks like a separator.
    ASSERT_TRUE(LoadModelListCsv(write("jpn.csv", "A\n\x83\x5C,x\n"), 932, t));
    EXPECT_EQ(t.Rows, (Rows{{"\xE3\x82\xBD"}}));
    for (const auto& [path, codePage] :
         {std::pair{write("nul.csv", std::string("A\n1\0", 4)), 1252u},
          std::pair{write("bad.csv", "A\n\x81\n"), 932u}, std::pair{(dir / "missing.csv").string(), 1252u},
          std::pair{dir.string(), 1252u}}) {
        t.Columns = {"left over"};
        EXPECT_FALSE(LoadModelListCsv(path, codePage, t)) << path;
        EXPECT_TRUE(t.Columns.empty() && t.Rows.empty()) << path;
    }
    fs::remove_all(dir);
}

TEST(ModelListWindow, PlacedOnTheDesktop) {
    const WindowBox templ{100, 80, 600, 400};
    const WindowBox parent{0, 0, 1200, 900};
    const WindowBox desktop{0, 0, 1280, 1024};
    const WindowBox panel{0, 30, 1920, 1050};  // a desktop below a top panel
    struct Case {
        const char* what;
        long long w, h;
        bool withParent;
        WindowBox parentBox, desk, expected;
    } cases[] = {
        {"no stored size: the template's, centred", 0, 0, true, parent, desktop, {300, 250, 600, 400}},
        {"a stored size below 1 is the template's", -5, 700, true, parent, desktop, {300, 100, 600, 700}},
        {"stored size, centred on the parent", 800, 500, true, parent, desktop, {200, 200, 800, 500}},
        {"no parent: the template's place", 0, 0, false, {}, desktop, {100, 80, 600, 400}},
        {"past the right and bottom: moved left and up",
         600,
         400,
         true,
         {1000, 900, 400, 300},
         desktop,
         {680, 624, 600, 400}},
        {"past the left and top: moved right and down",
         600,
         400,
         true,
         {-700, -500, 200, 100},
         desktop,
         {0, 0, 600, 400}},
        {"larger than the desktop: cut to it", 5000, 3000, true, parent, desktop, {0, 0, 1280, 1024}},
        {"the largest stored value", 0x7FFFFFFF, 0x7FFFFFFF, true, parent, desktop, {0, 0, 1280, 1024}},
        {"a desktop that does not start at 0",
         2000,
         600,
         true,
         {0, 0, 1920, 1080},
         panel,
         {0, 240, 1920, 600}},
        {"cut below a panel", 700, 2000, true, {0, 0, 1920, 1080}, panel, {610, 30, 700, 1050}},
    };
    for (const Case& c : cases) {
        const WindowBox got =
            PlaceModelListWindow(c.w, c.h, templ, c.withParent ? &c.parentBox : nullptr, c.desk);
        EXPECT_EQ(got, c.expected) << c.what << ": " << got.x << "," << got.y << " " << got.width << "x"
                                   << got.height;
    }
}

}  // namespace

// The help book beside the program answers every help context id the
// program itself uses.
#include <gtest/gtest.h>
#include <wx/html/helpdata.h>
#include <wx/init.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>

namespace {

TEST(HelpBookTest, EveryContextIdHasAPage) {
    wxInitializer init;
    ASSERT_TRUE(init.IsOk());
    const std::string book = std::string(QUENTA_BIN_HELP) + "/Quenta_ENU.hhp";
    ASSERT_TRUE(std::filesystem::exists(book)) << book;
    wxHtmlHelpData data;
    ASSERT_TRUE(data.AddBook(wxString::FromUTF8(book)));
    // Default, interface, font, unit and language pages, trigger wizard and
    // dialogs, main menu, trouble codes, clearing and freeze frames.
    const int ids[] = {10000, 10008, 10009, 10013, 10015, 10016, 10017, 10018, 10019,
                       10020, 10021, 10022, 10023, 10025, 10006, 10007, 10012};
    for (int id : ids) {
        const wxString page = data.FindPageById(id);
        EXPECT_FALSE(page.empty()) << id;
        const wxString file = page.BeforeFirst('#');
        EXPECT_TRUE(std::filesystem::exists(file.utf8_string())) << id << " " << file.utf8_string();
    }
    EXPECT_TRUE(data.FindPageById(12345).empty());
}

// Each dialog's context opens the section about that dialog, not a
// neighbour's: the ids the option pages and the trigger dialogs send.
TEST(HelpBookTest, DialogContextsOpenTheirOwnSections) {
    wxInitializer init;
    ASSERT_TRUE(init.IsOk());
    wxHtmlHelpData data;
    ASSERT_TRUE(data.AddBook(wxString::FromUTF8(std::string(QUENTA_BIN_HELP) + "/Quenta_ENU.hhp")));
    struct Case {
        int id;
        const char* section;
    };
    const Case cases[] = {
        {10008, "options.html#interface"},   {10009, "options.html#font"},    {10013, "options.html#units"},
        {10023, "options.html#language"},    {10015, "trigger.html#type"},    {10016, "trigger.html#dtc"},
        {10017, "trigger.html#data"},        {10018, "trigger.html#samples"}, {10019, "trigger.html#setup"},
        {10020, "trigger.html#switchsetup"}, {10021, "trigger.html#info"},    {10022, "trigger.html#dtcinfo"},
    };
    for (const Case& c : cases) {
        const std::string page = data.FindPageById(c.id).utf8_string();
        EXPECT_TRUE(page.ends_with(std::string("/") + c.section)) << c.id << " opens " << page;
        const std::string file = page.substr(0, page.find('#'));
        std::ifstream in(file);
        std::stringstream text;
        text << in.rdbuf();
        const std::string name = std::string(c.section).substr(std::string(c.section).find('#') + 1);
        EXPECT_NE(text.str().find("name=\"" + name + "\""), std::string::npos) << c.id << " " << file;
    }
}

// Every help context id of the screens (the vehicle descriptions' function
// and menu records, and the program's own screens) opens a page that says
// which keys the screen takes.
TEST(HelpBookTest, EveryScreenHasAPageWithItsKeys) {
    wxInitializer init;
    ASSERT_TRUE(init.IsOk());
    wxHtmlHelpData data;
    ASSERT_TRUE(data.AddBook(wxString::FromUTF8(std::string(QUENTA_BIN_HELP) + "/Quenta_ENU.hhp")));
    // Main menu, system menu, system initialisation, frame number, start diagnosis.
    std::set<int> ids = {10025, 10002, 10003, 10024, 10026};
    const std::regex help(R"(\bhelp=(\d+))");
    for (const auto& entry : std::filesystem::directory_iterator(QUENTA_VEHICLES)) {
        std::ifstream in(entry.path());
        std::stringstream text;
        text << in.rdbuf();
        const std::string s = text.str();
        for (std::sregex_iterator m(s.begin(), s.end(), help), end; m != end; ++m)
            ids.insert(std::stoi((*m)[1]));
    }
    EXPECT_GT(ids.size(), 10u);
    for (int id : ids) {
        const wxString page = data.FindPageById(id);
        ASSERT_FALSE(page.empty()) << id;
        std::ifstream in(page.BeforeFirst('#').utf8_string());
        std::stringstream text;
        text << in.rdbuf();
        std::string lower = text.str();
        for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        EXPECT_TRUE(std::regex_search(text.str(), std::regex("F1[^0-9]"))) << id << " " << page.utf8_string();
        EXPECT_NE(lower.find("keys"), std::string::npos) << id << " " << page.utf8_string();
    }
}

}  // namespace

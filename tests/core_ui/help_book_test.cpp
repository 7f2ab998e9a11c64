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

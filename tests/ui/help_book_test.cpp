// The help book beside the program answers every help context id the
// program itself uses.
#include <gtest/gtest.h>
#include <wx/html/helpdata.h>
#include <wx/init.h>

#include <filesystem>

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

}  // namespace

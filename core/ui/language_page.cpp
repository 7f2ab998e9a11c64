/*
 * Shows the language model as a choice list and hands the chosen index back to it, with the user's
 * settings store, when the page is applied.
 */
#include "core/ui/language_page.h"

#include "core/session/manager_settings.h"
#include "core/text/dictionary.h"
#include "core/ui/quenta_app.h"
#include "platform/settings_store.h"

namespace {

// The stored id stays 0 unless the settings supply one. The model also gets the language id the
// running program holds.
CLanguagePageModel BuildModel() {
    std::uint32_t stored = 0;
    platform::CSettingsStore::User().GetU32(kSettingsKey, "LanguageId", stored);
    return CLanguagePageModel(CLanguagePageModel::ListDictionaryFiles(wxGetApp().m_strLocaleDir), stored,
                              wxGetApp().m_nLanguageId,
                              [](const std::string& key) { return LookupText(key); });
}

}  // namespace

COptionSetupLanguage::COptionSetupLanguage(wxWindow* parent)
    : COptionPageWnd(parent, kHelpContext), m_Model(BuildModel()) {
    // Texts are added in the model's order, so a list index is also an entry index, which Apply
    // relies on.
    wxArrayString texts;
    for (const CLanguagePageModel::ENTRY& e : m_Model.Entries()) texts.Add(wxString::FromUTF8(e.Text));
    m_pList = AddChoice(this, 1071, texts, m_Model.Selection());
    auto* page = new wxBoxSizer(wxVERTICAL);
    page->Add(new wxStaticText(this, 1087, Text("IDL_RES_SETUP_LANGUAGE")), 0, wxALL, 8);
    page->Add(m_pList, 0, wxEXPAND | wxLEFT | wxRIGHT, 8);
    page->AddStretchSpacer();
    page->Add(new wxStaticText(this, 1088, Text("IDL_RES_RESTART_LANGUAGE")), 0, wxALL, 8);
    SetSizer(page);
}

bool COptionSetupLanguage::Apply() {
    return m_Model.Apply(m_pList->GetSelection(), platform::CSettingsStore::User());
}

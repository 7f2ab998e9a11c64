#include "core/ui/option_page_wnd.h"

#include "core/session/option_pages.h"
#include "core/text/dictionary.h"
#include "core/ui/quenta_app.h"
#include "core/ui/test_events.h"
#include "core/ui/test_hook.h"

COptionPageWnd::COptionPageWnd(wxWindow* parent, std::uint32_t helpContext)
    : wxPanel(parent), m_nHelpContext(helpContext) {
    Bind(wxEVT_HELP, &COptionPageWnd::OnHelp, this);
}

void COptionPageWnd::MarkShown() {
    if (Model().WasShown()) return;
    Model().MarkShown();
    testhook::Report(testevent::OptionPageShown(m_nHelpContext));
}

wxString COptionPageWnd::Text(const char* key) {
    return wxString::FromUTF8(LookupText(key));
}

wxChoice* COptionPageWnd::AddChoice(wxWindow* parent, int id, const wxArrayString& texts, int selection) {
    auto* choice = new wxChoice(parent, id, wxDefaultPosition, wxDefaultSize, texts);
    if (selection >= 0 && static_cast<unsigned>(selection) < choice->GetCount())
        choice->SetSelection(selection);
    return choice;
}

void COptionPageWnd::OnHelp(wxHelpEvent&) {
    wxGetApp().WinHelp(m_nHelpContext, HH_HELP_CONTEXT);
}

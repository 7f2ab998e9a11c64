// The option sheet's language page: the languages whose dictionaries are
// installed; the choice is written when the sheet is confirmed and used from
// the next start.
#ifndef QUENTA_CORE_UI_LANGUAGE_PAGE_H
#define QUENTA_CORE_UI_LANGUAGE_PAGE_H

#include "core/session/option_pages.h"
#include "core/ui/option_page_wnd.h"

class COptionSetupLanguage : public COptionPageWnd {
public:
    static constexpr std::uint32_t kHelpContext = 10023;

    explicit COptionSetupLanguage(wxWindow* parent);
    bool Apply() override;

private:
    COptionPageModel& Model() override { return m_Model; }

    CLanguagePageModel m_Model;
    wxChoice* m_pList = nullptr;
};

#endif

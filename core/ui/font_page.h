// The option sheet's font page: face, size and style of the view font,
// written when the sheet is confirmed and used from the next start.
#ifndef QUENTA_CORE_UI_FONT_PAGE_H
#define QUENTA_CORE_UI_FONT_PAGE_H

#include "core/session/option_pages.h"
#include "core/ui/option_page_wnd.h"

class COptionSetupFont : public COptionPageWnd {
public:
    static constexpr std::uint32_t kHelpContext = 10009;

    COptionSetupFont(wxWindow* parent, const VIEW_FONT& font);
    bool Apply() override;

private:
    COptionPageModel& Model() override { return m_Model; }

    CFontPageModel m_Model;
    wxChoice* m_pFaces = nullptr;
    wxChoice* m_pSizes = nullptr;
    wxChoice* m_pStyles = nullptr;
};

#endif

// The option sheet's unit page: the unit shown for speed, temperature,
// pressure and mass flow; the manager applies the choice when the sheet is
// confirmed.
#ifndef QUENTA_CORE_UI_UNIT_PAGE_H
#define QUENTA_CORE_UI_UNIT_PAGE_H

#include <array>

#include "core/session/option_pages.h"
#include "core/ui/option_page_wnd.h"

class COptionSetupUnit : public COptionPageWnd {
public:
    static constexpr std::uint32_t kHelpContext = 10013;

    COptionSetupUnit(wxWindow* parent, const std::array<UNIT_SETTING, 4>& units);
    bool Apply() override;
    // The table with the page's choices, read after the sheet closed with OK.
    const std::array<UNIT_SETTING, 4>& Units() const { return m_Model.Units(); }

private:
    COptionPageModel& Model() override { return m_Model; }

    CUnitPageModel m_Model;
    std::array<wxChoice*, 4> m_Lists{};
};

#endif

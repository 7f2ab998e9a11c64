// The base of the option sheet's font, unit and language pages: each knows
// whether the technician opened it and writes only then, and opens its help
// page with F1.
#ifndef QUENTA_CORE_UI_OPTION_PAGE_WND_H
#define QUENTA_CORE_UI_OPTION_PAGE_WND_H

#include <wx/wx.h>

#include <cstdint>

class COptionPageModel;

class COptionPageWnd : public wxPanel {
public:
    COptionPageWnd(wxWindow* parent, std::uint32_t helpContext);
    // The page became the sheet's current page.
    void MarkShown();
    // The sheet's OK; false keeps the sheet open.
    virtual bool Apply() = 0;

protected:
    virtual COptionPageModel& Model() = 0;
    // The dictionary text of `key` for a control.
    static wxString Text(const char* key);
    // A list filled with `texts`, `selection` selected (-1: none).
    static wxChoice* AddChoice(wxWindow* parent, int id, const wxArrayString& texts, int selection);

private:
    void OnHelp(wxHelpEvent& event);
    std::uint32_t m_nHelpContext;
};

#endif

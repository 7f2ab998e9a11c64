// The invisible placeholder screen under a data file's review screen. It
// keeps the live session and restores it when the review screen has closed.
#ifndef QUENTA_CORE_UI_CTRL_LOAD_H
#define QUENTA_CORE_UI_CTRL_LOAD_H

#include "core/files/ctrl_load_logic.h"
#include "core/ui/func_wnd.h"

class CCtrlLoad : public CFuncWnd {
public:
    CCtrlLoad(std::uint32_t formId, CDataFileManager& files);

    // A transparent child window that draws nothing.
    bool Create(const wxRect& rect, CCtrlManager* parent, wxWindowID id = wxID_ANY) override;
    void OnActivateForm(int reason) override;
    bool RequestClose() override;

    CCtrlLoadLogic& Logic() { return m_Logic; }

private:
    CDataFileManager& m_Files;
    CCtrlLoadLogic m_Logic;
};

#endif

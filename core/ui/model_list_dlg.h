// The model application list: a resizable window with the CSV table of vehicle models of the
// program's language.
#ifndef QUENTA_CORE_UI_MODEL_LIST_DLG_H
#define QUENTA_CORE_UI_MODEL_LIST_DLG_H

#include <wx/listctrl.h>
#include <wx/wx.h>

#include <cstdint>
#include <string>

#include "core/session/model_list.h"

class CModelListDlg : public wxDialog {
public:
    explicit CModelListDlg(wxWindow* parent);
    // A file that cannot be read leaves the table empty.
    void LoadCsv(const std::string& path, std::uint32_t codePage);
    // The columns' total width.
    int FillList();
    int ShowModal() override;
    // Stores the window's outer size before it closes.
    void EndModal(int code) override;

private:
    wxListCtrl* m_pList = nullptr;
    ModelListTable m_Cells;
    wxStatusBar* m_pStatusBar = nullptr;
    wxSize m_TemplateSize;
    int m_nTemplateListWidth = 0;
};

#endif

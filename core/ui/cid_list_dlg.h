// The pick list of ECU identifications: the technician confirms which
// identification the ECU has when the installation asks for that step.
#ifndef QUENTA_CORE_UI_CID_LIST_DLG_H
#define QUENTA_CORE_UI_CID_LIST_DLG_H

#include <wx/listctrl.h>
#include <wx/wx.h>

#include <string>
#include <vector>

class CCidListDlg : public wxDialog {
public:
    explicit CCidListDlg(wxWindow* parent);
    void AddId(const std::string& ident) { m_Ids.push_back(ident); }
    // Builds the window and runs it modally.
    int ShowModal() override;
    const std::string& GetChoice() const { return m_strChoice; }
    // The identifications in the order they are shown.
    static void SortIds(std::vector<std::string>& ids);

private:
    void OnOk(wxCommandEvent& event);
    void OnCharHook(wxKeyEvent& event);
    void SetColumnWidths();

    std::string m_strChoice;
    std::vector<std::string> m_Ids;
    wxListCtrl* m_pList = nullptr;
    wxButton* m_pOkButton = nullptr;
    wxButton* m_pCancelButton = nullptr;
};

#endif

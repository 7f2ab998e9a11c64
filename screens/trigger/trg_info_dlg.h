// The trigger-information dialogs of the data-list screen: the items whose
// data trigger is active, or the DTCs whose trigger is active.
#ifndef QUENTA_SCREENS_TRIGGER_TRG_INFO_DLG_H
#define QUENTA_SCREENS_TRIGGER_TRG_INFO_DLG_H

#include <wx/listctrl.h>
#include <wx/wx.h>

#include <vector>

#include "screens/trigger/trigger_logic.h"

class CDataTrgInfoDlg : public wxDialog {
public:
    CDataTrgInfoDlg(std::vector<CCtrlDataListItem>* items, wxWindow* parent);
    // Columns 1-4 of a row from the active trigger of the item its data names.
    void FillRow(int row);

private:
    wxListCtrl* m_pList = nullptr;
    std::vector<CCtrlDataListItem>* m_pItems;
};

class CDtcTrgInfoDlg : public wxDialog {
public:
    CDtcTrgInfoDlg(std::vector<CCtrlDtcRecord>* dtcs, wxWindow* parent);

private:
    wxListCtrl* m_pList = nullptr;
    std::vector<CCtrlDtcRecord>* m_pDtcs;
};

// The five data-trigger columns of a report list (the info dialog and the wizard's data page).
void AddDataTriggerColumns(wxListCtrl* list);
// Column widths once the list has its size.
void SizeDataTriggerColumns(wxListCtrl* list);
void AddDtcTriggerColumns(wxListCtrl* list);
void SizeDtcTriggerColumns(wxListCtrl* list);
// Row texts of one item's trigger into columns 1-4 of `row`.
void SetDataTriggerRow(wxListCtrl* list, long row, const CCtrlDataListItem& item,
                       const CTriggerRecord& trigger);
// The vertical scroll bar's width the column rules leave room for.
int ListScrollBarWidth(wxWindow* window);

#endif

// The clear-DTC screen (screen type 5): confirms, clears, repeats while the
// ECU is busy, reports and closes. It is transparent: the DTC screen stays
// visible, disabled, behind its boxes.
#ifndef QUENTA_SCREENS_DTC_CTRL_CLEAR_DTC_H
#define QUENTA_SCREENS_DTC_CTRL_CLEAR_DTC_H

#include "screens/dtc/clear_dtc_logic.h"
#include "screens/dtc/diag_screen_wnd.h"

class CCtrlClearDtc : public CDiagScreenWnd {
public:
    explicit CCtrlClearDtc(std::uint32_t formId);

    bool Create(const wxRect& rect, CCtrlManager* parent, wxWindowID id = wxID_ANY) override;
    void OnActivateForm(int reason) override;
    void OnTransactionDone(PT_TRANSACTION* request, std::uint32_t result) override;
    // The window never shows: the DTC screen below stays visible behind the boxes.
    void ShowForm(bool) override { Hide(); }

private:
    CClearDtcLogic m_Logic;
};

#endif

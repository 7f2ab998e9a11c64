// The status bar: the message pane and the communication lamp.
#ifndef QUENTA_CORE_UI_LAMP_STATUS_BAR_H
#define QUENTA_CORE_UI_LAMP_STATUS_BAR_H

#include <wx/statusbr.h>
#include <wx/wx.h>

#include "core/session/lamp_state.h"

// Shows the lamp in the second of two panes. The child window that paints it keeps pointing at
// m_Images and m_Lamp, so both must outlive its last repaint.
class CLampStatusBar : public wxStatusBar {
public:
    explicit CLampStatusBar(wxWindow* parent);
    void SetActive(bool active);
    int GetLampImage() const { return m_Lamp.LampImage; }

private:
    void PlaceLamp();
    void OnSize(wxSizeEvent& event);
    CLampState m_Lamp;
    wxBitmap m_Images[3];
    wxWindow* m_pLampWindow = nullptr;
};

#endif

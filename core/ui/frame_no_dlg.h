// The frame-number dialog: an editable combo box over the remembered numbers.
#ifndef QUENTA_CORE_UI_FRAME_NO_DLG_H
#define QUENTA_CORE_UI_FRAME_NO_DLG_H

#include <wx/wx.h>

#include <string>

#include "core/files/frame_number_list.h"

constexpr int IDC_FRAMENO_LABEL = 1094;
constexpr int IDC_FRAMENO_COMBO = 1024;
constexpr int kFrameNoHelpContext = 10024;

class CFrameNoDlg : public wxDialog {
public:
    CFrameNoDlg(wxWindow* parent, const FRAME_NUMBER_CHOICES& choices, const std::string& text);
    // The combo's text.
    std::string GetFrameNumber() const;
    wxComboBox* GetCombo() const { return m_pCombo; }

private:
    wxComboBox* m_pCombo = nullptr;
};

// Shows the dialog; true on OK with the combo's text in `text`.
bool RunFrameNoDialog(wxWindow* parent, const FRAME_NUMBER_CHOICES& choices, std::string& text);

#endif

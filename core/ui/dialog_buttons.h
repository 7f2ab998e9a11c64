// The OK and Cancel row that closes the program's small dialogs.
#ifndef QUENTA_CORE_UI_DIALOG_BUTTONS_H
#define QUENTA_CORE_UI_DIALOG_BUTTONS_H

#include <wx/wx.h>

// Adds the row below the dialog's other controls (OK is the default button)
// and sizes the dialog to the sizer.
inline void AddOkCancelRow(wxDialog* dialog, wxSizer* sizer, const wxString& okLabel,
                           const wxString& cancelLabel) {
    auto* buttons = new wxStdDialogButtonSizer();
    auto* ok = new wxButton(dialog, wxID_OK, okLabel);
    ok->SetDefault();
    buttons->AddButton(ok);
    buttons->AddButton(new wxButton(dialog, wxID_CANCEL, cancelLabel));
    buttons->Realize();
    sizer->Add(buttons, 0, wxALL | wxALIGN_RIGHT, 8);
    dialog->SetSizerAndFit(sizer);
}

#endif

#include "core/ui/func_key_bar.h"

#include <algorithm>

#include "core/ui/command_ids.h"

CFuncKeyButton::CFuncKeyButton(wxWindow* parent, int id, const wxSize& size)
    : wxButton(parent, id, wxEmptyString, wxDefaultPosition, size, wxBU_EXACTFIT) {
    Bind(wxEVT_SIZE, &CFuncKeyButton::OnSize, this);
}

void CFuncKeyButton::SetCaption(const wxString& caption) {
    Caption = caption;
    SetToolTip(caption.Left(80));
    Fit();
}

void CFuncKeyButton::Fit() {
    // A button without a size yet (its frame hidden, e.g. behind a print
    // preview) keeps the whole caption rather than an empty ellipsis.
    if (GetClientSize().x <= 8) {
        wxString whole = Caption;
        whole.Replace("&", "&&");
        SetLabel(whole);
        return;
    }
    wxClientDC dc(this);
    dc.SetFont(GetFont());
    const int room = std::max(8, GetClientSize().x - 8);
    // No mnemonic processing: '&' is shown as it is.
    wxString shown = wxControl::Ellipsize(Caption, dc, wxELLIPSIZE_END, room, wxELLIPSIZE_FLAGS_NONE);
    shown.Replace("&", "&&");
    SetLabel(shown);
}

void CFuncKeyButton::OnSize(wxSizeEvent& event) {
    Fit();
    event.Skip();
}

CFuncKeyBar::CFuncKeyBar(wxWindow* parent) : wxPanel(parent, ID_FUNCKEY_BAR) {
    for (int i = 0; i < 12; ++i) {
        Buttons[i] = new CFuncKeyButton(this, ID_FUNCKEY_F1_CMD + i, wxSize(kButtonWidth, kButtonHeight));
        Buttons[i]->Disable();
    }
    // Still without a caption: the best width is the frame and padding alone.
    m_nMinButtonWidth = std::max(m_nMinButtonWidth, Buttons[0]->GetBestSize().x);
    Place(kButtonWidth);
    SetMinSize(wxSize(-1, kButtonHeight + 4));
    Bind(wxEVT_BUTTON, &CFuncKeyBar::OnButton, this);
    Bind(wxEVT_SIZE, &CFuncKeyBar::OnSize, this);
}

void CFuncKeyBar::Place(int buttonWidth) {
    // Three groups of four keys, a small gap before each group.
    int x = 0;
    for (int i = 0; i < 12; ++i) {
        if (i % 4 == 0) x += kGroupGap;
        Buttons[i]->SetSize(x, 2, buttonWidth, kButtonHeight);
        x += buttonWidth;
    }
}

void CFuncKeyBar::OnSize(wxSizeEvent& event) {
    const int width = (GetClientSize().x - 4 * kGroupGap) / 12;
    // Below the toolkit's narrowest a key would be drawn wrongly: on a small
    // frame the bar is cut at its right edge instead.
    Place(std::clamp(width, m_nMinButtonWidth, kButtonWidth));
    event.Skip();
}

void CFuncKeyBar::OnButton(wxCommandEvent& event) {
    // A key never keeps the focus: it returns to the frame (and so to the
    // active screen), and the command goes through the frame's routing.
    wxWindow* frame = wxGetTopLevelParent(this);
    if (!frame) return;
    frame->SetFocus();
    wxCommandEvent command(wxEVT_MENU, event.GetId());
    command.SetEventObject(frame);
    frame->GetEventHandler()->ProcessEvent(command);
}

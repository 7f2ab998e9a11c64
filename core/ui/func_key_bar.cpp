#include "core/ui/func_key_bar.h"

#include <algorithm>

#include "core/session/command_ids.h"

CFuncKeyButton::CFuncKeyButton(wxWindow* parent, int id, const wxSize& size)
    : wxButton(parent, id, wxEmptyString, wxDefaultPosition, size, wxBU_EXACTFIT) {
    Bind(wxEVT_SIZE, &CFuncKeyButton::OnSize, this);
}

void CFuncKeyButton::SetCaption(const wxString& caption) {
    m_strCaption = caption;
    SetToolTip(caption.Left(80));
    Fit(GetClientSize().x);
}

void CFuncKeyButton::Fit(int width) {
    // A button without a size yet (its frame hidden, e.g. behind a print
    // preview) keeps the whole caption rather than an empty ellipsis.
    if (width <= 8) {
        wxString whole = m_strCaption;
        whole.Replace("&", "&&");
        SetLabel(whole);
        return;
    }
    wxClientDC dc(this);
    dc.SetFont(GetFont());
    const int room = std::max(8, width - 8);
    // No mnemonic processing: '&' is shown as it is.
    wxString shown = wxControl::Ellipsize(m_strCaption, dc, wxELLIPSIZE_END, room, wxELLIPSIZE_FLAGS_NONE);
    shown.Replace("&", "&&");
    SetLabel(shown);
}

void CFuncKeyButton::SetWidth(int x, int y, int width, int height) {
    // The toolkit never makes a button narrower than its label asks for:
    // the label is shortened to the new width before the button shrinks.
    Fit(width);
    SetSize(x, y, width, height);
}

void CFuncKeyButton::OnSize(wxSizeEvent& event) {
    Fit(GetClientSize().x);
    event.Skip();
}

CFuncKeyBar::CFuncKeyBar(wxWindow* parent) : wxPanel(parent, ID_FUNCKEY_BAR) {
    // No one paints over the toolkit's background here: an erase event
    // would still cost a drawing context and style lookups at every repaint.
    SetBackgroundStyle(wxBG_STYLE_SYSTEM);
    for (int i = 0; i < 12; ++i) {
        // No size yet: a size given here would also become the key's least width.
        m_Buttons[i] = new CFuncKeyButton(this, ID_FUNCKEY_F1_CMD + i, wxDefaultSize);
        m_Buttons[i]->Disable();
    }
    // Still without a caption: the best width is the frame and padding alone.
    m_nMinButtonWidth = std::max(m_nMinButtonWidth, m_Buttons[0]->GetBestSize().x);
    Place(kButtonWidth);
    // The frame is never narrower than twelve whole keys at their narrowest.
    SetMinSize(wxSize(12 * m_nMinButtonWidth + 4 * kGroupGap, kButtonHeight + 4));
    Bind(wxEVT_BUTTON, &CFuncKeyBar::OnButton, this);
    Bind(wxEVT_SIZE, &CFuncKeyBar::OnSize, this);
}

void CFuncKeyBar::Place(int buttonWidth) {
    // Three groups of four keys, a small gap before each group.
    int x = 0;
    for (int i = 0; i < 12; ++i) {
        if (i % 4 == 0) x += kGroupGap;
        m_Buttons[i]->SetWidth(x, 2, buttonWidth, kButtonHeight);
        x += buttonWidth;
    }
}

void CFuncKeyBar::OnSize(wxSizeEvent& event) {
    const int width = (GetClientSize().x - 4 * kGroupGap) / 12;
    // Below the toolkit's narrowest a key would be drawn wrongly.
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

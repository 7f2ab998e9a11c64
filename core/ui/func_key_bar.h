// The function-key bar: twelve buttons F1..F12 in three groups of four.
#ifndef QUENTA_CORE_UI_FUNC_KEY_BAR_H
#define QUENTA_CORE_UI_FUNC_KEY_BAR_H

#include <wx/wx.h>

#include <array>
#include <string>

// One key button. Keeps its whole caption; shows it shortened with an
// ellipsis when it does not fit, and whole (up to 80 characters) as tooltip.
class CFuncKeyButton : public wxButton {
public:
    CFuncKeyButton(wxWindow* parent, int id, const wxSize& size);
    void SetCaption(const wxString& caption);
    const wxString& GetCaption() const { return m_strCaption; }
    // Places the key and shortens its caption to the new width.
    void SetWidth(int x, int y, int width, int height);

private:
    void Fit(int width);
    void OnSize(wxSizeEvent& event);
    wxString m_strCaption;
};

class CFuncKeyBar : public wxPanel {
public:
    static constexpr int kButtonWidth = 84;  // the widest; narrower when the frame is
    static constexpr int kButtonHeight = 30;
    static constexpr int kGroupGap = 5;

    explicit CFuncKeyBar(wxWindow* parent);
    CFuncKeyButton* Button(int index) const { return m_Buttons[index]; }

private:
    void OnButton(wxCommandEvent& event);
    void OnSize(wxSizeEvent& event);
    void Place(int buttonWidth);
    std::array<CFuncKeyButton*, 12> m_Buttons{};
    // The narrowest the toolkit draws a key at (its frame and padding).
    int m_nMinButtonWidth = 24;
};

#endif

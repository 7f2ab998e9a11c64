// The windows of the data-list screen's three control bars. They hold no
// data: they lay out their controls, turn keys, wheel turns, scroll actions
// and clicks into commands (decided in data_list_bars.h) and send them up
// through the window chain to the frame, which routes them to the screen.
#ifndef QUENTA_SCREENS_DATALIST_DATA_LIST_BAR_WINDOWS_H
#define QUENTA_SCREENS_DATALIST_DATA_LIST_BAR_WINDOWS_H

#include <wx/tglbtn.h>
#include <wx/wx.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "screens/datalist/data_list_bars.h"

// A command of a bar: a menu event whose int is the notification code and
// whose extra long is the thumb position.
void SendBarCommand(wxWindow* from, std::uint32_t id, std::uint32_t code = 0, long extra = 0);

class CDtcCountBar : public wxPanel {
public:
    CDtcCountBar(wxWindow* parent, wxWindowID id = wxID_ANY);
    // -1 means no background colour.
    void SetBkColor(std::uint32_t colour);
    wxStaticText* GetStatic(std::uint32_t id) const;

private:
    void OnSize(wxSizeEvent& event);
    void LayoutColumns();

    std::uint32_t m_crBackground = 0xFFFFFFFF;
    std::vector<std::pair<std::uint32_t, wxStaticText*>> m_Statics;
};

// A bar with a tab order whose ends lead to the neighbouring panes and
// arrow keys that step the cursor.
class CDataListTopBar : public wxPanel {
public:
    CDataListTopBar(wxWindow* parent, wxWindowID id, std::uint32_t keyId);

protected:
    wxPoint DialogPoint(int x, int y) { return ConvertDialogToPixels(wxPoint(x, y)); }
    wxSize DialogSize(int w, int h) { return ConvertDialogToPixels(wxSize(w, h)); }
    std::vector<wxWindow*> m_TabOrder;

private:
    void OnCharHook(wxKeyEvent& event);
    std::uint32_t m_nKeyId;
};

class CCompareBar : public CDataListTopBar {
public:
    CCompareBar(wxWindow* parent, wxWindowID id = wxID_ANY);
    wxScrollBar* GetScrollBar() const { return m_pScroll; }
    // A text pane (1050, 1051, 1053, 1054); a label is only replaced when it differs.
    void SetPane(std::uint32_t id, const std::string& text);
    // The cursor scroll bar's range minimum .. maximum with the page and the
    // position; the toolkit's bar starts at 0, so the positions it reports
    // are taken back by the minimum. Unchanged values are not set again.
    void SetCursorScroll(std::int64_t minimum, std::int64_t maximum, std::int64_t page, std::int64_t position,
                         bool enabled);

private:
    void OnSize(wxSizeEvent& event);
    void OnScroll(wxScrollEvent& event);
    void OnWheel(wxMouseEvent& event);
    void OnButton(wxCommandEvent& event);

    bool m_bInitialised = false;
    int m_nScrollMargin = 0;
    std::int64_t m_nScrollMin = 0;
    std::int64_t m_ScrollShown[4] = {-1, -1, -1, -1};
    wxButton* m_pTriggerInfo = nullptr;
    wxScrollBar* m_pScroll = nullptr;
    wxStaticText* m_pPosition = nullptr;
    wxStaticText* m_pDistance = nullptr;
};

// A data set's button: its caption "%08X|%08X|%s" is drawn as a colour chip and a name.
class CColourButton : public wxControl {
public:
    CColourButton(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size);
    bool AcceptsFocus() const override { return IsEnabled(); }

private:
    void OnPaint(wxPaintEvent& event);
    void OnLeftUp(wxMouseEvent& event);
    void OnLeftDouble(wxMouseEvent& event);
    void OnRightUp(wxMouseEvent& event);
    void OnKeyDown(wxKeyEvent& event);
    void OnFocus(wxFocusEvent& event);
    int Index() const { return ColourButtonIndex(static_cast<std::uint32_t>(GetId())); }
    wxSize DoGetBestSize() const override { return GetSize(); }
};

class CGraphBar : public CDataListTopBar {
public:
    CGraphBar(wxWindow* parent, wxWindowID id = wxID_ANY);
    wxChoice* GetDataSetCombo() const { return m_pCombo; }
    // The context menu for the focused colour button at a point of the bar.
    void ShowContextMenu(int button, const wxPoint& at);
    // The data-set selector's entries (text and the command each one sends)
    // with the current one selected; entries that did not change stay.
    void SetDataSets(const std::vector<std::pair<std::string, std::uint32_t>>& entries,
                     std::uint32_t current);
    // Scroll-mode buttons: which one is down, and whether they can be used.
    void SetScrollMode(int mode, bool enabled);
    // Colour button of a data set: its caption and whether it can be used.
    void SetColourButton(int set, const std::string& caption, bool enabled);

private:
    void OnCombo(wxCommandEvent& event);
    void OnScrollMode(wxCommandEvent& event);

    wxChoice* m_pCombo = nullptr;
    wxToggleButton* m_pCursorScroll = nullptr;
    wxToggleButton* m_pGraphScroll = nullptr;
    int m_nMenuButton = -1;
};

#endif

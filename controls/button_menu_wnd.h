// The button menu control (CreateControl type 1): a frame window that keeps
// an inner panel centred; the panel holds the buttons and the caption. The
// control object owns the model and the count; the windows belong to their
// parent, and whichever goes first tells the other.
#ifndef QUENTA_CONTROLS_BUTTON_MENU_WND_H
#define QUENTA_CONTROLS_BUTTON_MENU_WND_H

#include <wx/font.h>
#include <wx/window.h>

#include <vector>

#include "controls/button_menu.h"
#include "controls/button_menu_model.h"
#include "controls/panel_button.h"

class CButtonMenuView;

class CButtonMenuWnd : public IButtonMenu {
public:
    CButtonMenuWnd() = default;
    CButtonMenuWnd(const CButtonMenuWnd&) = delete;
    CButtonMenuWnd& operator=(const CButtonMenuWnd&) = delete;

    std::uint32_t AddRef() override { return m_Count.AddRef(); }
    std::uint32_t Release() override;
    std::uint32_t Create(std::uint32_t style, const CTRL_RECT& rect, wxWindow* parent, unsigned id,
                         wxWindow** ppWnd) override;
    std::uint32_t Init(const CONTROL_FONT& font, const char* title, int count,
                       const MENU_BUTTON* items) override;
    std::uint32_t SetSink(std::uint32_t reserved, IButtonMenuSink* sink) override {
        return m_Model.SetSink(reserved, sink);
    }
    std::uint32_t Reserved(std::uint32_t, std::uint32_t, std::uint32_t) override { return CTRL_OK; }

    CButtonMenuModel& GetModel() { return m_Model; }
    const wxFont& GetFont() const { return m_Font; }
    wxWindow* GetWindow() const;
    bool IsClosing() const { return m_bClosing; }
    // The frame window is being destroyed by its parent.
    void OnWindowGone();

protected:
    ~CButtonMenuWnd() override;

private:
    CControlRefCount m_Count;
    CButtonMenuModel m_Model;
    wxFont m_Font;
    CButtonMenuView* m_pView = nullptr;
    bool m_bClosing = false;
};

class CButtonMenuPanel : public wxWindow, public IButtonMenuPanelView, public IPanelButtonOwner {
public:
    explicit CButtonMenuPanel(CButtonMenuModel& model) : m_Model(model) {}
    ~CButtonMenuPanel() override;

    // Makes the panel, its buttons and their layout, centred in the parent.
    bool Create(wxWindow* parent, const wxFont& font);
    CPanelButton* GetButton(int index) const;
    // Centred in the parent; cut to it where it does not fit, then scrolled
    // so that the selected button shows.
    void PlaceInParent();
    int GetScroll() const { return m_nScroll; }

    // IButtonMenuPanelView
    void RedrawButton(int index) override;
    void FocusButton(int index) override;
    void InvalidatePanel() override;

    // IPanelButtonOwner
    void OnButtonClicked(int id) override;
    void OnButtonSetFocus(int id) override { m_Model.OnButtonSetFocus(id); }
    void OnButtonKillFocus(int id) override { m_Model.OnButtonKillFocus(id); }
    void OnButtonKey(int id, wxKeyEvent& event) override;

private:
    void OnPaint(wxPaintEvent& event);
    void OnSetFocus(wxFocusEvent& event);
    void OnKeyDown(wxKeyEvent& event);

    void ScrollToSelection(int visible);

    CButtonMenuModel& m_Model;
    std::vector<CPanelButton*> m_Buttons;
    int m_nScroll = 0;
};

class CButtonMenuView : public wxWindow {
public:
    explicit CButtonMenuView(CButtonMenuWnd* owner) : m_pOwner(owner) {}
    ~CButtonMenuView() override;

    bool Create(wxWindow* parent, unsigned id, const CTRL_RECT& rect, std::uint32_t style);
    CButtonMenuPanel* GetPanel() const { return m_pPanel; }
    // The control object is going: no more calls to it.
    void Detach() { m_pOwner = nullptr; }

private:
    void OnSize(wxSizeEvent& event);
    void OnSetFocus(wxFocusEvent& event);
    void OnLeftDown(wxMouseEvent& event);

    CButtonMenuWnd* m_pOwner;
    CButtonMenuPanel* m_pPanel = nullptr;
};

#endif

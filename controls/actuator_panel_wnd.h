// The actuator panel control (CreateControl type 6): the control object owns
// the model and the count; the panel window (with its option buttons or the
// edit box and spin) belongs to its parent, and whichever goes first tells
// the other.
#ifndef QUENTA_CONTROLS_ACTUATOR_PANEL_WND_H
#define QUENTA_CONTROLS_ACTUATOR_PANEL_WND_H

#include <wx/font.h>
#include <wx/spinbutt.h>
#include <wx/window.h>

#include <vector>

#include "controls/actuator_panel_model.h"
#include "controls/panel_button.h"
#include "controls/small_controls.h"

class CActuatorPanelView;

class CActuatorPanelWnd : public IActuatorPanel {
public:
    CActuatorPanelWnd() = default;
    CActuatorPanelWnd(const CActuatorPanelWnd&) = delete;
    CActuatorPanelWnd& operator=(const CActuatorPanelWnd&) = delete;

    std::uint32_t AddRef() override { return m_Count.AddRef(); }
    std::uint32_t Release() override;
    std::uint32_t Create(std::uint32_t style, const CTRL_RECT& rect, wxWindow* parent, unsigned id,
                         wxWindow** ppWnd) override;
    std::uint32_t SetFont(const VIEW_FONT& font) override;
    std::uint32_t SetSink(std::uint32_t reserved, IActuatorPanelSink* sink) override {
        return m_Model.SetSink(reserved, sink);
    }
    std::uint32_t SetItem(const PANEL_ITEM& item) override;
    std::uint32_t AddOption(const char* text) override;
    std::uint32_t Enable(bool enable) override;
    std::uint32_t EndEdit(bool commit) override;

    CActuatorPanelModel& GetModel() { return m_Model; }
    const wxFont& GetFont() const { return m_Font; }
    // The panel window is being destroyed by its parent.
    void OnWindowGone();

protected:
    ~CActuatorPanelWnd() override;

private:
    CControlRefCount m_Count;
    CActuatorPanelModel m_Model;
    wxFont m_Font;
    CActuatorPanelView* m_pView = nullptr;
};

class CActuatorPanelView : public wxWindow, public IActuatorPanelView, public IPanelButtonOwner {
public:
    explicit CActuatorPanelView(CActuatorPanelWnd* owner) : m_pOwner(owner), m_Model(owner->GetModel()) {}
    ~CActuatorPanelView() override;

    bool Create(wxWindow* parent, unsigned id, const CTRL_RECT& rect, std::uint32_t style);
    // Makes the option buttons or the edit box and spin for the model's item.
    void BuildValueControls();
    void EnableChildren(bool enable);
    // The control object is going: no more calls to it.
    void Detach() { m_pOwner = nullptr; }

    // IActuatorPanelView
    void ShowEditText(const std::string& text) override;
    void RedrawButtons() override;
    void FocusButton(int index) override;
    void InvalidatePanel() override { Refresh(false); }
    void PaneCommand(bool previous) override;

    // IPanelButtonOwner
    void OnButtonClicked(int id) override { m_Model.OnButtonClicked(id); }
    void OnButtonSetFocus(int id) override { m_Model.OnButtonSetFocus(id); }
    void OnButtonKillFocus(int id) override { m_Model.OnButtonKillFocus(id); }
    void OnButtonKey(int id, wxKeyEvent& event) override;

private:
    void OnPaint(wxPaintEvent& event);
    void OnSetFocus(wxFocusEvent& event);
    void OnKillFocus(wxFocusEvent& event);
    void OnLeftDown(wxMouseEvent& event);
    void OnKeyDown(wxKeyEvent& event);
    void OnEditKey(wxKeyEvent& event);
    void OnEditFocus(wxFocusEvent& event);
    void OnEditKillFocus(wxFocusEvent& event);
    void OnSpin(wxSpinEvent& event);
    void CommitEditIfModified();
    void Measure();
    bool HasFocusInside() const;

    CActuatorPanelWnd* m_pOwner;
    CActuatorPanelModel& m_Model;
    std::vector<CPanelButton*> m_Buttons;
    CNumEdit* m_pEdit = nullptr;
    wxSpinButton* m_pSpin = nullptr;
    std::string m_strSubtitle;
    CTRL_SIZE m_SubtitleSize;
    int m_nCharWidth = 8;
    int m_nTextHeight = 16;
    bool m_bBuilt = false;
};

#endif

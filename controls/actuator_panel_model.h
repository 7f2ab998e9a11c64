// The actuator panel without windows: the item, the options, the value shown,
// the request/pending/EndEdit state machine, keys, spin steps, parsing of
// typed values, the layout and the drawing. The view forwards its events here
// and carries out what the model asks of it.
#ifndef QUENTA_CONTROLS_ACTUATOR_PANEL_MODEL_H
#define QUENTA_CONTROLS_ACTUATOR_PANEL_MODEL_H

#include <string>
#include <vector>

#include "controls/actuator_panel.h"
#include "controls/canvas.h"
#include "controls/panel_button_model.h"

// What the model asks of the panel window.
class IActuatorPanelView {
public:
    // The edit box shows this text (and counts as not modified).
    virtual void ShowEditText(const std::string& text) = 0;
    // The option buttons' flags changed: redraw them at once.
    virtual void RedrawButtons() = 0;
    virtual void FocusButton(int index) = 0;
    virtual void InvalidatePanel() = 0;
    // Tab: the next (or previous) pane of the main window.
    virtual void PaneCommand(bool previous) = 0;
    virtual ~IActuatorPanelView() = default;
};

// Panel geometry in client coordinates.
struct ACTUATOR_PANEL_LAYOUT {
    std::int32_t x0 = 0;
    std::int32_t y0 = 0;
    CTRL_RECT edit;                  // numeric
    std::vector<CTRL_RECT> buttons;  // choice, one per option
};

class CActuatorPanelModel {
public:
    // Typed or stepped texts: at most this many raw units are tried for a new text.
    static constexpr int kMaxTextSearch = 4096;
    static constexpr int kEditId = 10;
    static constexpr int kSpinId = 20;

    std::uint32_t SetSink(std::uint32_t reserved, IActuatorPanelSink* sink);
    IActuatorPanelSink* GetSink() const { return m_pSink; }
    void SetView(IActuatorPanelView* view) { m_pView = view; }
    void SetControlId(unsigned id) { m_nControlId = id; }

    void AddOption(const char* text);
    // Stores the item; current value := initial value.
    void SetItem(const PANEL_ITEM& item);
    void Enable(bool enable) { m_bEnabled = enable; }
    void EndEdit(bool commit);
    void SetClosing() { m_bClosing = true; }

    bool HasItem() const { return m_Item.nId != 0; }
    bool IsNumeric() const { return HasItem() && m_Item.nKind == PANEL_KIND_NUMERIC; }
    bool IsChoice() const { return HasItem() && m_Item.nKind == PANEL_KIND_CHOICE; }
    bool IsFaceStyle() const { return (m_Item.nFlags & PANEL_FLAG_FACE) != 0; }
    bool IsEnabled() const { return m_bEnabled; }
    bool IsPending() const { return m_bPending; }
    bool IsClosing() const { return m_bClosing; }
    const PANEL_ITEM& GetItem() const { return m_Item; }
    const std::string& GetName() const { return m_strName; }
    std::uint32_t GetCurrent() const { return m_nCurrent; }
    int GetSelected() const { return m_nSelected; }
    int GetOptionCount() const { return static_cast<int>(m_Options.size()); }
    CPanelButtonModel& GetOption(int index) { return m_Options.at(static_cast<std::size_t>(index)); }
    // The flags every option button gets: selected mark and style.
    void UpdateButtonFlags();

    // The value text of a raw value, as the sink gives it.
    std::string ValueText(std::uint32_t raw) const;
    std::string UnitText() const;
    // A typed text as a raw value within the item's range; false (nothing
    // changes) for text that is not a plain finite number in the C form.
    bool ParseTyped(const std::string& text, std::uint32_t* raw) const;

    // Keys that reach the panel; true when handled.
    bool OnKeyDown(unsigned vk, bool shift);
    // The edit box was modified and Enter was pressed or it lost the focus.
    void CommitEdit(const std::string& text);
    // A spin click; `typed` is the edit box's text when it was modified, else null.
    void OnSpin(int delta, const std::string* typed);
    void OnButtonClicked(int index);
    void OnButtonSetFocus(int index);
    void OnButtonKillFocus(int index);
    // The panel window got the focus: which child takes it (-1 none, kEditId
    // the edit box, else the option index).
    int OnPanelSetFocus();

    // The layout from the measured font and captions.
    ACTUATOR_PANEL_LAYOUT ComputeLayout(CTRL_SIZE subtitle, std::int32_t charWidth, std::int32_t textHeight,
                                        const std::vector<CTRL_SIZE>& captions) const;
    // Draws the panel; `spin` is the spin button's rectangle (numeric items).
    void Draw(ICanvas& canvas, CTRL_SIZE client, bool focused, const std::string& subtitle,
              CTRL_SIZE subtitleSize, std::int32_t charWidth, std::int32_t textHeight,
              const CTRL_RECT& spin) const;

private:
    // Asks the owner for a new value; refused values and refusals of the owner go back at once.
    void Request(std::uint32_t oldValue, std::uint32_t newValue);
    bool IsValidValue(std::uint32_t value) const;
    void ShowCurrent();
    std::uint32_t RawLow() const { return m_Item.nMin < m_Item.nMax ? m_Item.nMin : m_Item.nMax; }
    std::uint32_t RawHigh() const { return m_Item.nMin < m_Item.nMax ? m_Item.nMax : m_Item.nMin; }
    // The next option index in a direction, wrapping.
    int Step(int from, int direction) const;

    PANEL_ITEM m_Item{};
    std::string m_strName;
    std::vector<CPanelButtonModel> m_Options;
    IActuatorPanelSink* m_pSink = nullptr;
    IActuatorPanelView* m_pView = nullptr;
    unsigned m_nControlId = 0;
    std::uint32_t m_nCurrent = 0;
    std::uint32_t m_nSaved = 0;
    int m_nSelected = 0;
    bool m_bEnabled = true;
    bool m_bPending = false;
    bool m_bClosing = false;
};

#endif

// The button menu without windows: the buttons, the layout of the panel, the
// selection, the keys and the notifications to the owner's sink. The views
// forward their events here and carry out what the model asks of them.
#ifndef QUENTA_CONTROLS_BUTTON_MENU_MODEL_H
#define QUENTA_CONTROLS_BUTTON_MENU_MODEL_H

#include <string>
#include <vector>

#include "controls/button_menu.h"
#include "controls/canvas.h"
#include "controls/panel_button_model.h"

// What the model asks of the panel window.
class IButtonMenuPanelView {
public:
    // The button's flags changed: redraw it at once.
    virtual void RedrawButton(int index) = 0;
    virtual void FocusButton(int index) = 0;
    // The caption colours may have changed.
    virtual void InvalidatePanel() = 0;
    virtual ~IButtonMenuPanelView() = default;
};

// Panel geometry in panel client coordinates.
struct BUTTON_MENU_LAYOUT {
    CTRL_SIZE title;                 // title extent in the panel font
    std::int32_t captionHeight = 0;  // title height + 10
    CTRL_SIZE client;                // the panel's client size
    std::vector<CTRL_RECT> buttons;  // one per button
};

class CButtonMenuModel {
public:
    static constexpr std::int32_t kGap = 10;
    static constexpr std::int32_t kTextMarginX = 20;
    static constexpr std::int32_t kTextMarginY = 10;

    // Stores the title and one button per item; a count below 1 builds none.
    void Init(const char* title, int count, const MENU_BUTTON* items);
    std::uint32_t SetSink(std::uint32_t reserved, IButtonMenuSink* sink);
    IButtonMenuSink* GetSink() const { return m_pSink; }
    void SetView(IButtonMenuPanelView* view) { m_pView = view; }
    void SetControlId(unsigned id) { m_nControlId = id; }
    unsigned GetControlId() const { return m_nControlId; }

    const std::string& GetTitle() const { return m_strTitle; }
    int GetCount() const { return static_cast<int>(m_Buttons.size()); }
    const CPanelButtonModel& GetButton(int index) const {
        return m_Buttons.at(static_cast<std::size_t>(index));
    }
    CPanelButtonModel& GetButton(int index) { return m_Buttons.at(static_cast<std::size_t>(index)); }
    // Whether the button's window is enabled (disabled by its flag when made).
    bool IsButtonEnabled(int index) const;
    int GetSelected() const { return m_nSelected; }
    const BUTTON_MENU_LAYOUT& GetLayout() const { return m_Layout; }

    // The panel is being made: text margins and layout from the measured
    // extents (one caption extent per button). Returns the layout.
    const BUTTON_MENU_LAYOUT& CreatePanel(CTRL_SIZE titleExtent,
                                          const std::vector<CTRL_SIZE>& captionExtents);
    // After the buttons are placed: a disabled selection steps backwards to an
    // enabled button, then the selection update runs.
    void StartSelection();
    static BUTTON_MENU_LAYOUT ComputeLayout(CTRL_SIZE titleExtent,
                                            const std::vector<CTRL_SIZE>& captionExtents,
                                            const std::vector<std::uint32_t>& flags);
    // Where a panel of `size` goes in `area`: centred (halves rounded toward
    // zero). Along a side where it does not fit it starts at 0 and is cut to
    // the area, never placed at a negative position; it then scrolls. An area
    // without extent (not laid out yet) leaves that side as it is.
    static CTRL_RECT PlaceIn(CTRL_SIZE area, CTRL_SIZE size);
    // The vertical scroll of a panel whose client shows `visible` pixels:
    // starting from `current`, the least change that shows the selected
    // button whole; 0 when the whole panel fits.
    std::int32_t ScrollFor(std::int32_t visible, std::int32_t current) const;

    // Marks the selected button, redraws every button and focuses the selected one.
    void SelectionUpdate();
    // True for the keys the panel handles (its default handling runs as well).
    bool OnKeyDown(unsigned vk, bool shift);
    // A button's click; true when it was reported (the command is handled).
    bool OnButtonClicked(int id);
    void OnButtonSetFocus(int id);
    void OnButtonKillFocus(int id);
    void OnPanelSetFocus();

    void SetClosing() { m_bClosing = true; }
    bool IsClosing() const { return m_bClosing; }

    // The caption bar across the panel's client width.
    void DrawCaption(ICanvas& canvas, std::int32_t clientWidth, bool focused) const;

private:
    void Step(int direction);

    std::string m_strTitle;
    std::vector<CPanelButtonModel> m_Buttons;
    std::vector<bool> m_Enabled;
    int m_nSelected = 0;
    IButtonMenuSink* m_pSink = nullptr;
    IButtonMenuPanelView* m_pView = nullptr;
    unsigned m_nControlId = 0;
    bool m_bClosing = false;
    BUTTON_MENU_LAYOUT m_Layout;
};

#endif

/*
 * Keeps one selected index for a column of buttons and turns key, click and focus events into
 * changes of that index and calls to the sink. Init fills the buttons first, CreatePanel then
 * stores the layout that ScrollFor and DrawCaption read, and StartSelection comes last. A change
 * of the index is followed by SelectionUpdate, which brings the button flags and the view into
 * line. Sink and view are optional pointers, tested before use.
 */
#include "controls/button_menu_model.h"

#include <algorithm>

#include "controls/control_column.h"

using namespace win;

void CButtonMenuModel::Init(const char* title, int count, const MENU_BUTTON* items) {
    m_strTitle = title ? title : "";
    m_Buttons.clear();
    m_Enabled.clear();
    for (int i = 0; i < count && items; ++i) {
        m_Buttons.emplace_back(items[i].text ? items[i].text : "", items[i].flags);
        // Item flags are stored and tested as PBF_ bits, so the MENU_BUTTON_ flags must keep the
        // same values. The enabled state is a copy: later changes to a button's flags do not alter
        // it.
        m_Enabled.push_back(!(items[i].flags & PBF_DISABLED));
    }
}

std::uint32_t CButtonMenuModel::SetSink(std::uint32_t reserved, IButtonMenuSink* sink) {
    // A refused call leaves the former sink in place; a null sink with reserved 0 turns the
    // notifications off.
    if (reserved != 0) return REGDB_E_IIDNOTREG;
    m_pSink = sink;
    return CTRL_OK;
}

bool CButtonMenuModel::IsButtonEnabled(int index) const {
    return index >= 0 && index < GetCount() && m_Enabled[static_cast<std::size_t>(index)];
}

// Example: title 100x16, largest caption 60x16, two buttons, the second with a gap. The caption
// bar is 26 high, the width max(140, 140) = 140, each button 100x36 at left 20. The tops are 46
// and 92, the client height 26 + 72 + 10 + 40 = 148, which leaves 20 below the last button.
BUTTON_MENU_LAYOUT CButtonMenuModel::ComputeLayout(CTRL_SIZE titleExtent,
                                                   const std::vector<CTRL_SIZE>& captionExtents,
                                                   const std::vector<std::uint32_t>& flags) {
    BUTTON_MENU_LAYOUT layout;
    layout.title = titleExtent;
    layout.captionHeight = titleExtent.cy + 10;
    std::int32_t width = titleExtent.cx + 40;
    std::int32_t maxWidth = 0;
    std::int32_t maxHeight = 0;
    for (const CTRL_SIZE& extent : captionExtents) {
        maxWidth = std::max(maxWidth, extent.cx);
        maxHeight = std::max(maxHeight, extent.cy);
    }
    const std::int32_t buttonHeight = maxHeight + 20;
    const std::int32_t buttonWidth = maxWidth + 40;
    width = std::max(width, maxWidth + 80);

    const std::int32_t left = (width - buttonWidth) / 2;
    std::int32_t top = layout.captionHeight + 20;
    std::int32_t gaps = 0;
    for (std::size_t i = 0; i < captionExtents.size(); ++i) {
        if (i < flags.size() && (flags[i] & PBF_GAP)) {
            top += kGap;
            ++gaps;
        }
        layout.buttons.push_back({left, top, left + buttonWidth, top + buttonHeight});
        top += buttonHeight;
    }
    const auto n = static_cast<std::int32_t>(captionExtents.size());
    layout.client = {width, layout.captionHeight + n * buttonHeight + kGap * gaps + 40};
    return layout;
}

CTRL_RECT CButtonMenuModel::PlaceIn(CTRL_SIZE area, CTRL_SIZE size) {
    auto side = [](std::int32_t extent, std::int32_t length, std::int32_t& start, std::int32_t& end) {
        if (extent <= 0 || length <= extent) {
            start = extent <= 0 ? 0 : (extent - length) / 2;
            end = start + length;
        } else {
            start = 0;
            end = extent;
        }
    };
    CTRL_RECT r;
    side(area.cx, size.cx, r.left, r.right);
    side(area.cy, size.cy, r.top, r.bottom);
    return r;
}

std::int32_t CButtonMenuModel::ScrollFor(std::int32_t visible, std::int32_t current) const {
    const std::int32_t full = m_Layout.client.cy;
    // Leaving here when everything fits also keeps full - visible above 0, so the clamps below get
    // a valid range.
    if (visible <= 0 || visible >= full) return 0;
    std::int32_t scroll = std::clamp(current, 0, full - visible);
    if (m_nSelected >= 0 && static_cast<std::size_t>(m_nSelected) < m_Layout.buttons.size()) {
        const CTRL_RECT& r = m_Layout.buttons[static_cast<std::size_t>(m_nSelected)];
        // With the 148-high example and 100 visible, the second button (92 to 128) gives 138 - 100
        // = 38. Going back to the first (46 to 82), 36 is less than 38 and 92 fits in 100, so the
        // scroll returns to 0. The upper edge is tested last and wins when a button is too tall to
        // show whole.
        if (r.bottom + kGap > scroll + visible) scroll = r.bottom + kGap - visible;
        // Going up: the caption comes back into view as soon as the button fits with it.
        if (r.top - kGap < scroll) scroll = r.bottom + kGap <= visible ? 0 : r.top - kGap;
    }
    return std::clamp(scroll, 0, full - visible);
}

const BUTTON_MENU_LAYOUT& CButtonMenuModel::CreatePanel(CTRL_SIZE titleExtent,
                                                        const std::vector<CTRL_SIZE>& captionExtents) {
    std::vector<CTRL_SIZE> extents = captionExtents;
    // Forces one extent per button, since the panel indexes the layout by button number; a missing
    // extent counts as 0x0.
    extents.resize(m_Buttons.size());
    std::vector<std::uint32_t> flags;
    for (CPanelButtonModel& button : m_Buttons) {
        button.SetTextMargins(kTextMarginX, kTextMarginY);
        flags.push_back(button.GetFlags());
    }
    m_Layout = ComputeLayout(titleExtent, extents, flags);
    return m_Layout;
}

void CButtonMenuModel::StartSelection() {
    const int n = GetCount();
    // An index out of range counts as disabled, so the modulo below also brings it back into
    // range. If no button is enabled, n steps end where an index in range began.
    if (n > 0 && !IsButtonEnabled(m_nSelected)) {
        for (int step = 0; step < n; ++step) {
            m_nSelected = (m_nSelected + n - 1) % n;
            if (IsButtonEnabled(m_nSelected)) break;
        }
    }
    SelectionUpdate();
}

void CButtonMenuModel::SelectionUpdate() {
    const int n = GetCount();
    if (n == 0) return;
    for (int i = 0; i < n; ++i) {
        CPanelButtonModel& button = m_Buttons[static_cast<std::size_t>(i)];
        const std::uint32_t flags = button.GetFlags();
        button.SetFlags(i == m_nSelected ? (flags | PBF_SELECTED) : (flags & ~PBF_SELECTED));
        if (m_pView) m_pView->RedrawButton(i);
    }
    // Focus goes last, when the flags are already right. A focus report for this same index does
    // not start another update in OnButtonSetFocus, which ends the circle.
    if (m_pView) m_pView->FocusButton(m_nSelected);
}

void CButtonMenuModel::Step(int direction) {
    const int n = GetCount();
    if (n == 0) return;
    for (int step = 0; step < n; ++step) {
        // Adding n keeps the sum from going negative: with 3 buttons, up from 0 gives (0 + 3 - 1)
        // % 3 = 2. Disabled buttons are passed over.
        m_nSelected = (m_nSelected + n + direction) % n;
        if (IsButtonEnabled(m_nSelected)) break;
    }
    SelectionUpdate();
}

bool CButtonMenuModel::OnKeyDown(unsigned vk, bool shift) {
    if (vk == VK_DOWN || (vk == VK_TAB && !shift)) {
        Step(1);
        return true;
    }
    if (vk == VK_UP || (vk == VK_TAB && shift)) {
        Step(-1);
        return true;
    }
    if (vk == VK_RETURN) {
        // Enter counts as handled even when there is no sink or the selected button is disabled.
        if (m_pSink && IsButtonEnabled(m_nSelected)) m_pSink->OnItemChosen(m_nSelected);
        return true;
    }
    return false;
}

bool CButtonMenuModel::OnButtonClicked(int id) {
    if (id < 0 || id >= GetCount()) return false;
    // The id only has to be in range; the button tested and reported is the selected one, which
    // OnButtonSetFocus keeps in step with the focus.
    if (!m_pSink || !IsButtonEnabled(m_nSelected)) return false;
    m_pSink->OnItemChosen(m_nSelected);
    return true;
}

void CButtonMenuModel::OnButtonSetFocus(int id) {
    if (id < 0 || id >= GetCount() || m_bClosing) return;
    // Focus can arrive without a key, so the selection follows it here. The caption is repainted
    // and the sink told even if the index stays the same.
    if (id != m_nSelected) {
        m_nSelected = id;
        SelectionUpdate();
    }
    if (m_pView) m_pView->InvalidatePanel();
    if (m_pSink) m_pSink->OnChildFocus(m_nControlId);
}

void CButtonMenuModel::OnButtonKillFocus(int id) {
    if (id < 0 || id >= GetCount() || m_bClosing) return;
    if (m_pView) m_pView->InvalidatePanel();
}

void CButtonMenuModel::OnPanelSetFocus() {
    if (m_bClosing) return;
    if (m_pView && GetCount() > 0) m_pView->FocusButton(m_nSelected);
    if (m_pSink) m_pSink->OnChildFocus(m_nControlId);
}

void CButtonMenuModel::DrawCaption(ICanvas& canvas, std::int32_t clientWidth, bool focused) const {
    // Same height as captionHeight in the layout, so the bar ends 20 pixels above the first button
    // if that has no gap.
    const CTRL_RECT bar{0, 0, clientWidth, m_Layout.title.cy + 10};
    canvas.FillRect(bar, CTRL_COLOR::Sys(focused ? COLOR_ACTIVECAPTION : COLOR_INACTIVECAPTION));
    canvas.SetTextColor(CTRL_COLOR::Sys(focused ? COLOR_CAPTIONTEXT : COLOR_INACTIVECAPTIONTEXT));
    canvas.DrawText(m_strTitle, bar, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
}

#include "controls/actuator_panel_model.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "controls/control_column.h"

using namespace win;

std::uint32_t CActuatorPanelModel::SetSink(std::uint32_t reserved, IActuatorPanelSink* sink) {
    if (reserved != 0) return REGDB_E_IIDNOTREG;
    m_pSink = sink;
    return CTRL_OK;
}

void CActuatorPanelModel::AddOption(const char* text) {
    m_Options.emplace_back(text ? text : "", 0);
}

void CActuatorPanelModel::SetItem(const PANEL_ITEM& item) {
    m_Item = item;
    m_strName = item.pszName ? item.pszName : "";
    m_Item.pszName = m_strName.c_str();
    m_nCurrent = item.nInitial;
    m_nSaved = item.nInitial;
    m_bPending = false;
    if (IsChoice()) {
        m_nSelected = item.nInitial < m_Options.size() ? static_cast<int>(item.nInitial) : 0;
        UpdateButtonFlags();
    }
}

void CActuatorPanelModel::UpdateButtonFlags() {
    const std::uint32_t style = IsFaceStyle() ? PBF_FACE_STYLE : PBF_NEVER_PRESSED;
    for (int i = 0; i < GetOptionCount(); ++i) {
        GetOption(i).SetFlags(style | (i == m_nSelected ? PBF_SELECTED : 0));
    }
}

std::string CActuatorPanelModel::ValueText(std::uint32_t raw) const {
    ITEM_INFO info;
    if (m_pSink == nullptr || m_pSink->GetItemInfo(m_Item.nId, ITEM_INFO_VALUE_TEXT, raw, &info) != 0 ||
        info.valueText == nullptr)
        return std::string();
    return info.valueText;
}

std::string CActuatorPanelModel::UnitText() const {
    ITEM_INFO info;
    if (m_pSink == nullptr || m_pSink->GetItemInfo(m_Item.nId, ITEM_INFO_UNIT_TEXT, 0, &info) != 0 ||
        info.unitText == nullptr)
        return std::string();
    return info.unitText;
}

bool CActuatorPanelModel::ParseTyped(const std::string& text, std::uint32_t* raw) const {
    if (m_pSink == nullptr) return false;
    std::size_t first = text.find_first_not_of(" \t");
    std::size_t last = text.find_last_not_of(" \t");
    if (first == std::string::npos) return false;
    const char* begin = text.data() + first;
    const char* end = text.data() + last + 1;
    double value = 0;
    // The C form only: a comma or any other trailing character refuses the text.
    const auto [stop, error] = std::from_chars(begin, end, value, std::chars_format::general);
    if (error != std::errc() || stop != end || !std::isfinite(value)) return false;

    ITEM_INFO low;
    ITEM_INFO high;
    if (m_pSink->GetItemInfo(m_Item.nId, ITEM_INFO_VALUE, m_Item.nMin, &low) != 0 ||
        m_pSink->GetItemInfo(m_Item.nId, ITEM_INFO_VALUE, m_Item.nMax, &high) != 0)
        return false;
    // A decreasing scale gives the minimum the larger value.
    const double lo = std::min(low.value, high.value);
    const double hi = std::max(low.value, high.value);
    if (std::isfinite(lo) && value < lo) value = lo;
    if (std::isfinite(hi) && value > hi) value = hi;
    std::uint32_t converted = 0;
    if (m_pSink->ValueToRaw(m_Item.nId, value, &converted) != 0) return false;
    *raw = std::clamp(converted, RawLow(), RawHigh());
    return true;
}

bool CActuatorPanelModel::IsValidValue(std::uint32_t value) const {
    if (IsChoice()) return value < m_Options.size();
    if (IsNumeric()) return value >= RawLow() && value <= RawHigh();
    return false;
}

void CActuatorPanelModel::ShowCurrent() {
    if (IsNumeric() && m_pView) m_pView->ShowEditText(ValueText(m_nCurrent));
}

void CActuatorPanelModel::Request(std::uint32_t oldValue, std::uint32_t newValue) {
    if (m_bPending) return;
    m_nSaved = oldValue;
    m_nCurrent = newValue;
    m_bPending = true;
    // A value outside the item's range or options never reaches the owner.
    if (!IsValidValue(newValue) || !m_bEnabled || m_pSink == nullptr ||
        m_pSink->Execute(m_Item.nId, newValue) != 0) {
        EndEdit(false);
    }
}

void CActuatorPanelModel::EndEdit(bool commit) {
    if (!m_bPending) return;
    m_bPending = false;
    if (!commit) m_nCurrent = m_nSaved;
    if (IsChoice()) {
        m_nSelected = static_cast<int>(m_nCurrent);
        UpdateButtonFlags();
        if (m_pView) {
            m_pView->RedrawButtons();
            m_pView->FocusButton(m_nSelected);
        }
    } else if (!commit) {
        ShowCurrent();
    }
}

int CActuatorPanelModel::Step(int from, int direction) const {
    const int n = GetOptionCount();
    return direction < 0 ? (from + n - 1) % n : (from + 1) % n;
}

bool CActuatorPanelModel::OnKeyDown(unsigned vk, bool shift) {
    if (vk == VK_TAB) {
        if (m_pView) m_pView->PaneCommand(shift);
        return true;
    }
    if (!IsChoice() || m_Options.empty()) return false;
    if (vk != VK_UP && vk != VK_DOWN && !(vk == VK_RETURN && IsFaceStyle())) return false;
    // Nothing moves while a request is with the owner or the panel is disabled.
    if (m_bPending || !m_bEnabled) return true;
    // The confirmed option is what a refusal goes back to, not the highlight.
    if (vk == VK_RETURN) {
        Request(m_nCurrent, static_cast<std::uint32_t>(m_nSelected));
        return true;
    }
    const int old = m_nSelected;
    m_nSelected = Step(old, vk == VK_UP ? -1 : 1);
    UpdateButtonFlags();
    if (m_pView) {
        m_pView->RedrawButtons();
        m_pView->FocusButton(m_nSelected);
    }
    if (!IsFaceStyle()) Request(static_cast<std::uint32_t>(old), static_cast<std::uint32_t>(m_nSelected));
    return true;
}

void CActuatorPanelModel::CommitEdit(const std::string& text) {
    if (!IsNumeric() || m_bClosing) return;
    std::uint32_t raw = 0;
    // What is shown is either sent or the confirmed value again.
    if (m_bPending || !m_bEnabled || !ParseTyped(text, &raw)) {
        ShowCurrent();
        return;
    }
    if (m_pView) m_pView->ShowEditText(ValueText(raw));
    if (raw != m_nCurrent) Request(m_nCurrent, raw);
}

void CActuatorPanelModel::OnSpin(int delta, const std::string* typed) {
    if (!IsNumeric() || m_bClosing || delta == 0) return;
    std::uint32_t base = m_nCurrent;
    if (m_bPending || !m_bEnabled || (typed != nullptr && !ParseTyped(*typed, &base))) {
        ShowCurrent();
        return;
    }
    const std::int64_t lo = RawLow();
    const std::int64_t hi = RawHigh();
    const int direction = delta < 0 ? -1 : 1;
    // 64-bit steps: a step down near the minimum stops there instead of wrapping to the maximum.
    std::int64_t next = std::clamp<std::int64_t>(
        static_cast<std::int64_t>(base) + static_cast<std::int64_t>(m_Item.nStep) * delta, lo, hi);
    const std::string baseText = ValueText(base);
    for (int n = 0; n < kMaxTextSearch && ValueText(static_cast<std::uint32_t>(next)) == baseText; ++n) {
        const std::int64_t further = next + direction;
        if (further < lo || further > hi) break;
        next = further;
    }
    const auto value = static_cast<std::uint32_t>(next);
    if (value == m_nCurrent) {
        ShowCurrent();
        return;
    }
    if (m_pView) m_pView->ShowEditText(ValueText(value));
    Request(m_nCurrent, value);
}

void CActuatorPanelModel::OnButtonClicked(int index) {
    if (!IsChoice() || index < 0 || index >= GetOptionCount() || !IsFaceStyle()) return;
    if (m_bPending || !m_bEnabled || m_bClosing) return;
    m_nSelected = index;
    UpdateButtonFlags();
    if (m_pView) m_pView->RedrawButtons();
    Request(m_nCurrent, static_cast<std::uint32_t>(index));
}

void CActuatorPanelModel::OnButtonSetFocus(int index) {
    if (m_bClosing) return;
    if (IsChoice() && index >= 0 && index < GetOptionCount() && index != m_nSelected && !m_bPending &&
        m_bEnabled) {
        const int old = m_nSelected;
        m_nSelected = index;
        UpdateButtonFlags();
        if (m_pView) m_pView->RedrawButtons();
        if (!IsFaceStyle()) Request(static_cast<std::uint32_t>(old), static_cast<std::uint32_t>(index));
    }
    if (m_pView) m_pView->InvalidatePanel();
    if (m_pSink) m_pSink->OnChildFocus(m_nControlId);
}

void CActuatorPanelModel::OnButtonKillFocus(int) {
    if (!m_bClosing && m_pView) m_pView->InvalidatePanel();
}

int CActuatorPanelModel::OnPanelSetFocus() {
    if (m_bClosing) return -1;
    int target = -1;
    if (m_bEnabled) {
        if (IsChoice() && !m_Options.empty()) target = m_nSelected;
        if (IsNumeric()) target = kEditId;
    }
    if (m_pSink) m_pSink->OnChildFocus(m_nControlId);
    if (m_pView) m_pView->InvalidatePanel();
    return target;
}

ACTUATOR_PANEL_LAYOUT CActuatorPanelModel::ComputeLayout(CTRL_SIZE subtitle, std::int32_t charWidth,
                                                         std::int32_t textHeight,
                                                         const std::vector<CTRL_SIZE>& captions) const {
    ACTUATOR_PANEL_LAYOUT layout;
    layout.x0 = subtitle.cx + 2 * charWidth;
    layout.y0 = 2 * textHeight + 12;
    if (IsNumeric()) {
        const std::int32_t h = textHeight + 8;
        const std::int32_t top = layout.y0 + textHeight / 2 - h / 2;
        layout.edit = {layout.x0, top, layout.x0 + 16 * charWidth + 8, top + h};
    } else if (IsChoice()) {
        std::int32_t mw = 0;
        std::int32_t mh = 0;
        for (const CTRL_SIZE& c : captions) {
            mw = std::max(mw, c.cx);
            mh = std::max(mh, c.cy);
        }
        std::int32_t y = layout.y0;
        for (std::size_t i = 0; i < captions.size(); ++i) {
            layout.buttons.push_back({layout.x0, y, layout.x0 + mw + 40, y + mh + 20});
            y += mh + 20;
        }
    }
    return layout;
}

void CActuatorPanelModel::Draw(ICanvas& canvas, CTRL_SIZE client, bool focused, const std::string& subtitle,
                               CTRL_SIZE subtitleSize, std::int32_t charWidth, std::int32_t textHeight,
                               const CTRL_RECT& spin) const {
    canvas.FillRect({0, 0, client.cx, client.cy}, CTRL_COLOR::Sys(COLOR_BTNFACE));
    canvas.SetTextColor(CTRL_COLOR::Sys(COLOR_BTNTEXT));
    const std::int32_t y0 = 2 * textHeight + 12;
    if (!IsFaceStyle() && (IsNumeric() || (IsChoice() && !m_Options.empty()))) {
        canvas.DrawText(subtitle, {charWidth, y0, charWidth + subtitleSize.cx, y0 + subtitleSize.cy},
                        DT_SINGLELINE | DT_NOPREFIX);
    }
    if (IsNumeric()) {
        const CTRL_RECT unit{spin.right + charWidth, spin.top, spin.right + charWidth + 16 * charWidth,
                             spin.bottom};
        canvas.DrawText(UnitText(), unit, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    }
    const bool active = focused && (IsNumeric() || IsChoice());
    canvas.FillRect({2, 2, client.cx - 2, textHeight + 12},
                    CTRL_COLOR::Sys(active ? COLOR_ACTIVECAPTION : COLOR_INACTIVECAPTION));
    canvas.SetTextColor(CTRL_COLOR::Sys(active ? COLOR_CAPTIONTEXT : COLOR_INACTIVECAPTIONTEXT));
    canvas.DrawText(m_strName, {10, 7, client.cx - 2, textHeight + 7}, DT_SINGLELINE | DT_NOPREFIX);
}

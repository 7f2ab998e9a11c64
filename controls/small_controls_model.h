// The key rules of the small controls (Enter button, numeric edit box,
// Tab-forwarding combo box, key-forwarding window), kept apart from the
// windows so they can be checked without a display.
#ifndef QUENTA_CONTROLS_SMALL_CONTROLS_MODEL_H
#define QUENTA_CONTROLS_SMALL_CONTROLS_MODEL_H

#include <cstdint>
#include <vector>

#include "controls/control.h"

// The Enter button presses like Space: the key it handles instead of `vk`.
constexpr unsigned EnterButtonKey(unsigned vk) {
    return vk == win::VK_RETURN ? win::VK_SPACE : vk;
}

// Characters the numeric edit box lets through: control characters, digits,
// minus, full stop and comma. The form of the number is not checked.
constexpr bool NumEditAcceptsChar(std::uint32_t ch) {
    return ch < 32 || (ch >= '0' && ch <= '9') || ch == '-' || ch == '.' || ch == ',';
}

// Keys the numeric edit box hands to its parent instead of handling them.
constexpr bool NumEditForwardsKey(unsigned vk) {
    return vk == win::VK_RETURN || vk == win::VK_TAB;
}

// Keys the combo box hands to its parent.
constexpr bool TabComboForwardsKey(unsigned vk) {
    return vk == win::VK_TAB;
}

// The keys a key-forwarding window hands to its parent.
class CKeyForwardList {
public:
    // Duplicates are kept; they change nothing.
    void AddKey(unsigned vk) { m_Keys.push_back(vk); }
    bool Forwards(unsigned vk) const;
    std::size_t GetCount() const { return m_Keys.size(); }

private:
    std::vector<unsigned> m_Keys;
};

#endif

// The twelve function keys as the active screen set them.
#ifndef QUENTA_CORE_SESSION_FUNC_KEYS_H
#define QUENTA_CORE_SESSION_FUNC_KEYS_H

#include <array>
#include <cstdint>
#include <string>

constexpr std::uint32_t ID_FUNCKEY_F1 = 0x8004;
constexpr std::uint32_t ID_FUNCKEY_F12 = 0x800F;
constexpr int kFuncKeyCount = 12;

// One key: enabled, and the dictionary key of its caption (nullptr keeps the caption).
struct FUNCKEY_DEF {
    bool enabled;
    const char* key;
};

class CFuncKeyState {
public:
    CFuncKeyState();
    // Stores one entry; false for an index outside 0..11.
    bool SetFuncKey(int index, const FUNCKEY_DEF& def);
    bool IsEnabled(int index) const;
    // For a command id 0x8004..0x800F; false for any other id.
    bool IsCommandEnabled(std::uint32_t commandId) const;
    const std::string& CaptionKey(int index) const;
    static int IndexOfCommand(std::uint32_t commandId);

private:
    std::array<bool, kFuncKeyCount> m_Enabled{};
    std::array<std::string, kFuncKeyCount> m_Keys;
};

#endif

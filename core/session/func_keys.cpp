#include "core/session/func_keys.h"

CFuncKeyState::CFuncKeyState() {
    for (int i = 0; i < kFuncKeyCount; ++i) m_Keys[i] = "IDL_RES_FUNCKEY_F" + std::to_string(i + 1);
}

bool CFuncKeyState::SetFuncKey(int index, const FUNCKEY_DEF& def) {
    if (index < 0 || index >= kFuncKeyCount) return false;
    m_Enabled[index] = def.enabled;
    if (def.key) m_Keys[index] = def.key;
    return true;
}

bool CFuncKeyState::IsEnabled(int index) const {
    return index >= 0 && index < kFuncKeyCount && m_Enabled[index];
}

int CFuncKeyState::IndexOfCommand(std::uint32_t commandId) {
    if (commandId < ID_FUNCKEY_F1 || commandId > ID_FUNCKEY_F12) return -1;
    return static_cast<int>(commandId - ID_FUNCKEY_F1);
}

bool CFuncKeyState::IsCommandEnabled(std::uint32_t commandId) const {
    return IsEnabled(IndexOfCommand(commandId));
}

const std::string& CFuncKeyState::CaptionKey(int index) const {
    static const std::string none;
    return index >= 0 && index < kFuncKeyCount ? m_Keys[index] : none;
}

#include "core/session/func_keys.h"

CFuncKeyState::CFuncKeyState() {
    for (int i = 0; i < kFuncKeyCount; ++i) keys_[i] = "IDL_RES_FUNCKEY_F" + std::to_string(i + 1);
}

bool CFuncKeyState::SetFuncKey(int index, const FUNCKEY_DEF& def) {
    if (index < 0 || index >= kFuncKeyCount) return false;
    enabled_[index] = def.enabled;
    if (def.key) keys_[index] = def.key;
    return true;
}

bool CFuncKeyState::IsEnabled(int index) const {
    return index >= 0 && index < kFuncKeyCount && enabled_[index];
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
    return index >= 0 && index < kFuncKeyCount ? keys_[index] : none;
}

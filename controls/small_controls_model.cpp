#include "controls/small_controls_model.h"

bool CKeyForwardList::Forwards(unsigned vk) const {
    for (unsigned key : m_Keys)
        if (key == vk) return true;
    return false;
}

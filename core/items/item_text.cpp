/*
 * Fetches texts through LookupText, and cuts them with CutUtf8 to one byte less than the field so
 * that the terminator fits.
 */
#include "core/items/item_text.h"

#include <cstring>

#include "core/text/dictionary.h"
#include "core/text/text_format.h"

std::string ItemText(const char* key) {
    if (key == nullptr || *key == '\0') return std::string();
    return LookupText(key);
}

void CopyText(char* field, std::size_t size, std::string_view text) {
    if (size == 0) return;
    const std::string cut = CutUtf8(text, size - 1);
    std::memcpy(field, cut.data(), cut.size());
    field[cut.size()] = '\0';
}

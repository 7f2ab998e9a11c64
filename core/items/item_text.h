// Dictionary texts as the items keep them: looked up by key and cut to their
// fixed fields on a character boundary.
#ifndef QUENTA_CORE_ITEMS_ITEM_TEXT_H
#define QUENTA_CORE_ITEMS_ITEM_TEXT_H

#include <cstddef>
#include <string>
#include <string_view>

// The dictionary text of a key; empty for a null key or a missing one.
std::string ItemText(const char* key);

// Copies text into a fixed field of `size` bytes (terminator included),
// cut on a UTF-8 character boundary.
void CopyText(char* field, std::size_t size, std::string_view text);

template <std::size_t N>
void CopyText(char (&field)[N], std::string_view text) {
    CopyText(field, N, text);
}

#endif

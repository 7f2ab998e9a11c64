// Language dictionaries: key -> text, loaded from a CSV file per language.
// Error rule of the text code: bool; a failed load shows its message through the caller's message
// box, and a missing key looks up as an empty text.
#ifndef QUENTA_CORE_TEXT_DICTIONARY_H
#define QUENTA_CORE_TEXT_DICTIONARY_H

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// Shows a loader message to the user (exclamation icon). The loader's texts
// are fixed English, shown before any dictionary exists.
using DictionaryMessageBox = std::function<void(const std::string& text)>;

// One loaded dictionary. Texts are held in UTF-8, converted at load from the
// code page of the language that the file name gives ("<dir>/DEU.csv" is
// read as CP1252).
//
// File rules: the first line is the header and holds exactly one field "ID1"
// and exactly one field equal to the language code; every line has as many
// commas as the header; a field that starts with '"' runs to its closing
// quote, with "" standing for one quote; every data line has a non-empty key;
// at least one data line. Lines end with LF or CR LF.
// Decided here: a line of more than 255 fields, characters between a closing
// quote and the next comma, a quote inside an unquoted field, and an
// unterminated quote are all refused with the comma message and the line
// number; bytes invalid in the code page, or a NUL byte, are refused with a
// message naming the line ("...Error Row : N").
class CDictionary {
public:
    struct Entry {
        std::string key;
        std::string text;
    };

    // Replaces the content with the file's. On failure shows one message
    // through `messageBox` (when set), leaves the dictionary empty and
    // returns false.
    bool Load(const std::string& path, const DictionaryMessageBox& messageBox);

    // The text of the first entry in file order whose key equals `key` byte
    // for byte; the empty string for a missing or empty key.
    std::string Lookup(const std::string& key) const;

    void Free();
    bool IsLoaded() const { return !m_Entries.empty(); }
    std::size_t Size() const { return m_Entries.size(); }
    const std::vector<Entry>& Entries() const { return m_Entries; }

private:
    std::vector<Entry> m_Entries;
    std::vector<std::size_t> m_Index;  // entry indices sorted by key, first in file order kept
};

// Converts a text of one of the language table's Windows code pages (others are refused)
// to UTF-8. False, with the offset of the first bad byte, for bytes invalid in the code page or
// a NUL byte.
bool CodePageToUtf8(std::uint32_t codePage, const std::string& in, std::string& out, std::size_t& badOffset);

// The process-wide current dictionary, used by all code that shows text.
// Safe to read from any thread while the application replaces it.

// Frees the current dictionary, loads `path` and makes it current. False
// (after the message) when the file is refused; no dictionary is then current.
bool LoadDictionary(const std::string& path, const DictionaryMessageBox& messageBox);

// Drops the current dictionary; lookups then give empty texts.
void FreeDictionary();

// Makes `dictionary` current (nullptr clears).
void SetCurrentDictionary(std::shared_ptr<const CDictionary> dictionary);
std::shared_ptr<const CDictionary> CurrentDictionary();

// The current dictionary's text for `key`; empty when none is loaded or the
// key is missing.
std::string LookupText(const std::string& key);

#endif

// Fuzz target of the language dictionaries and their code pages. The first
// byte picks the language, and so the file name and code page; the rest is
// the file. A loaded dictionary holds only UTF-8 and finds the first entry
// of each key; a refused one is empty and said so once.
#include <map>
#include <string>

#include "core/text/dictionary.h"
#include "core/text/language_table.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::CInput in(data, size);
    const LANGUAGE_INFO& language = LanguageTable()[in.U8() % kLanguageCount];
    const std::span<const std::uint8_t> file = in.Rest();
    const std::string text(file.begin(), file.end());

    std::string converted;
    std::size_t badOffset = 0;
    if (CodePageToUtf8(language.codePage, text, converted, badOffset))
        fuzz::Require(fuzz::IsUtf8(converted), "a converted text is UTF-8");
    else
        fuzz::Require(badOffset < text.size(), "a refused text names a byte inside it");

    const std::string path = fuzz::WriteScratchFile(std::string(language.code) + ".csv", file);
    int messages = 0;
    CDictionary dictionary;
    const bool loaded = dictionary.Load(path, [&messages](const std::string& message) {
        fuzz::Require(fuzz::IsUtf8(message), "a loader message is UTF-8");
        ++messages;
    });
    if (!loaded) {
        fuzz::Require(messages == 1 && dictionary.Size() == 0,
                      "a refused file gives one message and no entries");
        return 0;
    }
    fuzz::Require(messages == 0 && dictionary.Size() > 0, "a loaded file has entries and no message");
    std::map<std::string, std::string> first;
    for (const CDictionary::Entry& e : dictionary.Entries()) {
        fuzz::Require(!e.key.empty() && fuzz::IsUtf8(e.key) && fuzz::IsUtf8(e.text), "entries are UTF-8");
        first.emplace(e.key, e.text);
    }
    for (const auto& [key, value] : first)
        fuzz::Require(dictionary.Lookup(key) == value, "a key finds its first entry");
    return 0;
}

// Fuzz target of Pelmock's action configuration. The file's bytes read back
// byte for byte, in the form they came (UTF-8 or UTF-16LE); a value set reads
// back as set (trimmed and unquoted as the reader does) and leaves the other
// sections' values as they were.
#include <string>

#include "drvinstall/action_config.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::CInput in(data, size);
    const std::string value = in.Text(40);
    const std::string text = in.RestText();

    drvinstall::CActionConfig config;
    config.SetText(text);
    // A UTF-16LE file is converted on reading, so a damaged one (an odd byte, a lone surrogate)
    // need not come back byte for byte; what it is written as must read back the same.
    const bool utf16 = text.size() >= 2 && text[0] == '\xFF' && text[1] == '\xFE';
    if (!utf16) fuzz::Require(config.FileBytes() == text, "an unchanged configuration keeps every byte");
    {
        drvinstall::CActionConfig reread;
        reread.SetText(config.FileBytes());
        fuzz::Require(reread.FileBytes() == config.FileBytes(), "what is written reads back byte for byte");
    }
    const std::string directory = config.GetString("Installer", "Directory");
    const std::string file = config.GetString("Installer", "File");
    config.GetInt("Result", "Code", -1);

    // Values that the reader keeps as they are: no blanks at the ends, no quotes, one line.
    std::string plain;
    for (char c : value)
        if (c != '\r' && c != '\n' && c != '"' && c != '\'' && c != '\0') plain += c;
    while (!plain.empty() && static_cast<unsigned char>(plain.front()) <= ' ') plain.erase(0, 1);
    while (!plain.empty() && static_cast<unsigned char>(plain.back()) <= ' ') plain.pop_back();
    // A UTF-16LE file holds only what UTF-16 can say: the action writes text, not bytes.
    if (utf16 && !fuzz::IsUtf8(plain)) plain.clear();

    config.SetString("Result", "Outcome", plain);
    fuzz::Require(config.GetString("Result", "Outcome") == plain, "a value set reads back");
    fuzz::Require(config.HasKey("Result", "Outcome"), "a key set is there");
    fuzz::Require(config.GetString("Installer", "Directory") == directory &&
                      config.GetString("Installer", "File") == file,
                  "setting a value leaves the other section alone");

    drvinstall::CActionConfig again;
    again.SetText(config.FileBytes());
    fuzz::Require(again.GetString("Result", "Outcome") == plain, "a value set survives a rewrite");
    fuzz::Require(again.FileBytes() == config.FileBytes(),
                  "a rewritten configuration reads back byte for byte");
    return 0;
}

// Fuzz target of Pelmock's INF reader (UTF-8, or UTF-16LE after its mark).
// A line's field 0 is its key and the fields after the last are refused;
// text read from UTF-8 or UTF-16 stays UTF-8; what the %strings% insert is
// bounded.
#include <string>
#include <vector>

#include "drvinstall/inf_file.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string raw(reinterpret_cast<const char*>(data), size);
    const bool utf16 = raw.rfind("\xFF\xFE", 0) == 0;
    const bool utf8 = !utf16 && fuzz::IsUtf8(raw);

    drvinstall::CInfFile inf;
    std::string error;
    if (!inf.Load(fuzz::WriteScratchFile("driver.inf", {data, size}), &error))
        fuzz::Require(error.find("expand") != std::string::npos,
                      "a small INF is read unless it expands too far: " + error);

    std::vector<std::string> names = {"Version", "Manufacturer", "Strings", "SourceDisksFiles",
                                      "DestinationDirs"};
    if (!utf16) {
        for (std::size_t open = raw.find('['); open != std::string::npos; open = raw.find('[', open + 1)) {
            const std::size_t close = raw.find_first_of("]\n", open);
            if (close != std::string::npos && raw[close] == ']')
                names.push_back(raw.substr(open + 1, close - open - 1));
        }
    }
    for (const std::string& name : names) {
        const std::vector<drvinstall::InfLine>* lines = inf.FindSection(name);
        if (lines == nullptr) continue;
        for (const drvinstall::InfLine& line : *lines) {
            std::size_t bytes = line.strKey.size();
            for (const std::string& f : line.fields) bytes += f.size();
            fuzz::Require(bytes <= 5 * size + (64u << 10), "a line expands by at most the bound");
            std::string field;
            fuzz::Require(drvinstall::CInfFile::GetField(line, 0, field) && field == line.strKey,
                          "field 0 is the key");
            fuzz::Require(!drvinstall::CInfFile::GetField(line, line.fields.size() + 1, field),
                          "no field after the last");
            if (utf8 || utf16) {
                fuzz::Require(fuzz::IsUtf8(line.strKey), "keys are UTF-8");
                for (const std::string& f : line.fields) fuzz::Require(fuzz::IsUtf8(f), "fields are UTF-8");
            }
        }
    }
    return 0;
}

// pseudodict ENU.csv CODE OUT.csv: writes a dictionary for the language CODE
// with every key of the English one and each text as "[CODE] " + the English
// text, so that a test can tell at a glance which dictionary a window shows.
// The bytes stay as they are (both dictionaries are single-byte code pages).
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>

int main(int argc, char** argv) {
    if (argc != 4) {
        std::cerr << "usage: pseudodict ENU.csv CODE OUT.csv\n";
        return 2;
    }
    const std::string code = argv[2];
    std::ifstream in(argv[1], std::ios::binary);
    std::ofstream out(argv[3], std::ios::binary | std::ios::trunc);
    if (!in || !out) {
        std::cerr << "pseudodict: cannot open " << (in ? argv[3] : argv[1]) << "\n";
        return 1;
    }
    std::string line;
    if (!std::getline(in, line) || line.rfind("ID1,ENU", 0) != 0) {
        std::cerr << "pseudodict: " << argv[1] << " does not start with ID1,ENU\n";
        return 1;
    }
    out << "ID1," << code << line.substr(7) << "\n";
    const std::string mark = "[" + code + "] ";
    while (std::getline(in, line)) {
        // Key, comma, text: the text is marked inside its quotes when it has them.
        const std::size_t comma = line.find(',');
        if (comma == std::string::npos) {
            out << line << "\n";
            continue;
        }
        const std::size_t text = comma + 1;
        const bool quoted = text < line.size() && line[text] == '"';
        out << line.substr(0, text + (quoted ? 1 : 0)) << mark << line.substr(text + (quoted ? 1 : 0))
            << "\n";
    }
    return out.good() ? 0 : 1;
}

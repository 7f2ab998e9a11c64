// The pages of a print job's file: the page count of a PDF file, the pages of a PostScript file.
#ifndef QUENTA_TESTS_SUPPORT_PDF_PAGES_H
#define QUENTA_TESTS_SUPPORT_PDF_PAGES_H

#include <cstddef>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

// The page objects of the file ("/Type /Page", not the "/Type /Pages" tree).
inline std::size_t PdfPages(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    const std::string pdf((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::size_t pages = 0;
    for (std::size_t at = pdf.find("/Type /Page"); at != std::string::npos;
         at = pdf.find("/Type /Page", at + 1))
        if (pdf.compare(at, 12, "/Type /Pages") != 0) ++pages;
    return pages;
}

// The PostScript pages of a printout file, each from its "%%Page:" line on.
inline std::vector<std::string> PostScriptPages(const std::string& path) {
    std::ifstream in(path);
    std::vector<std::string> pages;
    for (std::string line; std::getline(in, line);) {
        if (line.starts_with("%%Page:")) pages.emplace_back();
        if (!pages.empty()) pages.back() += line + "\n";
    }
    return pages;
}

#endif

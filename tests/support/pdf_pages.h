// The page count of a PDF file that a print job wrote.
#ifndef QUENTA_TESTS_SUPPORT_PDF_PAGES_H
#define QUENTA_TESTS_SUPPORT_PDF_PAGES_H

#include <cstddef>
#include <fstream>
#include <iterator>
#include <string>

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

#endif

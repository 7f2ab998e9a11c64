// Fuzz target of the model application list. The table keeps its bounds
// (columns, rows, fields per row, characters per field) and every cell's
// text is one line.
#include <string>

#include "core/session/model_list.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const ModelListTable table = ParseModelListCsv(text);
    fuzz::Require(table.Columns.size() <= kModelListMaxColumns, "columns are bounded");
    fuzz::Require(table.Rows.size() <= kModelListMaxRows, "rows are bounded");
    const bool utf8 = fuzz::IsUtf8(text);
    std::size_t cells = 0;
    for (const auto& row : table.Rows) {
        fuzz::Require(row.size() <= table.Columns.size(), "a row has no more fields than columns");
        for (const std::string& field : row) {
            fuzz::Require(field.size() <= size, "a field comes from the input");
            if (utf8) {
                fuzz::Require(fuzz::IsUtf8(field), "a field of UTF-8 text is cut on a character");
                std::size_t chars = 0;
                for (char c : field) chars += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
                fuzz::Require(chars <= kModelListMaxFieldChars, "a field is cut to its characters");
            }
            const std::string cell = ModelListCellText(field);
            fuzz::Require(cell.find_first_of("\r\n") == std::string::npos, "a cell is one line");
            ++cells;
        }
    }
    fuzz::Require(cells <= 2 * size + 1, "no more cells than the input can hold");
    return 0;
}

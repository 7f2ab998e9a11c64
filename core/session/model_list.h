// The model application list: a CSV table of vehicle models, and the place of its window.
//
// Format: fields separated by commas; a field may be enclosed in double quotes, inside which
// commas and line breaks belong to the field and "" stands for one quote; a line break is CR, LF
// or CR LF. The first line is the header: its fields (at most 256) are the column titles, an empty
// title keeping its column. Every further line is one row of at most as many fields as there are
// columns (further fields are ignored); at most 65535 rows. A field is cut to 259 characters. The
// last line is read whether or not a line break ends it.
#ifndef QUENTA_CORE_SESSION_MODEL_LIST_H
#define QUENTA_CORE_SESSION_MODEL_LIST_H

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

inline constexpr std::size_t kModelListMaxColumns = 256;
inline constexpr std::size_t kModelListMaxRows = 65535;
inline constexpr std::size_t kModelListMaxFieldChars = 259;

struct ModelListTable {
    std::vector<std::string> Columns;
    std::vector<std::vector<std::string>> Rows;  // each at most Columns.size() fields
};

// Parses UTF-8 text.
ModelListTable ParseModelListCsv(std::string_view text);

// Reads the file in the code page of its language. False (the table left empty) when the file
// cannot be read, is larger than 32 MiB or is not text of that code page.
bool LoadModelListCsv(const std::string& path, std::uint32_t codePage, ModelListTable& table);

struct WindowBox {
    long long x = 0;
    long long y = 0;
    long long width = 0;
    long long height = 0;
    bool operator==(const WindowBox&) const = default;
};

// The model list window's place: the stored size (a value below 1 takes the template's), centred
// on the parent (without one, at the template's own place), moved fully onto the desktop: first
// left or up, then right or down, and last cut at the desktop's right and bottom edges.
WindowBox PlaceModelListWindow(long long storedWidth, long long storedHeight, const WindowBox& templateBox,
                               const WindowBox* parent, const WindowBox& desktop);

#endif

// A text list host that measures as the recording canvas does.
#ifndef QUENTA_TESTS_CONTROLS_TEXTLIST_MEASURING_TEXT_HOST_H
#define QUENTA_TESTS_CONTROLS_TEXTLIST_MEASURING_TEXT_HOST_H

#include <sstream>
#include <string>
#include <vector>

#include "controls/textlist/text_list_model.h"

// Measures as the recording canvas does, 8 pixels a character, and wraps
// greedily at spaces; a word wider than a line stands alone.
class MeasuringHost : public ITextListHost {
public:
    std::vector<std::string> WrapText(const std::string& text, std::int32_t width) override {
        std::vector<std::string> lines;
        std::string line;
        std::istringstream words(text);
        for (std::string word; words >> word;) {
            const std::string joined = line.empty() ? word : line + " " + word;
            if (!line.empty() && TextWidth(joined) > width) {
                lines.push_back(line);
                line = word;
            } else {
                line = joined;
            }
        }
        lines.push_back(line);
        return lines;
    }
    std::int32_t TextWidth(const std::string& text) override {
        ++Measured;
        return 8 * static_cast<std::int32_t>(text.size());
    }
    void Invalidate() override { ++Invalidated; }
    int Invalidated = 0;
    int Measured = 0;  // texts measured, wrapped ones line by line
};

#endif

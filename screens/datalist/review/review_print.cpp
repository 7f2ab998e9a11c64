#include "screens/datalist/review/review_print.h"

#include <cstring>
#include <utility>

const char* const kGraphColourValues[3] = {"GraphColor1", "GraphColor2", "GraphColor3"};

namespace {

void AddSetBlock(std::vector<PRINT_HEADER_LINE>& lines, CDataListReview& review, CDataListLogic& logic,
                 int set, bool oneSet, std::uint32_t colour, const BarLookup& lookup,
                 const DtcTextLookup& dtcText) {
    const CSampleHeader& header = logic.Header(set);
    lines.push_back({lookup("IDL_FILENAME"), review.SetName(set), colour});
    lines.push_back({lookup("IDL_RES_PRINT_PNO"), PartNumberText(header.m_Ident2), colour});
    lines.push_back({lookup("IDL_RES_PRINT_FRAMENO"), FrameNumberText(header.m_strFrameNumber), colour});
    for (PRINT_HEADER_LINE& l : VehicleInfoLinesOfText(header.m_strVehicleInfo)) {
        l.colour = colour;
        lines.push_back(std::move(l));
    }
    if (oneSet) lines.push_back({"", "", colour});
    if (logic.DtcCountPos() < 0) return;
    const SAMPLE_INFO* sample = logic.Cursor(set).GetSample();
    // The count text of the DTC bar, under the printed label instead of the bar's.
    const BarLookup countOnly = [&lookup](const char* key) {
        return std::strcmp(key, "IDL_RES_DL_NUMOFDTC") == 0 ? std::string() : lookup(key);
    };
    const std::string count =
        DtcCountText(countOnly, true, sample != nullptr, sample ? sample->nDtcCount : 0);
    lines.push_back({lookup("IDL_RES_PRINT_NUMOFDTC") + count, "", colour});
    for (int k = 0; k < 2; ++k) {
        if (sample == nullptr || sample->wDtc[k] == 0) continue;
        const char* key = DtcPrintCategoryKey(sample->bStatus[k]);
        if (key == nullptr) continue;
        const DTC_TEXT t = dtcText ? dtcText(sample->wDtc[k], sample->bStatus[k]) : DTC_TEXT{};
        lines.push_back({lookup(key), t.Code + t.Suffix + " " + t.Description, colour});
    }
}

}  // namespace

std::vector<PRINT_HEADER_LINE> BuildPrintHeaderLines(CDataListReview& review, CDataListLogic& logic,
                                                     bool firstPage, const std::string& title,
                                                     const std::tm& now, const std::string& systemName,
                                                     const BarLookup& lookup, const DtcTextLookup& dtcText) {
    if (!firstPage) return {};
    std::vector<PRINT_HEADER_LINE> lines = PrintHeaderHead(title, now, systemName, lookup);

    int present = 0;
    for (int set = 0; set < 3; ++set) present += review.IsSetPresent(set) ? 1 : 0;
    if (logic.IsGraphView() && present >= 2) {
        for (int set = 0; set < 3; ++set) {
            if (!review.IsSetPresent(set)) continue;
            const std::uint32_t colour = logic.Cursor(set).m_crColour;
            lines.push_back({"", "", colour});
            AddSetBlock(lines, review, logic, set, false, colour, lookup, dtcText);
        }
    } else {
        AddSetBlock(lines, review, logic, logic.CurrentSet(), true, 0xFFFFFFFF, lookup, dtcText);
    }
    return lines;
}

#include "core/ui/colour_dialog.h"

#include <wx/colordlg.h>

const std::uint32_t kInitialCustomColours[16] = {
    0x000000, 0x0000FF, 0x00FF00, 0x00FFFF, 0xFF0000, 0xFF00FF, 0xFFFF00, 0xFFFFFF,
    0xC0C0C0, 0x000080, 0x008000, 0x008080, 0x800000, 0x800080, 0x808000, 0x808080,
};

namespace {

wxColourData& SharedData() {
    static wxColourData data = [] {
        wxColourData d;
        for (int i = 0; i < 16; ++i) d.SetCustomColour(i, ColourFromRef(kInitialCustomColours[i]));
        return d;
    }();
    return data;
}

}  // namespace

wxColour ColourFromRef(std::uint32_t ref) {
    return wxColour(ref & 0xFF, (ref >> 8) & 0xFF, (ref >> 16) & 0xFF);
}

std::uint32_t RefFromColour(const wxColour& colour) {
    return colour.Red() | (std::uint32_t{colour.Green()} << 8) | (std::uint32_t{colour.Blue()} << 16);
}

std::uint32_t GetCustomColour(int index) {
    return RefFromColour(SharedData().GetCustomColour(index));
}

bool ChooseSetColour(wxWindow* parent, std::uint32_t& colour) {
    wxColourData& data = SharedData();
    data.SetColour(ColourFromRef(colour));
    data.SetChooseFull(false);
    wxColourDialog dialog(parent, &data);
    if (dialog.ShowModal() != wxID_OK) return false;
    // The table keeps what the user defined for the next call.
    data = dialog.GetColourData();
    colour = RefFromColour(data.GetColour());
    return true;
}

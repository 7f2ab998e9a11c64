// The colour dialog of the data sets, with one table of custom colours
// shared by every call for the program's run.
#ifndef QUENTA_CORE_UI_COLOUR_DIALOG_H
#define QUENTA_CORE_UI_COLOUR_DIALOG_H

#include <wx/wx.h>

#include <cstdint>

// The 16 custom colours the table starts with (COLORREF values 0x00BBGGRR).
extern const std::uint32_t kInitialCustomColours[16];

wxColour ColourFromRef(std::uint32_t ref);
std::uint32_t RefFromColour(const wxColour& colour);

// Shows the dialog with `colour` preselected; true on OK with the choice in `colour`.
bool ChooseSetColour(wxWindow* parent, std::uint32_t& colour);
// The shared custom colours as they stand.
std::uint32_t GetCustomColour(int index);

#endif

#include "core/ui/lamp_status_bar.h"

#include <wx/dcmemory.h>

#include "core/session/command_ids.h"
#include "core/ui/test_events.h"
#include "core/ui/test_hook.h"

namespace {

wxBitmap LampBitmap(const wxColour& fill) {
    wxBitmap bmp(16, 16);
    wxMemoryDC dc(bmp);
    // Mask colour of the lamp images.
    const wxColour mask(128, 0, 0);
    dc.SetBackground(wxBrush(mask));
    dc.Clear();
    dc.SetPen(*wxBLACK_PEN);
    dc.SetBrush(wxBrush(fill));
    dc.DrawEllipse(2, 2, 12, 12);
    dc.SelectObject(wxNullBitmap);
    bmp.SetMask(new wxMask(bmp, mask));
    return bmp;
}

// Paints the lamp's image. A static bitmap asks the toolkit for a new layout
// of the whole bar at every blink, and the bar then repaints all its panes.
class CLampWindow : public wxWindow {
public:
    CLampWindow(wxWindow* parent, const wxBitmap* images, const CLampState& lamp)
        : wxWindow(parent, wxID_ANY, wxDefaultPosition, wxSize(16, 16), wxBORDER_NONE),
          m_pImages(images),
          m_Lamp(lamp) {
        SetBackgroundStyle(wxBG_STYLE_SYSTEM);
        Bind(wxEVT_PAINT, [this](wxPaintEvent&) {
            wxPaintDC dc(this);
            dc.DrawBitmap(m_pImages[m_Lamp.LampImage], 0, 0, true);
        });
    }

private:
    const wxBitmap* m_pImages;
    const CLampState& m_Lamp;
};

}  // namespace

CLampStatusBar::CLampStatusBar(wxWindow* parent) : wxStatusBar(parent, ID_VIEW_STATUS_BAR) {
    m_Images[0] = LampBitmap(wxColour(0, 220, 0));
    m_Images[1] = LampBitmap(wxColour(0, 120, 0));
    m_Images[2] = LampBitmap(wxColour(160, 160, 160));
    const int widths[2] = {-1, 16 + 8};
    SetFieldsCount(2, widths);
    // A font and colours of its own spare the toolkit's style lookups at
    // every repaint, and so does leaving the background to the toolkit.
    SetFont(GetFont());
    SetOwnForegroundColour(GetForegroundColour());
    SetBackgroundStyle(wxBG_STYLE_SYSTEM);
    m_pLampWindow = new CLampWindow(this, m_Images, m_Lamp);
    Bind(wxEVT_SIZE, &CLampStatusBar::OnSize, this);
    PlaceLamp();
}

void CLampStatusBar::SetActive(bool active) {
    const bool was = m_Lamp.LampActive;
    const int image = m_Lamp.LampImage;
    m_Lamp.SetActive(active);
    if (was != m_Lamp.LampActive)
        testhook::Report(m_Lamp.LampActive ? testevent::kLampActive : testevent::kLampIdle);
    if (image != m_Lamp.LampImage) m_pLampWindow->Refresh(false);
}

void CLampStatusBar::PlaceLamp() {
    wxRect r;
    if (!GetFieldRect(1, r)) return;
    m_pLampWindow->SetSize(r.x + (r.width - 16) / 2, r.y + (r.height - 16) / 2, 16, 16);
}

void CLampStatusBar::OnSize(wxSizeEvent& event) {
    PlaceLamp();
    event.Skip();
}

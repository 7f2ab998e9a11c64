// The toolkit alone: a program that shows an empty frame and ends. The
// start-up benchmark runs it beside the real program as the floor that no
// window program on this machine can beat.
#include <wx/wx.h>

#include <cstdio>

#include "core/ui/test_events.h"

namespace {

class CBareApp : public wxApp {
public:
    bool OnInit() override {
        auto* frame = new wxFrame(nullptr, wxID_ANY, "bare", wxDefaultPosition, wxSize(900, 640));
        frame->Bind(wxEVT_PAINT, [frame](wxPaintEvent&) {
            wxPaintDC dc(frame);
            static bool first = true;
            if (!first) return;
            first = false;
            std::fputs((testevent::Line(testevent::kFramePainted) + "\n").c_str(), stderr);
            std::fflush(stderr);
            frame->CallAfter([frame] { frame->Close(); });
        });
        frame->Show();
        return true;
    }
};

}  // namespace

wxIMPLEMENT_APP(CBareApp);

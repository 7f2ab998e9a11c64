// The interface library's device set-up page, drawn inside the interface
// page of the option sheet from what the library describes.
#ifndef QUENTA_CORE_UI_DEVICE_SETUP_PAGE_H
#define QUENTA_CORE_UI_DEVICE_SETUP_PAGE_H

#include <wx/wx.h>

#include <string>

#include "core/comm/device_setup_library.h"

class CDeviceSetupPage : public wxPanel {
public:
    // The page of the library at `functionLibrary` (loaded a second time for
    // it, with its English labels), or nullptr when it has none.
    static CDeviceSetupPage* Create(wxWindow* parent, const std::string& functionLibrary);

    // The sheet's OK: the library saves the choice. Cancel: nothing is saved.
    void Ok();
    void Cancel();

private:
    explicit CDeviceSetupPage(wxWindow* parent);
    void Build();
    void OnPort(wxCommandEvent& event);
    void OnBaud(wxCommandEvent& event);
    void OnTest(wxCommandEvent& event);
    // The text of an editable port list becomes the library's selected entry.
    void TakeTypedPort();
    std::string PortSelection() const;

    CDeviceSetupLibrary m_Library;
    // The port list: a choice, or an editable list where the library takes a typed port.
    wxChoice* m_pPortList = nullptr;
    wxComboBox* m_pPortBox = nullptr;
    wxChoice* m_pBaudList = nullptr;
    wxStaticText* m_pTestReport = nullptr;
};

#endif  // QUENTA_CORE_UI_DEVICE_SETUP_PAGE_H

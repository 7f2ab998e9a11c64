// The option sheet and its interface page. The font, unit and language pages
// keep their places in the sheet.
#ifndef QUENTA_CORE_UI_OPTION_SHEET_H
#define QUENTA_CORE_UI_OPTION_SHEET_H

#include <wx/propdlg.h>
#include <wx/wx.h>

#include <memory>
#include <string>
#include <vector>

#include "core/session/manager_settings.h"

class CDeviceSetupPage;
class CPassThruLibrary;

class COptionSetupIFBox : public wxPanel {
public:
    static constexpr int kHelpContext = 10008;

    COptionSetupIFBox(wxWindow* parent, std::string vendorPath, std::string devicePath);
    ~COptionSetupIFBox() override;
    // The sheet's OK: false (after message 4205) when no interface is chosen.
    bool Apply();
    void Cancel();

    std::string VendorPath;
    std::string DevicePath;
    wxChoice* DeviceList = nullptr;

private:
    void OnSelect(wxCommandEvent& event);
    void OnHelp(wxHelpEvent& event);
    bool ShowDeviceSetupDialog(CPassThruLibrary* registration);
    std::vector<std::unique_ptr<CPassThruLibrary>> Registrations;
    CDeviceSetupPage* SetupPage = nullptr;  // the library's set-up page, a child of this page
    wxSizer* SetupSlot = nullptr;
};

class COptionSheet : public wxPropertySheetDialog {
public:
    COptionSheet(wxWindow* parent, const wxString& title);
    // Adds the four pages; returns the interface page.
    COptionSetupIFBox* BuildPages(const std::string& vendorPath, const std::string& devicePath);

private:
    void OnOk(wxCommandEvent& event);
    void OnCancel(wxCommandEvent& event);
    COptionSetupIFBox* InterfacePage = nullptr;
};

#endif

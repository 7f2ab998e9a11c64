// The option sheet and its interface page; the font, unit and language
// pages have their own files.
#ifndef QUENTA_CORE_UI_OPTION_SHEET_H
#define QUENTA_CORE_UI_OPTION_SHEET_H

#include <wx/propdlg.h>
#include <wx/wx.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "core/session/manager_settings.h"

class CDeviceSetupPage;
class CPassThruLibrary;
class COptionPageWnd;
class COptionSetupUnit;
class wxBookCtrlEvent;

class COptionSetupIFBox : public wxPanel {
public:
    static constexpr int kHelpContext = 10008;

    COptionSetupIFBox(wxWindow* parent, std::string vendorPath, std::string devicePath);
    ~COptionSetupIFBox() override;
    // The sheet's OK: false (after message 4205) when no interface is chosen.
    bool Apply();
    void Cancel();

    std::string m_strVendorPath;
    std::string m_strDevicePath;
    wxChoice* m_pDeviceList = nullptr;

private:
    void OnSelect(wxCommandEvent& event);
    void OnHelp(wxHelpEvent& event);
    bool ShowDeviceSetupDialog(CPassThruLibrary* registration);
    std::vector<std::unique_ptr<CPassThruLibrary>> m_Registrations;
    CDeviceSetupPage* m_pSetupPage = nullptr;  // the library's set-up page, a child of this page
    wxSizer* m_pSetupSlot = nullptr;
    std::vector<wxStaticText*> m_SetupLabels;  // port and baud rate, beside the set-up page's rows
};

class COptionSheet : public wxPropertySheetDialog {
public:
    COptionSheet(wxWindow* parent, const wxString& title);
    // Adds the four pages and sizes the sheet to them; returns the interface page.
    COptionSetupIFBox* BuildPages(const std::string& vendorPath, const std::string& devicePath,
                                  const VIEW_FONT& font, const std::array<UNIT_SETTING, 4>& units);
    // The unit page's table, taken by the manager after OK.
    const std::array<UNIT_SETTING, 4>& UnitTable() const;

private:
    void OnOk(wxCommandEvent& event);
    void OnCancel(wxCommandEvent& event);
    void OnPageChanged(wxBookCtrlEvent& event);
    COptionSetupIFBox* m_pInterfacePage = nullptr;
    COptionSetupUnit* m_pUnitPage = nullptr;
    std::vector<COptionPageWnd*> m_OtherPages;  // font, unit, language
};

#endif

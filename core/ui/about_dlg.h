// The about box: the program, the chosen interface library, every database module and every
// dictionary with their versions.
#ifndef QUENTA_CORE_UI_ABOUT_DLG_H
#define QUENTA_CORE_UI_ABOUT_DLG_H

#include <wx/listctrl.h>
#include <wx/wx.h>

#include <string>

class CAboutDlg : public wxDialog {
public:
    CAboutDlg(wxWindow* parent, std::string vendorPath, std::string devicePath);

private:
    void Build();

    wxListCtrl* m_pFileList = nullptr;
    std::string m_strVersionLine;
    std::string m_strVendorPath;
    std::string m_strDevicePath;
};

// Sizes every column of a report list to the wider of its header and its contents.
int SizeColumnsToContent(wxListCtrl* list);

#endif

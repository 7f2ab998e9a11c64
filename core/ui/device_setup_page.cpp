#include "core/ui/device_setup_page.h"

#include "core/text/dictionary.h"
#include "core/ui/test_events.h"
#include "core/ui/test_hook.h"

namespace {

std::string Selection(const wxItemContainerImmutable* list) {
    const int i = list->GetSelection();
    return i == wxNOT_FOUND ? std::string("none") : list->GetString(i).utf8_string();
}

}  // namespace

CDeviceSetupPage* CDeviceSetupPage::Create(wxWindow* parent, const std::string& functionLibrary) {
    auto* page = new CDeviceSetupPage(parent);
    // The page's rows stand beside the host's own labels, which are in the
    // user's language; the library's English labels are not drawn again.
    if (!page->m_Library.Open(functionLibrary, "ENU")) {
        page->Destroy();
        testhook::Report(testevent::kDeviceSetupPageNone);
        return nullptr;
    }
    page->Build();
    return page;
}

CDeviceSetupPage::CDeviceSetupPage(wxWindow* parent) : wxPanel(parent) {}

void CDeviceSetupPage::Build() {
    const ZEPH32_SETUP_PAGE& page = m_Library.Page();
    // A long device path must not widen the sheet.
    const int listWidth = ConvertDialogToPixels(wxSize(103, -1)).x;
    auto* rows = new wxBoxSizer(wxVERTICAL);
    wxControl* portControl = nullptr;
    wxItemContainer* portItems = nullptr;
    if (m_Library.CanTypePort()) {
        m_pPortBox = new wxComboBox(this, ZEPH32_SETUP_IDC_COMPORT, wxString(), wxDefaultPosition,
                                    wxDefaultSize, 0, nullptr, wxTE_PROCESS_ENTER);
        portControl = m_pPortBox;
        portItems = m_pPortBox;
    } else {
        m_pPortList = new wxChoice(this, ZEPH32_SETUP_IDC_COMPORT);
        portControl = m_pPortList;
        portItems = m_pPortList;
    }
    m_pBaudList = new wxChoice(this, ZEPH32_SETUP_IDC_BAUDRATE);
    std::string ports;
    for (unsigned long i = 0; i < page.PortCount; ++i) {
        portItems->Append(wxString::FromUTF8(page.PortNames[i]));
        ports += i ? "," : "";
        ports += page.PortNames[i];
    }
    std::string rates;
    for (unsigned long i = 0; i < page.BaudCount; ++i) {
        m_pBaudList->Append(wxString::FromUTF8(page.BaudTexts[i]));
        rates += i ? "," : "";
        rates += page.BaudTexts[i];
    }
    portItems->SetSelection(page.SelectedPort >= 0 ? static_cast<int>(page.SelectedPort) : wxNOT_FOUND);
    m_pBaudList->SetSelection(page.SelectedBaud >= 0 ? static_cast<int>(page.SelectedBaud) : wxNOT_FOUND);
    m_pBaudList->Enable(page.BaudEnabled != 0);
    for (wxControl* list : {portControl, static_cast<wxControl*>(m_pBaudList)}) {
        list->SetMinSize(wxSize(listWidth, -1));
        list->SetMaxSize(wxSize(listWidth, -1));
    }
    rows->Add(portControl, 0, wxEXPAND);
    rows->Add(m_pBaudList, 0, wxEXPAND | wxTOP, 8);
    if (m_Library.CanTest()) {
        auto* test = new wxButton(this, wxID_ANY, wxString::FromUTF8(LookupText("IDL_RES_DEVICE_TEST")));
        m_pTestReport = new wxStaticText(this, wxID_ANY, wxString());
        rows->Add(test, 0, wxTOP, 8);
        rows->Add(m_pTestReport, 0, wxEXPAND | wxTOP, 4);
        test->Bind(wxEVT_BUTTON, &CDeviceSetupPage::OnTest, this);
    }
    SetSizer(rows);
    if (m_pPortList) m_pPortList->Bind(wxEVT_CHOICE, &CDeviceSetupPage::OnPort, this);
    if (m_pPortBox) {
        m_pPortBox->Bind(wxEVT_COMBOBOX, &CDeviceSetupPage::OnPort, this);
        m_pPortBox->Bind(wxEVT_TEXT_ENTER, [this](wxCommandEvent&) { TakeTypedPort(); });
    }
    m_pBaudList->Bind(wxEVT_CHOICE, &CDeviceSetupPage::OnBaud, this);
    testhook::Report(testevent::DeviceSetupPage(ports, rates, PortSelection(), Selection(m_pBaudList),
                                                page.BaudEnabled != 0));
}

std::string CDeviceSetupPage::PortSelection() const {
    if (m_pPortBox) {
        const long i = m_Library.Page().SelectedPort;
        return i >= 0 ? std::string(m_Library.Page().PortNames[i]) : std::string("none");
    }
    return Selection(m_pPortList);
}

void CDeviceSetupPage::TakeTypedPort() {
    if (m_pPortBox == nullptr) return;
    const std::string typed = m_pPortBox->GetValue().utf8_string();
    if (typed.empty() || !m_Library.TypePort(typed)) return;
    m_pBaudList->Enable(m_Library.Page().BaudEnabled != 0);
}

void CDeviceSetupPage::OnPort(wxCommandEvent&) {
    const int i = m_pPortList ? m_pPortList->GetSelection() : m_pPortBox->GetSelection();
    m_Library.SelectPort(i == wxNOT_FOUND ? -1 : i);
    m_pBaudList->Enable(m_Library.Page().BaudEnabled != 0);
}

void CDeviceSetupPage::OnBaud(wxCommandEvent&) {
    const int i = m_pBaudList->GetSelection();
    m_Library.SelectBaud(i == wxNOT_FOUND ? -1 : i);
}

void CDeviceSetupPage::OnTest(wxCommandEvent&) {
    std::string report;
    long status = 0;
    TakeTypedPort();
    {
        // The library opens the adapter and asks it: a few seconds at most.
        wxBusyCursor busy;
        status = m_Library.Test(report);
    }
    m_pTestReport->SetLabel(wxString::FromUTF8(report));
    m_pTestReport->Wrap(GetClientSize().x > 0 ? GetClientSize().x : -1);
    GetParent()->Layout();
    testhook::Report(testevent::DeviceSetupTested(status, report));
}

void CDeviceSetupPage::Ok() {
    TakeTypedPort();
    const long status = m_Library.Ok();
    testhook::Report(testevent::DeviceSetupSaved(PortSelection(), Selection(m_pBaudList), status));
}

void CDeviceSetupPage::Cancel() {
    m_Library.Cancel();
    testhook::Report(testevent::kDeviceSetupCancelled);
}

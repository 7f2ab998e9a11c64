#include "core/ui/option_sheet.h"

#include <wx/bookctrl.h>

#include <algorithm>

#include "core/comm/pass_thru_library.h"
#include "core/comm/result_code.h"
#include "core/session/interface_choice.h"
#include "core/text/dictionary.h"
#include "core/ui/device_setup_page.h"
#include "core/ui/font_page.h"
#include "core/ui/language_page.h"
#include "core/ui/quenta_app.h"
#include "core/ui/test_events.h"
#include "core/ui/test_hook.h"
#include "core/ui/unit_page.h"
#include "platform/settings_store.h"

namespace {

wxString Text(const char* key) {
    return wxString::FromUTF8(LookupText(key));
}

}  // namespace

COptionSetupIFBox::COptionSetupIFBox(wxWindow* parent, std::string vendorPath, std::string devicePath)
    : wxPanel(parent), m_strVendorPath(std::move(vendorPath)), m_strDevicePath(std::move(devicePath)) {
    auto* sizer = new wxFlexGridSizer(2, 8, 8);
    // The device list carries the choice. The interface library's set-up
    // page takes its place when it is shown; without it (the stored device is
    // gone, or the library has no page) the list is the only way to choose.
    auto* listLabel = new wxStaticText(this, 1086, Text("IDL_RES_IFBOX_DEVICE"));
    m_pDeviceList = new wxChoice(this, 1007);
    // The page's own labels stand beside the rows of the set-up page.
    auto* labels = new wxBoxSizer(wxVERTICAL);
    for (const auto& [id, key] : {std::pair{1126, "IDL_RES_PORT"}, std::pair{1127, "IDL_RES_BAUDRATE"}}) {
        auto* row = new wxBoxSizer(wxHORIZONTAL);
        row->SetMinSize(wxSize(-1, m_pDeviceList->GetBestSize().y));
        auto* label = new wxStaticText(this, id, Text(key));
        label->Hide();
        m_SetupLabels.push_back(label);
        row->Add(label, 0, wxALIGN_CENTER_VERTICAL);
        labels->Add(row, 0, id == 1126 ? 0 : wxTOP, 8);
    }
    m_pSetupSlot = new wxBoxSizer(wxVERTICAL);
    sizer->Add(labels);
    sizer->Add(m_pSetupSlot);
    sizer->Add(listLabel, 0, wxALIGN_CENTER_VERTICAL);
    sizer->Add(m_pDeviceList, 0, wxEXPAND);
    SetSizer(sizer);

    std::vector<RegistrationPaths> paths = ListRegistrationPaths(platform::CSettingsStore::Machine());
    std::vector<RegistrationPaths> kept;
    for (const RegistrationPaths& p : paths) {
        auto lib = std::make_unique<CPassThruLibrary>();
        if (!lib->ReadRegistry(p.VendorPath, p.DevicePath)) continue;
        m_pDeviceList->Append(wxString::FromUTF8(lib->DeviceName()), lib.get());
        m_Registrations.push_back(std::move(lib));
        kept.push_back(p);
    }
    const int selected = FindRegistrationIndex(kept, m_strVendorPath, m_strDevicePath);
    bool embedded = false;
    if (selected >= 0) {
        m_pDeviceList->SetSelection(selected);
        embedded = ShowDeviceSetupDialog(m_Registrations[selected].get());
    }
    listLabel->Show(!embedded);
    m_pDeviceList->Show(!embedded);
    testhook::Report(testevent::InterfaceList(embedded, m_Registrations.size(), selected));
    m_pDeviceList->Bind(wxEVT_CHOICE, &COptionSetupIFBox::OnSelect, this);
    Bind(wxEVT_HELP, &COptionSetupIFBox::OnHelp, this);
}

COptionSetupIFBox::~COptionSetupIFBox() = default;

bool COptionSetupIFBox::ShowDeviceSetupDialog(CPassThruLibrary* registration) {
    if (m_pSetupPage) m_pSetupPage->Destroy();
    m_pSetupPage = registration ? CDeviceSetupPage::Create(this, registration->FunctionLibrary()) : nullptr;
    if (m_pSetupPage) m_pSetupSlot->Add(m_pSetupPage);
    // The labels name the set-up page's rows: without the page they label nothing.
    for (wxStaticText* label : m_SetupLabels) label->Show(m_pSetupPage != nullptr);
    Layout();
    // A page chosen in the list arrives after the sheet was sized: grow it to fit.
    if (wxWindow* sheet = wxGetTopLevelParent(this); sheet && sheet->IsShown()) {
        for (wxWindow* w = this; w != sheet; w = w->GetParent()) w->InvalidateBestSize();
        const wxSize best = sheet->GetBestSize();
        const wxSize now = sheet->GetSize();
        if (best.x > now.x || best.y > now.y) {
            sheet->SetSize(wxSize(std::max(best.x, now.x), std::max(best.y, now.y)));
            sheet->CentreOnParent();
        }
        sheet->Layout();
    }
    return m_pSetupPage != nullptr;
}

void COptionSetupIFBox::OnSelect(wxCommandEvent&) {
    const int i = m_pDeviceList->GetSelection();
    ShowDeviceSetupDialog(i == wxNOT_FOUND ? nullptr
                                           : static_cast<CPassThruLibrary*>(m_pDeviceList->GetClientData(i)));
}

void COptionSetupIFBox::OnHelp(wxHelpEvent&) {
    wxGetApp().WinHelp(kHelpContext, HH_HELP_CONTEXT);
}

bool COptionSetupIFBox::Apply() {
    const int i = m_pDeviceList->GetSelection();
    auto* registration =
        i == wxNOT_FOUND ? nullptr : static_cast<CPassThruLibrary*>(m_pDeviceList->GetClientData(i));
    if (!registration) {
        ShowMessage(LookupText(ResultMessageKey(kMsgNoInterfaceChosen)), 0);
        return false;
    }
    if (m_pSetupPage) m_pSetupPage->Ok();
    m_strVendorPath = registration->VendorKey();
    m_strDevicePath = registration->DeviceKey();
    return true;
}

void COptionSetupIFBox::Cancel() {
    if (m_pSetupPage) m_pSetupPage->Cancel();
}

COptionSheet::COptionSheet(wxWindow* parent, const wxString& title) {
    Create(parent, wxID_ANY, title, wxDefaultPosition, wxDefaultSize,
           wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER);
    CreateButtons(wxOK | wxCANCEL);
    Bind(wxEVT_BUTTON, &COptionSheet::OnOk, this, wxID_OK);
    Bind(wxEVT_BUTTON, &COptionSheet::OnCancel, this, wxID_CANCEL);
}

COptionSetupIFBox* COptionSheet::BuildPages(const std::string& vendorPath, const std::string& devicePath,
                                            const VIEW_FONT& font, const std::array<UNIT_SETTING, 4>& units) {
    wxBookCtrlBase* book = GetBookCtrl();
    m_pInterfacePage = new COptionSetupIFBox(book, vendorPath, devicePath);
    book->AddPage(m_pInterfacePage, Text("IDL_RES_IFBOX_TITLE"), true);
    m_pUnitPage = new COptionSetupUnit(book, units);
    m_OtherPages = {new COptionSetupFont(book, font), m_pUnitPage, new COptionSetupLanguage(book)};
    book->AddPage(m_OtherPages[0], Text("IDL_RES_FONT_TITLE"));
    book->AddPage(m_OtherPages[1], Text("IDL_RES_UNIT_TITLE"));
    book->AddPage(m_OtherPages[2], Text("IDL_RES_LANGUAGE_TITLE"));
    book->Bind(wxEVT_BOOKCTRL_PAGE_CHANGED, &COptionSheet::OnPageChanged, this);
    // Sized from the pages' texts; never smaller than that, larger at will.
    LayoutDialog();
    SetMinSize(GetSize());
    testhook::Report(testevent::OptionSheet(GetSize().x, GetSize().y, HasFlag(wxRESIZE_BORDER)));
    return m_pInterfacePage;
}

const std::array<UNIT_SETTING, 4>& COptionSheet::UnitTable() const {
    return m_pUnitPage->Units();
}

void COptionSheet::OnPageChanged(wxBookCtrlEvent& event) {
    event.Skip();
    wxWindow* shown = GetBookCtrl()->GetCurrentPage();
    for (COptionPageWnd* page : m_OtherPages)
        if (page == shown) page->MarkShown();
}

void COptionSheet::OnOk(wxCommandEvent&) {
    if (m_pInterfacePage && !m_pInterfacePage->Apply()) return;
    // A page that refuses keeps the sheet open on it.
    for (std::size_t i = 0; i < m_OtherPages.size(); ++i) {
        if (m_OtherPages[i]->Apply()) continue;
        GetBookCtrl()->SetSelection(i + 1);
        return;
    }
    EndModal(wxID_OK);
}

void COptionSheet::OnCancel(wxCommandEvent&) {
    if (m_pInterfacePage) m_pInterfacePage->Cancel();
    EndModal(wxID_CANCEL);
}

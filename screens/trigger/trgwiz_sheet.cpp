/*
 * Runs the trigger wizard: a sheet that steers the buttons and page order, and the pages for
 * trigger type, DTCs, data items and post-trigger samples. The sheet's m_nTriggerType is the
 * shared state: the type page writes it, and each page's GetNext and GetPrev read it through
 * TrgwizStep to find their neighbour. The DTC and data pages tick the m_EditTrigger records of
 * vectors handed in by pointer, while the last page keeps its numbers in a CPostSamplingValues.
 * Pages must be added in the order of their index before Run, because GetPage uses that index as
 * the position in the page vector.
 */
#include "screens/trigger/trgwiz_sheet.h"

#include "core/items/item_text.h"
#include "core/text/text_format.h"
#include "core/ui/quenta_app.h"
#include "core/ui/test_events.h"
#include "core/ui/test_hook.h"
#include "screens/trigger/trg_info_dlg.h"
#include "screens/trigger/trg_setup_dlg.h"

namespace {

// The looked-up text is decoded as UTF-8 explicitly; a plain wxString construction would go
// through the encoding of the current locale.
wxString Text(const char* key) {
    return wxString::FromUTF8(ItemText(key));
}

// The string in expected names the conversions that the arguments fill, so "%d%d" goes with two
// numbers in that order.
wxString Formatted(const char* key, const char* expected, std::initializer_list<FormatArg> args) {
    return wxString::FromUTF8(FormatText(ItemText(key), expected, args));
}

// The size is given in character cells so that it follows the font. The sort argument is a list
// style flag, and 0 keeps the rows in insertion order.
wxListCtrl* MakeCheckList(wxWindow* parent, int id, long sort) {
    auto* list = new wxListCtrl(parent, id, wxDefaultPosition,
                                wxSize(parent->GetCharWidth() * 86, parent->GetCharHeight() * 14),
                                wxLC_REPORT | wxLC_SINGLE_SEL | sort);
    // Has to come before the first CheckItem call, which needs the check boxes to exist.
    list->EnableCheckBoxes(true);
    return list;
}

// Sets the focus state along with the selection, because ToggleCheckOnSpace acts on the focused
// row. An empty list is left alone.
void SelectFirstRow(wxListCtrl* list) {
    if (list->GetItemCount() == 0) return;
    list->SetItemState(0, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                       wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
}

// Space ticks or unticks the focused row, as on a check-box list view.
void ToggleCheckOnSpace(wxListEvent& event) {
    auto* list = dynamic_cast<wxListCtrl*>(event.GetEventObject());
    // Without a focused row, or with an event from another kind of control, the row becomes -1 and
    // the key is passed on.
    const long row = list ? list->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_FOCUSED) : -1;
    if (event.GetKeyCode() != WXK_SPACE || row < 0) {
        event.Skip();
        return;
    }
    // CheckItem raises the checked or unchecked event itself, so a toggle by key reaches the
    // page's OnCheck just like a click.
    list->CheckItem(row, !list->IsItemChecked(row));
}

}  // namespace

// --- Sheet --------------------------------------------------------------

CTrgwizSheet::CTrgwizSheet(wxWindow* parent) {
    // wxWizard builds its buttons inside Create, so the help style must be set first; that is why
    // the window is created in two steps.
    SetExtraStyle(wxWIZARD_EX_HELPBUTTON);
    Create(parent, wxID_ANY, "Trigger");
    Bind(wxEVT_WIZARD_PAGE_CHANGED, &CTrgwizSheet::OnPageChanged, this);
    Bind(wxEVT_WIZARD_HELP, &CTrgwizSheet::OnHelpButton, this);
    Bind(wxEVT_HELP, [this](wxHelpEvent&) {
        // With no page on show the cast yields null and the help request does nothing.
        if (auto* page = dynamic_cast<CTrgwizPage*>(GetCurrentPage()))
            wxGetApp().WinHelp(page->GetHelpContext(), HH_HELP_CONTEXT);
    });
}

// Adds each page to the sizer by itself, so that the wizard is sized for all of them; following
// GetNext from the first page would reach only those that suit the current type.
void CTrgwizSheet::AddPage(CTrgwizPage* page) {
    m_Pages.push_back(page);
    GetPageAreaSizer()->Add(page);
}

// An index outside the vector, such as the -1 that TrgwizStep returns at either end, gives null,
// which tells wxWizard that there is no further page.
CTrgwizPage* CTrgwizSheet::GetPage(int index) const {
    return index >= 0 && static_cast<std::size_t>(index) < m_Pages.size()
               ? m_Pages[static_cast<std::size_t>(index)]
               : nullptr;
}

// Next and Finish are one button in wxWizard, so the flags decide both its state and its label.
// Back with Finish (1 + 4 = 5) enables both buttons and shows Finish; Back alone (1) greys the
// forward button under its Next label.
void CTrgwizSheet::SetWizardButtons(std::uint32_t flags) {
    if (wxWindow* back = FindWindow(wxID_BACKWARD)) back->Enable((flags & TRGWIZ_BACK) != 0);
    if (wxWindow* next = FindWindow(wxID_FORWARD)) {
        next->Enable((flags & (TRGWIZ_NEXT | TRGWIZ_FINISH)) != 0);
        const wxString label = (flags & TRGWIZ_FINISH) ? _("&Finish") : _("&Next >");
        if (next->GetLabel() != label) next->SetLabel(label);
    }
}

bool CTrgwizSheet::Run() {
    // Calling front on an empty vector is undefined, so a sheet without pages counts as not
    // finished.
    if (m_Pages.empty()) return false;
    return RunWizard(m_Pages.front());
}

void CTrgwizSheet::OnPageChanged(wxWizardEvent& event) {
    event.Skip();
    // After the wizard has set its own buttons for the new page.
    CallAfter([this] {
        // The page is looked up when the deferred call runs, so it is the one current by then that
        // gets activated.
        if (auto* page = dynamic_cast<CTrgwizPage*>(GetCurrentPage())) page->OnSetActive();
    });
}

void CTrgwizSheet::OnHelpButton(wxWizardEvent& event) {
    if (auto* page = dynamic_cast<CTrgwizPage*>(event.GetPage()))
        wxGetApp().WinHelp(page->GetHelpContext(), HH_HELP_CONTEXT);
}

CTrgwizPage::CTrgwizPage(CTrgwizSheet* sheet, int index, std::uint32_t helpContext)
    : wxWizardPage(sheet), m_pSheet(sheet), m_nIndex(index), m_nHelpContext(helpContext) {
    m_pSheet->SetTitle(Text("IDL_RES_SETUP_TRG_TITLE"));
}

// Worked out afresh on each call, so a changed trigger type alters the path at once. With a data
// trigger the type page leads straight to the data page, past the DTC page.
wxWizardPage* CTrgwizPage::GetNext() const {
    return m_pSheet->GetPage(TrgwizStep(m_nIndex, m_pSheet->m_nTriggerType, 1));
}

wxWizardPage* CTrgwizPage::GetPrev() const {
    return m_pSheet->GetPage(TrgwizStep(m_nIndex, m_pSheet->m_nTriggerType, -1));
}

// --- Type page ----------------------------------------------------------

CTrgwizSelectType::CTrgwizSelectType(CTrgwizSheet* sheet, std::uint32_t type)
    : CTrgwizPage(sheet, kTrgwizTypePage, kHelpTrgwizType) {
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(new wxStaticText(this, 1121, Text("IDL_RES_TRG_TYPE")), 0, wxALL, 6);
    // The loop counter is the trigger type value itself, and GetType relies on that. The group
    // style on the first button alone joins all five into one exclusive group.
    for (int t = 0; t < 5; ++t) {
        auto* radio = new wxRadioButton(this, kTrgwizTypeRadios[t], Text(kTrgwizTypeKeys[t]),
                                        wxDefaultPosition, wxDefaultSize, t == 0 ? wxRB_GROUP : 0);
        sizer->Add(radio, 0, wxLEFT | wxRIGHT | wxTOP, 6);
        radio->Bind(wxEVT_RADIOBUTTON, &CTrgwizSelectType::OnRadio, this);
        m_Radios.push_back(radio);
    }
    SetSizer(sizer);
    // SetValue raises no radio event, so the type in the sheet is written by hand on the next
    // line. A type of 5 or more falls back to the first button.
    m_Radios[type < 5 ? type : 0]->SetValue(true);
    m_pSheet->m_nTriggerType = GetType();
}

std::uint32_t CTrgwizSelectType::GetType() const {
    for (std::size_t t = 0; t < m_Radios.size(); ++t)
        if (m_Radios[t]->GetValue()) return static_cast<std::uint32_t>(t);
    return TRIGGER_TYPE_NONE;
}

void CTrgwizSelectType::OnSetActive() {
    testhook::Report(testevent::kTriggerWizardPageType);
    m_pSheet->SetWizardButtons(TrgwizButtons(kTrgwizTypePage, GetType(), false));
    m_Radios[GetType()]->SetFocus();
}

// The wizard calls this before it asks GetNext, so the path is chosen from the type ticked last.
bool CTrgwizSelectType::TransferDataFromWindow() {
    m_pSheet->m_nTriggerType = GetType();
    return true;
}

void CTrgwizSelectType::OnRadio(wxCommandEvent&) {
    // The later pages and the Next/Finish choice follow the radio at once.
    m_pSheet->m_nTriggerType = GetType();
    m_pSheet->SetWizardButtons(TrgwizButtons(kTrgwizTypePage, GetType(), false));
}

// --- DTC page -----------------------------------------------------------

CTrgwizSelectDtc::CTrgwizSelectDtc(CTrgwizSheet* sheet, std::vector<CCtrlDtcRecord>* dtcs)
    : CTrgwizPage(sheet, kTrgwizDtcPage, kHelpTrgwizDtc), m_pDtcs(dtcs) {
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(new wxStaticText(this, 1120, Text("IDL_RES_TRG_DIAGCODE")), 0, wxALL, 6);
    m_pList = MakeCheckList(this, 1030, wxLC_SORT_ASCENDING);
    sizer->Add(m_pList, 1, wxEXPAND | wxALL, 6);
    SetSizer(sizer);
    AddDtcTriggerColumns(m_pList);
    if (m_pDtcs != nullptr) {
        for (std::size_t i = 0; i < m_pDtcs->size(); ++i) {
            const CCtrlDtcRecord& dtc = (*m_pDtcs)[i];
            // The list sorts itself, so the new row can land elsewhere than at the requested end;
            // the returned row must be used from here on.
            const long row = m_pList->InsertItem(m_pList->GetItemCount(),
                                                 wxString::FromUTF8(DtcTriggerCodeText(dtc.m_wDtcCode)));
            m_pList->SetItem(row, 1, wxString::FromUTF8(dtc.m_szText));
            // Rows and records differ in order after sorting, so each row carries the index of its
            // record for OnCheck.
            m_pList->SetItemData(row, static_cast<long>(i));
            m_pList->CheckItem(row, dtc.m_EditTrigger.m_nEnabled != 0);
        }
    }
    SelectFirstRow(m_pList);
    m_pList->Bind(wxEVT_LIST_ITEM_CHECKED, &CTrgwizSelectDtc::OnCheck, this);
    m_pList->Bind(wxEVT_LIST_ITEM_UNCHECKED, &CTrgwizSelectDtc::OnCheck, this);
    m_pList->Bind(wxEVT_LIST_KEY_DOWN, &ToggleCheckOnSpace);
    m_bFilling = false;
}

// Writes the tick straight into the edit record of the row's DTC. An index past the vector is
// ignored.
void CTrgwizSelectDtc::OnCheck(wxListEvent& event) {
    const auto index = static_cast<std::size_t>(m_pList->GetItemData(event.GetIndex()));
    if (m_bFilling || m_pDtcs == nullptr || index >= m_pDtcs->size()) return;
    TickDtcTrigger((*m_pDtcs)[index], event.GetEventType() == wxEVT_LIST_ITEM_CHECKED);
    UpdateButtons();
}

// Next stays disabled until at least one DTC is ticked; a null vector counts as none.
void CTrgwizSelectDtc::UpdateButtons() {
    m_pSheet->SetWizardButtons(
        TrgwizButtons(kTrgwizDtcPage, TRIGGER_TYPE_DTC, m_pDtcs != nullptr && AnyEditedDtcTrigger(*m_pDtcs)));
}

void CTrgwizSelectDtc::OnSetActive() {
    testhook::Report(testevent::kTriggerWizardPageDtc);
    // Sizing waits until the page is first shown, when the list has its laid-out width. It happens
    // once, so columns dragged by the user stay as they are when the page is visited again.
    if (!m_bSized) {
        SizeDtcTriggerColumns(m_pList);
        m_bSized = true;
    }
    UpdateButtons();
    m_pList->SetFocus();
}

// --- Data page ----------------------------------------------------------

CTrgwizSelectData::CTrgwizSelectData(CTrgwizSheet* sheet, std::vector<CCtrlDataListItem>* items,
                                     std::uint32_t availableItems, std::uint32_t functionId)
    : CTrgwizPage(sheet, kTrgwizDataPage, kHelpTrgwizData), m_pItems(items) {
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(new wxStaticText(this, 1112, Text("IDL_RES_SELECT_TRG_SOURCE")), 0, wxALL, 6);
    m_pList = MakeCheckList(this, 1031, 0);
    sizer->Add(m_pList, 1, wxEXPAND | wxALL, 6);
    SetSizer(sizer);
    AddDataTriggerColumns(m_pList);
    // With null items m_Rows stays empty, and the loop below never dereferences the pointer.
    if (m_pItems != nullptr) m_Rows = DataPageRows(*m_pItems, availableItems, functionId);
    for (int index : m_Rows) {
        const CCtrlDataListItem& item = (*m_pItems)[static_cast<std::size_t>(index)];
        const long row = m_pList->InsertItem(m_pList->GetItemCount(), wxString::FromUTF8(item.m_szName));
        // FillRow finds the item through this index, so it must be set before that call.
        m_pList->SetItemData(row, index);
        m_pList->CheckItem(row, item.m_EditTrigger.m_nEnabled != 0);
        FillRow(static_cast<int>(row));
    }
    SelectFirstRow(m_pList);
    m_pList->Bind(wxEVT_LIST_ITEM_CHECKED, &CTrgwizSelectData::OnCheck, this);
    m_pList->Bind(wxEVT_LIST_ITEM_UNCHECKED, &CTrgwizSelectData::OnCheck, this);
    m_pList->Bind(wxEVT_LIST_KEY_DOWN, &ToggleCheckOnSpace);
    m_bFilling = false;
}

void CTrgwizSelectData::FillRow(int row) {
    const auto index = static_cast<std::size_t>(m_pList->GetItemData(row));
    if (m_pItems == nullptr || index >= m_pItems->size()) return;
    const CCtrlDataListItem& item = (*m_pItems)[index];
    SetDataTriggerRow(m_pList, row, item, item.m_EditTrigger);
}

// Ticking runs the set-up dialog and holds only when that is confirmed. Unticking clears just the
// enabled flag and keeps the level and slope in the edit record.
void CTrgwizSelectData::Tick(long row, bool ticked) {
    const auto index = static_cast<std::size_t>(m_pList->GetItemData(row));
    if (m_pItems == nullptr || index >= m_pItems->size()) return;
    CCtrlDataListItem& item = (*m_pItems)[index];
    if (ticked && !RunTriggerSetup(item, m_pSheet)) {
        // Cancelled: the tick is refused.
        m_bFilling = true;
        m_pList->CheckItem(row, false);
        m_bFilling = false;
    } else if (!ticked) {
        item.m_EditTrigger.m_nEnabled = 0;
    }
    FillRow(static_cast<int>(row));
    UpdateButtons();
}

void CTrgwizSelectData::OnCheck(wxListEvent& event) {
    if (m_bFilling) return;
    // Row and state are copied out because the event no longer exists when the deferred call runs.
    const long row = event.GetIndex();
    const bool ticked = event.GetEventType() == wxEVT_LIST_ITEM_CHECKED;
    // The set-up dialog is modal: open it once the list has finished its click.
    CallAfter([this, row, ticked] { Tick(row, ticked); });
}

// Only the rows on show count, so an enabled trigger on an item that is not listed cannot unlock
// Next.
void CTrgwizSelectData::UpdateButtons() {
    m_pSheet->SetWizardButtons(TrgwizButtons(kTrgwizDataPage, TRIGGER_TYPE_DATA,
                                             m_pItems != nullptr && AnyEditedDataTrigger(*m_pItems, m_Rows)));
}

void CTrgwizSelectData::OnSetActive() {
    testhook::Report(testevent::kTriggerWizardPageData);
    if (!m_bSized) {
        SizeDataTriggerColumns(m_pList);
        m_bSized = true;
    }
    UpdateButtons();
    m_pList->SetFocus();
}

// --- Post-sampling page -------------------------------------------------

CTrgwizPostSampling::CTrgwizPostSampling(CTrgwizSheet* sheet, std::uint32_t count, std::uint32_t capacity,
                                         std::uint32_t division, std::uint32_t maxDivision)
    : CTrgwizPage(sheet, kTrgwizPostPage, kHelpTrgwizPost), m_Values(count, capacity, division, maxDivision) {
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(new wxStaticText(this, 1117, Text("IDL_RES_SETUP_TRG")), 0, wxALL, 6);
    auto* grid = new wxFlexGridSizer(4, wxSize(6, 6));
    // The edit and spin pointers are passed by reference, so each call fills the two members for
    // its row.
    auto addRow = [&](int labelId, const char* labelKey, int editId, int spinId, wxTextCtrl*& edit,
                      wxSpinButton*& spin, const wxString& range) {
        grid->Add(new wxStaticText(this, labelId, Text(labelKey)), 0, wxALIGN_CENTER_VERTICAL);
        auto* box = new wxBoxSizer(wxHORIZONTAL);
        edit = new wxTextCtrl(this, editId, wxEmptyString, wxDefaultPosition, wxDefaultSize, wxTE_RIGHT);
        edit->SetMinSize(wxSize(GetCharWidth() * 14, -1));
        box->Add(edit, 1, wxALIGN_CENTER_VERTICAL);
        spin =
            new wxSpinButton(this, spinId, wxDefaultPosition, wxDefaultSize, wxSP_VERTICAL | wxSP_ARROW_KEYS);
        // The arrows only deliver steps; the value itself lives in m_Values. Starting at 0 within
        // a range on both sides leaves room for a step either way.
        spin->SetRange(-1000, 1000);
        spin->SetValue(0);
        box->Add(spin, 0, wxALIGN_CENTER_VERTICAL | wxLEFT, 2);
        grid->Add(box, 0, wxEXPAND);
        grid->Add(new wxStaticText(this, wxID_ANY, range), 0, wxALIGN_CENTER_VERTICAL);
        // Fills the fourth grid column, so that the next label starts a new row.
        grid->AddSpacer(0);
        edit->Bind(wxEVT_KILL_FOCUS, &CTrgwizPostSampling::OnKillFocus, this);
        spin->Bind(wxEVT_SPIN_UP, &CTrgwizPostSampling::OnSpin, this);
        spin->Bind(wxEVT_SPIN_DOWN, &CTrgwizPostSampling::OnSpin, this);
    };
    addRow(1118, "IDL_RES_TRG_SAMPLE", 1053, 1055, m_pCount, m_pCountSpin,
           Formatted("IDL_RES_FRM_RANGE_POSTSAMPLING", "%d%d", {1, m_Values.MaxCount()}));
    addRow(1119, "IDL_RES_TRG_DOT", 1054, 1056, m_pDivision, m_pDivisionSpin,
           Formatted("IDL_RES_FRM_RANGE_DIV", "%d%d", {0, m_Values.MaxDivision()}));
    sizer->Add(grid, 0, wxALL, 6);
    SetSizer(sizer);
    ShowValues();
}

// Rewrites both edits from the accepted values, which also puts the last good number back over
// refused text. ChangeValue sends no text event, unlike SetValue.
void CTrgwizPostSampling::ShowValues() {
    m_pCount->ChangeValue(Formatted("IDL_RES_FRM_POSTSAMPLING", "%d", {m_Values.Count()}));
    m_pDivision->ChangeValue(Formatted("IDL_RES_FRM_DIV", "%d", {m_Values.Division()}));
}

// The edits show the number inside a localised template, so its fixed text is stripped before
// parsing.
void CTrgwizPostSampling::AcceptTyped() {
    std::string text;
    if (TakeTypedText(m_pCount, text))
        m_Values.TypeCount(StripFormatAffixes(text, ItemText("IDL_RES_FRM_POSTSAMPLING")));
    if (TakeTypedText(m_pDivision, text))
        m_Values.TypeDivision(StripFormatAffixes(text, ItemText("IDL_RES_FRM_DIV")));
    ShowValues();
}

void CTrgwizPostSampling::OnKillFocus(wxFocusEvent& event) {
    // Focus events must be passed on, or the native edit control does not handle losing the focus
    // properly.
    event.Skip();
    AcceptTyped();
}

void CTrgwizPostSampling::OnSpin(wxSpinEvent& event) {
    // Taken first so that the step starts from what was typed: 50 typed and one step up gives 51,
    // if the maximum allows it.
    AcceptTyped();
    const bool count = event.GetEventObject() == m_pCountSpin;
    const int delta = TakeSpinStep(event);
    if (count) {
        m_Values.SpinCount(delta);
    } else {
        m_Values.SpinDivision(delta);
    }
    ShowValues();
}

// Never holds the user on the page: refused text has already been replaced by the last good value.
bool CTrgwizPostSampling::TransferDataFromWindow() {
    AcceptTyped();
    return true;
}

void CTrgwizPostSampling::OnSetActive() {
    testhook::Report(testevent::kTriggerWizardPagePostSampling);
    m_pSheet->SetWizardButtons(TrgwizButtons(kTrgwizPostPage, m_pSheet->m_nTriggerType, false));
    m_pCount->SetFocus();
    // With the text selected, the first key typed replaces the old count.
    m_pCount->SelectAll();
}

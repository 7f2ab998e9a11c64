#include "screens/freezeframe/ctrl_freeze_frame.h"

#include <wx/dcclient.h>
#include <wx/sizer.h>

#include "controls/create_control.h"
#include "controls/datagraph/data_graph_model.h"
#include "controls/datagraph/graph_canvas.h"
#include "controls/win_names.h"
#include "core/items/sample_buffer.h"
#include "core/session/command_ids.h"
#include "core/text/text_format.h"
#include "core/ui/ctrl_manager.h"
#include "core/ui/form_factory.h"
#include "core/ui/test_events.h"
#include "core/ui/test_hook.h"
#include "screens/freezeframe/freeze_frame_forms.h"

namespace {

const bool kRegistered = RegisterFormFactory(
    kFreezeFrameScreen, [](CCtrlManager*, std::uint32_t formId, platform::CArchiveReader*) {
        return static_cast<CFuncWnd*>(new CCtrlFreezeFrame(formId));
    });

constexpr int kFramesId = 1024;
constexpr int kCodeId = 1022;
constexpr int kDescriptionId = 1023;

}  // namespace

CListBar::CListBar(wxWindow* owner, const std::function<void(int)>& onChoice)
    : wxPanel(owner, wxID_ANY), m_pOwner(owner) {
    m_pFrames = new wxChoice(this, kFramesId);
    m_pCode = new wxStaticText(this, kCodeId, wxString(), wxDefaultPosition, wxSize(100, -1));
    m_pDescription = new wxStaticText(this, kDescriptionId, wxString(), wxDefaultPosition, wxDefaultSize,
                                      wxST_NO_AUTORESIZE | wxST_ELLIPSIZE_END);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(m_pFrames, 0, wxALIGN_CENTER_VERTICAL | wxALL, 4);
    row->Add(m_pCode, 0, wxALIGN_CENTER_VERTICAL | wxLEFT | wxRIGHT, 8);
    row->Add(m_pDescription, 1, wxALIGN_CENTER_VERTICAL | wxRIGHT, 8);
    SetSizer(row);
    m_pFrames->Bind(wxEVT_CHOICE, [onChoice](wxCommandEvent& event) { onChoice(event.GetSelection()); });
    // Tab leaves the bar for the table.
    m_pFrames->Bind(wxEVT_KEY_DOWN, [this](wxKeyEvent& event) {
        if (event.GetKeyCode() == WXK_TAB)
            m_pOwner->SetFocus();
        else
            event.Skip();
    });
}

void CListBar::SetDtcTexts(const std::string& code, const std::string& description) {
    const wxString c = wxString::FromUTF8(code);
    const wxString d = wxString::FromUTF8(description);
    if (m_pCode->GetLabel() != c) m_pCode->SetLabel(c);
    if (m_pDescription->GetLabel() != d) m_pDescription->SetLabel(d);
}

CCtrlFreezeFrame::CCtrlFreezeFrame(std::uint32_t formId)
    : CDiagScreenWnd(kTypeFreezeFrame, formId), m_Logic(*this, *this) {}

CCtrlFreezeFrame::~CCtrlFreezeFrame() {
    m_bDestroying = true;
    m_pTableWnd = nullptr;
    if (m_pTable) {
        m_pTable->Release();
        m_pTable = nullptr;
    }
}

bool CCtrlFreezeFrame::Create(const wxRect& rect, CCtrlManager* parent, wxWindowID id) {
    (void)kRegistered;
    if (!CFuncWnd::Create(rect, parent, id)) return false;
    CSessionBridge& bridge = parent->GetBridge();
    const DB_FUNC_FREEZEFRAME* record = bridge.GetFreezeFrameFunc(m_nFormId);
    if (!m_Logic.Attach(record, &bridge.FreezeFrameItems(), parent->Settings().m_nAvailableItems))
        return false;
    SetTitleAndHelp(record->title, record->helpContextId);

    m_pBar = new CListBar(this, [this](int index) { m_Logic.OnFrameChosen(index); });
    if (CreateControlAs<IDataGraph>(kControlDataGraph, &m_pTable) != CTRL_OK || m_pTable == nullptr)
        return false;
    const std::vector<FF_TABLE_COLUMN>& columns = m_Logic.TableColumns();
    m_Titles.clear();
    m_Titles.reserve(columns.size());
    m_Columns.clear();
    wxClientDC dc(this);
    dc.SetFont(m_ScreenFont);
    for (const FF_TABLE_COLUMN& c : columns) {
        m_Titles.push_back(CutUtf8(LookupText(c.titleKey), 63));
        const FF_COLUMN& entry = kFfColumns[c.entry];
        const std::int32_t width = FitColumnToTitle(m_Logic.EntryWidth(c.entry), GetCellWidth(),
                                                    dc.GetTextExtent(wxString::FromUTF8(m_Titles.back())).x);
        m_Columns.push_back({m_Titles.back().c_str(), entry.align, width, entry.content});
    }
    if (m_pTable->Init(parent->GetViewFont(), 0xFFFFFFFF, static_cast<int>(m_Columns.size()),
                       m_Columns.data(), nullptr, 0, nullptr) != CTRL_OK)
        return false;
    m_pTable->SetSink(0, this);
    const wxSize client = GetClientSize();
    m_pTable->Create(win::WS_CHILD | win::WS_VISIBLE, {0, 0, client.x, client.y}, this, 0, &m_pTableWnd);
    if (m_pTableWnd == nullptr) return false;
    SetRows(m_Logic.ShownItems());

    for (int f = 0; f < m_Logic.FrameCount(); ++f)
        m_pBar->Frames()->Append(wxString::FromUTF8(m_Logic.FrameLabel(f)));
    if (m_Logic.FrameCount() > 0) m_pBar->Frames()->SetSelection(m_Logic.SelectedFrame());

    Bind(wxEVT_SIZE, &CCtrlFreezeFrame::OnSize, this);
    Bind(wxEVT_SET_FOCUS, &CCtrlFreezeFrame::OnSetFocus, this);
    Bind(wxEVT_KEY_DOWN, &CCtrlFreezeFrame::OnKeyDown, this);
    Bind(
        wxEVT_MENU,
        [this](wxCommandEvent& event) {
            if (GetManager() && GetManager()->IsFuncKeyEnabled(event.GetId())) GetManager()->ToggleSIUnit();
        },
        ID_FUNCKEY_F1_CMD + 9);
    // F10 names the units it switches to: the caption follows the unit state.
    Bind(
        wxEVT_UPDATE_UI,
        [this](wxUpdateUIEvent& event) {
            CCtrlManager* manager = GetManager();
            if (manager == nullptr) return;
            const char* key =
                manager->GetBridge().SIUnit() == 1 ? "IDL_RES_FUNCKEY_NONSI" : "IDL_RES_FUNCKEY_SI";
            if (m_SIKey != key) {
                m_SIKey = key;
                const FUNCKEY_DEF def{true, key};
                manager->SetFuncKey(9, &def);
            }
            event.SetText(wxString::FromUTF8(manager->GetBridge().GetSIKeyText()));
            event.Skip();
        },
        ID_FUNCKEY_F1_CMD + 9);
    auto inside = [this](wxWindow* w) {
        for (; w != nullptr; w = w->GetParent())
            if (w == this) return true;
        return false;
    };
    Bind(
        wxEVT_MENU,
        [this, inside](wxCommandEvent&) {
            wxWindow* focus = wxWindow::FindFocus();
            if (focus == nullptr && m_pTableWnd)
                m_pTableWnd->SetFocus();
            else if (inside(focus) && m_pBar)
                m_pBar->Frames()->SetFocus();
        },
        ID_NEXT_PANE);
    Bind(
        wxEVT_MENU,
        [this, inside](wxCommandEvent&) {
            if (inside(wxWindow::FindFocus()) && m_pBar) m_pBar->Frames()->SetFocus();
        },
        ID_PREV_PANE);
    BindPrintCommands([this] { m_Logic.BeginPrinting(); }, [this] { m_Logic.EndPrinting(); });
    BindWheel(
        m_pTableWnd,
        [this](bool horizontal, int code) {
            wxScrollEvent scroll(code == win::SB_LINEUP ? wxEVT_SCROLL_LINEUP : wxEVT_SCROLL_LINEDOWN);
            wxWindow* bar = m_pTableWnd->FindWindow(horizontal ? DG_ID_HSCROLL : DG_ID_VSCROLL);
            if (bar == nullptr || !bar->IsShown()) return;
            scroll.SetEventObject(bar);
            m_pTableWnd->GetEventHandler()->ProcessEvent(scroll);
        },
        [this](const wxWindow* w) {
            return w != nullptr && w->GetParent() == m_pTableWnd && w->GetId() == DG_ID_HSCROLL;
        });
    LayoutChildren();
    testhook::Report(testevent::FreezeFrameOpened(m_Rows.size(), m_Columns.size()));
    return true;
}

bool CCtrlFreezeFrame::Destroy() {
    m_bDestroying = true;
    if (m_pTableWnd) {
        wxWindow* control = m_pTableWnd;
        m_pTableWnd = nullptr;
        control->Destroy();
    }
    return CFuncWnd::Destroy();
}

void CCtrlFreezeFrame::LayoutChildren() {
    const wxSize client = GetClientSize();
    int top = 0;
    if (m_pBar != nullptr) {
        const int h = m_pBar->GetBestSize().y;
        m_pBar->SetSize(0, 0, client.x, h);
        top = h;
    }
    if (m_pTableWnd != nullptr) m_pTableWnd->SetSize(0, top, client.x, std::max(client.y - top, 0));
}

void CCtrlFreezeFrame::OnActivateForm(int) {
    if (IsClosePosted()) return;
    LayoutChildren();
    m_SIKey.clear();
    m_Logic.OnActivate();
    if (m_pTableWnd && !IsLeaving()) m_pTableWnd->SetFocus();
}

void CCtrlFreezeFrame::OnTransactionDone(PT_TRANSACTION* request, std::uint32_t result) {
    m_Logic.OnTransactionDone(request, result);
}

void CCtrlFreezeFrame::RefreshTable(int sample) {
    if (m_pTable) m_pTable->Refresh(sample);
    // Without time ranges the table's refresh does not repaint by itself.
    if (m_pTableWnd) m_pTableWnd->Refresh(false);
    if (!testhook::Enabled() || sample == 0) return;
    std::string line = testevent::FreezeFrameFrame(
        m_Logic.SelectedFrame(), m_Logic.FrameHasDtc() ? m_Logic.CodeText() : std::string("none"));
    ITEM_INFO info;
    for (int index : m_Logic.ShownItems()) {
        const std::uint32_t id =
            GetManager()->GetBridge().FreezeFrameItems()[static_cast<std::size_t>(index)].m_nItemId;
        if (m_Logic.GetItemInfo(id, ITEM_INFO_STATE_TEXTS, &info) != 0) continue;
        line += " |";
        for (std::size_t k = 0; k + 2 < m_Columns.size(); ++k) line += std::string(" ") + info.stateTexts[k];
    }
    if (line != m_LastReport) testhook::Report(line);
    m_LastReport = line;
}

void CCtrlFreezeFrame::SetFrameLabels(const std::vector<std::string>& labels, int selected) {
    if (m_pBar == nullptr) return;
    wxChoice* frames = m_pBar->Frames();
    frames->Clear();
    for (const std::string& label : labels) frames->Append(wxString::FromUTF8(label));
    if (selected >= 0 && selected < static_cast<int>(labels.size())) frames->SetSelection(selected);
    m_pBar->Layout();
}

void CCtrlFreezeFrame::SetRows(const std::vector<int>& shown) {
    CCtrlManager* manager = GetManager();
    if (m_pTable == nullptr || manager == nullptr) return;
    const std::vector<CCtrlFreezeFrameItem>& items = manager->GetBridge().FreezeFrameItems();
    m_Rows.clear();
    for (int index : shown) {
        const CCtrlFreezeFrameItem& item = items[static_cast<std::size_t>(index)];
        GRAPH_ITEM_DEF row{};
        row.nValueClass = item.m_nValueClass;
        item.GetGraphItem(&row);
        m_Rows.push_back(row);
    }
    m_pTable->SetItems(0, static_cast<int>(m_Rows.size()), m_Rows.data());
}

void CCtrlFreezeFrame::SetDtcTexts(const std::string& code, const std::string& description) {
    if (m_pBar) m_pBar->SetDtcTexts(code, description);
}

void CCtrlFreezeFrame::OnUnitsChanged() {
    if (m_pTableWnd) m_pTableWnd->Refresh();
}

int CCtrlFreezeFrame::GetSampleInfo(int sample, SAMPLE_INFO* info) {
    if (info == nullptr) return 1;
    *info = SAMPLE_INFO{};
    info->nSample = static_cast<std::uint32_t>(sample);
    return 0;
}

void CCtrlFreezeFrame::OnBeginPrinting(wxDC& dc, wxPrintout* printout) {
    if (m_pTable == nullptr) return;
    RunControlPrint(
        dc, printout, true,
        [this](IGraphCanvas* canvas, PRINT_STATE* state, const CTRL_RECT* pages) {
            m_pTable->Measure(canvas, state, pages);
        },
        dynamic_cast<IPrintPageStarts*>(m_pTable));
}

void CCtrlFreezeFrame::OnPrint(wxDC& dc, wxPrintout* printout) {
    if (m_pTable == nullptr) return;
    RunControlPrint(
        dc, printout, false,
        [this](IGraphCanvas* canvas, PRINT_STATE* state, const CTRL_RECT* pages) {
            m_pTable->DrawToDC(canvas, state, pages);
        },
        dynamic_cast<IPrintPageStarts*>(m_pTable));
}

void CCtrlFreezeFrame::GetPrintHeaderLines(bool firstPage, std::vector<CPrintTextPair>& lines) {
    CFuncWnd::GetPrintHeaderLines(firstPage, lines);
    if (!firstPage) return;
    lines.emplace_back("", "");
    const std::pair<std::string, std::string> dtc = m_Logic.PrintDtcLine();
    if (!dtc.first.empty()) lines.emplace_back(dtc.first.c_str(), dtc.second.c_str());
}

void CCtrlFreezeFrame::WriteSettingsFile(platform::CArchiveWriter& ar) {
    WriteSettings(ar);
    m_Logic.SaveSettings(ar);
}

void CCtrlFreezeFrame::ReadSettingsFile(platform::CArchiveReader& ar) {
    ReadSettings(ar);
    m_Logic.LoadSettings(ar, [this](int& width) { ScaleColumnWidth(width); });
}

void CCtrlFreezeFrame::OnSize(wxSizeEvent& event) {
    event.Skip();
    if (!m_bDestroying) LayoutChildren();
}

void CCtrlFreezeFrame::OnSetFocus(wxFocusEvent& event) {
    if (!m_bDestroying && m_pTableWnd) {
        m_pTableWnd->SetFocus();
        return;
    }
    event.Skip();
}

void CCtrlFreezeFrame::OnKeyDown(wxKeyEvent& event) {
    if (event.GetKeyCode() == WXK_TAB) {
        if (m_pBar) m_pBar->Frames()->SetFocus();
        return;
    }
    if (wxWindow* parent = GetParent()) {
        wxKeyEvent copy(event);
        parent->GetEventHandler()->ProcessEvent(copy);
    }
}

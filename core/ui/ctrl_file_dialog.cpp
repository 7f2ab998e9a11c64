#include "core/ui/ctrl_file_dialog.h"

#include <wx/filename.h>

#include "core/files/frame_number_list.h"
#include "core/text/dictionary.h"

namespace {

wxString Text(const char* key) {
    return wxString::FromUTF8(LookupText(key));
}

// The dialog being shown: the creator of the extra panel takes no argument.
CCtrlFileDialog* g_pShowing = nullptr;

}  // namespace

CFileDialogPanel::CFileDialogPanel(wxWindow* parent, bool save, const FILE_DIALOG_TEXTS& preset,
                                   const std::vector<std::string>& remembered)
    : wxPanel(parent, wxID_ANY) {
    auto* group = new wxStaticBoxSizer(wxVERTICAL, this, Text("IDL_RES_SAVEDATA"));
    group->GetStaticBox()->SetId(IDC_FILE_GROUP);
    auto* grid = new wxFlexGridSizer(2, 4, 4);
    grid->AddGrowableCol(1);
    wxWindow* box = group->GetStaticBox();
    auto label = [&](int id, const char* key) {
        grid->Add(new wxStaticText(box, id, Text(key)), 0, wxALIGN_CENTER_VERTICAL);
    };
    label(IDC_FILE_SYSTEM_LABEL, "IDL_RES_SYSTEM");
    m_pSystem = new wxTextCtrl(box, IDC_FILE_SYSTEM, wxString::FromUTF8(preset.systemName), wxDefaultPosition,
                               wxDefaultSize, wxTE_READONLY);
    grid->Add(m_pSystem, 1, wxEXPAND);
    label(IDC_FILE_PNO_LABEL, "IDL_RES_PNO");
    m_pPartNumber = new wxTextCtrl(box, IDC_FILE_PNO, wxString::FromUTF8(preset.partNumber),
                                   wxDefaultPosition, wxDefaultSize, wxTE_READONLY);
    grid->Add(m_pPartNumber, 1, wxEXPAND);
    label(IDC_FILE_FRAMENO_LABEL, "IDL_RES_FRAMENO");
    if (save) {
        const FRAME_NUMBER_CHOICES choices = FrameNumberChoices(remembered, preset.frameNumber);
        wxArrayString entries;
        for (const std::string& e : choices.entries) entries.Add(wxString::FromUTF8(e));
        m_pFrameCombo = new wxComboBox(box, IDC_FILE_FRAMENO, wxString::FromUTF8(preset.frameNumber),
                                       wxDefaultPosition, wxDefaultSize, entries, wxCB_DROPDOWN);
        if (choices.selected >= 0) m_pFrameCombo->SetSelection(choices.selected);
        grid->Add(m_pFrameCombo, 1, wxEXPAND);
    } else {
        m_pFrameEdit = new wxTextCtrl(box, IDC_FILE_FRAMENO, wxString::FromUTF8(preset.frameNumber),
                                      wxDefaultPosition, wxDefaultSize, wxTE_READONLY);
        grid->Add(m_pFrameEdit, 1, wxEXPAND);
    }
    label(IDC_FILE_COMMENT_LABEL, "IDL_RES_COMMENT");
    m_pComment = new wxTextCtrl(box, IDC_FILE_COMMENT, wxString::FromUTF8(preset.comment), wxDefaultPosition,
                                wxSize(-1, 60), wxTE_MULTILINE | (save ? 0 : wxTE_READONLY));
    grid->Add(m_pComment, 1, wxEXPAND);
    group->Add(grid, 1, wxEXPAND | wxALL, 4);
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(group, 1, wxEXPAND | wxALL, 4);
    SetSizerAndFit(top);
}

void CFileDialogPanel::ShowPreview(const DATA_FILE_PREVIEW* preview) {
    const DATA_FILE_PREVIEW empty;
    const DATA_FILE_PREVIEW& p = preview ? *preview : empty;
    m_pSystem->ChangeValue(wxString::FromUTF8(p.systemName));
    m_pPartNumber->ChangeValue(wxString::FromUTF8(p.partNumber));
    if (m_pFrameEdit) m_pFrameEdit->ChangeValue(wxString::FromUTF8(p.frameNumber));
    if (m_pFrameCombo) m_pFrameCombo->SetValue(wxString::FromUTF8(p.frameNumber));
    m_pComment->ChangeValue(wxString::FromUTF8(p.comment));
}

FILE_DIALOG_TEXTS CFileDialogPanel::GetTexts() const {
    FILE_DIALOG_TEXTS t;
    t.systemName = m_pSystem->GetValue().utf8_string();
    t.partNumber = m_pPartNumber->GetValue().utf8_string();
    t.frameNumber = (m_pFrameCombo ? m_pFrameCombo->GetValue() : m_pFrameEdit->GetValue()).utf8_string();
    t.comment = m_pComment->GetValue().utf8_string();
    return t;
}

CCtrlFileDialog::CCtrlFileDialog(wxWindow* parent, CDataFileManager* files,
                                 const std::vector<std::string>* remembered, bool open,
                                 const wxString& defaultExt, const wxString& fileName, long flags,
                                 const wxString& filter)
    : wxFileDialog(parent, wxString::FromUTF8(DataFileDialogTitle(!open)), wxEmptyString, fileName, filter,
                   flags | (open ? wxFD_OPEN : wxFD_SAVE)),
      m_pFiles(files),
      m_pRemembered(remembered),
      m_bSave(!open) {
    (void)defaultExt;  // the wildcard names the extension
}

wxWindow* CCtrlFileDialog::CreatePanel(wxWindow* parent) {
    CCtrlFileDialog* dialog = g_pShowing;
    static const std::vector<std::string> none;
    FILE_DIALOG_TEXTS preset;
    if (dialog) {
        preset.systemName = dialog->m_strSystemName;
        preset.partNumber = dialog->m_strPartNumber;
        preset.frameNumber = dialog->m_strFrameNumber;
        preset.comment = dialog->m_strComment;
    }
    auto* panel = new CFileDialogPanel(parent, dialog && dialog->m_bSave, preset,
                                       dialog && dialog->m_pRemembered ? *dialog->m_pRemembered : none);
    if (dialog && !dialog->m_bSave) {
        // The native dialog tells of a new selection only through idle updates.
        panel->Bind(wxEVT_UPDATE_UI, [dialog, panel](wxUpdateUIEvent&) {
            dialog->PreviewPath(*panel, dialog->GetCurrentlySelectedFilename().utf8_string());
        });
    }
    return panel;
}

void CCtrlFileDialog::PreviewPath(CFileDialogPanel& panel, const std::string& path) {
    if (path == m_strPreviewed) return;
    m_strPreviewed = path;
    DATA_FILE_PREVIEW preview;
    if (m_pFiles && !path.empty() && m_pFiles->ReadDataFileHeader(path, preview)) {
        panel.ShowPreview(&preview);
    } else {
        panel.ShowPreview(nullptr);
    }
}

int CCtrlFileDialog::ShowModal() {
    g_pShowing = this;
    SetExtraControlCreator(&CCtrlFileDialog::CreatePanel);
    const int result = wxFileDialog::ShowModal();
    if (result == wxID_OK) {
        if (auto* panel = dynamic_cast<CFileDialogPanel*>(GetExtraControl())) {
            const FILE_DIALOG_TEXTS t = panel->GetTexts();
            m_strSystemName = t.systemName;
            m_strPartNumber = t.partNumber;
            m_strFrameNumber = t.frameNumber;
            m_strComment = t.comment;
        }
    }
    g_pShowing = nullptr;
    return result;
}

std::string DataFileDialogTitle(bool save) {
    return LookupText(save ? "IDL_RES_SAVEDATA_TITLE" : "IDL_RES_MENUITEM_LOAD");
}

wxString DataFileWildcard(const std::string& filter) {
    std::string w = filter;
    while (!w.empty() && w.back() == '|') w.pop_back();
    if (w.find('|') == std::string::npos) w = "*.pds|*.pds";
    return wxString::FromUTF8(w);
}

bool RunDataFileDialog(wxWindow* parent, CDataFileManager* files, const std::vector<std::string>& remembered,
                       bool save, const std::string& initialDir, FILE_DIALOG_TEXTS& texts) {
    const long flags = save ? wxFD_OVERWRITE_PROMPT : wxFD_FILE_MUST_EXIST;
    CCtrlFileDialog dialog(parent, files, &remembered, !save, "pds", wxEmptyString, flags,
                           DataFileWildcard(LookupText("IDL_RES_FILTER_PDS") + "||"));
    dialog.SetDirectory(wxString::FromUTF8(initialDir));
    dialog.m_strSystemName = texts.systemName;
    dialog.m_strPartNumber = texts.partNumber;
    dialog.m_strFrameNumber = texts.frameNumber;
    dialog.m_strComment = texts.comment;
    if (dialog.ShowModal() != wxID_OK) return false;
    std::string path = dialog.GetPath().utf8_string();
    if (save && wxFileName(dialog.GetPath()).GetExt().empty()) path += ".pds";
    texts.path = path;
    texts.systemName = dialog.m_strSystemName;
    texts.partNumber = dialog.m_strPartNumber;
    texts.frameNumber = dialog.m_strFrameNumber;
    texts.comment = dialog.m_strComment;
    return true;
}

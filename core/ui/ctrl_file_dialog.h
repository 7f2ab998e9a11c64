// The open/save dialog of data files: the platform's file dialog with a
// panel that shows the system, part number, frame number and comment, lets
// the technician type them when saving and previews them when opening.
#ifndef QUENTA_CORE_UI_CTRL_FILE_DIALOG_H
#define QUENTA_CORE_UI_CTRL_FILE_DIALOG_H

#include <wx/filedlg.h>
#include <wx/wx.h>

#include <string>
#include <vector>

#include "core/files/data_file_manager.h"

constexpr int IDC_FILE_GROUP = 1059;
constexpr int IDC_FILE_SYSTEM_LABEL = 1060;
constexpr int IDC_FILE_PNO_LABEL = 1061;
constexpr int IDC_FILE_COMMENT_LABEL = 1062;
constexpr int IDC_FILE_SYSTEM = 1063;
constexpr int IDC_FILE_PNO = 1064;
constexpr int IDC_FILE_COMMENT = 1065;
constexpr int IDC_FILE_FRAMENO_LABEL = 1066;
constexpr int IDC_FILE_FRAMENO = 1067;

// The extra panel. In save mode the frame number is an editable combo box
// over the remembered numbers; in open mode the comment cannot be edited.
class CFileDialogPanel : public wxPanel {
public:
    CFileDialogPanel(wxWindow* parent, bool save, const FILE_DIALOG_TEXTS& preset,
                     const std::vector<std::string>& remembered);

    // Shows a file's header texts; nullptr empties the four fields.
    void ShowPreview(const DATA_FILE_PREVIEW* preview);
    // The four texts as the fields hold them (the path is left empty).
    FILE_DIALOG_TEXTS GetTexts() const;

    wxTextCtrl* GetCommentCtrl() const { return m_pComment; }
    wxComboBox* GetFrameCombo() const { return m_pFrameCombo; }
    wxTextCtrl* GetFrameEdit() const { return m_pFrameEdit; }

private:
    wxTextCtrl* m_pSystem = nullptr;
    wxTextCtrl* m_pPartNumber = nullptr;
    wxTextCtrl* m_pFrameEdit = nullptr;   // open mode
    wxComboBox* m_pFrameCombo = nullptr;  // save mode
    wxTextCtrl* m_pComment = nullptr;
};

class CCtrlFileDialog : public wxFileDialog {
public:
    // `files` reads the previews; `remembered` fills the save mode's combo.
    CCtrlFileDialog(wxWindow* parent, CDataFileManager* files, const std::vector<std::string>* remembered,
                    bool open, const wxString& defaultExt, const wxString& fileName, long flags,
                    const wxString& filter);

    int ShowModal() override;

    // Preset before ShowModal, read after OK.
    std::string m_strComment;
    std::string m_strFrameNumber;
    std::string m_strPartNumber;
    std::string m_strSystemName;

    // The preview of a selected path (used by the panel while the dialog is open).
    void PreviewPath(CFileDialogPanel& panel, const std::string& path);

private:
    static wxWindow* CreatePanel(wxWindow* parent);

    CDataFileManager* m_pFiles;
    const std::vector<std::string>* m_pRemembered;
    bool m_bSave;
    std::string m_strPreviewed;
};

// The dictionary's title of the save or the load dialog.
std::string DataFileDialogTitle(bool save);
// Turns the dictionary's filter ("text|*.pds||") into a wildcard.
wxString DataFileWildcard(const std::string& filter);

// The manager's dialog for save, load and compare: true on OK with the path
// and the four texts in `texts`.
bool RunDataFileDialog(wxWindow* parent, CDataFileManager* files, const std::vector<std::string>& remembered,
                       bool save, const std::string& initialDir, FILE_DIALOG_TEXTS& texts);

#endif

// The screen manager window: the frame's only client child. It owns the
// screens (through CFormStack), the bars, the settings, the communication
// thread and the catalogue, and routes commands to the active screen.
#ifndef QUENTA_CORE_UI_CTRL_MANAGER_H
#define QUENTA_CORE_UI_CTRL_MANAGER_H

#include <wx/wx.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "core/comm/pass_thru_requests.h"
#include "core/files/file_session.h"
#include "core/session/command_ids.h"
#include "core/session/data_list_source.h"
#include "core/session/form_base.h"
#include "core/session/form_stack.h"
#include "core/session/func_keys.h"
#include "core/session/manager_settings.h"
#include "core/session/menu_source.h"
#include "core/session/open_ecu.h"
#include "core/session/session_bridge.h"

class CPassThruThread;
class CFuncKeyBar;
class CLampStatusBar;
class CFuncWnd;
class COptionSheet;
class CDataFileManager;
class CPrintCommands;

class CCtrlManager : public wxWindow,
                     public IFormHost,
                     public IFormServices,
                     public IMenuSource,
                     public IDataListSource,
                     public IFileSession,
                     private IOpenEcuHost {
public:
    CCtrlManager();
    ~CCtrlManager() override;

    // Loads and saves the settings, then creates the window, the bars, the
    // catalogue and the thread, and asks the thread to open the interface.
    // False (nothing shown) when the settings cannot be loaded or saved or
    // the thread cannot start.
    bool CreateManager(wxFrame* frame);
    // Saves the settings with the status bar's visibility, then destroys the window.
    bool Destroy() override;

    // Screen stack.
    bool OpenForm(std::uint32_t formId, platform::CArchiveReader* archive = nullptr) {
        return m_Forms.OpenForm(formId, archive);
    }
    bool ChangeForm(std::uint32_t formId, std::uint32_t popFlags, platform::CArchiveReader* archive) {
        return m_Forms.ChangeForm(formId, popFlags, archive);
    }
    CFuncWnd* GetActiveForm() const;
    std::uint32_t GetHelpContext() const { return m_Forms.GetHelpContext(); }
    bool CanCloseAll() { return m_Forms.CanCloseAll(); }
    // A close asked for while the print dialog is open cancels that dialog, so
    // that the close goes on when it returns instead of waiting for nobody.
    bool CloseAll();
    CFormStack& GetForms() { return m_Forms; }

    // Function keys.
    void SetFuncKey(int index, const FUNCKEY_DEF* def);
    // For a window command id of F1..F12.
    bool IsFuncKeyEnabled(int commandId) const {
        return m_FuncKeys.IsCommandEnabled(CommandNumber(commandId));
    }
    CFuncKeyBar* GetFuncKeyBar() const { return m_pFuncKeyBar; }
    CLampStatusBar* GetStatusBar() const { return m_pStatusBar; }

    // Requests: each makes the screen the newest waiter.
    void PostConnect(PT_CONNECT* request, CFormBase* form);
    void PostDisconnect(CFormBase* form);
    void PostTransaction(PT_TRANSACTION* request, CFormBase* form);
    void PostFastInit(PT_FASTINIT* request, CFormBase* form);
    void PostFiveBaudInit(PT_FIVEBAUD* request, CFormBase* form);
    void PostSetConfig(SCONFIG_LIST* request, CFormBase* form);
    bool IsConnected() const { return m_Bridge.IsConnected(); }
    std::uint32_t GetProtocolId() const { return m_Bridge.GetProtocolId(); }

    // The ECU session and the database of the identified ECU.
    CSessionBridge& GetBridge() { return m_Bridge; }
    CVehicleDbCatalog* GetCatalog();
    // Opens the identified ECU's database and first screen (the pick list first when enabled).
    bool OpenEcu(const std::uint8_t ident1[16], const std::uint8_t ident2[16], std::uint32_t popFlags);
    const DB_ECU* LoadDatabase(const std::uint8_t ident1[16], const std::uint8_t ident2[16]) override;
    void SetSessionActive(bool active);
    void BuildSystemMenu();
    bool EnableSystemMenuItem(std::uint32_t systemId) { return m_Bridge.EnableSystemMenuItem(systemId); }
    bool ApplyUnits(bool save);
    void ToggleSIUnit();
    // Caption key of the unit key: "IDL_RES_FUNCKEY_NONSI" while SI units are shown.
    const char* GetSIKeyName() const;

    // IMenuSource
    const DB_MENU* GetMenuRecord(std::uint32_t menuId) override { return m_Bridge.GetMenuRecord(menuId); }
    bool TestOption(std::uint8_t index, std::uint8_t mask) override {
        return m_Bridge.TestOption(index, mask);
    }
    std::uint32_t GetAvailableItems() override;
    bool IsGenericObdSession() override;

    // IDataListSource
    const DB_FUNC_DATALIST* GetDataListFunc(std::uint32_t formId) override;
    std::vector<CCtrlDataListItem>* GetDataListItems() override;
    std::vector<CCtrlDtcRecord>* GetDtcRecords() override;
    REQUEST_SESSION GetRequestSession() override;
    CSampleHeader GetSessionHeader() override;
    std::string GetReviewPath() override { return m_strReviewPath; }
    bool SaveDataFile(CFuncWnd* form) override;

    // Data files, settings files, frame number, printing.
    bool LoadDataFile(std::uint32_t formId);
    bool CompareDataFile(int set);
    bool AskFrameNumber();
    void SetFrameNumber(const std::string& text, bool remember);
    bool PrintForm(CFuncWnd* form);
    bool PrintPreviewForm(CFuncWnd* form);
    // False when the file cannot be opened (the screen keeps its defaults).
    bool SerializeFormSettings(CFormBase* form, bool load);
    // False for a link id without a settings file or a file that cannot be opened.
    bool SerializeSystemSettings(bool load);
    CDataFileManager& GetFiles();
    CPrintCommands& GetPrintCommands();

    // IFileSession (BeginModal and EndModal are the screens' own below)
    bool RunFileDialog(bool save, const std::string& initialDir, FILE_DIALOG_TEXTS& texts) override;
    std::string GetDocDir() const override;
    void SetDocDir(const std::string& dir) override;
    SESSION_RECORD GetSession() const override;
    void SetReviewVehicleInfo(const std::optional<std::string>& text) override { m_ReviewVehicleInfo = text; }
    void SetReviewItemIds(const std::optional<std::vector<std::uint32_t>>& ids) override {
        m_Bridge.SetReviewItemIds(ids);
    }
    std::string& FrameNumber() override { return m_strSessionFrameNumber; }
    std::vector<std::string>& RememberedFrameNumbers() override;
    std::string GetSystemName() const override;
    void SetSystemId(std::uint32_t systemId) override { m_Bridge.SetSystemId(systemId); }
    void SetEcuAddress(std::uint8_t address) override { m_Bridge.SetEcuAddress(address); }
    std::uint32_t FindSystem(std::uint32_t linkId, std::uint8_t address, const std::uint8_t* ident1,
                             const std::uint8_t* ident2) const override;
    std::string SystemNameOf(std::uint32_t systemId) const override;
    bool OpenDatabase(const std::uint8_t* ident1, const std::uint8_t* ident2) override;
    bool HasDatabase() const override { return m_Bridge.HasDatabase(); }
    bool KnowsEcuLink(std::uint32_t linkId) const override { return m_Bridge.KnowsEcuLink(linkId); }
    bool SelectSystem(std::uint32_t linkId) override;
    void ClearSystem() override { m_Bridge.ClearEcuLink(); }
    void StoreSystemSettings() override { SerializeSystemSettings(false); }
    CCtrlLoadLogic* PushLoadPlaceholder(std::uint32_t formId) override;
    bool OpenReviewForm(std::uint32_t formId, platform::CArchiveReader& ar, const std::string& path) override;
    void PopForm() override { m_Forms.PopForm(0); }
    IDataFileScreen* GetActiveDataScreen() override;
    void ShowErrorCode(std::uint32_t code) override;
    void ShowWarning(const std::string& text) override;
    void ReportFileError(const std::string& text) override;

    int RunOptions(COptionSheet* sheet);
    // The model list (form 0xF0002); true.
    bool ShowModelList();
    // The manual handed to the desktop's viewer (form 0xF0001); false when there is none to open.
    bool OpenManual();
    CManagerSettings& Settings() { return *m_pSettingsData; }
    const VIEW_FONT& GetViewFont() const { return m_pSettingsData->m_ViewFont; }
    wxFont GetScreenFont() const;
    int m_nCellWidth = 0;
    int m_nCellHeight = 0;

    // IFormHost
    IForm* CreateForm(FormClass cls, std::uint32_t formId, platform::CArchiveReader* archive) override;
    void DestroyForm(IForm* form) override;
    void PostFrameClose() override;
    bool RunFormAction(FormAction action, std::uint32_t formId) override;
    bool SelectSystem(std::uint32_t linkId, std::uint32_t& firstFormId) override;

    // IFormServices
    bool IsWaiting(const CFormBase* form) const override { return m_Bridge.IsWaiting(form); }
    void PostFormClosed(CFormBase* form) override;
    bool SaveFormSettings(CFormBase* form) override;
    bool ChangeForm(std::uint32_t formId, std::uint32_t popFlags) override {
        return m_Forms.ChangeForm(formId, popFlags);
    }
    void BeginModal() override { m_Forms.BeginModal(); }
    bool EndModal() override { return m_Forms.EndModal(); }
    bool IsModal() const override { return m_Forms.IsModal(); }
    bool IsSessionActive() const override { return m_Bridge.IsSessionActive(); }
    std::uint32_t GetLastError() const override { return m_Bridge.LastError(); }
    void SetLastError(std::uint32_t code) override { m_Bridge.SetLastError(code); }
    int ShowErrorBox(std::uint32_t code, unsigned type) override;

protected:
    bool TryBefore(wxEvent& event) override;

private:
    // The identification lines of the session, or of the recording under review.
    std::string SessionVehicleInfo() const;
    // IOpenEcuHost
    void ShowError(std::uint32_t code) override;
    bool PickEcuIdent(std::string& chosen) override;
    void OnThreadReply(std::uint32_t reply, void* request, std::uint32_t result);
    void OnOpenDone(std::uint32_t result);
    void TranslateMenu(wxFrame* frame);
    void MeasureCell();
    void OnSize(wxSizeEvent& event);
    void OnSetFocus(wxFocusEvent& event);
    void OnPaint(wxPaintEvent& event);
    void OnIdle(wxIdleEvent& event);
    void OnFuncKey(wxCommandEvent& event);
    void OnUpdateFuncKey(wxUpdateUIEvent& event);
    void OnToggleFuncBar(wxCommandEvent& event);
    void OnUpdateFuncBar(wxUpdateUIEvent& event);
    void OnToggleStatusBar(wxCommandEvent& event);
    void OnUpdateStatusBar(wxUpdateUIEvent& event);
    void BindFileCommands();
    void OnFileCommand(wxCommandEvent& event);
    void OnAbout(wxCommandEvent& event);
    void OnUpdateFileCommand(wxUpdateUIEvent& event);

    wxFrame* m_pFrame = nullptr;
    CFormStack m_Forms;
    CSessionBridge m_Bridge;
    CFuncKeyState m_FuncKeys;
    std::unique_ptr<CManagerSettings> m_pSettingsData;
    CFuncKeyBar* m_pFuncKeyBar = nullptr;
    CLampStatusBar* m_pStatusBar = nullptr;
    std::unique_ptr<CPassThruThread> m_pThread;
    PT_OPEN m_OpenRequest;
    bool m_bDestroying = false;
    struct CatalogHolder;
    std::unique_ptr<CatalogHolder> m_pCatalog;
    struct FilesHolder;
    struct FilesDeleter {
        void operator()(FilesHolder* files) const;
    };
    std::unique_ptr<FilesHolder, FilesDeleter> m_pFiles;
    std::string m_strSessionFrameNumber;
    std::optional<std::string> m_ReviewVehicleInfo;  // while a recording is reviewed
    std::string m_strReviewPath;                     // set only while a review screen is created
};

#endif

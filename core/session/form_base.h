// The part of every screen that needs no window: identity, the close
// handshake, reply handlers, deferred errors, the settings record and column
// scaling. The screen window class (CFuncWnd) derives from it.
#ifndef QUENTA_CORE_SESSION_FORM_BASE_H
#define QUENTA_CORE_SESSION_FORM_BASE_H

#include <cstdint>

#include "core/comm/pass_thru_requests.h"
#include "core/session/form.h"
#include "core/session/print_layout.h"

namespace platform {
class CArchiveReader;
class CArchiveWriter;
}  // namespace platform

class CFormBase;

// What a screen asks of the manager.
class IFormServices {
public:
    virtual ~IFormServices() = default;
    virtual bool IsWaiting(const CFormBase* form) const = 0;
    // Tells the manager (posted) that this screen has closed.
    virtual void PostFormClosed(CFormBase* form) = 0;
    // Writes the screen's settings file; false when it cannot.
    virtual bool SaveFormSettings(CFormBase* form) = 0;
    virtual bool ChangeForm(std::uint32_t formId, std::uint32_t popFlags) = 0;
    virtual void BeginModal() = 0;
    virtual bool EndModal() = 0;
    virtual bool IsModal() const = 0;
    virtual bool IsSessionActive() const = 0;
    virtual std::uint32_t GetLastError() const = 0;
    virtual void SetLastError(std::uint32_t code) = 0;
    // The message box of a result code; its result.
    virtual int ShowErrorBox(std::uint32_t code, unsigned type) = 0;
};

class CFormBase : public IForm {
public:
    static constexpr std::uint32_t kSettingsSchema = 3;
    static constexpr std::uint32_t kDefaultHelpContext = 10000;

    CFormBase(std::uint32_t typeId, std::uint32_t formId) : FormId(formId), TypeId(typeId) {}

    void AttachServices(IFormServices* services) { Manager = services; }
    IFormServices* Services() const { return Manager; }

    std::uint32_t GetFormId() const override { return FormId; }
    std::uint32_t GetHelpContextId() const override { return HelpContextId; }
    std::uint32_t GetTypeId() const { return TypeId; }
    virtual std::uint32_t GetSettingsId() const { return FormId & kFormIdMask; }

    // Leaves the screen when the session already failed.
    void OnActivateForm(int reason) override;
    bool CanClose() override { return true; }
    // Closes now, or marks the close when a reply is outstanding.
    bool RequestClose() override;
    // Saves the settings and tells the manager once.
    virtual void CloseForm();
    // First call of every reply handler: true when a pending close was
    // completed instead, and the reply must not be used.
    bool CheckPendingClose();
    bool ShowDeferredError() override;
    virtual bool ChangeForm(std::uint32_t formId, std::uint32_t popFlags);

    bool IsClosePending() const { return ClosePending; }
    bool IsClosePosted() const { return ClosePosted; }
    bool IsErrorDeferred() const { return ErrorDeferred; }

    // Reply handlers. The base versions use nothing of the reply but still
    // complete a pending close, so a screen that does not override one never
    // stays open for ever.
    virtual void OnConnectDone(PT_CONNECT* request, std::uint32_t result);
    virtual void OnDisconnectDone(std::uint32_t result);
    virtual void OnWriteMsgsDone(PT_MSGS* request, std::uint32_t result);
    virtual void OnReadMsgsDone(PT_MSGS* request, std::uint32_t result);
    virtual void OnTransactionDone(PT_TRANSACTION* request, std::uint32_t result);
    virtual void OnFastInitDone(PT_FASTINIT* request, std::uint32_t result);
    virtual void OnFiveBaudInitDone(PT_FIVEBAUD* request, std::uint32_t result);
    virtual void OnSetConfigDone(SCONFIG_LIST* request, std::uint32_t result);
    virtual void OnReadVersionDone(PT_VERSION* request, std::uint32_t result);
    virtual void OnNopDone(void* request, std::uint32_t result);
    virtual std::uint32_t OnThreadQuery(std::uintptr_t) { return 0; }
    virtual std::uint32_t OnThreadQuery2(std::uintptr_t) { return 0; }

    // Message boxes of a screen go through these, so errors met meanwhile wait.
    int ShowError(std::uint32_t code, unsigned type);
    void BeginModal();
    bool EndModal();
    bool IsModal() const;
    bool IsWaitingReply() const;
    // A reply handler's failure: recorded as the session's last error, then
    // shown and the screen left, or deferred while a modal box is open.
    void ReportReplyError(std::uint32_t code);

    // Rescales a column width stored with another character cell.
    void ScaleColumnWidth(int& width) const;

    // The base settings record; Read throws platform::ArchiveError
    // (kBadSchema) for a record of another screen, type or newer schema.
    void WriteSettings(platform::CArchiveWriter& ar);
    void ReadSettings(platform::CArchiveReader& ar);

    void SetCellSize(int width, int height) {
        CellWidth = width;
        CellHeight = height;
    }
    int GetCellWidth() const { return CellWidth; }
    int GetCellHeight() const { return CellHeight; }
    int GetStoredCellWidth() const { return StoredCellWidth; }
    std::uint32_t GetSchema() const { return Schema; }

    // Printing layout after ComputePrintLayout.
    const PrintLayout& GetPrintLayout() const { return PageLayout; }

protected:
    std::uint32_t HelpContextId = kDefaultHelpContext;
    IFormServices* Manager = nullptr;
    bool ClosePending = false;
    bool ClosePosted = false;
    bool ErrorDeferred = false;
    int CellWidth = 0;
    int CellHeight = 0;
    std::uint32_t Schema = kSettingsSchema;
    std::uint32_t FormId;
    std::uint32_t TypeId;
    int StoredCellWidth = 0;
    int StoredCellHeight = 0;
    PrintLayout PageLayout;
};

#endif

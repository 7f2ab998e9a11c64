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

    CFormBase(std::uint32_t typeId, std::uint32_t formId) : m_nFormId(formId), m_nTypeId(typeId) {}

    void AttachServices(IFormServices* services) { m_pManager = services; }
    IFormServices* Services() const { return m_pManager; }

    std::uint32_t GetFormId() const override { return m_nFormId; }
    std::uint32_t GetHelpContextId() const override { return m_nHelpContextId; }
    std::uint32_t GetTypeId() const { return m_nTypeId; }
    virtual std::uint32_t GetSettingsId() const { return m_nFormId & kFormIdMask; }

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

    bool IsClosePending() const { return m_bClosePending; }
    bool IsClosePosted() const { return m_bClosePosted; }
    bool IsErrorDeferred() const { return m_bErrorDeferred; }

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
        m_nCellWidth = width;
        m_nCellHeight = height;
    }
    int GetCellWidth() const { return m_nCellWidth; }
    int GetCellHeight() const { return m_nCellHeight; }
    int GetStoredCellWidth() const { return m_nStoredCellWidth; }
    std::uint32_t GetSchema() const { return m_nSchema; }

    // Printing layout after ComputePrintLayout.
    const PrintLayout& GetPrintLayout() const { return m_PageLayout; }

protected:
    std::uint32_t m_nHelpContextId = kDefaultHelpContext;
    IFormServices* m_pManager = nullptr;
    bool m_bClosePending = false;
    bool m_bClosePosted = false;
    bool m_bErrorDeferred = false;
    int m_nCellWidth = 0;
    int m_nCellHeight = 0;
    std::uint32_t m_nSchema = kSettingsSchema;
    std::uint32_t m_nFormId;
    std::uint32_t m_nTypeId;
    int m_nStoredCellWidth = 0;
    int m_nStoredCellHeight = 0;
    PrintLayout m_PageLayout;
};

#endif

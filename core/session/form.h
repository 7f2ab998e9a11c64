// What the screen manager needs from a screen and from the window that hosts
// the screens. The window classes implement these; tests use fakes.
#ifndef QUENTA_CORE_SESSION_FORM_H
#define QUENTA_CORE_SESSION_FORM_H

#include <cstdint>

#include "core/session/form_id.h"

namespace platform {
class CArchiveReader;
}

// Reasons given to IForm::OnActivateForm.
enum ActivateReason : int { kActivateNew = 0, kActivateReactivated = 1, kActivateReused = 2 };

// Pop flag bit 0: keep the popped screen for reuse instead of asking it to close.
constexpr std::uint32_t kPopKeep = 1;

class IForm {
public:
    IForm();
    virtual ~IForm() = default;
    IForm(const IForm&) = delete;
    IForm& operator=(const IForm&) = delete;

    // A number no other screen of this process has had; a close message
    // carries it so that it can only ever remove the screen that sent it.
    std::uint64_t GetFormSerial() const { return m_nFormSerial; }

    virtual std::uint32_t GetFormId() const = 0;
    virtual std::uint32_t GetHelpContextId() const = 0;
    // A transparent screen leaves the screen below it shown.
    virtual bool IsTransparent() const = 0;
    virtual void ShowForm(bool show) = 0;
    virtual void EnableForm(bool enable) = 0;
    virtual void FocusForm() = 0;

    virtual void OnActivateForm(int reason) = 0;
    virtual bool CanClose() = 0;
    // Asks the screen to close; it reports through IFormHost::PostFormClosed
    // when it is ready, possibly later.
    virtual bool RequestClose() = 0;
    virtual bool ShowDeferredError() = 0;
    virtual void OnUnitsChanged() {}

private:
    std::uint64_t m_nFormSerial;
};

class IFormHost {
public:
    virtual ~IFormHost() = default;
    // Constructs a screen and its window; nullptr when the class is unknown
    // or its window cannot be created.
    virtual IForm* CreateForm(FormClass cls, std::uint32_t formId, platform::CArchiveReader* archive) = 0;
    // Destroys the window of a screen; the screen object is gone afterwards.
    virtual void DestroyForm(IForm* form) = 0;
    // Asks the main frame to close (posted, handled later).
    virtual void PostFrameClose() = 0;
    // The special form ids (data file, manual, model list); their result.
    virtual bool RunFormAction(FormAction action, std::uint32_t formId) = 0;
    // Makes an ECU link the current system; on success gives the first form
    // id of its link record.
    virtual bool SelectSystem(std::uint32_t linkId, std::uint32_t& firstFormId) = 0;
};

#endif

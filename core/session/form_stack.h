// The screen stack of the manager: the stacked screens (head active), the
// screens kept for reuse, opening by form id, the close protocol and the
// modal depth. GUI-free; the manager window wires it to its screens.
#ifndef QUENTA_CORE_SESSION_FORM_STACK_H
#define QUENTA_CORE_SESSION_FORM_STACK_H

#include <cstdint>
#include <deque>

#include "core/session/form.h"

class CFormStack {
public:
    explicit CFormStack(IFormHost& host) : m_Host(host) {}
    CFormStack(const CFormStack&) = delete;
    CFormStack& operator=(const CFormStack&) = delete;

    bool OpenForm(std::uint32_t formId, platform::CArchiveReader* archive = nullptr);
    // formId 0 pops with the pop flags and gives true; else OpenForm's result.
    bool ChangeForm(std::uint32_t formId, std::uint32_t popFlags,
                    platform::CArchiveReader* archive = nullptr);
    // Returns the previous top, or nullptr.
    IForm* PushForm(IForm* form, int reason);
    // Without kPopKeep asks the top to close and returns it; with kPopKeep
    // moves the top to the kept screens and returns the new top.
    IForm* PopForm(std::uint32_t popFlags);
    IForm* ReactivateTopForm();
    IForm* GetActiveForm() const { return m_Stack.empty() ? nullptr : m_Stack.front(); }
    // The active screen's help context, 10000 without one.
    std::uint32_t GetHelpContext() const;

    // Close protocol with the frame. While a box or dialog is counted as
    // modal, CloseAll only remembers the request and the frame is asked again
    // when the outermost one has ended: a screen is never closed under its box.
    bool CanCloseAll();
    bool CloseAll();
    bool IsCloseAllPending() const { return m_bCloseAllPending; }
    bool IsCloseWaitingForModal() const { return m_bCloseAfterModal; }
    // A screen reported that it closed. Only the screen with this serial is
    // removed; an unknown serial (a screen already gone) changes nothing.
    void OnFormClosed(std::uint64_t formSerial);

    // Modal depth: errors met meanwhile are shown, and a frame close asked
    // for meanwhile is posted, when the depth returns to 0.
    void BeginModal() { ++m_nModalDepth; }
    bool EndModal();
    bool IsModal() const { return m_nModalDepth > 0; }
    int ModalDepth() const { return m_nModalDepth; }

    const std::deque<IForm*>& Stack() const { return m_Stack; }
    const std::deque<IForm*>& Kept() const { return m_Kept; }
    bool Contains(const IForm* form) const;

    // Destroys every remaining screen (stacked and kept) once.
    void DestroyAll();

private:
    IFormHost& m_Host;
    std::deque<IForm*> m_Stack;  // front = active
    std::deque<IForm*> m_Kept;   // front = most recently kept
    bool m_bCloseAllPending = false;
    bool m_bCloseAfterModal = false;
    int m_nModalDepth = 0;
};

#endif

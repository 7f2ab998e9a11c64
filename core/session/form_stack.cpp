#include "core/session/form_stack.h"

#include <algorithm>
#include <atomic>

IForm::IForm() {
    static std::atomic<std::uint64_t> next{1};
    m_nFormSerial = next.fetch_add(1);
}

bool CFormStack::OpenForm(std::uint32_t formId, platform::CArchiveReader* archive) {
    auto reuse =
        std::find_if(m_Kept.begin(), m_Kept.end(), [&](IForm* f) { return f->GetFormId() == formId; });
    if (reuse != m_Kept.end()) {
        IForm* form = *reuse;
        m_Kept.erase(reuse);
        PushForm(form, kActivateReused);
        ReactivateTopForm();
        return true;
    }
    if (IForm* top = GetActiveForm(); top && (top->GetFormId() & kFormFromFile)) formId |= kFormFromFile;

    const FormDecision d = DecideForm(formId, archive != nullptr);
    switch (d.action) {
        case FormAction::kNone:
            return false;
        case FormAction::kLoadDataFile:
        case FormAction::kOpenManual:
        case FormAction::kShowModelList:
            return m_Host.RunFormAction(d.action, formId);
        case FormAction::kEcuLink: {
            std::uint32_t first = 0;
            if (!m_Host.SelectSystem(formId, first)) return false;
            // The system is selected either way, but a first screen that
            // cannot open is a failure the caller must see.
            return ChangeForm(first | (formId & kFormFromFile), 0);
        }
        case FormAction::kScreen:
            break;
    }
    IForm* form = m_Host.CreateForm(d.cls, formId, archive);
    if (!form) return false;
    PushForm(form, kActivateNew);
    return true;
}

bool CFormStack::ChangeForm(std::uint32_t formId, std::uint32_t popFlags, platform::CArchiveReader* archive) {
    if (formId != 0) return OpenForm(formId, archive);
    PopForm(popFlags);
    return true;
}

IForm* CFormStack::PushForm(IForm* form, int reason) {
    IForm* previous = GetActiveForm();
    m_Stack.push_front(form);
    if (previous) previous->EnableForm(false);
    form->EnableForm(true);
    form->ShowForm(true);
    if (!form->IsTransparent()) {
        for (std::size_t i = 1; i < m_Stack.size(); ++i) m_Stack[i]->ShowForm(false);
    }
    form->FocusForm();
    form->OnActivateForm(reason);
    return previous;
}

IForm* CFormStack::PopForm(std::uint32_t popFlags) {
    IForm* top = GetActiveForm();
    if (!top) return nullptr;
    if (!(popFlags & kPopKeep)) {
        top->RequestClose();
        return top;
    }
    m_Stack.pop_front();
    IForm* newTop = ReactivateTopForm();
    top->EnableForm(false);
    top->ShowForm(false);
    m_Kept.push_front(top);
    return newTop;
}

IForm* CFormStack::ReactivateTopForm() {
    IForm* top = GetActiveForm();
    if (!top) return nullptr;
    top->EnableForm(true);
    for (IForm* f : m_Stack) {
        f->ShowForm(true);
        if (!f->IsTransparent()) break;
    }
    top->FocusForm();
    top->OnActivateForm(kActivateReactivated);
    return top;
}

std::uint32_t CFormStack::GetHelpContext() const {
    const IForm* top = GetActiveForm();
    return top ? top->GetHelpContextId() : 10000;
}

bool CFormStack::CanCloseAll() {
    for (IForm* f : m_Stack) {
        if (!f->CanClose()) return false;
    }
    return true;
}

bool CFormStack::CloseAll() {
    if (m_bCloseAllPending) return false;
    if (m_nModalDepth > 0) {
        // The code that opened the box still uses its screen when the box returns.
        m_bCloseAfterModal = true;
        return false;
    }
    while (!m_Kept.empty()) {
        IForm* f = m_Kept.front();
        m_Kept.pop_front();
        m_Host.DestroyForm(f);
    }
    if (m_Stack.empty()) return true;
    m_bCloseAllPending = true;
    m_Stack.front()->RequestClose();
    return false;
}

void CFormStack::OnFormClosed(std::uint64_t formSerial) {
    auto it = std::find_if(m_Stack.begin(), m_Stack.end(),
                           [&](IForm* f) { return f->GetFormSerial() == formSerial; });
    if (it == m_Stack.end()) return;
    const bool wasTop = it == m_Stack.begin();
    IForm* form = *it;
    m_Stack.erase(it);
    m_Host.DestroyForm(form);

    if (m_bCloseAllPending) {
        m_bCloseAllPending = false;
        m_Host.PostFrameClose();
        return;
    }
    if (m_Stack.empty()) {
        m_Host.PostFrameClose();
        return;
    }
    if (wasTop) ReactivateTopForm();
}

bool CFormStack::EndModal() {
    // Unbalanced calls never drive the depth below 0, so a later box still counts.
    if (m_nModalDepth > 0) --m_nModalDepth;
    if (m_nModalDepth == 0) {
        if (m_bCloseAfterModal) {
            m_bCloseAfterModal = false;
            m_Host.PostFrameClose();
        }
        if (IForm* top = GetActiveForm()) return top->ShowDeferredError();
    }
    return true;
}

bool CFormStack::Contains(const IForm* form) const {
    return std::find(m_Stack.begin(), m_Stack.end(), form) != m_Stack.end() ||
           std::find(m_Kept.begin(), m_Kept.end(), form) != m_Kept.end();
}

void CFormStack::DestroyAll() {
    while (!m_Stack.empty()) {
        IForm* f = m_Stack.front();
        m_Stack.pop_front();
        m_Host.DestroyForm(f);
    }
    while (!m_Kept.empty()) {
        IForm* f = m_Kept.front();
        m_Kept.pop_front();
        m_Host.DestroyForm(f);
    }
    m_bCloseAllPending = false;
    m_bCloseAfterModal = false;
}

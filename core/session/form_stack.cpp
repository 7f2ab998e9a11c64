#include "core/session/form_stack.h"

#include <algorithm>
#include <atomic>

IForm::IForm() {
    static std::atomic<std::uint64_t> next{1};
    formSerial_ = next.fetch_add(1);
}

bool CFormStack::OpenForm(std::uint32_t formId, platform::CArchiveReader* archive) {
    auto reuse = std::find_if(kept_.begin(), kept_.end(), [&](IForm* f) { return f->GetFormId() == formId; });
    if (reuse != kept_.end()) {
        IForm* form = *reuse;
        kept_.erase(reuse);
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
            return host_.RunFormAction(d.action, formId);
        case FormAction::kEcuLink: {
            std::uint32_t first = 0;
            if (!host_.SelectSystem(formId, first)) return false;
            // The system is selected either way, but a first screen that
            // cannot open is a failure the caller must see.
            return ChangeForm(first | (formId & kFormFromFile), 0);
        }
        case FormAction::kScreen:
            break;
    }
    IForm* form = host_.CreateForm(d.cls, formId, archive);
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
    stack_.push_front(form);
    if (previous) previous->EnableForm(false);
    form->EnableForm(true);
    form->ShowForm(true);
    if (!form->IsTransparent()) {
        for (std::size_t i = 1; i < stack_.size(); ++i) stack_[i]->ShowForm(false);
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
    stack_.pop_front();
    IForm* newTop = ReactivateTopForm();
    top->EnableForm(false);
    top->ShowForm(false);
    kept_.push_front(top);
    return newTop;
}

IForm* CFormStack::ReactivateTopForm() {
    IForm* top = GetActiveForm();
    if (!top) return nullptr;
    top->EnableForm(true);
    for (IForm* f : stack_) {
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
    for (IForm* f : stack_) {
        if (!f->CanClose()) return false;
    }
    return true;
}

bool CFormStack::CloseAll() {
    if (closeAllPending_) return false;
    if (modalDepth_ > 0) {
        // The code that opened the box still uses its screen when the box returns.
        closeAfterModal_ = true;
        return false;
    }
    while (!kept_.empty()) {
        IForm* f = kept_.front();
        kept_.pop_front();
        host_.DestroyForm(f);
    }
    if (stack_.empty()) return true;
    closeAllPending_ = true;
    stack_.front()->RequestClose();
    return false;
}

void CFormStack::OnFormClosed(std::uint64_t formSerial) {
    auto it = std::find_if(stack_.begin(), stack_.end(),
                           [&](IForm* f) { return f->GetFormSerial() == formSerial; });
    if (it == stack_.end()) return;
    const bool wasTop = it == stack_.begin();
    IForm* form = *it;
    stack_.erase(it);
    host_.DestroyForm(form);

    if (closeAllPending_) {
        closeAllPending_ = false;
        host_.PostFrameClose();
        return;
    }
    if (stack_.empty()) {
        host_.PostFrameClose();
        return;
    }
    if (wasTop) ReactivateTopForm();
}

bool CFormStack::EndModal() {
    // Unbalanced calls never drive the depth below 0, so a later box still counts.
    if (modalDepth_ > 0) --modalDepth_;
    if (modalDepth_ == 0) {
        if (closeAfterModal_) {
            closeAfterModal_ = false;
            host_.PostFrameClose();
        }
        if (IForm* top = GetActiveForm()) return top->ShowDeferredError();
    }
    return true;
}

bool CFormStack::Contains(const IForm* form) const {
    return std::find(stack_.begin(), stack_.end(), form) != stack_.end() ||
           std::find(kept_.begin(), kept_.end(), form) != kept_.end();
}

void CFormStack::DestroyAll() {
    while (!stack_.empty()) {
        IForm* f = stack_.front();
        stack_.pop_front();
        host_.DestroyForm(f);
    }
    while (!kept_.empty()) {
        IForm* f = kept_.front();
        kept_.pop_front();
        host_.DestroyForm(f);
    }
    closeAllPending_ = false;
    closeAfterModal_ = false;
}

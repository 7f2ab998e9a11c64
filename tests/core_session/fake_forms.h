// Screens and a host that record what the stack does to them.
#ifndef QUENTA_TESTS_CORE_SESSION_FAKE_FORMS_H
#define QUENTA_TESTS_CORE_SESSION_FAKE_FORMS_H

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/session/form_base.h"
#include "core/session/form_stack.h"
#include "core/session/waiter_queue.h"
#include "screens/datalist/data_list_forms.h"
#include "screens/dtc/dtc_forms.h"
#include "screens/menu/menu_forms.h"

// Everything that happened, in order, as "name:event" lines.
using EventLog = std::vector<std::string>;

// A test can read the log after a screen is gone, because entries hold the name and not a pointer.
// The log itself is held by reference and must outlive the form.
class FakeForm : public CFormBase {
public:
    FakeForm(EventLog& log, std::string name, std::uint32_t typeId, std::uint32_t formId,
             bool transparent = false)
        : CFormBase(typeId, formId), log_(log), name_(std::move(name)), transparent_(transparent) {}

    bool IsTransparent() const override { return transparent_; }
    // Showing and enabling only set flags and leave no log line, so a check on the last log entry
    // is not disturbed by them.
    void ShowForm(bool show) override { shown = show; }
    void EnableForm(bool enable) override { enabled = enable; }
    void FocusForm() override { log_.push_back(name_ + ":focus"); }
    void OnActivateForm(int reason) override {
        // Logged before the base handler runs, so whatever that handler causes, such as a posted
        // close, comes later in the log. The reason is appended as a number, as in "b:activate1".
        log_.push_back(name_ + ":activate" + std::to_string(reason));
        CFormBase::OnActivateForm(reason);
    }
    bool CanClose() override { return canClose; }
    bool RequestClose() override {
        // The request is logged even when the base puts the close off because a reply is still
        // outstanding.
        log_.push_back(name_ + ":request-close");
        return CFormBase::RequestClose();
    }
    const std::string& Name() const { return name_; }

    bool shown = false;
    bool enabled = false;
    bool canClose = true;

private:
    EventLog& log_;
    std::string name_;
    bool transparent_;
};

// Host and manager services in one, as the manager window is. Close
// messages are queued like posted messages and delivered by Pump().
class FakeHost : public IFormHost, public IFormServices {
public:
    FakeHost() : stack(*this) {}
    // Screens are destroyed in the body because DestroyForm writes to the log, the counters and
    // the waiter queue. The stack is declared first, so by the time it is destructed those members
    // are already gone.
    ~FakeHost() override { stack.DestroyAll(); }

    // IFormHost
    IForm* CreateForm(FormClass cls, std::uint32_t formId, platform::CArchiveReader*) override {
        // Recorded before the failure switch is looked at, so a creation that fails is listed too.
        createdClasses.push_back(cls);
        if (failCreate) return nullptr;
        // Names run f1, f2 and so on in order of creation. A failed creation uses up no number,
        // and a reused screen keeps its name.
        auto* f = new FakeForm(log, "f" + std::to_string(++created), TypeIdOf(cls), formId);
        f->AttachServices(this);
        return f;
    }
    void DestroyForm(IForm* form) override {
        auto* f = static_cast<FakeForm*>(form);
        log.push_back(f->Name() + ":destroy");
        ++destroyCount[f->Name()];
        // Must come before the delete: the queue blanks the places of this form, so a late reply
        // finds null there and not a dangling pointer.
        waiters.Forget(f);
        delete f;
    }
    void PostFrameClose() override {
        log.push_back("frame:close-posted");
        ++frameClosePosts;
    }
    bool RunFormAction(FormAction action, std::uint32_t) override {
        actions.push_back(action);
        return actionResult;
    }
    bool SelectSystem(std::uint32_t linkId, std::uint32_t& first) override {
        selected.push_back(linkId);
        // Written even when the result is false, so a caller that ignored the result would open a
        // screen and be noticed.
        first = firstFormOfLink;
        return selectResult;
    }

    // IFormServices
    bool IsWaiting(const CFormBase* f) const override { return waiters.IsWaiting(f); }
    void PostFormClosed(CFormBase* f) override {
        log.push_back(static_cast<FakeForm*>(f)->Name() + ":closed-posted");
        // The serial is queued, not the pointer, so a message that arrives after its screen was
        // destroyed can be recognised and matches nothing.
        posted.push_back(f->GetFormSerial());
    }
    bool SaveFormSettings(CFormBase*) override { return true; }
    bool ChangeForm(std::uint32_t formId, std::uint32_t popFlags) override {
        return stack.ChangeForm(formId, popFlags);
    }
    void BeginModal() override { stack.BeginModal(); }
    bool EndModal() override { return stack.EndModal(); }
    bool IsModal() const override { return stack.IsModal(); }
    bool IsSessionActive() const override { return sessionActive; }
    std::uint32_t GetLastError() const override { return lastError; }
    void SetLastError(std::uint32_t code) override { lastError = code; }
    int ShowErrorBox(std::uint32_t code, unsigned) override {
        // The code is logged in decimal: 0x80010007 appears as "box:error2147549191".
        log.push_back("box:error" + std::to_string(code));
        return 1;
    }

    // Delivers the queued close messages, as the event loop would.
    void Pump() {
        // Delivering a message can post another one, for example when the reactivated screen
        // leaves as well. The entry is therefore removed before the call, and the loop goes on
        // until nothing is queued.
        while (!posted.empty()) {
            const std::uint64_t serial = posted.front();
            posted.erase(posted.begin());
            stack.OnFormClosed(serial);
        }
    }
    // The frame's close handshake; true when the frame closes.
    bool FrameClose() { return stack.CanCloseAll() && stack.CloseAll(); }

    FakeForm* Top() const { return static_cast<FakeForm*>(stack.GetActiveForm()); }
    // A form pushed directly (not through a factory).
    FakeForm* Push(const std::string& name, std::uint32_t formId, bool transparent = false) {
        // The type is the menu's whatever the id, so a screen pushed as 0x20001 does not report
        // the data list's type.
        auto* f = new FakeForm(log, name, kTypeMenu, formId, transparent);
        // Services have to be attached before the push, because activation can already use them to
        // post a close.
        f->AttachServices(this);
        stack.PushForm(f, kActivateNew);
        return f;
    }
    // A reply of the communication thread to the oldest waiter.
    void ReplyTransaction(std::uint32_t result) {
        CFormBase* f = nullptr;
        // TakeHead also succeeds with a null form when the waiter was destroyed; the reply is then
        // used up and dropped.
        if (waiters.TakeHead(f) && f) f->OnTransactionDone(nullptr, result);
    }

    CFormStack stack;
    CWaiterQueue waiters;
    EventLog log;
    std::vector<std::uint64_t> posted;
    std::map<std::string, int> destroyCount;
    std::vector<FormClass> createdClasses;
    std::vector<FormAction> actions;
    std::vector<std::uint32_t> selected;
    int created = 0;
    int frameClosePosts = 0;
    bool failCreate = false;
    bool actionResult = true;
    bool selectResult = true;
    std::uint32_t firstFormOfLink = 0x20001;
    bool sessionActive = false;
    std::uint32_t lastError = 0;
};

#endif

// A review on the real screen stack: the placeholder under the review screen
// restores the live session when the review closes or fails to open.
#include <gtest/gtest.h>

#include <deque>

#include "core/files/ctrl_load_logic.h"
#include "core/session/form_base.h"
#include "core/session/form_stack.h"
#include "files_test_support.h"
#include "screens/datalist/data_list_forms.h"

namespace {

// A form with the base class's real closing and activation but no window, so the stack can be
// tested without a display.
class StackForm : public CFormBase {
public:
    StackForm(std::uint32_t type, std::uint32_t id) : CFormBase(type, id) {}
    bool IsTransparent() const override { return transparent; }
    void ShowForm(bool) override {}
    void EnableForm(bool) override {}
    void FocusForm() override {}
    bool transparent = false;
};

// The placeholder as the window class wires it.
class PlaceholderForm : public StackForm {
public:
    PlaceholderForm(std::uint32_t id, CDataFileManager& files) : StackForm(kTypeLoad, id), files_(files) {
        transparent = true;
    }
    void OnActivateForm(int reason) override {
        // When the stack activates the placeholder for such a reason, it takes itself off and
        // skips the normal activation. This is how closing the review also removes the form
        // beneath it.
        if (CCtrlLoadLogic::ShouldLeaveOnActivate(reason)) {
            ChangeForm(0, 0);
            return;
        }
        CFormBase::OnActivateForm(reason);
    }
    // The logic is closed before the form reports itself closed, so the live session is dealt with
    // while the placeholder still exists.
    bool RequestClose() override {
        m_bClosePending = true;
        logic.Close(files_);
        CloseForm();
        return true;
    }
    CCtrlLoadLogic logic;

private:
    // Used when the form closes, so the manager has to outlive the form.
    CDataFileManager& files_;
};

// The manager: a real stack, posted closes drained by the test.
class StackSession : public FakeFileSession, public IFormHost, public IFormServices {
public:
    StackSession() : stack(*this) {}

    // IFileSession: the screens go through the stack.
    CCtrlLoadLogic* PushLoadPlaceholder(std::uint32_t formId) override {
        auto* form = new PlaceholderForm(formId, *manager);
        // Services come before the push, because activation may already call ChangeForm through
        // them.
        form->AttachServices(this);
        pushedIds.push_back(formId);
        stack.PushForm(form, kActivateNew);
        // Points into the form, so it is valid only as long as the stack keeps that form.
        return &form->logic;
    }
    bool OpenReviewForm(std::uint32_t formId, platform::CArchiveReader& ar, const std::string&) override {
        // Noted before the attempt, so a review that fails to open is counted too.
        reviewIds.push_back(formId);
        return stack.OpenForm(formId, &ar);
    }
    void PopForm() override { stack.ChangeForm(0, 0); }

    // IFormHost
    IForm* CreateForm(FormClass cls, std::uint32_t formId, platform::CArchiveReader*) override {
        // Null is how a form fails to open. Besides the scripted failure, any class but the data
        // list is refused.
        if (reviewFormFails || cls != kDataListScreen) return nullptr;
        auto* form = new StackForm(kTypeDataList, formId);
        form->AttachServices(this);
        return form;
    }
    void DestroyForm(IForm* form) override { delete form; }
    void PostFrameClose() override { ++frameCloses; }
    bool RunFormAction(FormAction, std::uint32_t) override { return false; }
    // An overload of the fake's SelectSystem for the stack's interface; it passes on the link and
    // leaves the second argument untouched.
    bool SelectSystem(std::uint32_t linkId, std::uint32_t&) override {
        return FakeFileSession::SelectSystem(linkId);
    }

    // IFormServices
    bool IsWaiting(const CFormBase*) const override { return false; }
    // Keeps the serial and not the pointer, since the form may be gone by the time the entry is
    // drained.
    void PostFormClosed(CFormBase* form) override { posted.push_back(form->GetFormSerial()); }
    bool SaveFormSettings(CFormBase*) override { return true; }
    bool ChangeForm(std::uint32_t formId, std::uint32_t popFlags) override {
        return stack.ChangeForm(formId, popFlags);
    }
    // One override serves both interfaces, so the file manager and the forms share the stack's
    // modal count.
    void BeginModal() override { stack.BeginModal(); }
    bool EndModal() override { return stack.EndModal(); }
    bool IsModal() const override { return stack.IsModal(); }
    bool IsSessionActive() const override { return true; }
    std::uint32_t GetLastError() const override { return 0; }
    void SetLastError(std::uint32_t) override {}
    int ShowErrorBox(std::uint32_t, unsigned) override { return 0; }

    // Each entry is removed before it is handled, because handling it can post another: closing
    // the review activates the placeholder, which then closes as well. The loop runs until none
    // are left.
    void Drain() {
        while (!posted.empty()) {
            const std::uint64_t serial = posted.front();
            posted.pop_front();
            stack.OnFormClosed(serial);
        }
    }

    CFormStack stack;
    std::deque<std::uint64_t> posted;
    int frameCloses = 0;
};

// Starts each test with one live form on the stack and one recording ready to be chosen in the
// dialog.
class PlaceholderStackTest : public ::testing::Test {
protected:
    void SetUp() override {
        session.manager = &files;
        live = new StackForm(kTypeDataList, 0x20005);
        live->AttachServices(&session);
        session.stack.PushForm(live, kActivateNew);
        dir = MakeTempDir("stack");
        WriteBytes(dir + "/v2.pds", DataFileFixture("header_v2.hex"));
        DialogAnswer a;
        a.texts.path = dir + "/v2.pds";
        session.answers.push_back(a);
        // Taken before any load, as the state that ExpectLiveBack compares with.
        before = session.session;
    }
    // The forms must go while the manager is alive: members are destroyed in reverse order, so
    // files goes before the session and its stack.
    void TearDown() override { session.stack.DestroyAll(); }
    void ExpectLiveBack() {
        // Closes take effect only when drained, so the stack is not settled before this.
        session.Drain();
        // A failure here leaves this helper but not the calling test, whose later checks still
        // run.
        ASSERT_EQ(session.stack.Stack().size(), 1u);
        EXPECT_EQ(session.stack.GetActiveForm(), live);
        EXPECT_EQ(session.stack.ModalDepth(), 0);
        EXPECT_EQ(session.session.nEcuLinkId, before.nEcuLinkId);
        EXPECT_EQ(IdentText(session.session.Ident2), IdentText(before.Ident2));
        EXPECT_EQ(session.session.strFrameNumber, before.strFrameNumber);
        EXPECT_TRUE(session.database);
        EXPECT_EQ(session.frameCloses, 0);
    }

    StackSession session;
    CDataFileManager files{session};
    StackForm* live = nullptr;
    std::string dir;
    SESSION_RECORD before;
};

TEST_F(PlaceholderStackTest, ClosingTheReviewScreenRestoresTheLiveSession) {
    ASSERT_TRUE(files.LoadDataFile(0xF0000));
    const auto& stack = session.stack.Stack();
    // Index 0 is the top: the review, then the placeholder, then the live form.
    ASSERT_EQ(stack.size(), 3u);
    EXPECT_EQ(stack[0]->GetFormId(), 0x80020001u);
    // The id passed to LoadDataFile comes back with the top bit set: 0xF0000 becomes 0x800F0000.
    EXPECT_EQ(stack[1]->GetFormId(), 0x800F0000u);
    EXPECT_EQ(session.session.strFrameNumber, "JF1GD");

    // Only the review is closed by hand; the placeholder has to leave by itself during the drain.
    static_cast<StackForm*>(stack[0])->RequestClose();
    ExpectLiveBack();
    EXPECT_EQ(session.storedSettingsFor, (std::vector<std::uint32_t>{0x320001u}));
}

TEST_F(PlaceholderStackTest, AReviewScreenThatCannotOpenLeavesNothingBehind) {
    session.reviewFormFails = true;
    EXPECT_FALSE(files.LoadDataFile(0xF0000));
    ExpectLiveBack();
    // One attempt was made and not repeated.
    EXPECT_EQ(session.reviewIds.size(), 1u);
}

TEST_F(PlaceholderStackTest, AnUnknownEcuLeavesNothingBehindAndStoresNothing) {
    // The recording's identification is now unknown, so its database cannot be opened. The live
    // session is given the known one, so reopening its own still succeeds.
    session.knownIdent1 = {"40571-22KB"};
    SetIdent(session.session.Ident1, "40571-22KB");
    // Taken again because the snapshot from SetUp predates the change of identification.
    before = session.session;
    EXPECT_FALSE(files.LoadDataFile(0xF0000));
    ExpectLiveBack();
    EXPECT_TRUE(session.storedSettingsFor.empty());
    // The user is told once; undoing the load adds no second error.
    EXPECT_EQ(session.errorCodes.size(), 1u);
}

}  // namespace

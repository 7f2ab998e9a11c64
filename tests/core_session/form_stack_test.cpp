/*
 * Drives CFormStack through a FakeHost and checks which screens are stacked, kept, shown and
 * destroyed, and in what order. OpenForm decides by the id and goes to the host's factory or to
 * one of its actions, while Push puts a named screen on the stack directly. Closing takes two
 * steps: the screen posts its serial, and Pump delivers it so that the stack can remove the
 * screen; many checks therefore stand on both sides of a Pump. Closing the whole frame repeats
 * this round by round, and while a message box is open both closes and reply errors wait for the
 * outermost box to end.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "core/session/form_id.h"
#include "fake_forms.h"

namespace {

TEST(FormStackTest, OpenPushesNewScreenAndHidesTheOneBelow) {
    FakeHost h;
    ASSERT_TRUE(h.stack.OpenForm(1));
    FakeForm* menu = h.Top();
    ASSERT_TRUE(h.stack.OpenForm(0x20001));
    FakeForm* list = h.Top();
    EXPECT_NE(menu, list);
    EXPECT_EQ(list->GetTypeId(), kTypeDataList);
    EXPECT_TRUE(list->shown && list->enabled);
    EXPECT_FALSE(menu->shown);
    EXPECT_FALSE(menu->enabled);
    // f2 is the second screen the factory made, and reason 0 is what a newly opened one receives.
    EXPECT_EQ(h.log.back(), "f2:activate0");
    EXPECT_EQ(h.stack.Stack().size(), 2u);
}

TEST(FormStackTest, FailedOpenLeavesStackUnchanged) {
    FakeHost h;
    ASSERT_TRUE(h.stack.OpenForm(1));
    FakeForm* menu = h.Top();
    h.failCreate = true;
    // Three ways to fail: the factory returns null for 0x30001, no family claims 0x70001, and 0 is
    // no screen at all. In each case the menu must stay on top, shown and enabled.
    EXPECT_FALSE(h.stack.OpenForm(0x30001));
    EXPECT_FALSE(h.stack.OpenForm(0x70001));
    EXPECT_FALSE(h.stack.OpenForm(0));
    EXPECT_EQ(h.Top(), menu);
    EXPECT_EQ(h.stack.Stack().size(), 1u);
    EXPECT_TRUE(menu->shown && menu->enabled);
    EXPECT_FALSE(h.stack.ChangeForm(0x30001, 0));
}

TEST(FormStackTest, FileDataScreenPassesBit31On) {
    FakeHost h;
    ASSERT_TRUE(h.stack.OpenForm(0x80020001));
    ASSERT_TRUE(h.stack.OpenForm(0x30001));
    // The active screen has bit 31 set, so the new id becomes 0x30001 | 0x80000000 and the next
    // screen reads from the file too.
    EXPECT_EQ(h.Top()->GetFormId(), 0x80030001u);
}

TEST(FormStackTest, KeptScreenIsReusedOnlyByExactIdAndActivatedTwice) {
    FakeHost h;
    ASSERT_TRUE(h.stack.OpenForm(1));
    ASSERT_TRUE(h.stack.OpenForm(0x80020001));
    FakeForm* list = h.Top();
    // With kPopKeep the screen is hidden and put aside instead of destroyed, and the call returns
    // the screen that is now on top.
    IForm* newTop = h.stack.PopForm(kPopKeep);
    EXPECT_EQ(newTop, h.Top());
    EXPECT_EQ(h.log.back(), "f1:activate1");
    ASSERT_EQ(h.stack.Kept().size(), 1u);
    EXPECT_FALSE(list->shown);
    EXPECT_FALSE(list->enabled);

    // Same low bits without bit 31: a new screen, the kept one stays kept.
    ASSERT_TRUE(h.stack.OpenForm(0x20001));
    EXPECT_NE(h.Top(), list);
    EXPECT_EQ(h.stack.Kept().size(), 1u);
    // The live list is kept as well, so the next open has two candidates that differ only in bit
    // 31.
    h.stack.PopForm(kPopKeep);

    h.log.clear();
    ASSERT_TRUE(h.stack.OpenForm(0x80020001));
    EXPECT_EQ(h.Top(), list);
    // Menu, file list and live list make three; the fourth open created nothing.
    EXPECT_EQ(h.created, 3);
    std::vector<std::string> activations;
    for (const auto& e : h.log)
        if (e.starts_with("f2:activate")) activations.push_back(e);
    // A reused screen is told first that it was taken from the kept ones, reason 2, and then that
    // it is active again, reason 1.
    EXPECT_EQ(activations, (std::vector<std::string>{"f2:activate2", "f2:activate1"}));
    // The screen must leave the kept list when it returns to the stack; being in both, it would be
    // closed twice.
    EXPECT_EQ(std::count(h.stack.Kept().begin(), h.stack.Kept().end(), list), 0);
}

TEST(FormStackTest, TransparentScreenLeavesTheOneBelowShownButDisabled) {
    FakeHost h;
    FakeForm* a = h.Push("a", 1);
    FakeForm* b = h.Push("b", 0x20001);
    FakeForm* t = h.Push("t", 0x30001, true);
    EXPECT_TRUE(t->shown && t->enabled);
    EXPECT_TRUE(b->shown);
    EXPECT_FALSE(b->enabled);
    EXPECT_FALSE(a->shown);

    // Popping the transparent one reactivates b; a stays hidden.
    h.stack.PopForm(kPopKeep);
    EXPECT_TRUE(b->shown && b->enabled);
    EXPECT_FALSE(a->shown);

    // Reactivation shows down to the first opaque screen.
    FakeForm* t2 = h.Push("t2", 0x40001, true);
    // Hidden by hand, so that only the reactivation can show it again. The walk down stops at b,
    // which is opaque, and a stays hidden.
    b->ShowForm(false);
    h.stack.ReactivateTopForm();
    EXPECT_TRUE(t2->shown);
    EXPECT_TRUE(b->shown);
    EXPECT_FALSE(a->shown);
}

TEST(FormStackTest, HelpContextOfActiveScreen) {
    FakeHost h;
    EXPECT_EQ(h.stack.GetHelpContext(), 10000u);
    h.Push("a", 1);
    // The same default applies to an empty stack and to this screen.
    EXPECT_EQ(h.stack.GetHelpContext(), 10000u);
}

TEST(FormStackTest, SpecialIdsRunTheirActionAndGiveItsResult) {
    FakeHost h;
    EXPECT_TRUE(h.stack.OpenForm(0xF0000));
    h.actionResult = false;
    EXPECT_FALSE(h.stack.OpenForm(0xF0001));
    EXPECT_FALSE(h.stack.OpenForm(0xF0002));
    EXPECT_EQ(h.actions, (std::vector<FormAction>{FormAction::kLoadDataFile, FormAction::kOpenManual,
                                                  FormAction::kShowModelList}));
    EXPECT_TRUE(h.stack.Stack().empty());
}

TEST(FormStackTest, EcuLinkOpensTheFirstFormOfTheLink) {
    FakeHost h;
    // The fake hands this id back as the first form of the link, and the stack then opens it like
    // any other. The link id itself is passed on whole.
    h.firstFormOfLink = 0x8001;
    EXPECT_TRUE(h.stack.OpenForm(0x320005));
    EXPECT_EQ(h.selected, std::vector<std::uint32_t>{0x320005});
    ASSERT_NE(h.Top(), nullptr);
    EXPECT_EQ(h.Top()->GetFormId(), 0x8001u);

    // The fake still fills in a first form here, so the test shows that a failed selection opens
    // nothing.
    h.selectResult = false;
    EXPECT_FALSE(h.stack.OpenForm(0x320006));
}

TEST(FormStackTest, EcuLinkWhoseFirstScreenFailsReportsFailure) {
    FakeHost h;
    h.failCreate = true;
    // Selecting the system succeeds, but the result is that of the screen which should have
    // followed.
    EXPECT_FALSE(h.stack.OpenForm(0x320005));
    EXPECT_TRUE(h.stack.Stack().empty());
}

TEST(FormStackTest, F12OnTheLastScreenEndsTheProgram) {
    FakeHost h;
    ASSERT_TRUE(h.stack.OpenForm(1));
    // Form id 0 asks the top screen to leave. True means only that the request was taken; the
    // screen goes in Pump, and the emptied stack then asks the frame to close.
    EXPECT_TRUE(h.stack.ChangeForm(0, 0));
    h.Pump();
    EXPECT_TRUE(h.stack.Stack().empty());
    EXPECT_EQ(h.frameClosePosts, 1);
    EXPECT_TRUE(h.FrameClose());
}

TEST(FormStackTest, LeavingAScreenReactivatesTheOneBelow) {
    FakeHost h;
    FakeForm* a = h.Push("a", 1);
    h.Push("b", 0x20001);
    h.stack.ChangeForm(0, 0);
    h.Pump();
    EXPECT_EQ(h.Top(), a);
    EXPECT_TRUE(a->shown && a->enabled);
    EXPECT_EQ(h.log.back(), "a:activate1");
    // A screen is left on the stack, so the frame is not asked to close.
    EXPECT_EQ(h.frameClosePosts, 0);
}

TEST(FormStackTest, CloseAllClosesKeptOnceAndStackedFromTheTop) {
    FakeHost h;
    h.Push("k1", 0x30001);
    h.stack.PopForm(kPopKeep);
    h.Push("k2", 0x40001);
    h.stack.PopForm(kPopKeep);
    h.Push("a", 1);
    h.Push("b", 0x20001);
    h.Push("c", 0x50001);
    ASSERT_EQ(h.stack.Kept().size(), 2u);
    h.log.clear();

    int rounds = 0;
    // Each round removes one stacked screen and makes the stack ask the frame again. The limit
    // keeps a close that makes no progress from looping forever.
    while (!h.FrameClose()) {
        ASSERT_LT(++rounds, 10);
        // A second close while one is pending does nothing more.
        EXPECT_FALSE(h.stack.CloseAll());
        h.Pump();
    }
    // Five screens go in three rounds: c, b and a take one each, and the two kept screens need
    // none of their own. Kept ones go first, the latest kept before the earlier.
    EXPECT_EQ(rounds, 3);
    std::vector<std::string> destroyed;
    for (const auto& e : h.log)
        if (e.ends_with(":destroy")) destroyed.push_back(e.substr(0, e.find(':')));
    EXPECT_EQ(destroyed, (std::vector<std::string>{"k2", "k1", "c", "b", "a"}));
    for (const auto& [name, count] : h.destroyCount) EXPECT_EQ(count, 1) << name;
    EXPECT_TRUE(h.stack.Kept().empty());
    EXPECT_EQ(h.frameClosePosts, 3);
}

TEST(FormStackTest, ScreenThatRefusesStopsTheClose) {
    FakeHost h;
    h.Push("a", 1);
    FakeForm* b = h.Push("b", 0x20001);
    // CanCloseAll meets the refusal before any screen has been asked to close, so nothing is
    // pending or posted and the user can carry on.
    b->canClose = false;
    EXPECT_FALSE(h.FrameClose());
    EXPECT_FALSE(h.stack.IsCloseAllPending());
    EXPECT_TRUE(h.posted.empty());
}

TEST(FormStackTest, CloseWaitsForTheOutstandingReply) {
    FakeHost h;
    h.Push("a", 1);
    FakeForm* b = h.Push("b", 0x20001);
    h.waiters.Push(b);
    EXPECT_FALSE(h.FrameClose());
    EXPECT_TRUE(b->IsClosePending());
    EXPECT_TRUE(h.posted.empty());
    // The reply completes the close instead of being used.
    h.ReplyTransaction(0);
    EXPECT_EQ(h.posted.size(), 1u);
    h.Pump();
    EXPECT_EQ(h.stack.Stack().size(), 1u);
    // The close of the whole stack is still under way, so removing b asks the frame again, and the
    // next round would take a.
    EXPECT_EQ(h.frameClosePosts, 1);
}

TEST(FormStackTest, CloseMessageRemovesOnlyTheScreenThatSentIt) {
    FakeHost h;
    FakeForm* a = h.Push("a", 1);
    FakeForm* b = h.Push("b", 0x20001);
    // A screen below the top closes itself: the top must survive.
    a->CloseForm();
    h.Pump();
    ASSERT_EQ(h.stack.Stack().size(), 1u);
    EXPECT_EQ(h.Top(), b);
    EXPECT_EQ(h.destroyCount["a"], 1);
    EXPECT_EQ(h.destroyCount.count("b"), 0u);
    EXPECT_TRUE(b->enabled && b->shown);
}

TEST(FormStackTest, AskingTwiceClosesOnce) {
    FakeHost h;
    FakeForm* a = h.Push("a", 1);
    h.Push("b", 0x20001);
    h.stack.ChangeForm(0, 0);
    h.stack.ChangeForm(0, 0);
    // The second request finds the close of b already posted and adds nothing. A second message
    // could otherwise reach the stack after b is gone.
    EXPECT_EQ(h.posted.size(), 1u);
    h.Pump();
    EXPECT_EQ(h.Top(), a);
    EXPECT_EQ(h.stack.Stack().size(), 1u);

    // A stale message of a screen already gone changes nothing.
    FakeForm* c = h.Push("c", 0x30001);
    const std::uint64_t serial = c->GetFormSerial();
    c->CloseForm();
    h.Pump();
    // Replays the serial of c after c was destroyed; no screen has it any more, so a stays.
    h.posted.push_back(serial);
    h.Pump();
    EXPECT_EQ(h.Top(), a);
    EXPECT_EQ(h.destroyCount["a"], 0);
}

TEST(FormStackTest, EndModalShowsTheDeferredErrorOnceAfterTheOutermostBox) {
    FakeHost h;
    h.sessionActive = true;
    h.Push("a", 1);
    FakeForm* b = h.Push("b", 0x20001);
    h.waiters.Push(b);

    h.stack.BeginModal();
    h.stack.BeginModal();
    // The reply fails while two boxes are open.
    CFormBase* w = nullptr;
    ASSERT_TRUE(h.waiters.TakeHead(w));
    // The error is reported while the box depth is 2, so it is stored in the form instead of
    // opening a third box.
    static_cast<FakeForm*>(w)->ReportReplyError(0x80010007);
    EXPECT_TRUE(b->IsErrorDeferred());
    // True tells the code behind the box that its screen stays; false from the outermost call
    // tells it that the screen is being left.
    EXPECT_TRUE(h.stack.EndModal());  // inner box: nothing shown yet
    EXPECT_EQ(std::count(h.log.begin(), h.log.end(), "box:error2147549191"), 0);
    EXPECT_FALSE(h.stack.EndModal());  // outermost: shown, screen left
    EXPECT_EQ(std::count(h.log.begin(), h.log.end(), "box:error2147549191"), 1);
    EXPECT_EQ(h.posted.size(), 1u);
    EXPECT_FALSE(h.stack.IsModal());
    h.Pump();
    // The screen below, reactivated while the session has failed, leaves too.
    EXPECT_TRUE(h.stack.Stack().empty());
    EXPECT_EQ(h.frameClosePosts, 1);
    // The session still counts as active and failed, so c leaves on activation. Clearing the
    // active flag lets d stay for the last check.
    h.Push("c", 1);
    h.Pump();
    h.sessionActive = false;
    h.Push("d", 1);
    // Another box later shows nothing again.
    h.stack.BeginModal();
    EXPECT_TRUE(h.stack.EndModal());
    EXPECT_EQ(std::count(h.log.begin(), h.log.end(), "box:error2147549191"), 1);
}

TEST(FormStackTest, CloseWhileABoxIsOpenWaitsForTheOutermostBox) {
    FakeHost h;
    h.Push("a", 1);
    FakeForm* b = h.Push("b", 0x20001);
    h.stack.BeginModal();
    h.stack.BeginModal();
    // Nothing is asked of the screens while their code waits in a box.
    EXPECT_FALSE(h.FrameClose());
    EXPECT_FALSE(h.stack.IsCloseAllPending());
    EXPECT_FALSE(b->IsClosePending());
    EXPECT_TRUE(h.posted.empty());
    h.stack.EndModal();
    // The inner box ended but the depth is still 1, so the frame is not asked yet.
    EXPECT_EQ(h.frameClosePosts, 0);
    h.stack.EndModal();
    // The outermost box ended: the frame is asked again and the close runs as usual.
    EXPECT_EQ(h.frameClosePosts, 1);
    int rounds = 0;
    while (!h.FrameClose()) {
        ASSERT_LT(++rounds, 10);
        h.Pump();
    }
    EXPECT_TRUE(h.stack.Stack().empty());
    EXPECT_EQ(h.destroyCount["b"], 1);
}

TEST(FormStackTest, UnbalancedEndModalKeepsDepthAtZero) {
    FakeHost h;
    // Ending a box that was never begun must not take the depth to -1; the next BeginModal would
    // then reach 0 and an open box would not count as modal.
    EXPECT_TRUE(h.stack.EndModal());
    h.stack.BeginModal();
    EXPECT_TRUE(h.stack.IsModal());
    EXPECT_EQ(h.stack.ModalDepth(), 1);
}

TEST(FormStackTest, ReplyErrorWithoutBoxIsShownAtOnce) {
    FakeHost h;
    h.sessionActive = true;
    h.Push("a", 1);
    FakeForm* b = h.Push("b", 0x20001);
    // With no box open the error is stored, shown and followed by the close in one call.
    // 0xC0000001 is 3221225473 in decimal, as the log has it.
    b->ReportReplyError(0xC0000001);
    EXPECT_EQ(h.lastError, 0xC0000001u);
    EXPECT_EQ(std::count(h.log.begin(), h.log.end(), "box:error3221225473"), 1);
    EXPECT_EQ(h.posted.size(), 1u);
}

TEST(FormStackTest, ActivationLeavesScreenWhenSessionHasFailed) {
    FakeHost h;
    h.sessionActive = true;
    // Both are needed for a screen to leave on activation: an active session and a stored error.
    // The push alone then posts the close.
    h.lastError = 0x10;
    h.Push("a", 1);
    EXPECT_EQ(h.posted.size(), 1u);
}

}  // namespace

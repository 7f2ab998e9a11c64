// Request plan, the polling loop, failures and the settings payload.
#include <gtest/gtest.h>

#include "core/comm/request_builder.h"
#include "platform/archive.h"
#include "tests/screens_datalist/data_list_test_support.h"

namespace {

// One row of the request plan table: the items' blocks, the trigger setup and any extra blocks go
// in, and the list of requests expected in sending order comes out. expectedDtcIndex is the place
// of the DTC request in that list, or -1 when the plan has none.
struct PlanCase {
    const char* name;
    std::vector<std::uint8_t> itemLids;  // one item per entry, 1 byte at offset 0
    std::uint32_t triggerType;
    bool dtcFromItems;  // record flag: positions from the items (none here: -1)
    std::vector<std::uint8_t> extraLids;
    std::vector<std::uint8_t> expectedLids;  // 0 marks the DTC request
    int expectedDtcIndex;
    int expectedItemRequests;
};

class RequestPlan : public ::testing::TestWithParam<PlanCase> {};

// The plan comes out in three parts: one request per distinct local id in order of first use, then
// the DTC read if the trigger needs it, then the extras that no item already asks for. Items 1 and
// 2 with a trigger of type 2 and extras 2 and 9 give 1, 2, DTC, 9, because extra 2 is already
// covered by an item.
TEST_P(RequestPlan, OneRequestPerDistinctBlockPlusTheDtcReadWhenNeeded) {
    const PlanCase& c = GetParam();
    DataListRig rig;
    std::uint32_t id = 1;
    for (std::uint8_t lid : c.itemLids) rig.items.push_back(MakeItem(id++, lid, 0, 1));
    if (c.dtcFromItems) rig.record.flags |= DATALIST_FLAG_DTC_FROM_ITEMS;
    rig.logic.Attach(&rig.record, &rig.items, &rig.dtcs, 3);
    rig.logic.SetTriggerType(c.triggerType);
    std::vector<DB_REQUEST> extras;
    for (std::uint8_t lid : c.extraLids) {
        DB_REQUEST b{};
        b.code = REQ_READ_DATA_BY_LOCAL_ID;
        b.params[0] = lid;
        extras.push_back(b);
    }
    // Most rows have no extras, so the pointer may be null here and only the count of 0 tells
    // BuildRequests that there is nothing to read.
    ASSERT_TRUE(rig.logic.BuildRequests(extras.data(), static_cast<int>(extras.size())));

    ASSERT_EQ(rig.logic.RequestCount(), static_cast<int>(c.expectedLids.size()));
    // The item request count takes in the DTC read but not the extras. In the row with extras 2
    // and 9 the plan holds four requests, while this count is 3 and the DTC index is 2.
    EXPECT_EQ(rig.logic.ItemRequestCount(), c.expectedItemRequests);
    EXPECT_EQ(rig.logic.DtcRequestIndex(), c.expectedDtcIndex);
    // Each request needs a response slot at the same index. These are assertions because the loop
    // below indexes by the expected size and would run past a shorter vector.
    ASSERT_EQ(rig.logic.Requests().size(), c.expectedLids.size());
    ASSERT_EQ(rig.logic.Responses().size(), c.expectedLids.size());
    for (std::size_t i = 0; i < c.expectedLids.size(); ++i) {
        const PASSTHRU_MSG& req = rig.logic.Requests()[i];
        // A DTC request is recognised by service 0x18 alone and has no local id to compare, which
        // is why 0 can stand for it in the table.
        if (c.expectedLids[i] == 0) {
            EXPECT_EQ(RequestService(req), 0x18) << i;
        } else {
            EXPECT_EQ(RequestService(req), 0x21) << i;
            EXPECT_EQ(RequestLid(req), c.expectedLids[i]) << i;
        }
        // Built with the session's addresses.
        EXPECT_EQ(req.Data[1], 0x10);
        EXPECT_EQ(req.Data[2], 0xF1);
    }
    // The buffer carries the trigger type and position of its own run, so both must match the
    // logic's settings once the plan is built.
    EXPECT_EQ(rig.logic.Buffer(0).m_nTriggerType, c.triggerType);
    EXPECT_EQ(rig.logic.Buffer(0).m_nRecorderSetting, rig.logic.TriggerPosition());
}

// A trigger of type 2 adds the DTC read whatever the record flag says here, while type 1 adds it
// only when the flag takes the positions from the items. The last row shows that a plan without
// items is still valid: the DTC read then stands alone at index 0.
INSTANTIATE_TEST_SUITE_P(
    Table, RequestPlan,
    ::testing::Values(PlanCase{"shared_block_once", {1, 1, 2, 1}, 0, false, {}, {1, 2}, -1, 2},
                      PlanCase{"order_of_first_use", {3, 1, 3, 2}, 0, false, {}, {3, 1, 2}, -1, 3},
                      PlanCase{"specific_dtc_adds_read", {1, 2}, 2, false, {}, {1, 2, 0}, 2, 3},
                      PlanCase{"any_dtc_with_count_position_no_read", {1}, 1, false, {}, {1}, -1, 1},
                      PlanCase{"any_dtc_without_count_position_reads", {1}, 1, true, {}, {1, 0}, 1, 2},
                      PlanCase{"data_trigger_no_read", {1}, 3, false, {}, {1}, -1, 1},
                      PlanCase{"manual_trigger_no_read", {1}, 4, false, {}, {1}, -1, 1},
                      PlanCase{"extras_not_already_present", {1, 2}, 2, false, {2, 9}, {1, 2, 0, 9}, 2, 3},
                      PlanCase{"no_items_only_dtc", {}, 2, false, {}, {0}, 0, 1}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(Polling, StartPostsOneTransactionWithTheFixedTimings) {
    DataListRig rig;
    rig.items = {MakeItem(1, 1, 0, 1), MakeItem(2, 2, 0, 2)};
    rig.Start();
    ASSERT_EQ(rig.host.posts, 1);
    const PT_TRANSACTION* t = rig.host.lastPosted;
    // The host gets the logic's own transaction, not a copy, so the object has to stay in place
    // until the reply has come back.
    ASSERT_EQ(t, rig.logic.Transaction());
    EXPECT_EQ(t->RetryLimit, 3u);
    EXPECT_EQ(t->MsgCount, 2u);
    EXPECT_EQ(t->WriteTimeout, 1000u);
    EXPECT_EQ(t->ReadTimeout, 1000u);
    EXPECT_EQ(t->Reserved, 2u);
    // The transaction points straight into the two vectors. Resizing either one while a reply is
    // out could leave these pointers dangling, so the plan may be rebuilt only between a reply and
    // the next post.
    EXPECT_EQ(t->Requests, rig.logic.Requests().data());
    EXPECT_EQ(t->Responses, rig.logic.Responses().data());
}

// Items 1 and 2 both read block 1, at offsets 0 and 1, so three items need only two requests.
// Storing and polling go on without the view, which draws only when ShowLiveView is called.
TEST(Polling, EachReplyAppendsOneSampleAndPostsTheNextWithoutWaitingForTheView) {
    DataListRig rig;
    rig.items = {MakeItem(1, 1, 0, 1), MakeItem(2, 1, 1, 2), MakeItem(3, 2, 0, 1)};
    rig.Start();
    // Start has already posted once. Clearing its events leaves just the two cycles in the string,
    // a post (P) and a frame request (F) for each.
    rig.host.events.clear();
    rig.Cycle({{1, {0x11, 0x22, 0x33}}, {2, {0x44}}});
    rig.Cycle({{1, {0x12, 0x23, 0x34}}, {2, {0x45}}});
    // Stored and polled again at once; the view only asked for the next frame.
    EXPECT_EQ(rig.host.events, "PFPF");
    EXPECT_EQ(rig.host.posts, 3);
    EXPECT_EQ(rig.logic.Buffer(0).GetTotal(), 2u);
    EXPECT_TRUE(rig.host.refreshed.empty());
    // The frame shows the newest sample once, whatever came before it.
    rig.logic.ShowLiveView();
    // The first call used up the waiting sample, so this one must draw nothing. Index 1 therefore
    // appears once in the lists below, and sample 0, overtaken before a frame came, does not
    // appear.
    rig.logic.ShowLiveView();
    EXPECT_EQ(rig.host.refreshed, (std::vector<std::int32_t>{1}));
    EXPECT_EQ(rig.host.dtcPanes, (std::vector<std::int32_t>{1}));
    std::uint32_t v = 0;
    // Item 2 takes two bytes from offset 1 of the answer 12 23 34, high byte first, which gives
    // 0x2334. The arguments are the sample index and the item id, and a return of 0 means that the
    // value was found.
    ASSERT_EQ(rig.logic.Buffer(0).GetValue(1, 2, &v), 0);
    EXPECT_EQ(v, 0x2334u);  // two items share one answer, each at its own offset
    ASSERT_EQ(rig.logic.Buffer(0).GetValue(1, 3, &v), 0);
    EXPECT_EQ(v, 0x45u);
}

// One bad reply and the error it must raise. The values are keyed by local id. A status other than
// 0 means that the transaction itself failed, and that status is then the code to show.
struct FailureCase {
    const char* name;
    std::map<std::uint8_t, std::vector<std::uint8_t>> values;
    std::uint32_t status;
    std::uint32_t expectedCode;
};

class PollingFailure : public ::testing::TestWithParam<FailureCase> {};

// A good cycle comes first, so there is a sample and a set of raw bytes that the bad reply could
// spoil. After the bad one there must be no new post and no new sample, one message, and the
// screen left once.
TEST_P(PollingFailure, EndsPollingWithTheMessageAndNoSample) {
    const FailureCase& c = GetParam();
    DataListRig rig;
    rig.items = {MakeItem(1, 1, 0, 1), MakeItem(2, 2, 1, 2)};
    rig.Start();
    rig.Cycle({{1, {0x01}}, {2, {0x00, 0xAA, 0xBB}}});
    ASSERT_EQ(rig.logic.Buffer(0).GetTotal(), 1u);
    // Taken after the good cycle, which has itself posted the next request, so an equal count
    // later proves that the failing reply posted nothing.
    const int posts = rig.host.posts;

    rig.Cycle(c.values, c.status);
    EXPECT_EQ(rig.host.posts, posts);
    EXPECT_EQ(rig.logic.Buffer(0).GetTotal(), 1u);
    EXPECT_EQ(rig.host.shownErrors, std::vector<std::uint32_t>{c.expectedCode});
    EXPECT_EQ(rig.host.lastError, c.expectedCode);
    EXPECT_EQ(rig.host.left, 1);
    // The last good reading stays in the items; nothing half-new.
    EXPECT_EQ(rig.logic.Items()->at(1).m_RawBytes[0], 0xAA);
    EXPECT_EQ(rig.logic.Items()->at(1).m_RawBytes[1], 0xBB);
    // Block 1 answers with a valid 0x05 in each failing row, yet item 1 keeps 0x01. The answers
    // must therefore all be checked before the first one is written to an item.
    EXPECT_EQ(rig.logic.Items()->at(0).m_RawBytes[0], 0x01);
}

// Item 2 needs bytes 1 and 2 of block 2, so an answer of two bytes is one short. In the last row
// the data is complete, but the status 0x10 decides and the values are not used.
INSTANTIATE_TEST_SUITE_P(
    Table, PollingFailure,
    ::testing::Values(FailureCase{"missing_lid", {{1, {0x05}}}, 0, DL_ERR_MISSING_VALUE},
                      FailureCase{
                          "answer_one_byte_short", {{1, {0x05}}, {2, {0x00, 0xCC}}}, 0, DL_ERR_MISSING_VALUE},
                      FailureCase{"answer_without_values", {{1, {0x05}}, {2, {}}}, 0, DL_ERR_MISSING_VALUE},
                      FailureCase{"transaction_failed", {{1, {0x05}}, {2, {0x00, 0xCC, 0xDD}}}, 0x10, 0x10}),
    [](const auto& p) { return std::string(p.param.name); });

// The order is turned round against the table above: the first item fails and the second has a
// good answer of 0x07. That value must not reach the item either, so its raw byte keeps the 0 it
// started with.
TEST(Polling, AShortEarlierItemAnswerLeavesLaterItemsUntouched) {
    DataListRig rig;
    rig.items = {MakeItem(1, 2, 2, 1), MakeItem(2, 1, 0, 1)};
    rig.Start();
    rig.Cycle({{1, {0x07}}, {2, {0x00}}});  // item 1 needs offset 2
    EXPECT_EQ(rig.host.shownErrors, std::vector<std::uint32_t>{DL_ERR_MISSING_VALUE});
    EXPECT_EQ(rig.logic.Items()->at(1).m_RawBytes[0], 0);
}

// storedBefore is the error the host already holds when the reply fails with 0x9, and
// expectedStored is the one it must hold afterwards.
struct DeferCase {
    const char* name;
    bool modal;
    std::uint32_t storedBefore;
    std::uint32_t expectedStored;
    bool expectShown;
};

class ErrorDeferral : public ::testing::TestWithParam<DeferCase> {};

// Without a modal window the new error replaces the stored one, is shown, and the screen is left.
// With one open nothing is shown and leaving is put off, and the first error wins: a stored 0x4
// stays when 0x9 arrives. Polling stops either way, so the post made by Start remains the only
// one.
TEST_P(ErrorDeferral, ShownAndLeftOrDeferredWhileModal) {
    const DeferCase& c = GetParam();
    DataListRig rig;
    rig.items = {MakeItem(1, 1, 0, 1)};
    rig.Start();
    rig.host.modal = c.modal;
    rig.host.lastError = c.storedBefore;
    rig.Cycle({{1, {0}}}, 0x9);
    EXPECT_EQ(rig.host.lastError, c.expectedStored);
    EXPECT_EQ(rig.host.shownErrors.size(), c.expectShown ? 1u : 0u);
    EXPECT_EQ(rig.host.left, c.expectShown ? 1 : 0);
    EXPECT_EQ(rig.host.deferred, c.expectShown ? 0 : 1);
    EXPECT_EQ(rig.host.posts, 1);
}

INSTANTIATE_TEST_SUITE_P(Table, ErrorDeferral,
                         ::testing::Values(DeferCase{"not_modal", false, 0, 0x9, true},
                                           DeferCase{"not_modal_replaces", false, 0x4, 0x9, true},
                                           DeferCase{"modal_stores_first", true, 0, 0x9, false},
                                           DeferCase{"modal_keeps_earlier", true, 0x4, 0x4, false}),
                         [](const auto& p) { return std::string(p.param.name); });

// A reply that arrives in hold is neither stored nor followed by another post.
TEST(Polling, ReplyIsDroppedOutsideLiveAndOnAPendingClose) {
    DataListRig rig;
    rig.items = {MakeItem(1, 1, 0, 1)};
    rig.Start();
    rig.logic.SetModeWord(DL_STATE_HOLD);
    rig.Cycle({{1, {1}}});
    EXPECT_EQ(rig.host.posts, 1);
    EXPECT_EQ(rig.logic.Buffer(0).GetTotal(), 0u);

    DataListRig closing;
    closing.items = {MakeItem(1, 1, 0, 1)};
    closing.Start();
    closing.host.pendingClose = true;
    // The reply fails with 0x10 on purpose: with a close pending, even an error must not bring up
    // a message.
    closing.Cycle({{1, {1}}}, 0x10);
    EXPECT_EQ(closing.host.posts, 1);
    EXPECT_TRUE(closing.host.shownErrors.empty());
}

// The first cycle stores a sample and posts again, so a reply is still out when the run is
// restarted. StartSampling empties the buffer at once but leaves the new plan and the post until
// that reply is back, because the posted transaction still points at the old requests and
// responses.
TEST(RestartPending, AReplyForTheOldRunIsNotDecodedIntoTheResetBuffer) {
    DataListRig rig;
    rig.items = {MakeItem(1, 1, 0, 1)};
    rig.Start();
    rig.Cycle({{1, {1}}});
    ASSERT_EQ(rig.logic.Buffer(0).GetTotal(), 1u);
    ASSERT_TRUE(rig.host.waiting);

    rig.logic.SetTriggerType(TRIGGER_TYPE_DTC);  // the wizard changed the plan meanwhile
    rig.logic.StartSampling();
    EXPECT_TRUE(rig.logic.IsRestartPending());
    EXPECT_EQ(rig.host.posts, 2);  // nothing posted while the reply is out
    EXPECT_EQ(rig.logic.Buffer(0).GetTotal(), 0u);

    // The late answer serves only as the signal to go on. Its 0x55 reaches neither the buffer nor
    // the item, which keeps the 1 from the first reply, and the third post then starts the new
    // run.
    rig.Cycle({{1, {0x55}}});
    EXPECT_EQ(rig.logic.Buffer(0).GetTotal(), 0u);
    EXPECT_EQ(rig.logic.Items()->at(0).m_RawBytes[0], 1);
    EXPECT_FALSE(rig.logic.IsRestartPending());
    EXPECT_EQ(rig.host.posts, 3);
    EXPECT_EQ(rig.logic.DtcRequestIndex(), 1);  // rebuilt for the new run
    // The old run's sample that waited for a frame is not shown over the new run.
    rig.logic.ShowLiveView();
    EXPECT_TRUE(rig.host.refreshed.empty());

    // This is the first reply that belongs to the new run, so it becomes sample 0.
    rig.Cycle({{1, {0x66}}});
    ASSERT_EQ(rig.logic.Buffer(0).GetTotal(), 1u);
    std::uint32_t v = 0;
    ASSERT_EQ(rig.logic.Buffer(0).GetValue(0, 1, &v), 0);
    EXPECT_EQ(v, 0x66u);
}

// A pending restart does not hide a failure: the status is shown, and the restart that was waiting
// for this reply posts nothing.
TEST(RestartPending, AFailedReplyStillEndsPolling) {
    DataListRig rig;
    rig.items = {MakeItem(1, 1, 0, 1)};
    rig.Start();
    rig.logic.StartSampling();
    rig.Cycle({{1, {1}}}, 0x7);
    EXPECT_EQ(rig.host.shownErrors, std::vector<std::uint32_t>{0x7});
    EXPECT_EQ(rig.host.posts, 1);
}

// Two samples arrive without a frame, so the newest, index 1, is still waiting when F2 is pressed.
// It must be drawn while the screen is still live, since a later frame draws nothing in hold.
TEST(LiveView, HoldShowsTheSampleThatWaitedForItsFrameBeforeTheModeChanges) {
    DataListRig rig;
    rig.items = {MakeItem(1, 1, 0, 1)};
    rig.Start();
    rig.Cycle({{1, {1}}});
    rig.Cycle({{1, {2}}});
    rig.host.events.clear();
    rig.logic.OnFuncKeyF2();
    EXPECT_EQ(rig.logic.GetState(), DL_STATE_HOLD);
    EXPECT_EQ(rig.host.refreshed, (std::vector<std::int32_t>{1}));
    ASSERT_FALSE(rig.host.graphModes.empty());
    // The mode word holds more than the state, so it is masked before the comparison.
    EXPECT_EQ(rig.host.graphModes.back() & DL_MODE_STATE, DL_STATE_HOLD);
    EXPECT_EQ(rig.host.events.find('R'), 0u);  // before the control changed its mode
    // A frame that comes after the hold draws nothing more.
    rig.logic.ShowLiveView();
    EXPECT_EQ(rig.host.refreshed.size(), 1u);
}

// With a rising trigger at level 10 the values 0, 5, 20, 21, 22 fire at index 2, where 5 goes to
// 20. The count of 3 includes the trigger sample itself, so indexes 2, 3 and 4 are taken and the
// run holds on the fifth reply.
TEST(PostTrigger, TheRunHoldsAfterTheCountWithTheCursorAtTheTriggerPosition) {
    DataListRig rig;
    rig.items = {MakeItem(1, 1, 0, 1)};
    ArmTrigger(rig.items[0], 10, TRIGGER_SLOPE_RISING, TRIGGER_COMBINE_OR);
    rig.logic.Attach(&rig.record, &rig.items, &rig.dtcs, 3);
    rig.items[0].m_Trigger.m_nEnabled = 1;  // armed by the wizard after creation
    rig.logic.SetTriggerType(TRIGGER_TYPE_DATA);
    rig.logic.SetPostTriggerCount(3);
    rig.logic.SetTriggerPosition(7);
    rig.logic.StartSampling();

    for (std::uint8_t v : {0, 5, 20, 21}) rig.Cycle({{1, {v}}});
    EXPECT_EQ(rig.logic.GetState(), DL_STATE_LIVE);
    // The fourth reply still posts the next request, so the count is taken here and must not
    // change when the fifth one ends the run.
    const int posts = rig.host.posts;
    rig.Cycle({{1, {22}}});
    EXPECT_EQ(rig.host.posts, posts);  // nothing more posted
    EXPECT_EQ(rig.logic.GetState(), DL_STATE_HOLD);
    ASSERT_FALSE(rig.host.moves.empty());
    EXPECT_EQ(rig.host.moves.back().how, 2);
    EXPECT_EQ(rig.host.moves.back().unit, 4);
    EXPECT_EQ(rig.host.moves.back().position, 7u);
    // The last sample was shown before the hold, without waiting for a frame.
    ASSERT_FALSE(rig.host.refreshed.empty());
    EXPECT_EQ(rig.host.refreshed.back(), 4);
    const CSampleBuffer& b = rig.logic.Buffer(0);
    EXPECT_EQ(b.GetSample(2)->nFlags, SAMPLE_FLAG_TRIGGER);
    // Only the two ends of the counted stretch are flagged, the trigger and the last sample. Those
    // between them carry no flag.
    EXPECT_EQ(b.GetSample(3)->nFlags, 0u);
    EXPECT_EQ(b.GetSample(4)->nFlags, SAMPLE_FLAG_POST_COUNT);
    EXPECT_EQ(b.GetTotal(), 5u);
}

// No count is set here, so the default of 200 applies. Sample 0 comes before the key press, the
// trigger is sample 1 and the last is sample 200, which makes 201 in all.
TEST(PostTrigger, TheLastSampleIsTheCountedOneFromAndIncludingTheTrigger) {
    DataListRig rig;
    rig.items = {MakeItem(1, 1, 0, 1)};
    rig.logic.SetTriggerType(TRIGGER_TYPE_MANUAL);
    rig.Start();
    rig.Cycle({{1, {0}}});
    // With a manual trigger F2 in a live run arms the trigger instead of holding, so the state
    // stays live and the loop below can go on.
    rig.logic.OnFuncKeyF2();  // waiting: the next sample is the trigger
    EXPECT_TRUE(rig.logic.IsManualTrigger());
    int replies = 0;
    // The limit of 1000 turns a run that never holds into a failed check instead of an endless
    // loop.
    while (rig.logic.GetState() == DL_STATE_LIVE && replies < 1000) {
        rig.Cycle({{1, {1}}});
        ++replies;
    }
    EXPECT_EQ(replies, 200);
    const CSampleBuffer& b = rig.logic.Buffer(0);
    EXPECT_EQ(b.GetSample(1)->nFlags, SAMPLE_FLAG_TRIGGER);
    EXPECT_EQ(b.GetSample(200)->nFlags, SAMPLE_FLAG_POST_COUNT);
    EXPECT_EQ(b.GetTotal(), 201u);
}

// The question needs both an error and at least one sample, so the checks add them one at a time:
// neither, then a sample alone, then both.
TEST(LeaveAfterError, AsksToSaveOnlyWithAnErrorAndSamples) {
    DataListRig rig;
    rig.items = {MakeItem(1, 1, 0, 1)};
    rig.Start();
    EXPECT_FALSE(rig.logic.ShouldAskSaveOnLeave(0));
    rig.Cycle({{1, {1}}});
    EXPECT_FALSE(rig.logic.ShouldAskSaveOnLeave(0));
    rig.host.lastError = 0x10;
    EXPECT_TRUE(rig.logic.ShouldAskSaveOnLeave(0));
    // The argument can rule the question out even when the error and the sample are there: 0x20002
    // does so, while 0 does not.
    EXPECT_FALSE(rig.logic.ShouldAskSaveOnLeave(0x20002));
}

// Only a live run is changed. A screen already in the range state keeps it, so the call does not
// throw away what the user is looking at.
TEST(LeaveAfterError, YesHoldsALiveRun) {
    DataListRig rig;
    rig.items = {MakeItem(1, 1, 0, 1)};
    rig.Start();
    rig.Cycle({{1, {1}}});
    rig.logic.HoldForSave();
    EXPECT_EQ(rig.logic.GetState(), DL_STATE_HOLD);
    // The second argument is the mask of bits to change, so this sets the state and leaves the
    // rest of the mode word alone.
    rig.logic.SetMode(DL_STATE_RANGE, DL_MODE_STATE);
    rig.logic.HoldForSave();
    EXPECT_EQ(rig.logic.GetState(), DL_STATE_RANGE);
}

TEST(GraphColours, ProfileValuesWithTheirDefaults) {
    DataListRig rig;
    EXPECT_EQ(rig.logic.Cursor(0).m_crColour, 0x0000FFu);
    EXPECT_EQ(rig.logic.Cursor(1).m_crColour, 0x008000u);
    EXPECT_EQ(rig.logic.Cursor(2).m_crColour, 0x800080u);
    std::vector<std::string> asked;
    // The reader receives the present default as its fallback. Returning that fallback, as happens
    // here for colours 1 and 3, leaves the cursor as it was, so a profile without an entry changes
    // nothing.
    rig.logic.LoadGraphColours(
        [&](const std::string& section, const std::string& name, std::uint32_t fallback) {
            asked.push_back(section + "/" + name);
            return name == "GraphColor2" ? 0x123456u : fallback;
        });
    EXPECT_EQ(asked, (std::vector<std::string>{"Settings/GraphColor1", "Settings/GraphColor2",
                                               "Settings/GraphColor3"}));
    EXPECT_EQ(rig.logic.Cursor(0).m_crColour, 0x0000FFu);
    EXPECT_EQ(rig.logic.Cursor(1).m_crColour, 0x123456u);
    EXPECT_EQ(rig.logic.Cursor(2).m_crColour, 0x800080u);
}

// Packs the words one after another as 32-bit values, the form in which LoadSettings reads them.
std::vector<std::uint8_t> Settings(std::initializer_list<std::uint32_t> words) {
    platform::CArchiveWriter w;
    for (std::uint32_t v : words) w.WriteU32(v);
    return w.Take();
}

// The payload is nine words, 36 bytes: three table widths, the time range, three graph widths, the
// trigger position and the post-trigger count. Reading must use up all of them, or whatever
// follows in the same archive would be read from the wrong place.
TEST(ScreenSettings, RoundTripKeepsEveryField) {
    DataListRig a;
    a.logic.SetTableWidth(0, 300);
    a.logic.SetGraphWidth(2, 777);
    a.logic.SetTimeRange(50000);
    a.logic.SetTriggerPosition(3);
    a.logic.SetPostTriggerCount(1234);
    platform::CArchiveWriter w;
    a.logic.SaveSettings(w);
    EXPECT_EQ(w.Size(), 9u * 4u);

    DataListRig b;
    platform::CArchiveReader r(w.Data());
    b.logic.LoadSettings(r, kDataListSettingsSchema, nullptr);
    EXPECT_TRUE(r.AtEnd());
    EXPECT_EQ(b.logic.TableWidth(0), 300);
    // This width was not set, so its default of -16 is what was saved. It shows that a negative
    // width survives being stored as an unsigned word.
    EXPECT_EQ(b.logic.TableWidth(1), -16);
    EXPECT_EQ(b.logic.GraphWidth(2), 777);
    EXPECT_EQ(b.logic.TimeRange(), 50000u);
    EXPECT_EQ(b.logic.TriggerPosition(), 3u);
    EXPECT_EQ(b.logic.PostTriggerCount(), 1234u);
    // The index is not part of the payload. It is worked out from the restored range, and 50000
    // gives index 3.
    b.logic.SelectTimeRangeIndex();
    EXPECT_EQ(b.logic.TimeRangeIndex(), 3);
}

// The words stand in the order in which they are saved, and the three expected values are what
// remains after the limits are applied.
struct LoadCase {
    const char* name;
    std::uint32_t schema;
    std::vector<std::uint32_t> words;
    std::uint32_t expectedPosition;
    std::uint32_t expectedCount;
    std::uint32_t expectedTimeRange;
};

class ScreenSettingsLoad : public ::testing::TestWithParam<LoadCase> {};

TEST_P(ScreenSettingsLoad, LimitsWhatTheFileHolds) {
    const LoadCase& c = GetParam();
    platform::CArchiveWriter w;
    for (std::uint32_t v : c.words) w.WriteU32(v);
    DataListRig rig;
    platform::CArchiveReader r(w.Data());
    int scaled = 0;
    // The callback receives each width by reference and may change it. Doubling makes that
    // visible: a stored 10 must come out as 20.
    rig.logic.LoadSettings(r, c.schema, [&](int& width) {
        ++scaled;
        width *= 2;
    });
    EXPECT_EQ(rig.logic.TableWidth(0), 20);
    // Schema 1 holds only the three table widths. From schema 2 on the three graph widths follow
    // and are scaled as well, which makes six calls.
    EXPECT_EQ(scaled, c.schema < 2 ? 3 : 6);
    EXPECT_EQ(rig.logic.TriggerPosition(), c.expectedPosition);
    EXPECT_EQ(rig.logic.PostTriggerCount(), c.expectedCount);
    EXPECT_EQ(rig.logic.TimeRange(), c.expectedTimeRange);
}

// Row 1 stops after the table widths, so position 5, count 200 and range 5000 are the defaults
// left in place. The others are brought into range, not refused: position 12 becomes 10, count 0
// becomes 1 and count 99999 becomes 30000.
INSTANTIATE_TEST_SUITE_P(
    Table, ScreenSettingsLoad,
    ::testing::Values(
        LoadCase{"schema1_only_table_widths", 1, {10, 11, 12}, 5, 200, 5000},
        LoadCase{"position_limited_to_ten", 3, {10, 11, 12, 10000, 1, 2, 3, 12, 50}, 10, 50, 10000},
        LoadCase{"count_zero_raised_to_one", 3, {10, 11, 12, 10000, 1, 2, 3, 4, 0}, 4, 1, 10000},
        LoadCase{"count_limited_to_capacity", 2, {10, 11, 12, 5000, 1, 2, 3, 4, 99999}, 4, 30000, 5000}),
    [](const auto& p) { return std::string(p.param.name); });

// Schema 3 needs nine words and only four are there, so the data runs out after the time range.
// The reader's exception must reach the caller, not be turned into default values.
TEST(ScreenSettings, AShortFileIsRefused) {
    const std::vector<std::uint8_t> data = Settings({1, 2, 3, 4});
    DataListRig rig;
    platform::CArchiveReader r(data);
    EXPECT_THROW(rig.logic.LoadSettings(r, 3, nullptr), platform::ArchiveError);
}

}  // namespace

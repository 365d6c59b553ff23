/*
 * Tests the sentence host from the thread that owns it: push a key, wait for its update, take it
 * and acknowledge it by sequence number. The scripted back end works on the host's worker thread
 * and shares a probe with the test, which can hold it in a step, announce refreshes and read what
 * it was given. The fixture's host reads a manual clock, so deadlines and retry delays pass when a
 * test advances it. Ways in which a host ends are checked through ConsumeTermination, which also
 * tells whether typed input was lost. The last tests cover hosts from MakeSentenceHost, whose
 * teardown may outlast the final release.
 */
#include "sentence_host/sentence_host.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "scripted_backend_fixture.h"

namespace tolvane::sentence_host {
namespace {

using namespace std::chrono_literals;
using testing::BackendProbe;
using testing::CommitKey;
using testing::ManualClock;
using testing::NextUpdate;
using testing::ScriptedFactory;
using testing::Typed;

// The scripted back end answers a characterSet of 0 or more with a refresh update and leaves its
// raw code alone.
SentenceKey CharacterSetSwitch() {
  SentenceKey key;
  key.characterSet = 1;
  return key;
}

// The scripted back end records this text as applied but does not add it to the raw code.
SentenceKey ObserveOnly(std::u16string text) {
  SentenceKey key = Typed(std::move(text));
  key.observeOnly = true;
  return key;
}

// The order of the members matters. host_ comes last and so is destroyed first, while the clock
// and the probe that its functions point to still exist; guard_ comes first and so also covers
// that teardown.
class SentenceHostTest : public ::testing::Test {
 protected:
  // A fresh host over a fresh back end; the old one is gone first.
  void Start() {
    // The old host's notification holds a plain pointer to the old probe, so the host has to go
    // before probe_ is replaced.
    host_ = nullptr;
    probe_ = std::make_shared<BackendProbe>();
    host_ = std::make_unique<SentenceHost>(ScriptedFactory(probe_), clock_.Function());
    host_->SetNotification(probe_->Count());
  }
  void SetUp() override { Start(); }

  // Pushes a key and takes its update without acknowledging it.
  SentenceUpdate Offer(SentenceKey key) {
    EXPECT_TRUE(host_->Push(std::move(key)));
    std::optional<SentenceUpdate> update = NextUpdate(*host_, clock_);
    EXPECT_TRUE(update.has_value());
    // GoogleTest's ASSERT macros need a function returning void, so a missing update is reported
    // above and replaced by an empty one here.
    return update.value_or(SentenceUpdate{});
  }
  // Acknowledging frees the slot, so the worker can go on to the next key.
  SentenceUpdate Deliver(SentenceKey key) {
    SentenceUpdate update = Offer(std::move(key));
    EXPECT_TRUE(host_->Acknowledge(update.sequence, true));
    return update;
  }
  // Keeps the worker inside Apply of `key` until probe_->Release().
  void HoldInApply(SentenceKey key) {
    // Set before the push; otherwise the worker could be through Apply before the hold is in
    // place.
    probe_->Update([&] { probe_->holdApply = true; });
    ASSERT_TRUE(host_->Push(std::move(key)));
    ASSERT_TRUE(probe_->WaitFor([&] { return probe_->applying; }));
  }
  // Makes the back end announce `update` as a refresh; returns what the host offers for it.
  std::optional<SentenceUpdate> Refresh(SentenceUpdate update) {
    std::function<void()> notify;
    std::size_t finished = 0;
    int notified = 0;
    // The counts are read in the same locked step that hands over the refresh, so whatever exceeds
    // them later came after this point. The callback is copied out because calling it under the
    // mutex could block against the worker, which needs the same mutex in PollRefresh.
    probe_->Update([&] {
      probe_->nextRefresh = std::move(update);
      notify = probe_->refresh;
      finished = probe_->finished.size();
      notified = probe_->notifications;
    });
    notify();
    // The refresh step either publishes (and notifies) or ends with FinishRefresh. The worker's
    // notification of the update before may still come late, with nothing left to take.
    for (;;) {
      EXPECT_TRUE(probe_->WaitFor(
          [&] { return probe_->finished.size() > finished || probe_->notifications > notified; }));
      std::optional<SentenceUpdate> offered = host_->Take();
      std::lock_guard lock(probe_->mutex);
      // Ends with an offered update, with a FinishRefresh report, or after a wait that timed out,
      // where the count has not moved. Otherwise the notification was a late one: if `notified`
      // was 2 and is now 3 with nothing to take, 3 becomes the new mark and the wait starts again.
      if (offered || probe_->finished.size() > finished || probe_->notifications == notified)
        return offered;
      notified = probe_->notifications;
    }
  }
  // The FinishRefresh argument after the first `count` ones, once it has come.
  bool FinishedAfter(std::size_t count) {
    // `count` doubles as the index of the awaited entry: FinishedAfter(1) waits for the second
    // report and returns it. After a timeout the result is false, but the expectation has failed
    // by then.
    EXPECT_TRUE(probe_->WaitFor([&] { return probe_->finished.size() > count; }));
    std::lock_guard lock(probe_->mutex);
    return probe_->finished.size() > count && probe_->finished[count];
  }
  std::size_t FinishedCount() {
    std::lock_guard lock(probe_->mutex);
    return probe_->finished.size();
  }
  // Returns a copy made under the mutex, since the worker may append to the vector at any moment.
  std::vector<std::u16string> Applied() {
    std::lock_guard lock(probe_->mutex);
    return probe_->applied;
  }
  // The back end is built on the worker, so the callbacks may not be installed yet when Start
  // returns. Calling an empty std::function would throw.
  void WaitForCallbacks() {
    ASSERT_TRUE(probe_->WaitFor([&] { return probe_->refresh && probe_->cancelled; }));
  }

  testing::HangGuard guard_;
  ManualClock clock_;
  std::shared_ptr<BackendProbe> probe_ = std::make_shared<BackendProbe>();
  std::unique_ptr<SentenceHost> host_;
};

TEST_F(SentenceHostTest, KeysArePublishedOneAtATimeInOrderWithGrowingSequences) {
  // The scripted back end never sets `completion`, so the flag expected on c's update has to be
  // carried over from the key by the host.
  SentenceKey completing = Typed(u"c");
  completing.completion = true;
  const SentenceUpdate a = Deliver(Typed(u"a"));
  const SentenceUpdate b = Deliver(Typed(u"b"));
  const SentenceUpdate c = Deliver(completing);
  EXPECT_EQ(a.sequence, 1u);
  EXPECT_EQ(b.sequence, 2u);
  EXPECT_EQ(c.sequence, 3u);
  EXPECT_EQ(c.raw, u"abc");
  EXPECT_FALSE(b.completion);
  EXPECT_TRUE(c.completion);

  // A second key waits for the acknowledgement of the first.
  const SentenceUpdate d = Offer(Typed(u"d"));
  ASSERT_TRUE(host_->Push(Typed(u"e")));
  // d is already taken and still holds the slot. The four applied keys are a, b, c and d: e is
  // accepted into the queue, but the worker does not apply it yet.
  EXPECT_FALSE(host_->Take().has_value());
  EXPECT_EQ(Applied().size(), 4u);
  ASSERT_TRUE(host_->Acknowledge(d.sequence, true));
  EXPECT_EQ(NextUpdate(*host_, clock_)->raw, u"abcde");
}

TEST_F(SentenceHostTest, ThrowingBackEndRestoresTheRawCodeAndMarksTheUpdateFailed) {
  // The failed update must report "ab" even when Restore throws, so the host cannot depend on
  // Restore's answer for it. The scripted back end throws before touching its raw code, which is
  // why "c" then gives "abc" in both rounds.
  for (const bool restoreThrows : {false, true}) {
    SCOPED_TRACE(restoreThrows);
    Start();
    probe_->Update([&] { probe_->restoreThrows = restoreThrows; });
    Deliver(Typed(u"ab"));
    const SentenceUpdate failed = Deliver(Typed(testing::kThrowText));
    EXPECT_TRUE(failed.failed);
    EXPECT_EQ(failed.raw, u"ab");
    EXPECT_TRUE(failed.candidates.empty());
    // The host lives on.
    probe_->Update([&] { probe_->restoreThrows = false; });
    EXPECT_EQ(Deliver(Typed(u"c")).raw, u"abc");
    EXPECT_FALSE(host_->ConsumeTermination());
  }
}

TEST_F(SentenceHostTest, FullQueueRefusesTheKeyAndKeepsTheQueuedOnes) {
  // The held key has left the queue for Apply, so exactly kQueueLimit more keys fit behind it.
  HoldInApply(Typed(u"held"));
  for (std::size_t i = 0; i < SentenceHost::kQueueLimit; ++i)
    ASSERT_TRUE(host_->Push(Typed(u"k" + std::u16string(1, u'0' + i % 10)))) << i;
  EXPECT_FALSE(host_->Push(Typed(u"refused")));
  probe_->Release();
  std::size_t delivered = 0;
  while (std::optional<SentenceUpdate> update = NextUpdate(*host_, clock_)) {
    ASSERT_TRUE(host_->Acknowledge(update->sequence, true));
    ++delivered;
    // The held key and the queued ones make kQueueLimit + 1 updates; stopping there leaves the
    // idle host to the checks below.
    if (delivered == SentenceHost::kQueueLimit + 1)
      break;
  }
  EXPECT_EQ(delivered, SentenceHost::kQueueLimit + 1);
  const std::vector<std::u16string> applied = Applied();
  ASSERT_EQ(applied.size(), SentenceHost::kQueueLimit + 1);
  // Keys are numbered from 0 and carry their last digit: the last one, 255, gives 255 % 10 = 5.
  EXPECT_EQ(applied.back(), u"k5");  // key 255
  // An idle host answers true here with nothing to take, so true alone does not mean that there is
  // an update.
  EXPECT_TRUE(host_->WaitForDelivery(clock_.Now() + 1h));
  EXPECT_FALSE(host_->Take().has_value());
}

// A withheld acknowledgement ends the host one second after publication, whichever main-thread
// call notices it; typed input is lost only when a key that keeps input was outstanding.
TEST_F(SentenceHostTest, MissedDeadlineTerminatesOnceAndTellsWhetherInputWasLost) {
  struct Case {
    const char* name;
    SentenceKey outstanding;
    // The first call made after the deadline has passed; an empty function leaves the discovery to
    // ConsumeTermination.
    std::function<void(SentenceHost&, uint64_t)> notice;
    bool lost;
  };
  const std::vector<Case> cases = {
      {"typed, noticed by ConsumeTermination", Typed(u"a"), [](SentenceHost&, uint64_t) {}, true},
      {"typed, noticed by Acknowledge", Typed(u"a"),
       [](SentenceHost& h, uint64_t s) { EXPECT_FALSE(h.Acknowledge(s, true)); }, true},
      {"typed, noticed by CanDeliver", Typed(u"a"),
       [](SentenceHost& h, uint64_t s) { EXPECT_FALSE(h.CanDeliver(s)); }, true},
      {"typed, noticed by RetryDelivery", Typed(u"a"),
       [](SentenceHost& h, uint64_t s) { EXPECT_FALSE(h.RetryDelivery(s)); }, true},
      {"character set switch", CharacterSetSwitch(), [](SentenceHost&, uint64_t) {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Start();
    const SentenceUpdate update = Offer(c.outstanding);
    EXPECT_TRUE(host_->CanDeliver(update.sequence));
    // Tests both sides of the limit: 999 ms after publication the update can still be delivered,
    // and at exactly 1000 ms it no longer can.
    clock_.Advance(999ms);
    EXPECT_TRUE(host_->CanDeliver(update.sequence));
    clock_.Advance(1ms);
    c.notice(*host_, update.sequence);
    // Starts as the opposite of the expected answer, so a call that failed to write it would be
    // noticed.
    bool lost = !c.lost;
    EXPECT_TRUE(host_->ConsumeTermination(&lost));
    EXPECT_EQ(lost, c.lost);
    // A termination is reported once. Asking again returns false and also sets `lost` to false,
    // while the ended host goes on refusing keys.
    EXPECT_FALSE(host_->ConsumeTermination(&lost));
    EXPECT_FALSE(lost);
    EXPECT_FALSE(host_->Push(Typed(u"b")));
    EXPECT_FALSE(host_->Take().has_value());
  }
}

TEST_F(SentenceHostTest, QueuedObserveOnlyKeysAreNotLostInputButQueuedTypingIs) {
  for (const bool typingQueued : {false, true}) {
    SCOPED_TRACE(typingQueued);
    Start();
    const SentenceUpdate update = Offer(CharacterSetSwitch());
    ASSERT_TRUE(host_->Acknowledge(update.sequence, true));
    // Holding the observed key in Apply keeps the next key in the queue, so the answer depends on
    // the queued key alone: a switch loses nothing, typed "t" does.
    HoldInApply(ObserveOnly(u"x"));
    ASSERT_TRUE(host_->Push(typingQueued ? Typed(u"t") : CharacterSetSwitch()));
    // Ends the host while the worker is still inside Apply, as the termination below shows.
    host_->EndCurrentEvent();
    probe_->Release();
    bool lost = !typingQueued;
    EXPECT_TRUE(host_->ConsumeTermination(&lost));
    EXPECT_EQ(lost, typingQueued);
  }
}

TEST_F(SentenceHostTest, AcknowledgementsOfOtherSequencesOrUntakenUpdatesChangeNothing) {
  ASSERT_TRUE(host_->Push(Typed(u"a")));
  ASSERT_TRUE(host_->WaitForDelivery(clock_.Now() + 1h));
  // The number is right, since a fresh host starts at 1, but an update has to be taken before it
  // can be acknowledged.
  EXPECT_FALSE(host_->Acknowledge(1, true));  // offered, not yet taken
  const std::optional<SentenceUpdate> update = host_->Take();
  ASSERT_TRUE(update);
  EXPECT_FALSE(host_->Take().has_value());  // already taken
  EXPECT_FALSE(host_->Acknowledge(update->sequence + 1, true));
  // Reports a failed write for sequence 0. It must be ignored like any other wrong number and not
  // end the host, which the last check confirms.
  EXPECT_FALSE(host_->Acknowledge(update->sequence - 1, false));
  EXPECT_FALSE(host_->CanDeliver(update->sequence + 1));
  EXPECT_TRUE(host_->CanDeliver(update->sequence));
  EXPECT_TRUE(host_->Acknowledge(update->sequence, true));
  EXPECT_FALSE(host_->Acknowledge(update->sequence, true));  // slot empty now
  EXPECT_FALSE(host_->ConsumeTermination());
}

TEST_F(SentenceHostTest, FailedWriteTerminates) {
  const SentenceUpdate update = Offer(Typed(u"a"));
  // The result says that the acknowledgement was accepted for the update in the slot, not that the
  // write succeeded. The false argument is what ends the host, and "a" counts as lost.
  EXPECT_TRUE(host_->Acknowledge(update.sequence, false));
  bool lost = false;
  EXPECT_TRUE(host_->ConsumeTermination(&lost));
  EXPECT_TRUE(lost);
  EXPECT_FALSE(host_->Push(Typed(u"b")));
}

TEST_F(SentenceHostTest, RetryReoffersTheSameUpdateAfterADelayAtMostThreeTimes) {
  const SentenceUpdate first = Offer(Typed(u"a"));
  // The first offer and two retries make the three allowed offers; the third RetryDelivery is
  // refused and ends the host. Both delays together must stay below the delivery deadline, or that
  // would end the host first.
  for (int attempt = 1; attempt <= 2; ++attempt) {
    SCOPED_TRACE(attempt);
    ASSERT_TRUE(host_->RetryDelivery(first.sequence));
    EXPECT_FALSE(host_->Take().has_value());  // not yet due
    // Between a retry and its due time the update can be neither taken nor delivered.
    EXPECT_FALSE(host_->CanDeliver(first.sequence));
    clock_.Advance(SentenceHost::kRetryDelay);
    const std::optional<SentenceUpdate> again = host_->Take();
    ASSERT_TRUE(again);
    EXPECT_EQ(again->sequence, first.sequence);
    EXPECT_EQ(again->raw, u"a");
  }
  EXPECT_FALSE(host_->RetryDelivery(first.sequence));
  EXPECT_TRUE(host_->ConsumeTermination());
}

TEST_F(SentenceHostTest, RetriesShareTheOneDeliveryDeadline) {
  const SentenceUpdate first = Offer(Typed(u"a"));
  ASSERT_TRUE(host_->RetryDelivery(first.sequence));
  // A retry does not restart the deadline. The repeated offer would be due by now as well, but the
  // deadline wins and Take returns nothing.
  clock_.Advance(SentenceHost::kDeliveryDeadline);
  EXPECT_FALSE(host_->Take().has_value());
  EXPECT_TRUE(host_->ConsumeTermination());
}

TEST_F(SentenceHostTest, EscapeWithACommittingUpdateInTheSlotTerminates) {
  struct Case {
    const char* name;
    SentenceKey key;
    bool take;
    bool terminates;
  };
  SentenceKey typed = Typed(u"b");
  // A committing update ends the host whether it was taken or not; a typing update does so once it
  // was taken. While merely offered, it leaves the host running and CancelPendingCommit returns
  // false.
  const std::vector<Case> cases = {
      {"commit update offered", CommitKey(), false, true},
      {"commit update taken", CommitKey(), true, true},
      {"typing update taken before", typed, true, true},
      {"typing update offered", typed, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Start();
    Deliver(Typed(u"a"));
    ASSERT_TRUE(host_->Push(c.key));
    // The update must be in the slot before the cancellation. A commit still running would be
    // abandoned and its composition restored, without ending the host.
    ASSERT_TRUE(host_->WaitForDelivery(clock_.Now() + 1h));
    if (c.take) {
      ASSERT_TRUE(host_->Take().has_value());
    }
    EXPECT_EQ(host_->CancelPendingCommit(), c.terminates);
    bool lost = false;
    EXPECT_EQ(host_->ConsumeTermination(&lost), c.terminates);
    EXPECT_EQ(lost, c.terminates);
  }
}

TEST_F(SentenceHostTest, EscapeDuringARunningCommitPublishesTheRestoredComposition) {
  Deliver(Typed(u"ab"));
  probe_->Update([&] { probe_->holdCommit = true; });
  ASSERT_TRUE(host_->Push(CommitKey()));
  // Once commitWaiting is set, the back end has copied its predicate and is polling it, so the
  // cancellation meets a commit in progress.
  ASSERT_TRUE(probe_->WaitFor([&] { return probe_->commitWaiting; }));
  std::function<bool()> cancelled;
  probe_->Update([&] { cancelled = probe_->cancelled; });
  EXPECT_FALSE(cancelled());
  EXPECT_TRUE(host_->CancelPendingCommit());
  EXPECT_FALSE(host_->CancelPendingCommit());  // one cancellation at a time
  // The waiting commit may already have seen the request and ended, which clears it again; the
  // restored composition below is what shows that it was abandoned.
  const std::optional<SentenceUpdate> restored = NextUpdate(*host_, clock_);
  ASSERT_TRUE(restored);
  // The scripted commit returns commitText "ab" and an empty raw code even when cancelled. The
  // host has to discard that result and offer the composition as it was before the key.
  EXPECT_FALSE(restored->commitText.has_value());
  EXPECT_FALSE(restored->failed);
  EXPECT_EQ(restored->raw, u"ab");
  ASSERT_TRUE(host_->Acknowledge(restored->sequence, true));
  EXPECT_FALSE(host_->ConsumeTermination());
  // The next commit is not cancelled by the old request.
  probe_->Update([&] { probe_->holdCommit = false; });
  // The abandoned commit had emptied the back end's raw code, so getting "ab" here also shows that
  // the host put it back through Restore.
  EXPECT_EQ(Deliver(CommitKey()).commitText, u"ab");
}

TEST_F(SentenceHostTest, EscapeWithoutACommitDoesNothing) {
  EXPECT_FALSE(host_->CancelPendingCommit());
  // A key being applied is not enough for a cancellation: "a" is no commit key, so there is
  // nothing to abandon.
  HoldInApply(Typed(u"a"));
  EXPECT_FALSE(host_->CancelPendingCommit());
  probe_->Release();
  // The update taken and acknowledged here belongs to "a", which is ahead of the empty key in
  // order.
  Deliver(SentenceKey{});
  EXPECT_FALSE(host_->ConsumeTermination());
}

TEST_F(SentenceHostTest, RefreshIsOfferedAsProvisionalAndReportsItsDelivery) {
  Deliver(Typed(u"ab"));
  WaitForCallbacks();
  SentenceUpdate refreshed;
  refreshed.raw = u"ab";
  refreshed.candidates = {u"AB"};
  std::optional<SentenceUpdate> offered = Refresh(refreshed);
  ASSERT_TRUE(offered);
  // The refresh was handed over without this flag; the host marks it.
  EXPECT_TRUE(offered->refresh);
  EXPECT_EQ(offered->candidates, std::vector<std::u16string>{u"AB"});
  EXPECT_FALSE(host_->CancelPendingCommit());  // provisional updates never commit
  ASSERT_TRUE(host_->Acknowledge(offered->sequence, true));
  // Acknowledging a refresh as written reaches the back end as FinishRefresh(true), the first
  // entry in the list.
  EXPECT_TRUE(FinishedAfter(0));

  // One that is no longer current at Take is dropped.
  refreshed.stillCurrent = [] { return false; };
  EXPECT_FALSE(Refresh(refreshed).has_value());
  // The second entry belongs to the dropped refresh. It is still reported, as false, so the back
  // end hears about each of the two.
  EXPECT_FALSE(FinishedAfter(1));
}

TEST_F(SentenceHostTest, RefreshThatWouldTouchTheDocumentIsNeverOffered) {
  Deliver(Typed(u"ab"));
  WaitForCallbacks();
  // Each case changes one field of a refresh that would otherwise be acceptable, with raw code
  // "ab" like the composition, so a refusal can be put down to that field. A value of 0 in
  // confirmedChinese is enough.
  std::vector<std::pair<const char*, std::function<void(SentenceUpdate&)>>> cases = {
      {"commit text", [](SentenceUpdate& u) { u.commitText = u"ab"; }},
      {"delete before", [](SentenceUpdate& u) { u.deleteBefore = true; }},
      {"learning", [](SentenceUpdate& u) { u.learningHandOff = [] { return true; }; }},
      {"mode switch", [](SentenceUpdate& u) { u.confirmedChinese = 0; }},
      {"other raw code", [](SentenceUpdate& u) { u.raw = u"abc"; }},
  };
  for (const auto& [name, change] : cases) {
    SCOPED_TRACE(name);
    SentenceUpdate refreshed;
    refreshed.raw = u"ab";
    change(refreshed);
    // Reports pile up over the cases, so the count before this refresh gives the index of its own
    // report.
    const std::size_t finished = FinishedCount();
    EXPECT_FALSE(Refresh(refreshed).has_value());
    EXPECT_FALSE(FinishedAfter(finished));
  }
  // The refused refreshes left the composition alone: "c" still extends "ab".
  EXPECT_EQ(Deliver(Typed(u"c")).raw, u"abc");
}

TEST_F(SentenceHostTest, TypingDropsAnUntakenProvisionalUpdateButObservingKeepsIt) {
  Deliver(Typed(u"ab"));
  WaitForCallbacks();
  for (const bool observeOnly : {true, false}) {
    SCOPED_TRACE(observeOnly);
    std::function<void()> notify;
    int notified = 0;
    probe_->Update([&] {
      SentenceUpdate refreshed;
      refreshed.raw = u"ab";
      probe_->nextRefresh = refreshed;
      notify = probe_->refresh;
      notified = probe_->notifications;
    });
    notify();
    // The refresh must be lying in the slot, untaken, when the key is pushed; otherwise there
    // would be nothing to keep or drop.
    ASSERT_TRUE(probe_->WaitFor([&] { return probe_->notifications > notified; }));
    const std::size_t finished = FinishedCount();
    // The second key has no text, so it is recorded as "#20" and leaves the raw code at "ab".
    SentenceKey key = observeOnly ? ObserveOnly(u"x") : SentenceKey{};
    key.virtualKey = 20;  // Caps Lock
    key.literal = !observeOnly;
    ASSERT_TRUE(host_->Push(key));
    if (observeOnly) {
      const std::optional<SentenceUpdate> kept = NextUpdate(*host_, clock_);
      ASSERT_TRUE(kept);
      EXPECT_TRUE(kept->refresh);
      ASSERT_TRUE(host_->Acknowledge(kept->sequence, true));
      EXPECT_TRUE(FinishedAfter(finished));
      // Waits because the observed key may be applied only after the refresh has been
      // acknowledged.
      EXPECT_TRUE(probe_->WaitFor([&] { return probe_->applied.back() == u"x"; }));
    } else {
      // The first update to come out is the key's own. The dropped refresh shows up just as a
      // false FinishRefresh report.
      const std::optional<SentenceUpdate> next = NextUpdate(*host_, clock_);
      ASSERT_TRUE(next);
      EXPECT_FALSE(next->refresh);
      EXPECT_EQ(Applied().back(), u"#20");
      EXPECT_FALSE(FinishedAfter(finished));
      ASSERT_TRUE(host_->Acknowledge(next->sequence, true));
    }
  }
}

TEST_F(SentenceHostTest, QuietTellsWhetherTypedInputIsOutstanding) {
  // `quiet` describes what was outstanding before the pushed key, not the key itself: pushing "a"
  // still answers true, and the observed "y" behind it is the first to answer false.
  bool quiet = false;
  ASSERT_TRUE(host_->Push(CharacterSetSwitch(), &quiet));
  EXPECT_TRUE(quiet);  // nothing before it
  const std::optional<SentenceUpdate> update = NextUpdate(*host_, clock_);
  ASSERT_TRUE(update);
  ASSERT_TRUE(host_->Acknowledge(update->sequence, true));
  // The hold keeps the following keys queued, so that each push meets a known set of outstanding
  // keys.
  HoldInApply(ObserveOnly(u"x"));
  ASSERT_TRUE(host_->Push(CharacterSetSwitch(), &quiet));
  EXPECT_TRUE(quiet);  // only observe-only and switch keys
  ASSERT_TRUE(host_->Push(Typed(u"a"), &quiet));
  EXPECT_TRUE(quiet);
  ASSERT_TRUE(host_->Push(ObserveOnly(u"y"), &quiet));
  EXPECT_FALSE(quiet);  // "a" is queued
  probe_->Release();
}

TEST_F(SentenceHostTest, BackEndThatCannotBeBuiltEndsTheHostLosingQueuedTyping) {
  // The probe serves here as a plain latch for the factory; no scripted back end uses it.
  auto gate = std::make_shared<BackendProbe>();
  gate->holdApply = true;
  host_ = std::make_unique<SentenceHost>(
      [gate]() -> std::unique_ptr<SentenceBackend> {
        // Keeps the factory from failing until "a" is queued. A host that had already ended would
        // refuse the push, and no input would be there to lose.
        gate->WaitFor([&] { return !gate->holdApply; });
        throw std::runtime_error("no sentence data");
      },
      clock_.Function());
  ASSERT_TRUE(host_->Push(Typed(u"a")));
  gate->Release();
  // Returns true because the host has ended, not because an update is waiting.
  EXPECT_TRUE(host_->WaitForDelivery(clock_.Now() + 1h));
  bool lost = false;
  EXPECT_TRUE(host_->ConsumeTermination(&lost));
  EXPECT_TRUE(lost);
}

TEST_F(SentenceHostTest, ThrowingObservedKeyEndsTheHost) {
  Deliver(Typed(u"a"));
  // A typed key that throws yields a failed update and the host lives on, but a throwing observed
  // key ends it. Such a key carries no input, so nothing is reported lost.
  ASSERT_TRUE(host_->Push(ObserveOnly(testing::kThrowText)));
  EXPECT_TRUE(host_->WaitForDelivery(clock_.Now() + 1h));
  // host_ still exists here: the worker destroys the back end when it ends, without waiting for
  // the host's destructor.
  ASSERT_TRUE(probe_->WaitFor([&] { return probe_->destroyed; }));
  bool lost = true;
  EXPECT_TRUE(host_->ConsumeTermination(&lost));
  EXPECT_FALSE(lost);
}

TEST_F(SentenceHostTest, NotificationAnnouncesUpdatesAndTerminationAgain) {
  const auto calls = [&] {
    std::lock_guard lock(probe_->mutex);
    return probe_->notifications;
  };
  Deliver(Typed(u"a"));
  // The worker announces "a" after publishing it, which may be after its delivery above.
  ASSERT_TRUE(probe_->WaitFor([&] { return probe_->notifications > 0; }));
  // The count then grows in four steps: the publication of "b" gives +1, Activate(true) with "b"
  // still untaken +2, the termination +3 and a newly set notification +4. Activate(false) adds
  // nothing.
  const int before = calls();
  host_->SetNotification(probe_->Count());
  EXPECT_EQ(calls(), before);  // nothing waits
  ASSERT_TRUE(host_->Push(Typed(u"b")));
  ASSERT_TRUE(probe_->WaitFor([&] { return probe_->notifications == before + 1; }));
  host_->Activate(true);
  // Read without waiting, because the host makes this call on the calling thread before Activate
  // returns.
  EXPECT_EQ(calls(), before + 2);
  host_->Activate(false);
  EXPECT_EQ(calls(), before + 2);
  host_->EndCurrentEvent();
  EXPECT_EQ(calls(), before + 3);
  host_->SetNotification(probe_->Count());  // a termination waits
  EXPECT_EQ(calls(), before + 4);
}

TEST_F(SentenceHostTest, WaitForDeliveryGivesUpAtItsDeadline) {
  auto probe = std::make_shared<BackendProbe>();
  probe->holdApply = true;
  // Uses the real clock, since a deadline on the fixture's manual clock would never pass by itself
  // while the test waits.
  SentenceHost host(ScriptedFactory(probe), [] { return SentenceHost::Clock::now(); });
  ASSERT_TRUE(host.Push(Typed(u"a")));
  ASSERT_TRUE(probe->WaitFor([&] { return probe->applying; }));
  EXPECT_FALSE(host.WaitForDelivery(SentenceHost::Clock::now() + 20ms));
  probe->Release();
  EXPECT_TRUE(host.WaitForDelivery(SentenceHost::Clock::now() + 10s));
}

TEST_F(SentenceHostTest, DestructionEndsAPendingDeliveryAndDestroysTheBackEndOnTheWorker) {
  Offer(Typed(u"a"));
  ASSERT_TRUE(host_->Push(Typed(u"b")));
  host_ = nullptr;  // the worker waits in Publish; stopping ends the wait
  // Needs no WaitFor: the host's destructor returns only once the worker has destroyed the back
  // end.
  EXPECT_TRUE(probe_->destroyed);
  EXPECT_NE(probe_->destroyedOn, std::this_thread::get_id());
  EXPECT_TRUE(probe_->callbacksRemoved);
  // "b" was accepted but is never applied; stopping does not work through the queue.
  EXPECT_EQ(Applied().size(), 1u);
}

TEST_F(SentenceHostTest, CallbacksOutlivingTheHostAreHarmless) {
  WaitForCallbacks();
  std::function<void()> refresh;
  std::function<bool()> cancelled;
  // Both callbacks are copied while the host is alive, as a back end's own thread might hold them.
  probe_->Update([&] {
    refresh = probe_->refresh;
    cancelled = probe_->cancelled;
  });
  host_ = nullptr;
  refresh();
  // Without a host the predicate answers true, so an engine still polling it stops instead of
  // waiting on.
  EXPECT_TRUE(cancelled());
}

}  // namespace
}  // namespace tolvane::sentence_host

namespace tolvane::sentence_host {
namespace {

// The last release on the main thread must not join a worker that is still busy there.
TEST(SharedSentenceHostTest, LastReleaseOnTheMainThreadDoesNotWaitForTheWorker) {
  testing::HangGuard guard;
  testing::ManualClock clock;
  auto probe = std::make_shared<testing::BackendProbe>();
  probe->holdApply = true;
  std::shared_ptr<SentenceHost> host =
      MakeSentenceHost(testing::ScriptedFactory(probe), clock.Function());
  ASSERT_TRUE(host->Push(testing::Typed(u"a")));
  ASSERT_TRUE(probe->WaitFor([&] { return probe->applying; }));
  // If this release joined the worker, it would block until the hold in Apply timed out, and the
  // back end would already be destroyed at the check below.
  host = nullptr;
  {
    std::lock_guard lock(probe->mutex);
    EXPECT_FALSE(probe->destroyed);  // the worker is still held in Apply
  }
  probe->Release();
  ASSERT_TRUE(probe->WaitFor([&] { return probe->destroyed; }));
  // The teardown is finished on some other thread, never on the one that released the host.
  EXPECT_NE(probe->destroyedOn, std::this_thread::get_id());
}

}  // namespace
}  // namespace tolvane::sentence_host

namespace tolvane::sentence_host {
namespace {

// Leaked on purpose: read by exit handlers after every static has gone.
const std::shared_ptr<testing::BackendProbe>& ExitProbe() {
  static auto* probe =
      new std::shared_ptr<testing::BackendProbe>(std::make_shared<testing::BackendProbe>());
  return *probe;
}

// Exits with 0 only when the host handed off at release was torn down before exit finished.
void ExitWhileATeardownIsPending() {
  // Exit handlers run in reverse order of registration. This one is registered before the host is
  // made, so it sees the result of whatever cleanup was registered later.
  std::atexit([] {  // runs last
    std::lock_guard lock(ExitProbe()->mutex);
    // Replaces the status given to std::exit: 3 means the back end was still alive at the end of
    // exit, while 4 below means the worker never reached Apply.
    std::_Exit(ExitProbe()->destroyed ? 0 : 3);
  });
  static testing::ManualClock clock;
  ExitProbe()->holdApply = true;
  std::shared_ptr<SentenceHost> host =
      MakeSentenceHost(testing::ScriptedFactory(ExitProbe()), clock.Function());
  host->Push(testing::Typed(u"a"));
  if (!ExitProbe()->WaitFor([] { return ExitProbe()->applying; }))
    std::_Exit(4);
  host = nullptr;                               // the teardown now waits on the held worker
  // Registered last, so the hold is lifted only once exit has begun. Lifting it earlier could let
  // the teardown finish beforehand, and the test would show nothing about exit.
  std::atexit([] { ExitProbe()->Release(); });  // runs first: the worker goes on during exit
  std::exit(0);
}

TEST(SharedSentenceHostTest, ProcessExitWaitsForAHandedOffTeardown) {
  // In this style GoogleTest runs the statement in a freshly started copy of the test program, not
  // in a bare fork of a process that may already have threads.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(ExitWhileATeardownIsPending(), ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace tolvane::sentence_host

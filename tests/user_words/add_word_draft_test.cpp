/*
 * Drives an add-word draft without a window. Preparing or editing a word schedules a timer, the
 * timer requests a code, the answer fills the code field, and a save empties the fields once its
 * write reports success. The fixture stores these callbacks instead of running them, so a test
 * decides when the timer fires, in which order answers arrive and how a write ends. The last test
 * takes the same path through the live catalog and the main loop.
 */
#include "user_words/window/add_word_draft.h"

#include <gtest/gtest.h>

#include <chrono>
#include <set>

#include "live_catalog_fixture.h"
#include "platform/main_loop.h"
#include "user_words/window/add_word_window.h"

namespace tolvane::user_words::testing {
namespace {

using namespace std::chrono_literals;

// Catalog stand-ins that record the window's requests; timers fire only when the test says.
class AddWordDraftTest : public ::testing::Test {
 protected:
  // Keeping the completion lets a test answer a request late, out of order or not at all.
  struct Request {
    std::u16string word;
    std::string schema;
    AddWordServices::SuggestCompletion completion;
  };

  AddWordDraftTest() { draft_ = MakeDraft(); }

  std::unique_ptr<TLAddWordDraft> MakeDraft() {
    AddWordServices services;
    // A schema exists for the draft as long as its name is in schemas_; clearing the set imitates
    // its removal.
    services.nativeSchema = [this](const std::string& schema) { return schemas_.contains(schema); };
    services.suggestCode = [this](std::u16string_view word, const std::string& schema,
                                  AddWordServices::SuggestCompletion completion) {
      requests_.push_back({std::u16string(word), schema, std::move(completion)});
    };
    // Returning true only means that the write was accepted; its outcome arrives later through the
    // stored completion. An empty field is refused at once and records nothing.
    services.addWord = [this](std::u16string_view word, std::u16string_view code,
                              const std::string&, platform::Error* error,
                              AddWordServices::SaveCompletion saved) {
      if (word.empty() || code.empty()) {
        error->message = "编码和词条都不能为空。";
        return false;
      }
      saved_.emplace_back(word, code);
      writes_.push_back(std::move(saved));
      return true;
    };
    services.startTimer = [this](std::chrono::milliseconds delay, std::function<void()> fired) {
      EXPECT_EQ(delay, 200ms);
      // Copied before the move below, so that Fire can run the callback while the real timer, set
      // a day ahead, merely gives the draft a handle to hold.
      fire_ = fired;
      return platform::Timer::OneShot(24h, std::move(fired));
    };
    return std::make_unique<TLAddWordDraft>(std::move(services), [this] { ++changes_; });
  }

  // Runs the pending suggestion timer, as its delay passing would.
  void Fire() {
    // fire_ keeps the last callback even after the draft has dropped its timer, so a pending
    // suggestion must be confirmed first.
    ASSERT_TRUE(draft_->suggestionScheduled());
    fire_();
  }

  std::set<std::string> schemas_{"五笔86"};
  std::vector<Request> requests_;
  std::vector<std::pair<std::u16string, std::u16string>> saved_;
  std::vector<AddWordServices::SaveCompletion> writes_;  // the writes under way
  std::function<void()> fire_;
  int changes_ = 0;
  // Declared last and therefore destroyed first, while the members used by its callbacks still
  // exist.
  std::unique_ptr<TLAddWordDraft> draft_;
};

TEST_F(AddWordDraftTest, RangeTakesWholeTextElementsFromTheEndOfTheHistory) {
  struct Step {
    std::optional<bool> more;  // nothing: the request itself
    bool moved;
    std::u16string word;
    bool canMore, canFewer;
  };
  // A request starts with the last two text elements, even when the history holds thirty. Steps
  // then add or remove one element until the history is used up or one is left, where the call
  // returns false and the word stays. An emoji with its skin tone, a letter with its combining
  // accent and a flag each count as one element, although each spans several code points.
  const std::pair<std::u16string, std::vector<Step>> cases[] = {
      {u"一二三四",
       {{std::nullopt, true, u"三四", true, true},
        {true, true, u"二三四", true, true},
        {true, true, u"一二三四", false, true},
        {true, false, u"一二三四", false, true},
        {false, true, u"二三四", true, true},
        {false, true, u"三四", true, true},
        {false, true, u"四", true, false},
        {false, false, u"四", true, false}}},
      {u"a👍🏽e\u0301🇨🇳",
       {{std::nullopt, true, u"e\u0301🇨🇳", true, true},
        {true, true, u"👍🏽e\u0301🇨🇳", true, true},
        {false, true, u"e\u0301🇨🇳", true, true},
        {false, true, u"🇨🇳", true, false}}},
      {std::u16string(30, u'字'), {{std::nullopt, true, u"字字", true, true}}},
  };
  for (const auto& [history, steps] : cases) {
    // Each case needs a new draft, because prepare does not replace an unsaved word.
    draft_ = MakeDraft();
    auto& draft = *draft_;
    for (const Step& step : steps) {
      // prepare has no result to compare, so the comma expression reports it as moved.
      const bool moved = step.more ? draft.adjustRange(*step.more)
                                   : (draft.prepare("五笔86", std::nullopt, history, false), true);
      EXPECT_EQ(moved, step.moved);
      EXPECT_EQ(draft.word(), step.word);
      EXPECT_EQ(draft.canTakeMore(), step.canMore) << draft.message();
      EXPECT_EQ(draft.canTakeFewer(), step.canFewer);
      EXPECT_TRUE(draft.suggestionScheduled());
    }
  }
}

TEST_F(AddWordDraftTest, WordEditsAndRangeChangesUndoOneStepAtATime) {
  draft_->prepare("五笔86", std::nullopt, u"一二三四", false);
  EXPECT_FALSE(draft_->undoWord());  // a new request starts without steps
  draft_->wordEdited(u"三四五");
  // The range counts from the history, not from the edited text: it grows from two characters to
  // three, so 三四五 becomes 二三四.
  ASSERT_TRUE(draft_->adjustRange(true));  // the whole text replaced in one step
  ASSERT_EQ(draft_->word(), u"二三四");
  struct Step {
    bool undo;
    bool done;
    std::u16string word;
  };
  // Two undos lead back to the prepared 三四. A third returns false and leaves the word alone, and
  // redo stops in the same way at the newest word.
  const Step steps[] = {
      {true, true, u"三四五"},  {true, true, u"三四"},    {true, false, u"三四"},
      {false, true, u"三四五"}, {false, true, u"二三四"}, {false, false, u"二三四"},
  };
  for (const Step& step : steps) {
    EXPECT_EQ(step.undo ? draft_->undoWord() : draft_->redoWord(), step.done);
    EXPECT_EQ(draft_->word(), step.word);
    EXPECT_TRUE(draft_->suggestionScheduled());
  }
  ASSERT_TRUE(draft_->undoWord());
  draft_->wordEdited(u"三");
  EXPECT_FALSE(draft_->redoWord());  // an edit ends the redo chain

  for (int edit = 0; edit < 150; ++edit) {
    // Every pass gives a word of another length, so each is a real change. The undo count
    // afterwards must equal the limit on kept steps, not the number of edits.
    draft_->wordEdited(std::u16string(static_cast<std::size_t>(edit) + 2, u'字'));
  }
  std::size_t undone = 0;
  while (draft_->undoWord()) {
    ++undone;
  }
  EXPECT_EQ(undone, kWordUndoSteps);

  // The save needs a code, and no suggestion has been answered in this test.
  draft_->codeEdited(u"aaaa");
  ASSERT_TRUE(draft_->save());
  writes_.back()(std::nullopt);
  EXPECT_EQ(draft_->word(), u"");
  EXPECT_FALSE(draft_->undoWord());  // the saved word is not brought back
}

TEST_F(AddWordDraftTest, OnlyTheLatestWordIsSuggestedAndLateAnswersAreDropped) {
  draft_->prepare("五笔86", u"工", std::nullopt, false);
  draft_->wordEdited(u"工式");
  draft_->wordEdited(u"工式子");
  EXPECT_TRUE(requests_.empty());
  // The edits above only reschedule the timer, so one firing sends one request, with the newest
  // word.
  Fire();
  ASSERT_EQ(requests_.size(), 1u);
  EXPECT_EQ(requests_[0].word, u"工式子");
  EXPECT_EQ(requests_[0].schema, "五笔86");
  EXPECT_EQ(draft_->message(), "正在按此方案的构词规则生成编码…");

  draft_->generateCode();  // "生成编码" again: the first answer is now stale
  const int changes = changes_;
  // Answering the superseded request must change neither the code nor the number of change
  // notifications; the current answer then adds exactly one.
  requests_[0].completion(u"old", std::nullopt);
  EXPECT_EQ(changes_, changes);
  EXPECT_EQ(draft_->code(), u"");
  requests_[1].completion(u"aabb", std::nullopt);
  EXPECT_EQ(draft_->code(), u"aabb");
  EXPECT_EQ(draft_->message(),
            "已生成建议编码，可修改后保存。手动改码后，修改词条不会覆盖手动编码。");
  EXPECT_EQ(changes_, changes + 1);

  // An empty code without an error means that no code could be built; with an error, the error's
  // own text is shown.
  const std::pair<std::optional<std::string>, std::string> answers[] = {
      {std::nullopt, "没有可用的构词编码，请手动填写。"},
      {"无法读取此方案的构词资料，请手动输入编码。", "无法读取此方案的构词资料，请手动输入编码。"},
  };
  for (const auto& [error, shown] : answers) {
    draft_->generateCode();
    requests_.back().completion(u"", error);
    EXPECT_EQ(draft_->message(), shown);
  }
}

TEST_F(AddWordDraftTest, ATypedCodeIsKeptUntilEmptied) {
  draft_->prepare("五笔86", u"工式", std::nullopt, false);
  draft_->codeEdited(u"xyz");
  // Typing a code also cancels the suggestion that prepare had scheduled, which could otherwise
  // overwrite it.
  EXPECT_FALSE(draft_->suggestionScheduled());
  draft_->wordEdited(u"工式子");
  EXPECT_FALSE(draft_->suggestionScheduled());
  EXPECT_EQ(draft_->code(), u"xyz");
  // Emptying the code ends manual mode, so the next word edit schedules a suggestion again.
  draft_->codeEdited(u"");
  draft_->wordEdited(u"工式");
  EXPECT_TRUE(draft_->suggestionScheduled());
  // Without a word there is nothing to suggest, so the pending timer is dropped and the hint
  // returns.
  draft_->wordEdited(u"");
  EXPECT_FALSE(draft_->suggestionScheduled());
  EXPECT_EQ(draft_->message(), "输入词条后自动生成建议编码，也可手动填写。");
}

TEST_F(AddWordDraftTest, AnUnsavedDraftIsNeverReplaced) {
  draft_->prepare("五笔86", u"工式", std::nullopt, false);
  // The second request is refused as a whole: neither its word nor its schema is taken, and only
  // the message changes.
  draft_->prepare("自定义", u"选中文字", u"历史", false);
  EXPECT_EQ(draft_->word(), u"工式");
  EXPECT_EQ(draft_->schema(), "五笔86");
  EXPECT_EQ(draft_->message(),
            "已保留当前加词草稿；没有覆盖为文档选中文字。保存并关闭窗口后可再次带入。");
}

TEST_F(AddWordDraftTest, SavingKeepsTheFieldsOnFailureAndEmptiesThemOnceWritten) {
  draft_->prepare("五笔86", u"工式", std::nullopt, false);
  EXPECT_FALSE(draft_->save());  // no code yet: the catalog's own message
  EXPECT_EQ(draft_->message(), "编码和词条都不能为空。");
  EXPECT_EQ(draft_->word(), u"工式");

  // The write fails on the disk: the fields stay for another try.
  draft_->codeEdited(u"aaaa");
  int closed = 0;
  ASSERT_TRUE(draft_->save([&] { ++closed; }));
  EXPECT_TRUE(draft_->saving());
  // The second attempt stops before it reaches the catalog, which is why just one write is
  // recorded.
  EXPECT_FALSE(draft_->save());  // one save at a time
  ASSERT_EQ(writes_.size(), 1u);
  // A failed write ends the saving state but must not run the closing callback.
  writes_[0](platform::Error{"posix", 28, "No space left on device"});
  EXPECT_FALSE(draft_->saving());
  EXPECT_EQ(draft_->message(), "No space left on device");
  EXPECT_EQ(draft_->word(), u"工式");
  EXPECT_EQ(draft_->code(), u"aaaa");
  EXPECT_EQ(closed, 0);

  // Written: the fields are emptied only now, and the window may close.
  ASSERT_TRUE(draft_->save([&] { ++closed; }));
  EXPECT_EQ(draft_->word(), u"工式");
  writes_[1](std::nullopt);
  EXPECT_EQ(closed, 1);
  EXPECT_EQ(saved_,
            (std::vector<std::pair<std::u16string, std::u16string>>(2, {u"工式", u"aaaa"})));
  EXPECT_EQ(draft_->word(), u"");
  EXPECT_EQ(draft_->code(), u"");
  EXPECT_FALSE(draft_->manualCode());
  EXPECT_EQ(draft_->message(), "词条已保存，正在后台更新码表；当前输入完成后应用。");
  draft_->reloaded("五笔86", "用户词库重新载入失败。");
  EXPECT_EQ(draft_->message(), "用户词库重新载入失败。");
  // A reload result for another schema must leave the message as it is.
  draft_->reloaded("其他", std::nullopt);
  EXPECT_EQ(draft_->message(), "用户词库重新载入失败。");

  // A word begun while the save was under way is kept.
  draft_->wordEdited(u"以");
  draft_->codeEdited(u"cc");
  ASSERT_TRUE(draft_->save());
  // The word changes between the save and its success report, so clearing the field on success
  // would lose the new text.
  draft_->wordEdited(u"以子");
  writes_[2](std::nullopt);
  EXPECT_EQ(draft_->word(), u"以子");

  draft_->wordEdited(u"");
  draft_->codeEdited(u"");
  draft_->prepare("五笔86", u"子", std::nullopt, false);  // nothing unsaved: a new request is taken
  EXPECT_EQ(draft_->word(), u"子");
  schemas_.clear();
  draft_->refreshSchemas();
  EXPECT_EQ(draft_->message(), "原方案已移除，草稿保留。");
  draft_->codeEdited(u"bb");
  EXPECT_FALSE(draft_->save());
  EXPECT_EQ(draft_->message(), "原方案不可用，草稿保留。");
  // The three entries are the failed write, its repeat and 以. The save with the removed schema
  // never got as far as addWord.
  EXPECT_EQ(saved_.size(), 3u);
}

// Through the real catalog: the suggestion comes from the schema's construction rules, and the
// saved word is typeable once the background reload is in.
TEST_F(LiveCatalogTest, SavedWordIsWrittenAndReloaded) {
  Load("五笔86");
  // This draft has no change listener, so the test polls its state instead.
  TLAddWordDraft draft(CatalogAddWordServices(Catalog(), Words()), nullptr);
  draft.prepare("五笔86", u"工式", std::nullopt, false);
  // The real timer and catalog answer through the main loop, which has to run here; 20 seconds is
  // the upper limit of the wait.
  ASSERT_TRUE(platform::RunMainLoopUntil([&] { return !draft.code().empty(); }, 20s));
  EXPECT_EQ(draft.code(), u"aaaa");
  ASSERT_TRUE(draft.save()) << draft.message();
  // save returns before the write is done, so the file may be read only after saving() turns
  // false.
  ASSERT_TRUE(platform::RunMainLoopUntil([&] { return !draft.saving(); }, 20s));
  EXPECT_EQ(draft.message(), "词条已保存，正在后台更新码表；当前输入完成后应用。");
  EXPECT_EQ(ReadAll(AdjustmentFile("五笔86")), "{添加}aaaa\t工式\r\n");
  // The reload follows the write separately, so the new row needs a wait of its own.
  ASSERT_TRUE(platform::RunMainLoopUntil(
      [&] { return Row("五笔86", u"aaaa") == std::vector<std::u16string>{u"工式"}; }, 20s));
}

}  // namespace
}  // namespace tolvane::user_words::testing

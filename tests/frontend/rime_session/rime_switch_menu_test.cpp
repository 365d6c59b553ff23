// The "Rime方案开关" submenu over the switches of "Rime · 拼音" and the action of its items.

#include "frontend/rime_session/rime_switch_menu.h"

#include <utility>

#include "rime_session_fixture.h"

namespace tolvane::frontend::testing {
namespace {

// Records each alert as a title and message. The handler captures this object by pointer, so it
// must not be called after the object is gone.
struct Alerts {
  std::vector<std::pair<std::string, std::string>> shown;
  RimeSwitchAlert handler() {
    return [this](const std::string& title, const std::string& message) {
      shown.emplace_back(title, message);
    };
  }
};

class RimeSwitchMenuTest : public RimeSessionTest {
 protected:
  // The caller has to keep the returned pointer for as long as it uses items of the menu, since
  // item() and choiceOf() return references into it.
  MenuPointer populate(const std::shared_ptr<TolvaneDocumentSession>& installed,
                       bool engineReady = true) {
    MenuPointer menu = NewMenu("Rime方案开关");
    TLPopulateRimeSwitches(*menu, installed, engineReady);
    return menu;
  }
  // The item titled `title` inside the submenu titled `submenu`.
  const MenuItem& item(const Menu& menu, const std::string& submenu, const std::string& title) {
    const MenuItem* parent = ItemWithTitle(menu, submenu);
    EXPECT_TRUE(parent && parent->submenu) << submenu;
    // Static, so that the reference returned after a miss stays valid. The failure recorded is
    // non-fatal and the caller goes on with this empty item.
    static const MenuItem none;
    const MenuItem* found =
        parent && parent->submenu ? ItemWithTitle(*parent->submenu, title) : nullptr;
    EXPECT_TRUE(found) << title;
    return found ? *found : none;
  }
  const RimeSwitchChoice& choiceOf(const MenuItem& menuItem) {
    // std::get throws when the item carries something other than a switch choice, so a wrong item
    // can't pass unnoticed.
    return std::get<RimeSwitchChoice>(menuItem.represented);
  }
  Alerts alerts_;
};

TEST_F(RimeSwitchMenuTest, ListsEverySwitchAsASubmenuOfItsStates) {
  const MenuPointer menu = populate(session_);
  std::vector<std::string> titles;
  for (const MenuItem& entry : menu->items)
    titles.push_back(entry.title);
  // Each title joins the switch's name and its current state, so it changes with the state: 字宽：半角
  // becomes 字宽：全角. Later tests use this to read the state from a new menu.
  EXPECT_EQ(titles, (std::vector<std::string>{"输入模式：中文", "字宽：半角", "标点：中文标点"}));
  const MenuItem* punctuation = ItemWithTitle(*menu, "标点：中文标点");
  ASSERT_TRUE(punctuation && punctuation->submenu);
  ASSERT_EQ(punctuation->submenu->items.size(), 2u);
  EXPECT_EQ(punctuation->submenu->items[0].title, "中文标点");
  EXPECT_TRUE(punctuation->submenu->items[0].on);
  EXPECT_EQ(punctuation->submenu->items[1].title, "西文标点");
  EXPECT_FALSE(punctuation->submenu->items[1].on);
  for (const MenuItem& state : punctuation->submenu->items) {
    EXPECT_EQ(state.action, MenuAction::kChooseRimeOption);
    EXPECT_TRUE(state.enabled);
    // An item remembers the revision at which the menu was filled and holds the session weakly, so
    // an open menu doesn't keep a closed session alive.
    EXPECT_EQ(choiceOf(state).revision, session_->revision());
    EXPECT_EQ(choiceOf(state).session.lock(), session_);
  }
}

TEST_F(RimeSwitchMenuTest, WithoutASessionOrEngineOneDisabledItemExplains) {
  struct Case {
    std::shared_ptr<TolvaneDocumentSession> installed;
    bool engineReady;
    const char* text;
  };
  // A missing session and an engine that isn't ready lead to the same single item, even when the
  // session given is a working one.
  const Case cases[] = {
      {nullptr, true, kRimeSwitchesUnavailable},
      {session_, false, kRimeSwitchesUnavailable},
  };
  for (const Case& c : cases) {
    const MenuPointer menu = populate(c.installed, c.engineReady);
    ASSERT_EQ(menu->items.size(), 1u);
    EXPECT_EQ(menu->items[0].title, c.text);
    EXPECT_FALSE(menu->items[0].enabled);
    EXPECT_EQ(menu->items[0].action, MenuAction::kNone);
  }
  // An inactive session differs from a missing one: its switches are still listed with their
  // states, but the states can't be chosen.
  session_->deactivate(client_);
  // Held by name: a range over a temporary pointer's member would outlive the menu.
  const MenuPointer inactive = populate(session_);
  for (const MenuItem& entry : inactive->items)
    EXPECT_FALSE(entry.submenu->items[0].enabled) << entry.title;
}

TEST_F(RimeSwitchMenuTest, ChoosingAStateSwitchesItOnceAndAStaleItemIsRefused) {
  const MenuPointer menu = populate(session_);
  // Copied out of the menu as a value, so it keeps the revision from before the switch.
  const RimeSwitchChoice fullWidth = choiceOf(item(*menu, "字宽：半角", "全角"));
  TLChooseRimeOption(fullWidth, session_, &client_, alerts_.handler());
  EXPECT_NE(ItemWithTitle(*populate(session_), "字宽：全角"), nullptr);
  EXPECT_TRUE(session_->optionError().empty());

  // The same item again: the session's revision moved on.
  const RimeSwitchChoice halfWidth = choiceOf(item(*menu, "字宽：半角", "半角"));
  // Were this old item accepted, it would set 半角 again and the title 字宽：全角 would not be found.
  TLChooseRimeOption(halfWidth, session_, &client_, alerts_.handler());
  EXPECT_NE(ItemWithTitle(*populate(session_), "字宽：全角"), nullptr);

  // An item of another session does nothing.
  FakeTextClient otherClient;
  const auto other = TolvaneRimeSession::Make("pinyin_simp", otherClient);
  other->activate(otherClient);
  // Comes from a newly filled menu, so its revision is current and only the session differs in the
  // next call. The choice is copied before the temporary menu is destroyed at the end of the
  // statement.
  const RimeSwitchChoice current = choiceOf(item(*populate(session_), "字宽：全角", "半角"));
  TLChooseRimeOption(current, other, &otherClient, alerts_.handler());
  EXPECT_NE(ItemWithTitle(*populate(session_), "字宽：全角"), nullptr);
  EXPECT_TRUE(alerts_.shown.empty());

  // The same choice now works with its own session, which shows that the refusal above was due to
  // the session. It also leaves the switch at 半角 as it was at the start.
  TLChooseRimeOption(current, session_, &client_, alerts_.handler());
  EXPECT_NE(ItemWithTitle(*populate(session_), "字宽：半角"), nullptr);
  EXPECT_TRUE(alerts_.shown.empty());
}

TEST_F(RimeSwitchMenuTest, SwitchingToAsciiWhileComposingCommitsTheCode) {
  ASSERT_EQ(typeKeys(u"nihao"), 5);
  const RimeSwitchChoice western = choiceOf(item(*populate(session_), "输入模式：中文", "西文"));
  TLChooseRimeOption(western, session_, &client_, alerts_.handler());
  // The letters typed are committed, not the first candidate 你好, and nothing stays marked in the
  // document.
  EXPECT_EQ(client_.committed(), u"nihao");
  EXPECT_TRUE(session_->raw().empty());
  EXPECT_TRUE(client_.markedText().empty());
  EXPECT_FALSE(session_->chinese());
}

TEST(RimeOptionChoiceText, RoundTripsAndRefusesMalformedText) {
  // The option contains a colon, which also separates the fields in the texts below. Decoding must
  // give back zh:hant whole and not stop at zh.
  const rime::RimeOptionEntry entry{12, "t", "zh:hant", true, {}, false};
  const auto decoded = TLDecodeRimeOptionChoice(TLEncodeRimeOptionChoice(entry));
  ASSERT_TRUE(decoded);
  EXPECT_EQ(decoded->group, 12u);
  EXPECT_EQ(decoded->option, "zh:hant");
  EXPECT_TRUE(decoded->value);
  for (const char* text : {"", "1", "1:1:", "x:1:a", "1:2:a", "1-1:a", "-1:0:a"})
    EXPECT_FALSE(TLDecodeRimeOptionChoice(text)) << text;
}

}  // namespace
}  // namespace tolvane::frontend::testing

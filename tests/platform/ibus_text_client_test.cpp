#include "platform/linux/ibus/ibus_text_client.h"

#include <gtest/gtest.h>
#include <ibus.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/linux/glib_ptr.h"

namespace tolvane::platform {
namespace {

using linux_glib::GObjectPtr;

// An engine object whose signals are read back from their serialized form, as the application's
// input module reads them: "preedit TEXT" or "hidden", and "commit TEXT".
class EngineSignals : public ::testing::Test {
 protected:
  EngineSignals()
      : engine_("/org/tolvane/test/Engine",
                [this](const char* member, GVariant* body) { heard(member, body); }) {}

  std::vector<std::string> heardUntilSettled() { return std::exchange(heard_, {}); }

  void heard(const std::string& signal, GVariant* body) {
    g_variant_ref_sink(body);
    GVariant* serialized = nullptr;
    g_variant_get_child(body, 0, "v", &serialized);
    g_variant_unref(body);
    GObjectPtr<IBusText> text(IBUS_TEXT(ibus_serializable_deserialize(serialized)));
    g_variant_unref(serialized);
    const std::string content = ibus_text_get_text(text.get());
    if (signal == "CommitText")
      heard_.push_back("commit " + content);
    else
      heard_.push_back(content.empty() ? "hidden" : "preedit " + content);
  }

  linux_ibus::EngineObject engine_;
  std::vector<std::string> heard_;
};

TEST_F(EngineSignals, AKeyShowsTheCompositionItLeavesOnceAndHidesItBeforeItsCommit) {
  linux_ibus::IBusTextClient client(1);
  client.attach(&engine_);
  const std::u16string kLoneSurrogate(1, char16_t{0xD800});
  struct Step {
    std::vector<std::u16string> marked;  // set in turn during one key
    std::u16string committed;            // written after them, when not empty
    std::vector<std::string> heard;
  };
  const std::vector<Step> steps = {
      {{u"a", u"ab"}, u"", {"preedit ab"}},
      {{u"ab"}, u"", {}},                             // unchanged: nothing sent
      {{u"abc", u""}, u"X", {"hidden", "commit X"}},  // shown, then cleared before the text
      {{u"d"}, u"Y", {"commit Y"}},                   // never shown: nothing to hide
      {{u"e", u"ef"}, u"", {"preedit ef"}},
      // A lone surrogate reaches the application as U+FFFD, in the composition and the commit.
      {{u"g" + kLoneSurrogate}, u"", {"preedit g\uFFFD"}},
      {{u""}, kLoneSurrogate, {"hidden", "commit \uFFFD"}},
  };
  for (const Step& step : steps) {
    client.holdMarkedText();
    for (const std::u16string& text : step.marked)
      client.setMarkedText(text, {text.size(), 0}, {});
    if (!step.committed.empty())
      client.insertText(step.committed, {});
    client.releaseMarkedText();
    EXPECT_EQ(heardUntilSettled(), step.heard);
  }
}

}  // namespace
}  // namespace tolvane::platform

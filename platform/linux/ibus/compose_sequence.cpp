#include "platform/linux/ibus/compose_sequence.h"

#include <xkbcommon/xkbcommon-compose.h>
#include <xkbcommon/xkbcommon.h>

#include <algorithm>
#include <array>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "platform/system_log.h"

namespace tolvane::platform::linux_ibus {
namespace {

struct DeadKey {
  xkb_keysym_t keysym;
  std::string_view text;  // the accent standing alone
};

// The spacing form of each accent; a space and the combining mark where Unicode has none.
constexpr std::array kDeadKeys = {
    DeadKey{XKB_KEY_dead_grave, "`"},
    DeadKey{XKB_KEY_dead_acute, "\u00B4"},
    DeadKey{XKB_KEY_dead_circumflex, "^"},
    DeadKey{XKB_KEY_dead_tilde, "~"},
    DeadKey{XKB_KEY_dead_macron, "\u00AF"},
    DeadKey{XKB_KEY_dead_breve, "\u02D8"},
    DeadKey{XKB_KEY_dead_abovedot, "\u02D9"},
    DeadKey{XKB_KEY_dead_diaeresis, "\u00A8"},
    DeadKey{XKB_KEY_dead_abovering, "\u02DA"},
    DeadKey{XKB_KEY_dead_doubleacute, "\u02DD"},
    DeadKey{XKB_KEY_dead_caron, "\u02C7"},
    DeadKey{XKB_KEY_dead_cedilla, "\u00B8"},
    DeadKey{XKB_KEY_dead_ogonek, "\u02DB"},
    DeadKey{XKB_KEY_dead_iota, "\u037A"},
    DeadKey{XKB_KEY_dead_voiced_sound, "\u309B"},
    DeadKey{XKB_KEY_dead_semivoiced_sound, "\u309C"},
    DeadKey{XKB_KEY_dead_belowdot, " \u0323"},
    DeadKey{XKB_KEY_dead_hook, " \u0309"},
    DeadKey{XKB_KEY_dead_horn, " \u031B"},
    DeadKey{XKB_KEY_dead_stroke, " \u0335"},
    DeadKey{XKB_KEY_dead_abovecomma, "\u02BC"},
    DeadKey{XKB_KEY_dead_abovereversedcomma, "\u02BD"},
    DeadKey{XKB_KEY_dead_doublegrave, "\u02F5"},
    DeadKey{XKB_KEY_dead_belowring, "\u02F3"},
    DeadKey{XKB_KEY_dead_belowmacron, "\u02CD"},
    DeadKey{XKB_KEY_dead_belowcircumflex, "\uA788"},
    DeadKey{XKB_KEY_dead_belowtilde, "\u02F7"},
    DeadKey{XKB_KEY_dead_belowbreve, " \u032E"},
    DeadKey{XKB_KEY_dead_belowdiaeresis, " \u0324"},
    DeadKey{XKB_KEY_dead_invertedbreve, " \u032F"},
    DeadKey{XKB_KEY_dead_belowcomma, ","},
    DeadKey{XKB_KEY_dead_currency, "\u00A4"},
    DeadKey{XKB_KEY_dead_lowline, "_"},
    DeadKey{XKB_KEY_dead_aboveverticalline, "\u02C8"},
    DeadKey{XKB_KEY_dead_belowverticalline, "\u02CC"},
    DeadKey{XKB_KEY_dead_longsolidusoverlay, " \u0338"},
    DeadKey{XKB_KEY_dead_greek, "\u00B5"},
};

const DeadKey* FindDeadKey(xkb_keysym_t keysym) {
  const auto found = std::find_if(kDeadKeys.begin(), kDeadKeys.end(),
                                  [keysym](const DeadKey& key) { return key.keysym == keysym; });
  return found != kDeadKeys.end() ? &*found : nullptr;
}

// The text a key types, without control characters.
std::string KeyText(xkb_keysym_t keysym) {
  const std::uint32_t point = xkb_keysym_to_utf32(keysym);
  if (point < 0x20 || (point >= 0x7F && point < 0xA0))
    return {};
  char text[8] = {};
  return xkb_keysym_to_utf8(keysym, text, sizeof text) > 0 ? std::string(text) : std::string();
}

// What a key of a pending sequence shows: a dead key its accent, another key its text.
std::string ShownText(xkb_keysym_t keysym) {
  if (const DeadKey* dead = FindDeadKey(keysym))
    return std::string(dead->text);
  return KeyText(keysym);
}

// xkbcommon's messages (a Compose file that does not parse, a locale without a table) go to the
// system log: the service has no terminal.
[[gnu::format(printf, 3, 0)]] void LogFromXkb(xkb_context*, xkb_log_level, const char* format,
                                              va_list arguments) {
  char text[512] = {};
  std::vsnprintf(text, sizeof text, format, arguments);
  std::string_view message(text);
  while (!message.empty() && message.back() == '\n')
    message.remove_suffix(1);
  LogToSystem("Tolvane: compose table: " + std::string(message));
}

xkb_compose_table* MakeTable() {
  xkb_context* context = xkb_context_new(XKB_CONTEXT_NO_DEFAULT_INCLUDES);
  if (context == nullptr)
    return nullptr;
  xkb_context_set_log_fn(context, LogFromXkb);
  const std::string locale = ComposeLocale();
  xkb_compose_table* table =
      xkb_compose_table_new_from_locale(context, locale.c_str(), XKB_COMPOSE_COMPILE_NO_FLAGS);
  if (table == nullptr && locale != "C") {
    LogToSystem("Tolvane: no compose table for the locale " + locale + "; the C locale's applies");
    table = xkb_compose_table_new_from_locale(context, "C", XKB_COMPOSE_COMPILE_NO_FLAGS);
  }
  if (table == nullptr)
    LogToSystem("Tolvane: no compose table; dead keys and Compose keys pass to the application");
  xkb_context_unref(context);  // the table keeps its own reference
  return table;
}

// The table is large and never changes: one for the process, each state holding a reference.
xkb_compose_table* SharedTable() {
  struct Holder {
    xkb_compose_table* table = MakeTable();
    ~Holder() { xkb_compose_table_unref(table); }
  };
  static const Holder holder;
  return holder.table;
}

// The sequence's text (xkbcommon gives that of its keysym when it has none of its own).
std::string ComposedText(xkb_compose_state* state) {
  const int length = xkb_compose_state_get_utf8(state, nullptr, 0);
  if (length <= 0)
    return {};
  std::string text(static_cast<std::size_t>(length) + 1, '\0');
  xkb_compose_state_get_utf8(state, text.data(), text.size());
  text.resize(static_cast<std::size_t>(length));
  return text;
}

}  // namespace

std::string ComposeLocale() {
  for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* value = std::getenv(name);
    if (value != nullptr && *value != '\0')
      return value;
  }
  return "C";
}

void ComposeSequence::StateFree::operator()(xkb_compose_state* state) const {
  xkb_compose_state_unref(state);
}

ComposeSequence::ComposeSequence() {
  if (xkb_compose_table* table = SharedTable())
    state_.reset(xkb_compose_state_new(table, XKB_COMPOSE_STATE_NO_FLAGS));
}

ComposeSequence::~ComposeSequence() = default;
ComposeSequence::ComposeSequence(ComposeSequence&&) noexcept = default;
ComposeSequence& ComposeSequence::operator=(ComposeSequence&&) noexcept = default;

ComposeSequence::Outcome ComposeSequence::feed(std::uint32_t keysym, bool release,
                                               bool accelerator) {
  if (!state_ || release || accelerator)
    return {};
  if (!keys_.empty() && keysym == XKB_KEY_Escape) {
    reset();
    return {true, {}};
  }
  if (!keys_.empty() && keysym == XKB_KEY_BackSpace) {
    keys_.pop_back();
    replay();
    return {true, {}};
  }
  if (xkb_compose_state_feed(state_.get(), keysym) == XKB_COMPOSE_FEED_IGNORED)
    return {};  // a modifier key
  switch (xkb_compose_state_get_status(state_.get())) {
    case XKB_COMPOSE_COMPOSING:
      keys_.push_back(keysym);
      return {true, {}};
    case XKB_COMPOSE_COMPOSED: {
      Outcome outcome{true, ComposedText(state_.get())};
      reset();
      return outcome;
    }
    case XKB_COMPOSE_CANCELLED: {
      // A lone dead key is not lost: its accent is written before the key that followed.
      Outcome outcome{true, {}};
      if (keys_.size() == 1 && FindDeadKey(keys_.front()) != nullptr)
        outcome.commit = ShownText(keys_.front()) + KeyText(keysym);
      reset();
      return outcome;
    }
    case XKB_COMPOSE_NOTHING:
      break;
  }
  return {};
}

std::string ComposeSequence::pending() const {
  std::string shown;
  for (auto key = keys_.begin(); key != keys_.end(); ++key) {
    // The Compose key shows only while nothing but Compose keys follows it.
    if (*key == XKB_KEY_Multi_key) {
      if (std::all_of(key + 1, keys_.end(),
                      [](std::uint32_t next) { return next == XKB_KEY_Multi_key; }))
        shown += "\u00B7";
      continue;
    }
    shown += ShownText(*key);
  }
  return shown;
}

void ComposeSequence::reset() {
  keys_.clear();
  if (state_)
    xkb_compose_state_reset(state_.get());
}

// Takes the state back to the start and feeds it the keys still pending.
void ComposeSequence::replay() {
  xkb_compose_state_reset(state_.get());
  for (const std::uint32_t key : keys_)
    xkb_compose_state_feed(state_.get(), key);
}

}  // namespace tolvane::platform::linux_ibus

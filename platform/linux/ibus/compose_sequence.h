#pragma once

// Dead keys and Compose sequences of the desktop's compose table (the locale's, with the user's
// ~/.XCompose or XCOMPOSEFILE), for the keys the controller leaves to the application.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct xkb_compose_state;

namespace tolvane::platform::linux_ibus {

// Sequences are made and fed on one thread (the shared table's reference count is a plain one).
class ComposeSequence {
 public:
  // The table of the locale in LC_ALL, LC_CTYPE or LANG (or of "C" when that locale has none),
  // made once for the process. No table found: every key passes.
  ComposeSequence();
  ~ComposeSequence();
  ComposeSequence(ComposeSequence&&) noexcept;
  ComposeSequence& operator=(ComposeSequence&&) noexcept;

  struct Outcome {
    bool consumed = false;  // the key is answered "handled"
    std::string commit;     // UTF-8 text to write, when not empty
  };
  // `accelerator`: Control or Alt is held. Such a key, a release and a modifier key alone pass
  // and leave a pending sequence as it is. Escape ends a pending sequence and BackSpace takes
  // back its last key; a key that completes nothing ends it, writing the dead key's character
  // and the key's after a lone dead key.
  Outcome feed(std::uint32_t keysym, bool release, bool accelerator = false);
  // UTF-8 shown while a sequence is pending ("" when none): the dead keys' own characters, the
  // typed ones, and "·" for a Compose key with nothing typed after it.
  std::string pending() const;
  // Ends a pending sequence, writing nothing.
  void reset();

 private:
  struct StateFree {
    void operator()(xkb_compose_state* state) const;
  };
  void replay();

  std::unique_ptr<xkb_compose_state, StateFree> state_;  // null: no table
  std::vector<std::uint32_t> keys_;                      // of the pending sequence
};

// The locale whose compose table applies: LC_ALL, else LC_CTYPE, else LANG, else "C".
std::string ComposeLocale();

}  // namespace tolvane::platform::linux_ibus

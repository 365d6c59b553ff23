#pragma once

// The input session of one client document while a Rime schema is selected. It answers the same
// session interface as the table session, so the controller, the menus and the candidate panel
// need nothing Rime-specific: key events become engine key presses (X11 key symbols and
// modifier masks), and after every key the engine's commit, context and current schema are read
// back and written into the client. Control and Option taps, Shift taps and Caps Lock reach the
// engine as their own presses, since Rime schemas bind them.
//
// The session owns the schema's option switches (rime/rime_option_switches.h) and takes part in
// engine maintenance: it drops its engine session when a window opens and reopens it after a
// successful one; until then it reports `blocked`. Held by shared_ptr (make it with Make),
// registered with the bridge as a live session. Main thread only.

#include <rime_api.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "frontend/session/document_session.h"
#include "frontend/session/selection_modifiers.h"
#include "rime/rime_live_session.h"
#include "rime/rime_option_switches.h"

namespace tolvane::frontend {

// Called with the Rime schema id when the engine switched to another deployed schema itself.
using RimeSchemaChangedCallback = std::function<void(const std::string& rimeSchemaId)>;

inline constexpr char kRimeSessionUnavailable[] =
    "Rime 会话暂不可用，请重新激活或在维护菜单重启引擎。";

// A modifier tap shorter than this reaches the engine.
inline constexpr double kRimeTapSeconds = 0.5;

class TolvaneRimeSession : public TolvaneDocumentSession, public rime::RimeLiveSession {
 public:
  // Seconds on a monotonic clock; a key event carries no time of its own.
  using Clock = std::function<double()>;

  // A session of `rimeSchemaId` for `client`, registered with the bridge, its engine session
  // opened when the engine is ready.
  static std::shared_ptr<TolvaneRimeSession> Make(const std::string& rimeSchemaId,
                                                  platform::TextClient& client);
  ~TolvaneRimeSession() override;

  bool ensureRimeSession();

  // Keys and lifecycle.
  bool handleEvent(const platform::KeyEvent& event, platform::TextClient& client) override;
  void activate(platform::TextClient& client) override;
  void deactivate(platform::TextClient& client) override;
  bool retireDiscardingComposition(platform::TextClient& client) override;
  void commitRaw(platform::TextClient& client) override;
  void discardComposition(platform::TextClient& client) override;
  void cancelModifierGesture() override;
  void abandonRimeDocumentEvent();

  // Candidate actions; each quotes `revision()` and is refused once it changed.
  bool selectCandidate(std::size_t index, std::uint64_t revision,
                       platform::TextClient& client) override;
  bool changePageBackward(bool backward, std::uint64_t revision,
                          platform::TextClient& client) override;
  // Unlearns the candidate at `index` of the current page.
  bool requestCandidateDeletion(std::size_t index, std::uint64_t revision,
                                platform::TextClient& client);

  // Option switches.
  std::vector<rime::RimeOptionEntry> optionChoices();
  // Applies `entry` (one of optionChoices, matched by option, value and group); true when the
  // option changed. `optionError` tells what failed, also after a change whose storing failed.
  bool chooseOption(const rime::RimeOptionEntry& entry, std::uint64_t revision,
                    platform::TextClient& client);
  const std::string& optionError() const { return optionError_; }

  // Reads the engine back and writes commit and composition to the client; true.
  bool publish();
  bool publishWithLiteral(const std::u16string& literal);

  // Presentation getters.
  std::u16string raw() const override { return raw_; }
  std::u16string positioningInput() const override;
  std::size_t preeditCaret() const override { return preeditCaret_; }
  std::size_t highlightedCandidateIndex() const override { return highlightedCandidateIndex_; }
  std::optional<std::vector<std::u16string>> candidateLabels() const override { return labels_; }
  std::vector<std::u16string> candidateStrings() const override { return candidates_; }
  std::vector<std::u16string> candidateAnnotations() const override { return annotations_; }
  std::size_t pageIndex() const override { return pageIndex_; }
  bool hasNextPage() const override { return hasNextPage_; }
  std::uint64_t revision() const override { return revision_; }
  bool active() const override { return active_; }
  bool blocked() const override { return engineUnavailable_; }
  bool compositionMenuActive() const override { return switcherActive_; }
  bool chinese() const override;
  std::string statusMessage() const override;
  const std::string& schemaName() const { return schemaName_; }

  const RimeSchemaChangedCallback& schemaChangedHandler() const { return schemaChangedHandler_; }
  void setSchemaChangedHandler(RimeSchemaChangedCallback handler) {
    schemaChangedHandler_ = std::move(handler);
  }

  // Maintenance hooks of the bridge.
  bool maintenanceBlocked() const override { return delivering_; }
  void releaseIdleRimeSession() override;
  void resumeAfterMaintenance() override;

  // Replaces the clock that times modifier taps (tests).
  void setClock(Clock clock) { clock_ = std::move(clock); }

 private:
  TolvaneRimeSession(const std::string& rimeSchemaId, platform::TextClient& client);

  // Key handling, one function per kind of event.
  bool handleCapsLock(const platform::KeyEvent& event);
  bool handleKeyUp(const platform::KeyEvent& event);
  bool handleFlagsChanged(const platform::KeyEvent& event);
  void handleModifierTap(const platform::KeyEvent& event, double now);
  void handleShiftTap(const platform::KeyEvent& event, const ModifierEvent& modifier, double now);
  bool handleKeyDown(const platform::KeyEvent& event);
  // Sends a press (and the matching release for a tap) and republishes.
  bool sendKey(int code, int mask);
  void sendTap(int code, int mask);

  // Publishing, in steps.
  bool readCurrentSchema();
  std::u16string takeCommit();
  void readContext(std::u16string& preedit, std::size_t& caret);
  void deliver(const std::u16string& literal, const std::u16string& commit,
               const std::u16string& preedit, std::size_t caret);

  void forgetKeysAndTaps();
  void clearPresentation();
  // Rime's composition and everything shown of it.
  void forgetComposition();
  bool engineUsable() const;

  std::map<std::uint16_t, int> pressedKeys_;
  RimeSessionId rime_ = 0;
  std::size_t highlightedCandidateIndex_ = 0;
  TLSelectionModifiers physicalModifiers_;
  bool delivering_ = false;
  bool switcherActive_ = false;
  bool engineUnavailable_ = false;
  int modifierTapKey_ = -1;  // -1 none, -2 cancelled, else the key code
  double modifierBegan_ = 0;
  bool capsKnown_ = false;
  bool capsOn_ = false;
  std::uint32_t shiftHeld_ = 0;  // bit 0 left, bit 1 right
  int shiftTapKey_ = -1;
  double shiftBegan_ = 0;
  std::u16string raw_;
  std::string schemaName_;
  std::u16string positioningInput_;
  std::size_t preeditCaret_ = 0;
  std::string optionError_;
  std::vector<std::u16string> candidates_;
  std::vector<std::u16string> annotations_;
  std::vector<std::u16string> labels_;
  std::size_t pageIndex_ = 0;
  bool hasNextPage_ = false;
  RimeSchemaChangedCallback schemaChangedHandler_;
  Clock clock_;
};

}  // namespace tolvane::frontend

#pragma once

// Which schema serves the document and when it changes: following the catalog's selection, the
// immediate and the queued switch, and the user's commands that switch.
//
// A switch the user asks for while something is typed is queued and carried out once the
// session may be replaced, unless the selection changed meanwhile.

#include <cstdint>
#include <optional>
#include <string>

#include "frontend/controller/controller_document.h"

namespace tolvane::frontend {

struct ControllerParts;

class SchemeSwitcher {
 public:
  explicit SchemeSwitcher(ControllerParts& parts) : parts_(parts) {}

  // A new switching request: answers its generation, which makes the completions of earlier
  // requests stale, and cancels the queued switch.
  std::uint64_t startRequest();
  bool canChangeScheme() const;
  // Follows the catalog's selection, options and lexicon generation.
  void applyPendingScheme();
  bool selectPreparedScheme(const std::string& name);
  void queueSchemeSwitch(const std::string& name, bool requiresPrevious);
  void finishRecentSwitch();
  void cancelRecentSwitch();
  // A queued switch is being carried out.
  bool switchingRecent() const { return switchingRecent_; }

  // User commands: "recent", "sentence", "language" and the menu's schema choice.
  void chooseRecentScheme();
  void toggleScheme();
  void toggleLanguage();
  void chooseScheme(const std::string& name);

 private:
  // Whether the queued switch no longer fits the installed session or the catalog's selection.
  bool queuedSwitchStale() const;
  // Whether the queued switch waits for the document or the session.
  bool queuedSwitchWaits() const;
  void carryOutQueuedSwitch();
  // Deploys the Rime schema `name` on first use and queues the switch once it is available.
  void prepareRimeScheme(const std::string& name, std::uint64_t generation);

  ControllerParts& parts_;
  std::string pendingRecentRevision_;
  std::uint64_t schemeRequestGeneration_ = 0;
  std::optional<std::string> pendingRecentName_;
  std::string pendingRecentSelection_;
  SessionPointer pendingRecentSource_;
  bool switchingRecent_ = false;
  bool pendingRequiresPrevious_ = false;
};

}  // namespace tolvane::frontend

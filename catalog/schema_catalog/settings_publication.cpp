// Publishing the saved input options and shortcuts: only while no document write runs and every
// tracked sentence session is idle.
#include "catalog/schema_catalog/settings_publication.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <string_view>

#include "catalog/schema_catalog/schema_catalog.h"
#include "catalog/settings/input_option_definitions.h"
#include "catalog/settings/shortcut_rules.h"

namespace tolvane::catalog {
namespace {

using namespace std::chrono_literals;

// Each wait is a one-shot timer of this length, armed again for as long as input stays busy.
constexpr auto kSettingsPollInterval = 50ms;

// The options of the candidate window's look, published at once even while input runs.
constexpr std::array<std::string_view, 7> kDisplayOptions = {
    "builtinTheme", "candidateDelayMs",   "annotationDelayMs", "hideCandidates",
    "showCode",     "showCandidateIndex", "codeMask"};

// The counter is shared by the whole process and the atomic increment hands each caller its own
// number, starting at 1.
std::uint64_t NextVersion() {
  static std::atomic<std::uint64_t> last{0};
  return ++last;
}

template <typename Held>
void ForgetReleased(std::vector<std::weak_ptr<Held>>& held) {
  std::erase_if(held, [](const auto& entry) { return entry.expired(); });
}

}  // namespace

// The saved copies are initialised from the published members, which works because those are
// declared first in the class. Both sides start equal, so a new object has nothing to publish.
SettingsPublication::SettingsPublication(TolvaneSchemaCatalog& catalog, const CatalogShared& shared)
    : catalog_(catalog),
      shared_(shared),
      inputOptions_(TLDefaultInputOptions()),
      inputOptionsVersion_(NextVersion()),
      savedInputOptions_(inputOptions_),
      shortcuts_(TLDefaultShortcuts()),
      savedShortcuts_(shortcuts_) {}

// The list holds weak references, so tracking does not keep a session alive. Released entries are
// dropped on each call to stop the list growing.
void SettingsPublication::trackPendingInput(const std::shared_ptr<TLSettingsPendingInput>& source) {
  ForgetReleased(inputSources_);
  inputSources_.push_back(source);
}

void SettingsPublication::beginSynchronousInput() {
  ++synchronousInputDepth_;
}

// Calls nest, and publication stays blocked until the outermost one ends. A surplus end is
// ignored, because decrementing the unsigned depth at 0 would wrap and block publication for good.
void SettingsPublication::endSynchronousInput() {
  if (synchronousInputDepth_ > 0) {
    --synchronousInputDepth_;
  }
}

// A released source no longer holds anything back, and with no sources at all only the depth
// decides.
bool SettingsPublication::canPublishInputOptions() const {
  return synchronousInputDepth_ == 0 &&
         std::all_of(inputSources_.begin(), inputSources_.end(), [](const auto& held) {
           const auto source = held.lock();
           return !source || source->idle();
         });
}

bool SettingsPublication::hasUnpublishedInputSettings() const {
  return savedInputOptions_ != inputOptions_ || savedShortcuts_ != shortcuts_;
}

void SettingsPublication::trackCharacterPreparation(const std::shared_ptr<const void>& preparation,
                                                    bool pending) {
  ForgetReleased(characterPreparations_);
  // Removing the entry before the optional push keeps a preparation at most once in the list,
  // however often it is reported, and makes pending = false a plain removal.
  std::erase_if(characterPreparations_,
                [&](const auto& held) { return held.lock() == preparation; });
  if (pending && preparation) {
    characterPreparations_.push_back(preparation);
  }
}

bool SettingsPublication::settingsAwaitingApplication() const {
  return hasUnpublishedInputSettings() ||
         std::any_of(characterPreparations_.begin(), characterPreparations_.end(),
                     [](const auto& held) { return !held.expired(); });
}

// A new version is drawn even if only the shortcuts changed.
void SettingsPublication::publishSaved() {
  inputOptions_ = savedInputOptions_;
  inputOptionsVersion_ = NextVersion();
  shortcuts_ = savedShortcuts_;
}

void SettingsPublication::loadInputOptions(const SettingsDocument& settings) {
  // Starting from the saved values lets an option that is missing or invalid in this read keep its
  // earlier value. Invalid shortcuts are skipped in the same way.
  InputOptions working = savedInputOptions_.is_object() ? savedInputOptions_ : inputOptions_;
  if (auto stored = settings.find("shortcuts");
      stored != settings.end() && TLValidShortcuts(*stored)) {
    savedShortcuts_ = TLExpandedShortcuts(*stored);
  }
  for (const InputOptionDefinition& definition : TLInputOptionDefinitions()) {
    const auto it = settings.find(definition.key);
    if (it != settings.end() && TLValidateInputOption(definition.key, *it)) {
      working[definition.key] = *it;
    } else if (definition.key == "sentenceNeural") {
      // A read without the switch means the default, not the value of an earlier read.
      working[definition.key] = definition.defaultValue;
    }
  }
  // This must precede the check below, since publishSaved copies from the saved members.
  savedInputOptions_ = working;
  if (canPublishInputOptions()) {
    publishSaved();
    return;
  }
  // The base here is the published set, so only display options move. If pageSize goes from 5 to 7
  // and showCode from false to true during input, showCode changes at once and pageSize stays 5
  // until the poll succeeds.
  InputOptions published = inputOptions_;
  for (std::string_view key : kDisplayOptions) {
    if (auto it = working.find(key); it != working.end()) {
      published[std::string(key)] = *it;
    }
  }
  inputOptions_ = std::move(published);
  inputOptionsVersion_ = NextVersion();
  // Arms nothing when the display options were the only difference, as both sides are then equal.
  checkPendingSettings();
}

void SettingsPublication::checkPendingSettings() {
  // The flag keeps a single timer armed, so repeated loads during input do not push the deadline
  // back.
  if (checkingPendingSettings_ || !hasUnpublishedInputSettings()) {
    return;
  }
  checkingPendingSettings_ = true;
  // The callback captures this, so it first checks through the weak reference that the owner still
  // exists.
  std::weak_ptr<bool> alive = shared_.alive;
  settingsPoll_ = platform::Timer::OneShot(kSettingsPollInterval, [alive, this] {
    if (alive.lock()) {
      publishPendingSettings();
    }
  });
}

void SettingsPublication::publishPendingSettings() {
  // Cleared first, otherwise checkPendingSettings could not arm the next round.
  checkingPendingSettings_ = false;
  if (!hasUnpublishedInputSettings()) {
    return;
  }
  if (!canPublishInputOptions()) {
    checkPendingSettings();
    return;
  }
  // Input is idle: the fresh read publishes through loadInputOptions.
  catalog_.reloadPreferences();
  // A difference that survives the reload means the reload did not publish everything. The last
  // saved values are then published directly, unless input has become busy again.
  if (hasUnpublishedInputSettings()) {
    if (!canPublishInputOptions()) {
      checkPendingSettings();
      return;
    }
    publishSaved();
    catalog_.refreshNeuralPolicy();
  }
  // Posted only after the new values are in place, so a receiver that reads them back does not get
  // the old ones.
  shared_.post(kSettingsChangedNotification);
}

}  // namespace tolvane::catalog

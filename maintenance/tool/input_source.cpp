/*
 * Brings the product's registration, enabling and selection to a wanted state and reports the
 * outcome as JSON. TLSourceState is the common reading on which the register, select and restore
 * functions base their decisions. They act in a fixed order: register, wait for the source to
 * appear, enable or disable it, then select. Selection and the check after a removal go through a
 * SourceWorker, a child run whose printed state replaces the one held here.
 */
#include "maintenance/tool/input_source.h"

#include <chrono>
#include <utility>

#include "maintenance/tool/installation.h"
#include "maintenance/tool/path_rules.h"
#include "maintenance/tool/system_tool.h"
#include "platform/bundle.h"

namespace tolvane::maintenance {
namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kSelectionWait = std::chrono::seconds(5);
constexpr auto kRemovalWait = std::chrono::seconds(5);
constexpr int kAppearanceTicks = 30;

std::optional<InputSource> tolvane(InputSourceSystem& system) {
  for (const auto& source : system.sources()) {
    if (source.identifier == kProductSource && source.bundle == kProgramIdentifier)
      return source;
  }
  return std::nullopt;
}

std::vector<InputSource> productSources(InputSourceSystem& system) {
  std::vector<InputSource> product;
  for (const auto& source : system.sources()) {
    if (source.bundle == kProgramIdentifier)
      product.push_back(source);
  }
  return product;
}

// The standard output of `program` run with `arguments`; nothing when the program could not
// start or did not exit with 0.
std::optional<std::string> capture(const std::string& program,
                                   const std::vector<std::string>& arguments) {
  std::optional<ToolOutput> finished = Capture(program, arguments, false);
  if (!finished || finished->exitStatus != 0)
    return std::nullopt;
  return std::move(finished->output);
}

bool flag(const Json& state, const char* key) {
  // A JSON true is the one value that counts: a null state, a missing key or a value of another
  // type reads as false.
  return state.is_object() && state.value(key, Json()) == true;
}

}  // namespace

bool IsProductSource(const std::string& identifier) {
  return identifier == kProductSource || identifier == kProgramIdentifier;
}

SourceWorker SelfSourceWorker() {
  return ToolSourceWorker(platform::ExecutablePath().string());
}

SourceWorker ToolSourceWorker(const std::string& tool) {
  return [tool](const std::vector<std::string>& arguments) -> std::optional<Json> {
    const auto output = capture(tool, arguments);
    if (!output)
      return std::nullopt;
    // Parsing without exceptions gives a discarded value for bad text, which is_object then turns
    // down.
    Json result = Json::parse(*output, nullptr, false);
    if (!result.is_object() || !result.value("registered", Json()).is_boolean())
      return std::nullopt;
    return result;
  };
}

Json TLSourceState(InputSourceSystem& system) {
  const auto product = productSources(system);
  bool ownEnabled = false;
  for (const auto& source : product) {
    if (source.identifier == kProgramIdentifier)
      ownEnabled = source.enabled;
  }
  const auto mode = tolvane(system);
  const std::string current = system.current();
  // Enabled needs both sources: with the own source enabled but the input mode off or not listed,
  // the result is registered true, enabled false.
  return {{"registered", !product.empty()},
          {"enabled", ownEnabled && mode && mode->enabled},
          {"selected", IsProductSource(current)},
          {"current", current}};
}

Json TLSelectEnabledSource(InputSourceSystem& system, const std::string& expected) {
  int status = 0;
  const std::string current = system.current();
  // If the user has switched to another source since `expected` was read, that choice stands.
  // Nothing is selected then, and os_status stays 0, so callers must look at "selected".
  if (!IsProductSource(current) && current == expected) {
    if (const auto mode = tolvane(system); mode && mode->enabled)
      status = system.select(mode->identifier);
  }
  Json state = TLSourceState(system);
  state["os_status"] = status;
  return state;
}

Json TLSourceStateAfterRemoval(InputSourceSystem& system, const SourceWorker& worker) {
  Json state = TLSourceState(system);
  const auto deadline = Clock::now() + kRemovalWait;
  // The first state comes from this process; a child is asked only while the product still shows.
  // If the child fails, the last state known is returned, which may still say registered.
  while (flag(state, "registered") && Clock::now() < deadline) {
    const auto fresh = worker({"--input-source-state"});
    if (!fresh)
      break;
    state = *fresh;
    if (flag(state, "registered"))
      system.tick();
  }
  return state;
}

Json TLRegisterInput(InputSourceSystem& system, const SourceWorker& worker,
                     const std::string& program, const Json& before, const std::string& temporary,
                     bool fresh) {
  int status = system.registerProgram(program);
  std::optional<InputSource> source;
  if (status == 0) {
    source = tolvane(system);
    // A failed registration skips this wait and leaves `source` empty, so nothing below is enabled
    // or selected and needs_settings becomes true.
    for (int waits = 0; !source && waits < kAppearanceTicks; ++waits) {
      system.tick();
      source = tolvane(system);
    }
  }
  const bool desiredEnabled = fresh || flag(before, "enabled");
  // The user chose nothing else meanwhile when the source put in the program's place is still
  // current, or when none is (IBus names no engine once the stopped one's process has gone).
  const std::string current = system.current();
  const bool untouched = current == temporary || current.empty();
  // If the product was selected before and the current source is now neither `temporary` nor
  // empty, the user has picked something else and the product is not selected again.
  const bool desiredSelected = fresh || (flag(before, "selected") && untouched);
  if (source && desiredEnabled) {
    // The own source goes first, since "enabled" needs both. Its status is not kept; the state
    // read afterwards decides whether the input mode must be enabled too.
    for (const auto& own : productSources(system)) {
      if (own.identifier == kProgramIdentifier && own.enableCapable && !own.enabled)
        system.enable(own.identifier);
    }
    if (!flag(TLSourceState(system), "enabled"))
      status = system.enable(kProductSource);
  }
  // Registering can leave the input mode enabled although it was off before; it alone is switched
  // off, and the registration stays.
  if (source && !desiredEnabled && flag(TLSourceState(system), "enabled"))
    status = system.disable(kProductSource);

  Json result = TLSourceState(system);
  if (source && desiredSelected) {
    const std::string start = system.current();
    const auto deadline = Clock::now() + kSelectionWait;
    // Tries again only while the current source is still `start`. A change to any other source
    // ends the loop, so a choice made by the user meanwhile is not overridden.
    while (!flag(result, "selected") && result.value("current", std::string()) == start &&
           Clock::now() < deadline) {
      const auto child = worker({"--select-enabled-source", start});
      if (!child)
        break;
      result = *child;
      status = result.value("os_status", 0);
      if (!flag(result, "selected"))
        system.tick();
    }
  }
  const bool needsSettings = !source || flag(result, "enabled") != desiredEnabled ||
                             (desiredSelected && !flag(result, "selected"));
  result.erase("os_status");
  result["os_status"] = status;
  result["needs_settings"] = needsSettings;
  result["desired_enabled"] = desiredEnabled;
  result["desired_selected"] = desiredSelected;
  return result;
}

void TLRestoreInput(InputSourceSystem& system, const SourceWorker& worker,
                    const std::string& program, const Json& before, const std::string& temporary) {
  if (Exists(program) && flag(before, "registered")) {
    TLRegisterInput(system, worker, program, before, temporary, false);
    return;
  }
  // From here on the product was not enabled before, or this returns: an earlier enabled state
  // cannot be rebuilt without the program, and an unlisted input mode leaves nothing to switch
  // off.
  if (flag(before, "enabled") || !tolvane(system))
    return;
  const std::string previous = before.is_object() ? before.value("current", std::string()) : "";
  if (IsProductSource(system.current()) && !previous.empty()) {
    for (const auto& source : system.sources()) {
      if (source.enabled && source.identifier == previous) {
        system.select(source.identifier);
        break;
      }
    }
  }
  // The earlier source had to be selected first: while the input mode is still current, for
  // instance because that source is gone, it stays enabled.
  if (system.current() != kProductSource && flag(TLSourceState(system), "enabled"))
    system.disable(kProductSource);
}

}  // namespace tolvane::maintenance

/*
 * Answers questions about input sources from a plain vector and logs each change asked for, even
 * one that then fails. Registering lists the product's sources at once or after a countdown that
 * tick() runs down. Sources added this way start disabled, and select() refuses a disabled source,
 * so enabling has to come first. Unregistering is only logged and leaves the vector as it was.
 */
#include "input_source_fixture.h"

#include <algorithm>

#include "maintenance/tool/installation.h"

namespace tolvane::maintenance::test {

// Tests change these entries by index, so the order must stay: 0 is the layout, 1 the program's
// own source, 2 the product source.
void FakeInputSources::installProduct(bool enabled, const std::string& current) {
  installed = {{"xkb:us::eng", "", true},
               {std::string(kProgramIdentifier), std::string(kProgramIdentifier), enabled, true,
                false, false},
               {kProductSource, std::string(kProgramIdentifier), enabled}};
  currentSource = current;
}

SourceWorker FakeInputSources::worker() {
  // The closure keeps this object's address, so the fake must outlive the worker.
  return [this](const std::vector<std::string>& arguments) -> std::optional<Json> {
    if (arguments.size() == 2 && arguments[0] == "--select-enabled-source")
      return TLSelectEnabledSource(*this, arguments[1]);
    return TLSourceState(*this);
  };
}

bool FakeInputSources::called(const std::string& call) const {
  return std::find(calls.begin(), calls.end(), call) != calls.end();
}

InputSource* FakeInputSources::find(const std::string& identifier) {
  for (auto& source : installed) {
    if (source.identifier == identifier)
      return &source;
  }
  return nullptr;
}

void FakeInputSources::list() {
  if (!find(std::string(kProgramIdentifier))) {
    installed.push_back({std::string(kProgramIdentifier), std::string(kProgramIdentifier), false,
                         true, false, false});
  }
  if (!find(kProductSource))
    installed.push_back({kProductSource, std::string(kProgramIdentifier), false});
  pendingTicks_ = -1;
}

int FakeInputSources::registerProgram(const std::string&) {
  calls.push_back("register");
  pendingTicks_ = ticksUntilListed;
  if (pendingTicks_ == 0)
    list();
  return 0;
}

int FakeInputSources::unregisterProgram(const std::string&) {
  calls.push_back("unregister");
  return 0;
}

int FakeInputSources::enable(const std::string& identifier) {
  calls.push_back("enable:" + identifier);
  InputSource* source = find(identifier);
  if (source == nullptr)
    return 1;
  source->enabled = true;
  return 0;
}

int FakeInputSources::disable(const std::string& identifier) {
  calls.push_back("disable:" + identifier);
  InputSource* source = find(identifier);
  if (source == nullptr)
    return 1;
  source->enabled = false;
  return 0;
}

int FakeInputSources::select(const std::string& identifier) {
  calls.push_back("select:" + identifier);
  const InputSource* source = find(identifier);
  if (source == nullptr || !source->enabled || refused.count(identifier) != 0)
    return 1;
  currentSource = identifier;
  return 0;
}

void FakeInputSources::tick() {
  // The hook runs before the countdown: with ticksUntilListed at 2, the second tick calls onTick
  // while the sources are still absent, then lists them.
  if (onTick)
    onTick();
  if (pendingTicks_ > 0 && --pendingTicks_ == 0)
    list();
}

}  // namespace tolvane::maintenance::test

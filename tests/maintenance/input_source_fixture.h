#pragma once

// An input-source system held in memory, for the waiting and choosing logic: sources, the
// current one, and a record of every change asked of it. A registration shows up after a chosen
// number of ticks; selecting a source in `refused` fails.

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "maintenance/tool/input_source.h"

namespace tolvane::maintenance::test {

class FakeInputSources final : public InputSourceSystem {
 public:
  std::vector<InputSource> installed;
  std::string currentSource;
  std::set<std::string> refused;
  int ticksUntilListed = 0;
  // What a tick does besides counting; empty for nothing.
  std::function<void()> onTick;
  std::vector<std::string>
      calls;  // "register", "unregister", "enable:ID", "disable:ID", "select:ID"

  // The product's two sources and an English layout, enabled as given; `current` is current.
  void installProduct(bool enabled, const std::string& current);
  // A worker that answers the child runs from this same system.
  SourceWorker worker();
  bool called(const std::string& call) const;

  std::vector<InputSource> sources() override { return installed; }
  std::string current() override { return currentSource; }
  int registerProgram(const std::string& program) override;
  int unregisterProgram(const std::string& program) override;
  int enable(const std::string& identifier) override;
  int disable(const std::string& identifier) override;
  int select(const std::string& identifier) override;
  void tick() override;

 private:
  InputSource* find(const std::string& identifier);
  void list();
  int pendingTicks_ = -1;
};

}  // namespace tolvane::maintenance::test

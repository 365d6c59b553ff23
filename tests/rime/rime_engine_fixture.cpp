/*
 * Keeps one Rime engine and its temporary data root alive across many tests. The root in a
 * function-local static doubles as the started flag: starting creates it, stopping resets it, and
 * the path helpers dereference it, so they are valid only in between. A schema is deployed by
 * writing its source, waiting until the catalog lists it, then preparing it.
 */
#include "rime_engine_fixture.h"

#include <memory>
#include <optional>

#include "catalog/profile/rime_schema_names.h"
#include "rime/rime_bridge.h"
#include "rime/rime_schema_catalog.h"
#include "rime_fixture.h"

namespace tolvane::rime::testing {
namespace {

std::unique_ptr<TempFolder>& SharedRoot() {
  static std::unique_ptr<TempFolder> root;
  return root;
}

}  // namespace

bool StartSharedEngine() {
  if (!SharedRoot()) {
    SharedRoot() = std::make_unique<TempFolder>();
    TLStartRime(BundleRimeFolder(), SharedUserFolder());
  }
  return WaitWhileWorking() && TLRimeReady();
}

void StopSharedEngine() {
  if (!SharedRoot())
    return;
  WaitWhileWorking();
  TLStopRime();
  // The folder goes last, since the engine works inside it until TLStopRime.
  SharedRoot().reset();
}

std::filesystem::path SharedDataRoot() {
  return SharedRoot()->path();
}

std::filesystem::path SharedUserFolder() {
  return SharedDataRoot() / "码表" / "Rime";
}

bool DeploySchemaSource(const std::string& id, std::string_view source) {
  const auto name = catalog::TLRimeSchemaName(id);
  if (!name)
    return false;
  WriteText(SharedUserFolder() / (id + ".schema.yaml"), source);
  // The folder watch lists the new source; the deployment then runs on demand.
  if (!WaitFor([&] { return TLRimeSchemaCanPrepare(*name); }))
    return false;
  std::optional<bool> prepared;
  std::string error;
  if (!TLPrepareRimeSchema(
          *name, [&](bool ok, const std::string&) { prepared = ok; }, &error))
    return false;
  return WaitFor([&] { return prepared.has_value(); }) && *prepared && TLRimeSchemaAvailable(*name);
}

}  // namespace tolvane::rime::testing

#include "rime/rime_schema_naming.h"

#include "platform/dispatch.h"

namespace tolvane::rime {
namespace {

// Written once on the main thread before the engine starts; read by workers afterwards.
RimeSchemaNaming& Naming() {
  static RimeSchemaNaming naming;
  return naming;
}

}  // namespace

void TLSetRimeSchemaNaming(RimeSchemaNaming naming) {
  platform::AssertMainThread("Rime lifecycle must run on the main thread");
  Naming() = std::move(naming);
}

std::optional<std::string> TLRimeSchemaName(std::string_view identifier) {
  return Naming().name ? Naming().name(identifier) : std::nullopt;
}

std::optional<std::string> TLRimeSchemaIdentifier(std::string_view name) {
  return Naming().identifier ? Naming().identifier(name) : std::nullopt;
}

}  // namespace tolvane::rime

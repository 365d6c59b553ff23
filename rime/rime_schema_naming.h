#pragma once

// Menu names of Rime schemas belong to the schema catalog; the bridge is handed its two mapping
// functions (TLSetRimeSchemaNaming) so that it never depends on the catalog.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace tolvane::rime {

struct RimeSchemaNaming {
  // Rime id -> menu name ("pinyin_simp" -> "Rime · 拼音"), nothing for an unusable id.
  std::function<std::optional<std::string>(std::string_view)> name;
  // Menu name -> Rime id, nothing for a name that is no Rime menu name.
  std::function<std::optional<std::string>(std::string_view)> identifier;
};

// Installs the mapping (main thread, before TLStartRime). Without one no schema is listed.
void TLSetRimeSchemaNaming(RimeSchemaNaming naming);
std::optional<std::string> TLRimeSchemaName(std::string_view identifier);
std::optional<std::string> TLRimeSchemaIdentifier(std::string_view name);

}  // namespace tolvane::rime

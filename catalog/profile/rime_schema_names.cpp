/*
 * Maps Rime ids to menu names and back. The forward direction refuses unusable ids, looks in the
 * fixed table and otherwise joins the prefix and the id. The reverse direction tries the same
 * table, then strips the prefix and runs the rest forward again as a check.
 */
#include "catalog/profile/rime_schema_names.h"

#include <array>
#include <utility>

namespace tolvane::catalog {
namespace {

constexpr std::string_view kCustomPrefix = "Rime · 自定义 · ";

constexpr std::array<std::pair<std::string_view, std::string_view>, 3> kFixedNames = {{
    {"pinyin_simp", "Rime · 拼音"},
    {"tung", "Rime · 桐码"},
    {"tungci", "Rime · 桐码字词"},
}};

bool HasControl(std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    auto byte = static_cast<unsigned char>(text[i]);
    // Without the unsigned cast, a signed char would make every byte from 0x80 up negative, so
    // below 0x20, and Chinese ids would be refused.
    if (byte < 0x20 || byte == 0x7F)
      return true;
    // C1 controls U+0080 to U+009F are C2 80 to C2 9F in UTF-8.
    if (byte == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
        static_cast<unsigned char>(text[i + 1]) <= 0x9F)
      return true;
  }
  return false;
}

}  // namespace

std::optional<std::string> TLRimeSchemaName(std::string_view identifier) {
  if (identifier.empty() || identifier.size() > 239 || identifier.starts_with(".") ||
      identifier.find_first_of("/\\") != std::string_view::npos || HasControl(identifier))
    return std::nullopt;
  for (const auto& [id, name] : kFixedNames)
    if (identifier == id)
      return std::string(name);
  return std::string(kCustomPrefix) + std::string(identifier);
}

std::optional<std::string> TLRimeSchemaIdentifier(std::string_view name) {
  for (const auto& [id, fixed] : kFixedNames)
    if (name == fixed)
      return std::string(id);
  if (!name.starts_with(kCustomPrefix))
    return std::nullopt;
  std::string_view rest = name.substr(kCustomPrefix.size());
  // The round trip keeps one name per id: "Rime · 自定义 · tung" leaves "tung", whose menu name is
  // "Rime · 桐码", so it yields nothing. A bare prefix leaves an empty id and fails too.
  if (TLRimeSchemaName(rest) != name)
    return std::nullopt;
  return std::string(rest);
}

}  // namespace tolvane::catalog

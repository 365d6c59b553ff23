// Windows settings lines from outside bytes, imported with shortcuts and schema names as the
// catalog imports them: no exception escapes, a failure names its kind and carries no document,
// and a success carries a document and an error-free result.

#include <cstdint>
#include <string>
#include <vector>

#include "catalog/settings/shortcut_rules.h"
#include "catalog/settings/windows_settings_lines.h"
#include "fuzz/fuzz_input.h"

namespace {

namespace fuzz = tolvane::core::fuzz;
using namespace tolvane::catalog;

std::optional<std::string> RimeName(std::string_view id) {
  if (id == "luna_pinyin")
    return "朙月拼音";
  return std::nullopt;
}

void CheckImport(const WindowsImport& result) {
  if (result.failure == WindowsImportFailure::None) {
    fuzz::Check(result.document.has_value() && result.document->is_object());
  } else {
    fuzz::Check(!result.document.has_value() && !result.error.message.empty());
  }
  if (result.failure == WindowsImportFailure::InvalidValue)
    fuzz::Check(!result.invalidKeys.empty());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::vector<std::string> skins = {"默认", "水墨"};
  static const std::vector<std::string> schemas = {"五笔86", "拼音"};
  static const SettingsDocument shortcuts = TLDefaultShortcuts();
  const std::span<const std::byte> bytes = std::as_bytes(std::span(data, size));
  CheckImport(TLImportWindowsSettingsForSchemas(bytes, skins, shortcuts, schemas, RimeName));
  CheckImport(TLImportWindowsAppearance(bytes, skins));
  return 0;
}

/*
 * Puts bundled skins back where the data folder lacks them. The bundled manifest is read first,
 * then each entry that names a skin is checked, verified against its digest, staged beside its
 * target and renamed into place. The first failure ends the run; skins restored before it stay,
 * and a later run passes over them.
 */
#include <cerrno>
#include <optional>
#include <system_error>

#include "catalog/data_directory/data_directory_preparation.h"
#include "catalog/data_directory/data_layout_support.h"
#include "catalog/data_directory/safe_relative_path.h"
#include "catalog/settings/settings_document.h"
#include "core/table/settings/atomic_file_write.h"
#include "core/table/settings/private_folders.h"
#include "platform/exclusive_file.h"
#include "platform/random_uuid.h"
#include "platform/sha256.h"

namespace tolvane::catalog {
namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;

fs::path Utf8Path(std::string_view text) {
  return fs::path(std::u8string(text.begin(), text.end()));
}

// The folder prefix is compared exactly but the extension in any ASCII case: "Skins/a.SSF" passes,
// "skins/a.ssf" does not.
bool IsSkinPath(std::string_view destination) {
  if (!destination.starts_with("Skins/") || destination.size() < 4)
    return false;
  std::string extension(destination.substr(destination.size() - 4));
  for (char& c : extension)
    if (c >= 'A' && c <= 'Z')
      c = static_cast<char>(c - 'A' + 'a');
  return extension == ".ssf";
}

bool RestoreSkin(const fs::path& resources, const fs::path& root, const std::string& destination,
                 const json& entry, platform::Error* error) {
  if (!TLSafeRelativePath(root, Utf8Path(destination)))
    return TLDataLayoutFail(error, "皮肤目录含有无法访问的路径。");
  fs::path target = root / Utf8Path(destination);
  std::error_code code;
  fs::file_status status = fs::symlink_status(target, code);
  if (fs::is_directory(status))
    return TLDataLayoutFail(error, target.string());
  // Whatever file already has the name is kept without comparing its contents, so a skin the user
  // changed is not overwritten.
  if (fs::exists(status))
    return true;
  json source = entry.is_object() ? entry.value("source", json()) : json();
  // An entry that is no object gives a null source and fails here, before the digest lookup below,
  // which would throw on it.
  if (!source.is_string() || source.get<std::string>() != destination ||
      !TLSafeRelativePath(resources, Utf8Path(destination)))
    return TLDataLayoutFail(error, "随包皮肤路径无效。");
  std::optional<std::string> bytes = TLReadWholeFile(resources / Utf8Path(destination), code);
  json digest = entry.value("sha256", json());
  if (!bytes || !digest.is_string() || platform::Sha256Hex(*bytes) != digest.get<std::string>())
    return TLDataLayoutFail(error, "随包皮肤校验失败。");
  if (std::error_code made = core::CreatePrivateFolders(target.parent_path()))
    return platform::FailPosix(error, made);
  // Staging in the target's own folder keeps the rename within one folder, and the random part
  // keeps concurrent restorers from sharing a staging file.
  fs::path staging = target.parent_path() / (".skin-" + platform::RandomUuidString());
  if (!core::WriteFileAtomically(staging, *bytes))
    return platform::FailPosix(error, {errno, std::generic_category()});
  std::error_code renamed = platform::RenameExclusively(staging, target);
  if (!renamed)
    return true;
  fs::remove(staging, code);
  if (renamed == std::errc::file_exists)
    return true;  // another restorer was first
  return TLDataLayoutFail(error, target.string());
}

}  // namespace

bool TLRestoreMissingSkins(const fs::path& resources, const fs::path& dataRoot,
                           platform::Error* error) {
  std::error_code code;
  std::optional<std::string> bytes = TLReadWholeFile(resources / "editable-resources.json", code);
  if (!bytes)
    return platform::FailPosix(error, code);
  // With exceptions turned off, malformed JSON yields a discarded value, which the object test
  // below refuses too.
  json manifest = json::parse(*bytes, nullptr, false);
  if (!manifest.is_object())
    return TLDataLayoutFail(error, "随包资源清单无效。");
  for (const auto& [destination, entry] : manifest.items())
    if (IsSkinPath(destination) && !RestoreSkin(resources, dataRoot, destination, entry, error))
      return false;
  return true;
}

}  // namespace tolvane::catalog

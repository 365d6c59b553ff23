/*
 * Reads only the first four bytes, and leaves a file that cannot be opened as a regular file
 * alone.
 */
#include "catalog/data_directory/undecodable_skin.h"

#include <string>
#include <string_view>

#include "core/table/text/regular_file.h"
#include "platform/set_aside_file.h"

namespace tolvane::catalog {

std::optional<std::filesystem::path> TLSetAsideUndecodableSkin(const std::filesystem::path& file) {
  // The skin reader tells its two forms apart by these four bytes.
  static constexpr std::string_view kForms[] = {"Skin", std::string_view("PK\3\4", 4)};
  const core::RegularFile opened(file);
  if (opened.failure() != core::RegularFileFailure::kNone)
    return std::nullopt;
  // A file shorter than four bytes equals neither form, so an empty skin is set aside as well.
  const std::string head = opened.ReadHead(4);
  for (const std::string_view form : kForms)
    if (head == form)
      return std::nullopt;
  return platform::SetAsideForUser(file, "皮肤", "不是皮肤包");
}

}  // namespace tolvane::catalog

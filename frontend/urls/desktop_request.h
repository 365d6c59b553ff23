#pragma once

// Management URLs: "tolvane://" + action + "/", from the desktop's URL handler or from
// `--uri`. Plain actions open a window, folder actions a folder of the data root, and schema
// actions ("add-word", "native-folder", "export-table") carry a native schema identity
// ("native:" + name) written as four lower-case hexadecimal digits per UTF-16 unit. Anything
// malformed gives no request, so it does nothing. Pure functions of the text.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace tolvane::frontend {

inline constexpr char kManagementScheme[] = "tolvane://";
// The longest URL accepted, counted in UTF-16 units.
inline constexpr std::size_t kMaxManagementURLLength = 2048;

// What a URL asks for: the action, and for schema actions the native schema's name.
struct DesktopRequest {
  std::string action;
  std::optional<std::string> schema;
  bool operator==(const DesktopRequest&) const = default;
};

// "manual", "settings", "support" or a folder action; nothing for any other URL.
std::optional<std::string> TLDesktopActionForURL(std::string_view url);

// The request of a plain, folder or schema URL; nothing for an unsupported or malformed one.
std::optional<DesktopRequest> TLDesktopRequestForURL(std::string_view url);

// "folder", "tables-folder", "rime-folder" or "skin-folder".
bool TLIsGlobalFolderAction(std::string_view action);

// The folder of a global folder action relative to the data root ("" for "folder"); nothing
// for any other action.
std::optional<std::string> TLDesktopFolderPath(std::string_view action);

// True for "add-word", "native-folder" and "export-table".
bool TLIsSchemaAction(std::string_view action);

}  // namespace tolvane::frontend

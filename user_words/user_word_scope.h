#pragma once

// Where a process keeps user words: the settings file "config.txt", whose folder is the data
// root, and the native schema naming rules. The rules belong to the schema catalog; apps/ fills
// them in, so that user words never reach up into the catalog.

#include <filesystem>
#include <functional>
#include <string_view>

namespace tolvane::user_words {

struct NativeSchemaRules {
  std::function<bool(std::string_view)> isValidName;  // a name a native schema may carry
  std::function<bool(std::string_view)> isBuiltin;    // one of the built-in native schemas
};

struct UserWordScope {
  std::filesystem::path configuration;
  NativeSchemaRules rules;

  std::filesystem::path DataRoot() const { return configuration.parent_path(); }
  // The native schema library, "码表" in the data root.
  std::filesystem::path Tables() const { return DataRoot() / u8"码表"; }
};

}  // namespace tolvane::user_words

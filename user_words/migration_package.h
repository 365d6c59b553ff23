#pragma once

// Migration packages: the adjustment files of several native schemas, byte for byte, in one
// folder "栖桐用户词库-<time>-<UUID>" with a manifest "备份清单.json" and a readme. The package
// is written in a hidden staging folder and published by one exclusive rename; the reader
// recognises a package by its schema folders alone and validates every file.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/error.h"
#include "user_words/user_word_scope.h"

namespace tolvane::user_words {

inline constexpr std::string_view kMigrationErrorDomain = "TolvaneUserWordMigration";
inline constexpr std::size_t kMigrationSchemaLimit = 254;
inline constexpr std::size_t kMigrationEntryLimit = 256;
inline constexpr std::size_t kMigrationFileLimit = 33'554'432;
inline constexpr std::size_t kMigrationTotalLimit = 134'217'728;

// One schema read back from a package.
struct MigrationSchema {
  std::string schema;
  std::u16string records;  // validated record text
  std::size_t count = 0;   // its number of records
};

// Fills `error` with domain "TolvaneUserWordMigration", code 1; returns false.
bool MigrationFailure(platform::Error* error, std::string_view message);

// Writes a package of the named schemas into `destination`; schemas without records are left
// out. The package folder, or nothing.
std::optional<std::filesystem::path> TLExportUserWordMigration(
    const UserWordScope& scope, const std::vector<std::string>& schemas,
    const std::filesystem::path& destination, platform::Error* error);

// Reads a package; every schema folder must name one of `existing`. In schema-folder name order.
std::optional<std::vector<MigrationSchema>> TLReadUserWordMigration(
    const std::filesystem::path& package, const std::vector<std::string>& existing,
    platform::Error* error);

}  // namespace tolvane::user_words

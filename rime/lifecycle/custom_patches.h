#pragma once

// Checks of the user's "*.custom.yaml" patches before a deployment, and the migration of the
// patches an earlier version wrote for the built-in schemas.

#include <rime_api.h>

#include <filesystem>

namespace tolvane::rime {

inline constexpr std::size_t kCustomPatchLimit = 1024 * 1024;
inline constexpr std::string_view kLegacyPatchText =
    "patch:\n  translator/enable_user_dict: false\n  translator/enable_encoder: false\n";

// Every patch must be readable, at most 1 MiB, UTF-8 without NUL and load as YAML; a built-in
// schema's patch holding exactly the legacy text is moved to a backup beside it
// ("<name>.mac-legacy-backup"). Throws std::runtime_error with the user-facing message.
void CheckCustomPatches(RimeApi* api, const std::filesystem::path& user);

}  // namespace tolvane::rime

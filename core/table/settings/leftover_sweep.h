#pragma once

// The sweep of what killed writers leave behind: temporary files of atomic writes and staging
// folders of imports. Only names the program makes are touched, and only when they are old
// enough that no live writer can still be using them.

#include <chrono>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <string_view>

namespace tolvane::core {

// No write of the program takes this long between making a temporary name and renaming it.
inline constexpr std::chrono::seconds kLeftoverAge{60};

// Whether a name is one of the program's own temporary names.
using LeftoverName = std::function<bool(std::string_view fileName)>;

// Removes the entries directly in `folder` whose names `leftover` accepts and that were last
// modified at least `age` ago; a folder goes with everything in it. Links are removed, never
// followed. Failures are ignored. Returns how many entries were removed.
std::size_t SweepLeftovers(const std::filesystem::path& folder, const LeftoverName& leftover,
                           std::chrono::seconds age = kLeftoverAge);

// The temporary file of an atomic write, or a name beginning with one of `stagingPrefixes`.
LeftoverName TemporaryOrStaging(std::initializer_list<std::string_view> stagingPrefixes = {});

}  // namespace tolvane::core

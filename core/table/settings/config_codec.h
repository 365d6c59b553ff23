#pragma once

// The engine's own codec of configuration text: the header line "# tolvane.Core config", then
// "key TAB value" lines in ConfigDefaults order, all ending in CR LF, UTF-8 without a
// byte-order mark.

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "core/table/settings/config_defaults.h"

namespace tolvane::core {

// The text of the table keys the pairs name (folded; a later pair wins), in table order and
// with the table's spelling. Pairs of unknown keys are dropped.
std::vector<std::uint8_t> SerializeConfig(const ConfigPairs& pairs);

// All 59 keys in table order, each with the value the lines give (the last line wins) or its
// default. A line is "key", then a TAB, space or comma, then the value; "#" lines, lines without
// a separator and unknown keys are ignored. "候选布局" keeps only "1" to "5", else "4".
ConfigPairs ParseConfigLines(std::span<const std::u16string> lines);

// ParseConfigLines over the lines of a file; passes on "Cannot open lexicon file" and
// "Cannot read lexicon file".
ConfigPairs ReadConfigFile(const std::filesystem::path& path);

// Replaces the file with SerializeConfig(pairs). Throws std::invalid_argument "Embedded NUL in
// configuration path" and std::runtime_error "Cannot write configuration"; a failed write
// leaves the old file whole.
void WriteConfigFile(const std::filesystem::path& path, const ConfigPairs& pairs);

// Creates the file (and its missing folders) holding every default, unless a regular file is
// already there. Throws std::invalid_argument "Invalid configuration path" for an empty path or
// one holding a NUL, a filesystem error when a folder cannot be made, and the errors of
// WriteConfigFile.
void EnsureConfigFile(const std::filesystem::path& path);

}  // namespace tolvane::core

#pragma once

// Reader of ".ssf" skin archives, already read into memory. Two forms are told apart by their
// first four bytes: the encrypted "Skin" container (AES-256-CBC over a zlib stream) and a strict
// subset of ZIP. Both pass the same path rules, size budgets and integrity checks; anything else
// throws std::runtime_error with a short English message. Pure and thread-safe.

#include <cstdint>

#include "skins/archive/file_map.h"

namespace tolvane::skin {

inline constexpr std::uint64_t kMaxArchiveBytes = 0x4000000;   // whole input file
inline constexpr std::uint64_t kMaxExpandedBytes = 0x8000000;  // "Skin" image, ZIP total
inline constexpr std::uint64_t kMaxAssetBytes = 0x4000000;     // one file of the archive
inline constexpr std::uint32_t kMaxZipMembers = 4096;
inline constexpr std::uint32_t kMaxNameBytes = 4096;

// The file map of the archive. It always holds "skin.ini", and no key is both a file and a
// folder of other keys.
FileMap decodeArchive(const Bytes& bytes);

// Inserts `bytes` under archivePath(name); a name already present is a "Duplicate SSF filename".
void add(FileMap& map, std::u16string_view name, Bytes bytes);

}  // namespace tolvane::skin

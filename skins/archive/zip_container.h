#pragma once

// The accepted ZIP subset: one disk, no ZIP64, at most 4096 members, stored or deflated, no
// encryption, UTF-8 names, no links or special files, local headers agreeing with the central
// directory, no overlapping members, 64 MiB a member and 128 MiB in all once expanded.

#include "skins/archive/file_map.h"

namespace tolvane::skin {

// Adds every file member to `files` (folder members are checked and left out); throws on any
// fault.
void decodeZipContainer(const Bytes& bytes, FileMap& files);

}  // namespace tolvane::skin

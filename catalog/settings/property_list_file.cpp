/*
 * Turns a missing, refused or oversized read into an exception that names the path, and parses the
 * bytes only after a successful read.
 */
#include "catalog/settings/property_list_file.h"

#include <stdexcept>

#include "core/table/text/regular_file.h"

namespace tolvane::catalog {

platform::PropertyValue ReadPropertyListFile(const std::filesystem::path& path) {
  const core::RegularFileRead read = core::TryReadRegularFile(path, kPropertyListFileLimit);
  if (!read)
    throw std::runtime_error("Cannot read property list " + path.string());
  return platform::ParsePropertyList(read.bytes);
}

}  // namespace tolvane::catalog

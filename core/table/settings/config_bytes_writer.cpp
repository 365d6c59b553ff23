#include "core/table/settings/config_bytes_writer.h"

#include <stdexcept>
#include <string>

#include "core/table/settings/atomic_file_write.h"

namespace tolvane::core {

void WriteBytes(const std::filesystem::path& path, std::span<const std::uint8_t> bytes) {
  if (path.native().find('\0') != std::string::npos) {
    throw std::invalid_argument("Embedded NUL in configuration path");
  }
  if (!WriteFileAtomically(path, bytes, NewFile::kPrivate)) {
    throw std::runtime_error("Cannot write configuration");
  }
}

}  // namespace tolvane::core

/*
 * Writes fixture files byte for byte, so line endings reach the readers unchanged.
 */
#include "table_data_fixture.h"

#include <fstream>
#include <stdexcept>
#include <string>
#include <system_error>

namespace tolvane::tools::testing {

void WriteFile(const std::filesystem::path& path, std::string_view bytes) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // Flushing here exposes a failed buffered write, which the stream's destructor would swallow.
  if (!out.flush()) {
    throw std::runtime_error("Cannot write test file");
  }
}

}  // namespace tolvane::tools::testing

#include "catalog/data_directory/data_layout_support.h"

#include "catalog/data_directory/data_directory_preparation.h"
#include "core/table/text/regular_file.h"

namespace tolvane::catalog {

bool TLDataLayoutFail(platform::Error* error, std::string message) {
  return platform::Fail(error, kDataLayoutErrorDomain, std::move(message));
}

std::optional<std::string> TLReadWholeFile(const std::filesystem::path& file,
                                           std::error_code& code) {
  core::RegularFileRead read = core::TryReadRegularFile(file, kWholeFileLimit);
  code = read ? std::error_code() : std::error_code(read.number, std::generic_category());
  if (!read)
    return std::nullopt;
  return std::move(read.bytes);
}

}  // namespace tolvane::catalog

#include "catalog/data_directory/data_layout_support.h"

#include "catalog/data_directory/data_directory_preparation.h"
#include "core/table/text/regular_file.h"

namespace tolvane::catalog {

bool TLDataLayoutFail(platform::Error* error, std::string message) {
  if (error)
    *error = {std::string(kDataLayoutErrorDomain), 1, std::move(message)};
  return false;
}

bool TLSystemFail(platform::Error* error, std::error_code code) {
  if (error)
    *error = {"posix", code.value(), code.message()};
  return false;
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

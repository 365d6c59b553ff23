#include "catalog/data_directory/data_layout_support.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "catalog/data_directory/data_directory_preparation.h"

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

std::error_code TLCreatePrivateFolders(const std::filesystem::path& folder) {
  std::filesystem::path walked;
  for (const std::filesystem::path& component : folder) {
    walked /= component;
    if (::mkdir(walked.c_str(), 0700) != 0 && errno != EEXIST)
      return {errno, std::generic_category()};
  }
  struct stat status {};
  if (::stat(folder.c_str(), &status) != 0)
    return {errno, std::generic_category()};
  if (!S_ISDIR(status.st_mode))
    return std::make_error_code(std::errc::not_a_directory);
  return {};
}

std::optional<std::string> TLReadWholeFile(const std::filesystem::path& file,
                                           std::error_code& code) {
  int descriptor = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (descriptor < 0) {
    code = {errno, std::generic_category()};
    return std::nullopt;
  }
  std::string data;
  char buffer[65536];
  for (;;) {
    ssize_t count = ::read(descriptor, buffer, sizeof buffer);
    if (count < 0 && errno == EINTR)
      continue;
    if (count < 0) {
      code = {errno, std::generic_category()};
      ::close(descriptor);
      return std::nullopt;
    }
    if (count == 0)
      break;
    data.append(buffer, static_cast<std::size_t>(count));
  }
  ::close(descriptor);
  code.clear();
  return data;
}

}  // namespace tolvane::catalog

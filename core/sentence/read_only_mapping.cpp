/*
 * Maps a whole regular file for reading and owns the mapping together with its descriptor. Release
 * undoes whatever has been acquired so far, so the failing constructor, the destructor and move
 * assignment can all share it.
 */
#include "core/sentence/read_only_mapping.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <stdexcept>
#include <utility>

namespace tolvane::core {

ReadOnlyMapping::ReadOnlyMapping(const std::filesystem::path& path, std::uint64_t sizeLimit) {
  descriptor_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  struct stat status {};
  if (descriptor_ < 0 || ::fstat(descriptor_, &status) != 0 || !S_ISREG(status.st_mode) ||
      status.st_size <= 0) {
    // A constructor that throws runs no destructor, so each failure path has to close the
    // descriptor itself.
    Release();
    throw std::runtime_error("Cannot open nonempty read-only model");
  }
  size_ = static_cast<std::uint64_t>(status.st_size);
  if (size_ > sizeLimit) {
    Release();
    throw std::runtime_error("Read-only model exceeds size limit");
  }
  void* mapped =
      ::mmap(nullptr, static_cast<std::size_t>(size_), PROT_READ, MAP_PRIVATE, descriptor_, 0);
  // mmap reports failure as MAP_FAILED, not null; data_ is set only after this test, so Release
  // never unmaps a failed mapping.
  if (mapped == MAP_FAILED) {
    Release();
    throw std::runtime_error("Cannot map read-only model view");
  }
  data_ = static_cast<const std::byte*>(mapped);
}

ReadOnlyMapping::~ReadOnlyMapping() {
  Release();
}

ReadOnlyMapping::ReadOnlyMapping(ReadOnlyMapping&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      descriptor_(std::exchange(other.descriptor_, -1)) {}

ReadOnlyMapping& ReadOnlyMapping::operator=(ReadOnlyMapping&& other) noexcept {
  // Without this test a self-move would release the mapping and then take over the emptied fields.
  if (this != &other) {
    Release();
    data_ = std::exchange(other.data_, nullptr);
    size_ = std::exchange(other.size_, 0);
    descriptor_ = std::exchange(other.descriptor_, -1);
  }
  return *this;
}

void ReadOnlyMapping::Release() noexcept {
  if (data_ != nullptr) {
    ::munmap(const_cast<std::byte*>(data_), static_cast<std::size_t>(size_));
    data_ = nullptr;
  }
  if (descriptor_ >= 0) {
    ::close(descriptor_);
    descriptor_ = -1;
  }
  size_ = 0;
}

}  // namespace tolvane::core

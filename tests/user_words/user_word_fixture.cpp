/*
 * Gives the user-word tests their private data root, byte-exact file access and a way to make
 * writes fail at a set size. The constructor fills scope_, which tests pass to the calls they
 * check; FileOf builds the path that Contents and WriteContents share.
 */
#include "user_word_fixture.h"

#include <sys/resource.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

#include "user_words/support/file_bytes.h"

namespace tolvane::user_words::testing {

FileSizeLimit::FileSizeLimit(std::uint64_t bytes) {
  rlimit limit{};
  ::getrlimit(RLIMIT_FSIZE, &limit);
  previous_ = limit.rlim_cur;
  handler_ = std::signal(SIGXFSZ, SIG_IGN);
  // Lowers the soft limit alone; the hard one stays, so the destructor may raise it again without
  // privileges.
  limit.rlim_cur = bytes;
  if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) {
    throw std::runtime_error("setrlimit failed");
  }
}

FileSizeLimit::~FileSizeLimit() {
  rlimit limit{};
  ::getrlimit(RLIMIT_FSIZE, &limit);
  limit.rlim_cur = previous_;
  ::setrlimit(RLIMIT_FSIZE, &limit);
  // The limit is lifted first, so no write can meet it with the old handler back in place.
  std::signal(SIGXFSZ, handler_);
}

UserWordTest::UserWordTest() {
  scope_.configuration = root_.path() / "config.txt";
  // A slash would lead into another folder, so "a/b" is refused, as are "Rime" and ".x".
  scope_.rules.isValidName = [](std::string_view name) {
    return !name.empty() && name.find('/') == std::string_view::npos && name != "Rime" &&
           !name.starts_with('.');
  };
  scope_.rules.isBuiltin = [](std::string_view name) { return name == kBuiltin; };
}

std::filesystem::path UserWordTest::FileOf(std::string_view schema) const {
  return root_.path() / u8"码表" / std::string(schema) / u8"用户调整.txt";
}

std::string UserWordTest::Contents(std::string_view schema) const {
  return ReadAll(FileOf(schema));
}

void UserWordTest::WriteContents(std::string_view schema, std::string_view bytes) const {
  // An output stream creates no folders.
  std::filesystem::create_directories(FileOf(schema).parent_path());
  WriteAll(FileOf(schema), bytes);
}

std::string ReadAll(const std::filesystem::path& path) {
  // A missing file leaves the stream failed and the result empty.
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteAll(const std::filesystem::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

Bytes ToBytes(std::string_view text) {
  return Bytes(text.begin(), text.end());
}

}  // namespace tolvane::user_words::testing

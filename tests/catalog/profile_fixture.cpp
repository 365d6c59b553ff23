/*
 * Reads and writes test files and runs code in forked children, whose raw wait statuses go back to
 * the caller for ExitedWith or the wait macros to judge.
 */
#include "profile_fixture.h"

#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <stdexcept>

namespace tolvane::catalog::testing {

// A file that cannot be opened gives an empty string, not an error.
std::string ReadText(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteText(const std::filesystem::path& file, std::string_view text) {
  std::filesystem::create_directories(file.parent_path());
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
  if (!out)
    throw std::runtime_error("Cannot write a test file");
}

std::filesystem::path Utf8Path(std::string_view text) {
  return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

int RunInChild(const std::function<void()>& body) {
  pid_t child = ::fork();
  if (child < 0)
    throw std::runtime_error("Cannot fork");
  if (child == 0) {
    body();
    ::_exit(0);
  }
  int status = 0;
  // A signal can interrupt waitpid, which then returns -1, so it is called again.
  while (::waitpid(child, &status, 0) < 0) {
  }
  return status;
}

std::vector<int> RunInChildrenAtOnce(int count, const std::function<void()>& body) {
  int gate[2];
  if (::pipe(gate) != 0)
    throw std::runtime_error("Cannot make a pipe");
  std::vector<pid_t> children;
  for (int i = 0; i < count; ++i) {
    pid_t child = ::fork();
    if (child < 0)
      throw std::runtime_error("Cannot fork");
    // Each child must close its own copy of the write end; the read reports end of file only after
    // the last copy is gone, so one left open would hold every child.
    if (child == 0) {
      ::close(gate[1]);
      char byte;
      // Nothing is ever written to the pipe: the read returns 0 once it closes, and a failed read
      // is tried again.
      while (::read(gate[0], &byte, 1) < 0) {
      }
      body();
      ::_exit(0);
    }
    children.push_back(child);
  }
  ::close(gate[0]);
  ::close(gate[1]);  // end of file releases every child at once
  std::vector<int> statuses;
  for (pid_t child : children) {
    int status = 0;
    while (::waitpid(child, &status, 0) < 0) {
    }
    statuses.push_back(status);
  }
  return statuses;
}

bool ExitedWith(int status, int code) {
  return WIFEXITED(status) && WEXITSTATUS(status) == code;
}

}  // namespace tolvane::catalog::testing

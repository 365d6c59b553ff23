/*
 * Builds learning events from a few arguments and reads, replaces or extends whole files for the
 * learning tests. Files are opened in binary mode, so line ends are not translated and the bytes
 * stay exact.
 */
#include "learning_fixture.h"

#include <fstream>
#include <iterator>

namespace tolvane::core::testing {

SentenceLearningEvent LearningEvent(std::string id, std::u16string code, std::u16string fragment,
                                    std::u16string context, int increment) {
  SentenceLearningEvent event;
  event.id = std::move(id);
  // The time is constant, so equal arguments give equal events on each run.
  event.time = 1700000000;
  event.policy = kPolicy;
  event.code = std::move(code);
  event.fragment = std::move(fragment);
  event.context = std::move(context);
  event.increment = increment;
  return event;
}

// A file that cannot be opened reads as an empty string, just like an empty file, because the
// iterator then starts at its end.
std::string ReadWholeFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteWholeFile(const std::filesystem::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

void AppendToFile(const std::filesystem::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::app);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace tolvane::core::testing

#include "rime/rime_text.h"

#include <ctime>

#include "core/table/text/regular_file.h"

namespace tolvane::rime {

std::optional<std::string> ReadBoundedFile(const std::filesystem::path& path,
                                           std::uint64_t maxBytes) {
  core::RegularFileRead read = core::TryReadRegularFile(path, maxBytes, core::FinalLink::kRefuse);
  if (!read)
    return std::nullopt;
  return std::move(read.bytes);
}

bool HasControlCharacter(std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    auto u = static_cast<unsigned char>(text[i]);
    if (u < 0x20 || u == 0x7F)
      return true;
    // C1 controls, U+0080 to U+009F, are C2 80 to C2 9F.
    if (u == 0xC2 && i + 1 < text.size()) {
      auto next = static_cast<unsigned char>(text[i + 1]);
      if (next >= 0x80 && next <= 0x9F)
        return true;
    }
  }
  return false;
}

bool EndsWith(std::string_view text, std::string_view suffix) {
  return text.ends_with(suffix);
}

std::string IsoTimeText() {
  std::time_t now = std::time(nullptr);
  std::tm parts{};
  ::gmtime_r(&now, &parts);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &parts);
  return text;
}

}  // namespace tolvane::rime

#include "core/table/settings/utf8_text.h"

#include "core/table/settings/config_bytes_writer.h"

namespace tolvane::core {

void WriteUtf8TextFile(const std::filesystem::path& path, std::u16string_view text,
                       bool withByteOrderMark) {
  WriteBytes(path, platform::EncodeUtf8Text(text, withByteOrderMark));
}

}  // namespace tolvane::core

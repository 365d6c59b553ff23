/*
 * Turns a management URL into an action and, for the schema actions, a schema name. Fixed URLs are
 * compared whole against the tables first; only when none fits is the URL checked for valid UTF-8
 * and length and split into a schema prefix and a hexadecimal payload. The payload is decoded,
 * tested and stripped of its native prefix before a request is built. Whatever fails a step yields
 * nullopt, never a partial request.
 */
#include "frontend/urls/desktop_request.h"

#include <array>
#include <utility>

#include "platform/text/utf8.h"

namespace tolvane::frontend {
namespace {

constexpr std::array<std::pair<std::string_view, std::string_view>, 4> kPlainURLs{{
    {"tolvane://help/", "manual"},
    {"tolvane://manual/", "manual"},
    {"tolvane://settings/", "settings"},
    {"tolvane://settings-donate/", "support"},
}};

constexpr std::array<std::pair<std::string_view, std::string_view>, 4> kFolderActions{{
    {"folder", ""},
    {"tables-folder", "码表"},
    {"rime-folder", "码表/Rime"},
    {"skin-folder", "Skins"},
}};

constexpr std::array<std::string_view, 3> kSchemaActions{"add-word", "native-folder",
                                                         "export-table"};
constexpr std::u16string_view kNativePrefix = u"native:";

int hexDigit(char c) {
  if (c >= '0' && c <= '9')
    return c - '0';
  if (c >= 'a' && c <= 'f')
    return c - 'a' + 10;
  return -1;  // upper-case digits are refused like any other character
}

// Four lower-case hexadecimal digits per UTF-16 unit; no unit of value 0.
std::optional<std::u16string> decodePayload(std::string_view payload) {
  if (payload.empty() || payload.size() % 4 != 0)
    return std::nullopt;
  std::u16string text;
  for (std::size_t at = 0; at < payload.size(); at += 4) {
    unsigned unit = 0;
    for (std::size_t i = 0; i < 4; ++i) {
      const int digit = hexDigit(payload[at + i]);
      if (digit < 0)
        return std::nullopt;
      unit = unit * 16 + static_cast<unsigned>(digit);
    }
    if (unit == 0)
      return std::nullopt;
    text.push_back(static_cast<char16_t>(unit));
  }
  return text;
}

bool hasUnpairedSurrogate(std::u16string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t unit = text[i];
    if (unit >= 0xD800 && unit <= 0xDBFF) {
      // A high surrogate must be followed at once by a low one; the pair D83D DE00 passes and is
      // skipped as a whole.
      if (i + 1 >= text.size() || text[i + 1] < 0xDC00 || text[i + 1] > 0xDFFF)
        return true;
      ++i;
    } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
      return true;
    }
  }
  return false;
}

// Refuses a leading dot, which covers "." and "..", as well as path separators, colons and the
// control characters below 0x20 and from 0x7F to 0x9F.
bool acceptableSchemaName(std::u16string_view name) {
  if (name.empty() || name.front() == u'.')
    return false;
  for (const char16_t unit : name) {
    if (unit == u'/' || unit == u'\\' || unit == u':' || unit < 0x20 ||
        (unit >= 0x7F && unit <= 0x9F))
      return false;
  }
  return true;
}

}  // namespace

bool TLIsGlobalFolderAction(std::string_view action) {
  return TLDesktopFolderPath(action).has_value();
}

std::optional<std::string> TLDesktopFolderPath(std::string_view action) {
  for (const auto& [name, folder] : kFolderActions)
    if (name == action)
      return std::string(folder);
  return std::nullopt;
}

bool TLIsSchemaAction(std::string_view action) {
  for (const std::string_view name : kSchemaActions)
    if (name == action)
      return true;
  return false;
}

std::optional<std::string> TLDesktopActionForURL(std::string_view url) {
  if (url.empty())
    return std::nullopt;
  // The match is exact, closing slash included, so extra text after an action finds nothing here.
  for (const auto& [name, folder] : kFolderActions)
    if (url == std::string(kManagementScheme) + std::string(name) + "/")
      return std::string(name);
  for (const auto& [plain, action] : kPlainURLs)
    if (url == plain)
      return std::string(action);
  return std::nullopt;
}

std::optional<DesktopRequest> TLDesktopRequestForURL(std::string_view url) {
  if (auto action = TLDesktopActionForURL(url))
    return DesktopRequest{std::move(*action), std::nullopt};
  if (url.empty() || !platform::IsValidUtf8(url) ||
      platform::Utf16LengthOfUtf8(url) > kMaxManagementURLLength)
    return std::nullopt;
  for (const std::string_view action : kSchemaActions) {
    const std::string prefix = std::string(kManagementScheme) + std::string(action) + "/";
    if (!url.starts_with(prefix))
      continue;
    const auto text = decodePayload(url.substr(prefix.size()));
    // The surrogate test comes before the conversion to UTF-8 below, which thus gets well-formed
    // text. The prefix takes 7 units, or 28 digits of the payload.
    if (!text || hasUnpairedSurrogate(*text) || !text->starts_with(kNativePrefix))
      return std::nullopt;
    const std::u16string_view name = std::u16string_view(*text).substr(kNativePrefix.size());
    // A payload that holds the prefix alone leaves an empty name and is refused here.
    if (!acceptableSchemaName(name))
      return std::nullopt;
    return DesktopRequest{std::string(action), platform::Utf8String(name)};
  }
  return std::nullopt;
}

}  // namespace tolvane::frontend

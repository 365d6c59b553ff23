/*
 * Folds UTF-8 text for matching and compares it in the current locale's order, using GLib.
 */
#include "platform/locale_text.h"

#include <glib.h>

#include "platform/linux/glib_ptr.h"

namespace tolvane::platform {

using linux_glib::GCharPtr;

std::string CaseFolded(std::string_view text) {
  const GCharPtr folded(g_utf8_casefold(text.data(), static_cast<gssize>(text.size())));
  return folded ? folded.get() : "";
}

int LocaleCompare(std::string_view a, std::string_view b) {
  // The copies add the terminating NUL that g_utf8_collate needs and a string_view may lack.
  return g_utf8_collate(std::string(a).c_str(), std::string(b).c_str());
}

std::string SearchFolded(std::string_view text) {
  // Invalid UTF-8 yields an empty key; the steps below rely on valid text.
  if (!g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr))
    return {};
  // Fullwidth "ＡＢ" becomes "AB" here, then folds to "ab"; "A B" also ends as "ab".
  const GCharPtr wide(
      g_utf8_normalize(text.data(), static_cast<gssize>(text.size()), G_NORMALIZE_NFKC));
  const GCharPtr folded(g_utf8_casefold(wide.get(), -1));
  std::string result;
  for (const gchar* p = folded.get(); *p; p = g_utf8_next_char(p)) {
    const gunichar c = g_utf8_get_char(p);
    if (g_unichar_isspace(c) || c == 0x85 || c == 0x2028 || c == 0x2029)
      continue;
    result.append(p, g_utf8_next_char(p) - p);
  }
  return result;
}

}  // namespace tolvane::platform

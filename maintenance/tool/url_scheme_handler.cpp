#include "maintenance/tool/url_scheme_handler.h"

#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>
#include <glib/gstdio.h>

#include <string_view>

#include "core/table/settings/atomic_file_write.h"
#include "maintenance/tool/path_rules.h"
#include "platform/linux/glib_ptr.h"
#include "platform/user_folders.h"

namespace tolvane::maintenance {
namespace {

using platform::linux_glib::GObjectPtr;

// One argument of an Exec line: double-quoted with the reserved characters escaped, then the
// string-value escape of the backslash, and "%" doubled so that it is no field code.
std::string execArgument(std::string_view text) {
  std::string quoted = "\"";
  for (const char c : text) {
    if (c == '\\') {
      quoted += R"(\\\\)";
      continue;
    }
    if (c == '"' || c == '`' || c == '$')
      quoted += R"(\\)";
    if (c == '%')
      quoted += '%';
    quoted += c;
  }
  return quoted + "\"";
}

std::string entryText(const std::string& program) {
  return "[Desktop Entry]\n"
         "Type=Application\n"
         "Name=栖桐输入法\n"
         "Comment=打开栖桐输入法的管理链接\n"
         "Exec=" +
         UrlHandlerCommand(program) +
         "\n"
         "NoDisplay=true\n"
         "Terminal=false\n"
         "MimeType=" +
         kUrlSchemeType + ";\n";
}

bool isDefaultHandler() {
  const GObjectPtr<GAppInfo> current(g_app_info_get_default_for_type(kUrlSchemeType, FALSE));
  const char* id = current ? g_app_info_get_id(current.get()) : nullptr;
  return id != nullptr && std::string_view(id) == kUrlHandlerEntry;
}

}  // namespace

std::string UrlHandlerEntryPath() {
  return Join(platform::CurrentUserFolders().desktopEntries.string(), kUrlHandlerEntry);
}

std::string UrlHandlerCommand(const std::string& program) {
  return execArgument(Join(program, "Contents/MacOS/Tolvane")) + " --uri %u";
}

bool RegisterUrlSchemeHandler(const std::string& program) {
  const std::string path = UrlHandlerEntryPath();
  if (g_mkdir_with_parents(Parent(path).c_str(), 0700) != 0 ||
      !core::WriteFileAtomically(path, entryText(program))) {
    return false;
  }
  // Found by its desktop id, so that mimeapps.list names the entry itself.
  const GObjectPtr<GDesktopAppInfo> entry(g_desktop_app_info_new(kUrlHandlerEntry));
  return entry && g_app_info_set_as_default_for_type(G_APP_INFO(entry.get()), kUrlSchemeType,
                                                     nullptr) == TRUE;
}

bool UnregisterUrlSchemeHandler() {
  const std::string path = UrlHandlerEntryPath();
  if (Exists(path) && isDefaultHandler())
    g_app_info_reset_type_associations(kUrlSchemeType);
  return g_remove(path.c_str()) == 0 || !Exists(path);
}

}  // namespace tolvane::maintenance

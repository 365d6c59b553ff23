#include "maintenance/tool/url_scheme_handler.h"

#include <cstdio>
#include <stdexcept>
#include <string_view>

#include "core/table/settings/atomic_file_write.h"
#include "maintenance/tool/path_rules.h"
#include "maintenance/tool/transaction.h"
#include "platform/default_applications.h"
#include "platform/user_folders.h"

namespace tolvane::maintenance {
namespace {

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
  return platform::DefaultApplicationOf(kUrlSchemeType) == kUrlHandlerEntry;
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
  try {
    Make(Parent(path));
  } catch (const std::runtime_error&) {
    return false;
  }
  if (!core::WriteFileAtomically(path, entryText(program)))
    return false;
  // Found by its desktop id, so that mimeapps.list names the entry itself.
  return platform::SetDefaultApplication(kUrlSchemeType, kUrlHandlerEntry);
}

bool UnregisterUrlSchemeHandler() {
  const std::string path = UrlHandlerEntryPath();
  if (Exists(path) && isDefaultHandler())
    platform::ResetDefaultApplications(kUrlSchemeType);
  return std::remove(path.c_str()) == 0 || !Exists(path);
}

}  // namespace tolvane::maintenance

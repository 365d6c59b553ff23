#pragma once

// Performing management requests (desktop_request.h): the settings window, the manual, the
// data folders shown in the file manager (created when missing), the add-word window and the
// export of a native schema's complete table. All of it runs on the main thread. Windows that
// live above the front end (settings, add-word) are reached through DesktopServices, which
// the program fills in; an absent service makes its request fail.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "frontend/urls/desktop_request.h"
#include "platform/error.h"

namespace tolvane::frontend {

struct DesktopServices {
  std::function<void()> showSettings;       // the settings window
  std::function<void()> showSkinResources;  // the settings window at its support page
  std::function<void(const std::string& schema)> showAddWordForSchema;
  // Shows a folder in the file manager; GIO's default handler when unset.
  std::function<bool(const std::filesystem::path& folder)> openFolder;
};
void TLSetDesktopServices(DesktopServices services);

bool TLPerformDesktopRequest(const DesktopRequest& request);
// Plain and folder actions.
bool TLPerformDesktopAction(std::string_view action);

// Opens the folder of `action` in the file manager: a global folder of the data root, created
// with its missing parents ("skin-folder" also puts back missing built-in skins), or for
// "native-folder" the selected native schema's folder, which must exist. False on failure,
// with `error` filled for file-system failures.
bool TLOpenDesktopFolder(std::string_view action, const std::optional<std::string>& schema,
                         platform::Error* error);
// Shows the folder that holds `file` in the file manager.
void TLRevealFile(const std::filesystem::path& file);
// Shows `folder` itself in the file manager; false when that fails.
bool TLShowFolder(const std::filesystem::path& folder);

// Whether a table export started by a URL is still under way (its dialog or its write).
bool TLDesktopExportRunning();

// TLOpenDesktopFolder with an alert "无法打开目录" on failure.
void TLShowDesktopFolder(std::string_view action);

// Receives opened URLs: each URL's request goes to the handler once per delivery; URLs without
// a request are skipped.
class TLDesktopURLHandler {
 public:
  using Handler = std::function<void(const DesktopRequest&)>;
  explicit TLDesktopURLHandler(Handler handler) : handler_(std::move(handler)) {}
  void openURLs(const std::vector<std::string>& urls) const;

 private:
  Handler handler_;
};

}  // namespace tolvane::frontend

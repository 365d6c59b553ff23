#pragma once

// The settings message port "org.tolvane.inputmethod.settings." + process id. A request counts
// only when its data is the request key (the configuration file's absolute path, links
// resolved, in UTF-8) of the serving process. Message 1 opens the settings window and answers
// "1"; message 2 answers 0x01 when input options can be published now; message 3 answers 0x01
// when the settings window's draft is saved (or nothing was unsaved). Message 4 carries the key,
// a NUL and a management URL: the serving process performs the URL's request and answers "1", so
// that opening a URL or the manual starts no second program. Anything else: no reply.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "frontend/urls/desktop_request.h"
#include "platform/message_port.h"

namespace tolvane::frontend {

inline constexpr char kSettingsPortPrefix[] = "org.tolvane.inputmethod.settings.";
inline constexpr std::int32_t kOpenSettingsMessage = 1;
inline constexpr std::int32_t kIdleMessage = 2;
inline constexpr std::int32_t kCheckpointMessage = 3;
inline constexpr std::int32_t kOpenURLMessage = 4;

// The request key of a configuration file.
std::string TLSettingsRequestKey(const std::filesystem::path& configuration);

struct SettingsPortServices {
  std::function<void()> showSettings;            // queued after the reply
  std::function<bool()> canPublishInputOptions;  // false when absent
  std::function<bool()> checkpointSettings;      // true when absent: no window, nothing unsaved
  std::function<void(const DesktopRequest&)> performRequest;  // queued after the reply
};

// The server's answer to one request.
std::optional<std::string> OpenServiceSettings(std::int32_t messageId, std::string_view data,
                                               const std::string& requestKey,
                                               const SettingsPortServices& services);

// Opens this process's port on the main thread; null (and `error`) when it cannot be made.
std::unique_ptr<platform::LocalMessagePort> TLOpenSettingsPort(const std::string& requestKey,
                                                               SettingsPortServices services,
                                                               std::string* error,
                                                               const std::string& busAddress = {});

// Asks the other running copies of this program's bundle, one after another, to open their
// settings window; true once one answered with one byte.
bool ForwardSettingsToService(const std::string& requestKey, const std::string& busAddress = {});

// Asks them likewise to open a management URL; true once one accepted it.
bool ForwardURLToService(const std::string& requestKey, const std::string& url,
                         const std::string& busAddress = {});

}  // namespace tolvane::frontend

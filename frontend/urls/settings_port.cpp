/*
 * Lets running copies of one program bundle hand requests to each other over a message port. On
 * the serving side TLOpenSettingsPort routes incoming messages to OpenServiceSettings, which
 * checks the request key before it acts and answers with one byte or not at all. On the sending
 * side both Forward functions use forwardToService, which tries matching peers until one accepts.
 * The two sides work together only if they derive the key from the same configuration file.
 */
#include "frontend/urls/settings_port.h"

#include <unistd.h>

#include <system_error>

#include "platform/bundle.h"
#include "platform/dispatch.h"

namespace tolvane::frontend {
namespace fs = std::filesystem;
namespace {

fs::path resolved(const fs::path& path) {
  std::error_code error;
  // weakly_canonical also accepts a path whose last parts do not exist, so a configuration file
  // not yet written still gets a key. With "/a" linking to "/b", "/a/config.txt" becomes
  // "/b/config.txt".
  fs::path canonical = fs::weakly_canonical(fs::absolute(path, error), error);
  return error ? fs::absolute(path) : canonical;
}

// Only copies of the same bundle, at the same path, are asked.
bool sameBundle(int processId, const fs::path& ownBundle) {
  const fs::path bundle =
      platform::BundlePathForExecutable(platform::ExecutablePathOfProcess(processId));
  return !bundle.empty() && resolved(bundle) == ownBundle;
}

// The key, a NUL, then a URL that names a request.
std::optional<std::string> openServiceURL(std::string_view data, const std::string& requestKey,
                                          const SettingsPortServices& services) {
  const std::size_t separator = data.find('\0');
  if (requestKey.empty() || separator == std::string_view::npos ||
      data.substr(0, separator) != requestKey || !services.performRequest)
    return std::nullopt;
  std::optional<DesktopRequest> request = TLDesktopRequestForURL(data.substr(separator + 1));
  if (!request)
    return std::nullopt;
  // The URL has been parsed by now, so "1" means a valid request was queued, not that it
  // succeeded.
  platform::AsyncMain(
      [perform = services.performRequest, request = std::move(*request)] { perform(request); });
  return std::string("1");
}

// Offers one message to every other running copy of this bundle until one answers "1".
bool forwardToService(std::int32_t messageId, const std::string& data,
                      const std::string& busAddress) {
  const fs::path ownBundle = platform::BundlePath();
  if (ownBundle.empty())
    return false;
  const fs::path bundle = resolved(ownBundle);
  for (const auto& peer : platform::ListMessagePorts(kSettingsPortPrefix, busAddress)) {
    // Skips this process and ports whose name does not match their owner: process 4321 must hold
    // the prefix followed by "4321".
    if (peer.processId == 0 || peer.processId == getpid() ||
        peer.name != kSettingsPortPrefix + std::to_string(peer.processId) ||
        !sameBundle(peer.processId, bundle))
      continue;
    const platform::MessagePortReply reply =
        platform::SendPortMessage(peer.name, messageId, data, {}, busAddress);
    if (reply.status == platform::MessagePortStatus::kSuccess && reply.data.size() == 1)
      return true;
  }
  return false;
}

}  // namespace

std::string TLSettingsRequestKey(const fs::path& configuration) {
  return resolved(configuration).string();
}

std::optional<std::string> OpenServiceSettings(std::int32_t messageId, std::string_view data,
                                               const std::string& requestKey,
                                               const SettingsPortServices& services) {
  // Handled before the key comparison below, which demands that the data be the key and nothing
  // more.
  if (messageId == kOpenURLMessage)
    return openServiceURL(data, requestKey, services);
  if (data.empty() || data != requestKey)
    return std::nullopt;
  switch (messageId) {
    case kOpenSettingsMessage:
      // The reply goes out first; the window opens from the main queue afterwards.
      if (services.showSettings)
        platform::AsyncMain(services.showSettings);
      return std::string("1");
    case kIdleMessage:
      // The count form of the constructor is needed for a zero byte; a "\x00" literal would give
      // an empty string.
      return std::string(1, services.canPublishInputOptions && services.canPublishInputOptions()
                                ? '\x01'
                                : '\x00');
    // The service runs before the reply, not from the queue, since the answer carries its result.
    case kCheckpointMessage:
      return std::string(
          1, !services.checkpointSettings || services.checkpointSettings() ? '\x01' : '\x00');
    default:
      return std::nullopt;
  }
}

std::unique_ptr<platform::LocalMessagePort> TLOpenSettingsPort(const std::string& requestKey,
                                                               SettingsPortServices services,
                                                               std::string* error,
                                                               const std::string& busAddress) {
  return platform::LocalMessagePort::Open(
      kSettingsPortPrefix + std::to_string(getpid()),
      [requestKey, services = std::move(services)](std::int32_t messageId, std::string_view data) {
        return OpenServiceSettings(messageId, data, requestKey, services);
      },
      error, busAddress);
}

bool ForwardSettingsToService(const std::string& requestKey, const std::string& busAddress) {
  return forwardToService(kOpenSettingsMessage, requestKey, busAddress);
}

bool ForwardURLToService(const std::string& requestKey, const std::string& url,
                         const std::string& busAddress) {
  // The NUL is added as a char; as a string literal it would add nothing.
  return forwardToService(kOpenURLMessage, requestKey + '\0' + url, busAddress);
}

}  // namespace tolvane::frontend

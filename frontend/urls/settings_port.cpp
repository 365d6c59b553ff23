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
  fs::path canonical = fs::weakly_canonical(fs::absolute(path, error), error);
  return error ? fs::absolute(path) : canonical;
}

// Only copies of the same bundle, at the same path, are asked.
bool sameBundle(int processId, const fs::path& ownBundle) {
  const fs::path bundle =
      platform::BundlePathForExecutable(platform::ExecutablePathOfProcess(processId));
  return !bundle.empty() && resolved(bundle) == ownBundle;
}

}  // namespace

std::string TLSettingsRequestKey(const fs::path& configuration) {
  return resolved(configuration).string();
}

std::optional<std::string> OpenServiceSettings(std::int32_t messageId, std::string_view data,
                                               const std::string& requestKey,
                                               const SettingsPortServices& services) {
  if (data.empty() || data != requestKey)
    return std::nullopt;
  switch (messageId) {
    case kOpenSettingsMessage:
      // The reply goes out first; the window opens from the main queue afterwards.
      if (services.showSettings)
        platform::AsyncMain(services.showSettings);
      return std::string("1");
    case kIdleMessage:
      return std::string(1, services.canPublishInputOptions && services.canPublishInputOptions()
                                ? '\x01'
                                : '\x00');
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
  const fs::path ownBundle = platform::BundlePath();
  if (ownBundle.empty())
    return false;
  const fs::path bundle = resolved(ownBundle);
  for (const auto& peer : platform::ListMessagePorts(kSettingsPortPrefix, busAddress)) {
    if (peer.processId == 0 || peer.processId == getpid() ||
        peer.name != kSettingsPortPrefix + std::to_string(peer.processId) ||
        !sameBundle(peer.processId, bundle))
      continue;
    const platform::MessagePortReply reply =
        platform::SendPortMessage(peer.name, kOpenSettingsMessage, requestKey, {}, busAddress);
    if (reply.status == platform::MessagePortStatus::kSuccess && reply.data.size() == 1)
      return true;
  }
  return false;
}

}  // namespace tolvane::frontend

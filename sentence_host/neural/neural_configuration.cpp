/*
 * Holds the one shared model object of the process and hands out functions bound to it.
 * TLConfigureNeural creates the object on first use and subscribes to its changes, which are
 * passed on as a notification. The scorer and policy functions own a share of the object, so it
 * outlives TLInvalidateNeuralModel for as long as one of them exists. Until the first
 * configuration the status is a fixed text and both getters return empty values.
 */
#include "sentence_host/neural/neural_configuration.h"

#include <memory>
#include <utility>

#include "core/table/settings/utf8_text.h"
#include "platform/dispatch.h"
#include "platform/notification_center.h"

namespace tolvane::sentence_host {
namespace {

// Process-wide state of this unit; main thread only.
struct NeuralConfiguration {
  std::shared_ptr<MacSharedQwen> shared;
  std::optional<std::filesystem::path> configuredPath;
  // Declared after the model, so it is destroyed before this struct's share of the model is
  // released.
  NeuralSubscription subscription;
  std::optional<std::string> reason;
};

NeuralConfiguration& Configuration() {
  static NeuralConfiguration configuration;
  return configuration;
}

void PublishStatus() {
  // Posting through AsyncMain keeps notification observers from running inside the model's own
  // callback.
  platform::AsyncMain([] {
    platform::NotificationCenter::Default().Post(
        platform::Notification{TLNeuralStatusChangedNotification});
  });
}

std::string Utf8(const std::u16string& text) {
  const std::vector<std::uint8_t> bytes = platform::EncodeUtf8Text(text, false);
  return std::string(bytes.begin(), bytes.end());
}

}  // namespace

void TLConfigureNeural(const std::filesystem::path& model, bool enabled,
                       std::optional<std::string> reason) {
  platform::AssertMainThread("Neural configuration belongs to main thread");
  NeuralConfiguration& state = Configuration();
  if (!state.shared) {
    state.configuredPath = model;
    state.shared = MakeSharedQwen(model.string());
    state.subscription = state.shared->Subscribe(&PublishStatus);
  }
  // The first path holds until TLInvalidateNeuralModel: a call with another path changes neither
  // the reason nor the enabled state.
  if (state.configuredPath != model)
    return;
  state.reason = std::move(reason);
  state.shared->SetEnabled(enabled);
  PublishStatus();
}

void TLInvalidateNeuralModel() {
  NeuralConfiguration& state = Configuration();
  // The subscription goes first, so turning the model off no longer reaches PublishStatus through
  // it. The model is turned off explicitly because scorers handed out earlier may keep it alive
  // after the reset.
  state.subscription.reset();
  if (state.shared)
    state.shared->SetEnabled(false);
  state.shared.reset();
  state.configuredPath.reset();
}

std::string TLNeuralStatus() {
  const NeuralConfiguration& state = Configuration();
  if (!state.shared)
    return "神经重排：未准备";
  const MacSharedQwen::Status status = state.shared->GetStatus();
  switch (status.code) {
    case MacSharedQwen::kLoading:
      return "神经重排：模型加载中，使用五阶";
    case MacSharedQwen::kReady:
      return "神经重排：CPU 已就绪";
    case MacSharedQwen::kFailed:
      return "神经重排：模型加载失败，使用五阶 · " + status.error;
    default:
      // The stored reason appears only here, when the model is neither loading, ready nor failed.
      return "神经重排：" + state.reason.value_or("已关闭");
  }
}

NeuralScorerFunction TLNeuralScorer() {
  std::shared_ptr<MacSharedQwen> shared = Configuration().shared;
  if (!shared)
    return {};
  // Captures the model and not the configuration, so calling it never touches the main-thread
  // state. The texts keep the order of the request.
  return [shared](const core::SentenceNeuralRequest& request, const std::stop_token& stop) {
    std::vector<std::string> texts;
    texts.reserve(request.texts.size());
    for (const std::u16string& text : request.texts)
      texts.push_back(Utf8(text));
    return shared->Score(texts, stop);
  };
}

NeuralPolicy TLNeuralPolicy() {
  std::shared_ptr<MacSharedQwen> shared = Configuration().shared;
  if (!shared)
    return {};
  return NeuralPolicy{
      .generation =
          [shared] {
            // Generation and readiness come from one status read, so the pair cannot mix two
            // states; `loading` makes its own read and may see a later one.
            const MacSharedQwen::Status status = shared->GetStatus();
            return std::pair<uint64_t, bool>{status.generation,
                                             status.code == MacSharedQwen::kReady};
          },
      .subscribe =
          [shared](std::function<void()> observer) {
            return shared->Subscribe(std::move(observer));
          },
      .loading = [shared] { return shared->GetStatus().code == MacSharedQwen::kLoading; },
  };
}

}  // namespace tolvane::sentence_host

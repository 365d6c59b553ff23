// A small input method for the end-to-end tests: lower-case letters compose, Space commits the
// composition in upper case, BackSpace and Escape edit it, a reset drops it; without a composition
// "`" types "栖😀" and "=" deletes the last commit again. Every other key goes to the application.
// Each call the server makes is written to the log named by TOLVANE_E2E_LOG, one line each, so the
// test can see what reached the controller; what the server writes to the system log goes there
// too, each line after "log ".

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>

#include "platform/input_method_server.h"
#include "platform/main_loop.h"
#include "platform/system_log.h"

namespace {

using namespace tolvane::platform;

constexpr std::uint16_t kSpace = 49, kBackSpace = 51, kEscape = 53;

class Log {
 public:
  explicit Log(const char* path) {
    if (path != nullptr)
      out_.open(path, std::ios::app);
  }
  void line(const std::string& text) {
    if (out_.is_open())
      out_ << text << '\n' << std::flush;
  }

 private:
  std::ofstream out_;
};

Log& log() {
  static Log instance(std::getenv("TOLVANE_E2E_LOG"));
  return instance;
}

class ComposingController final : public InputController {
 public:
  bool handleEvent(const KeyEvent& event, TextClient& client) override {
    log().line("key " + std::to_string(client.identifier()) + " " +
               std::to_string(static_cast<int>(event.type)) + " " + std::to_string(event.keyCode) +
               " " + std::to_string(event.modifierFlags) + " " +
               (event.isRepeat ? "repeat" : "fresh"));
    if (event.type != KeyEventType::kKeyDown)
      return false;
    const char16_t c =
        event.charactersIgnoringModifiers.size() == 1 ? event.charactersIgnoringModifiers[0] : 0;
    const bool plain = (event.modifierFlags & (kModifierControl | kModifierCommand)) == 0;
    if (plain && c >= u'a' && c <= u'z') {
      composition_.push_back(c);
      show(client);
      return true;
    }
    if (composition_.empty() && plain && c == u'`') {
      lastCommit_ = u"栖\U0001F600";  // a character outside the basic plane counts once
      client.insertText(lastCommit_, {});
      return true;
    }
    if (composition_.empty() && plain && c == u'=')
      return client.deleteBackward(lastCommit_);
    if (composition_.empty())
      return false;
    switch (event.keyCode) {
      case kSpace:
        commit(client);
        return true;
      case kBackSpace:
        composition_.pop_back();
        show(client);
        return true;
      case kEscape:
        composition_.clear();
        show(client);
        return true;
      default:
        return false;
    }
  }
  void activateServer(TextClient& client) override {
    log().line("activate " + std::to_string(client.identifier()));
    client.publishInputMenu(
        InputMenu{{{"mode", "中文", "", InputMenuItemKind::kToggle, true, true, {}}}});
  }
  void deactivateServer(TextClient& client) override {
    // The composition waits for this document's next activation, or, with
    // TOLVANE_E2E_COMMIT_ON_DEACTIVATE set, is committed at once, after the focus has gone.
    log().line("deactivate " + std::to_string(client.identifier()));
    if (std::getenv("TOLVANE_E2E_COMMIT_ON_DEACTIVATE") != nullptr && !composition_.empty())
      commit(client);
  }
  void commitComposition(TextClient& client) override {
    log().line("commit " + std::to_string(client.identifier()));
    if (!composition_.empty())
      commit(client);
  }
  // The application ended the composition on its side: the code goes, nothing is written.
  void resetComposition(TextClient& client) override {
    log().line("reset " + std::to_string(client.identifier()));
    if (composition_.empty())
      return;
    composition_.clear();
    show(client);
  }
  void caretRectChanged(TextClient& client) override {
    const auto rect = client.caretRect();
    log().line("caret " + std::to_string(client.identifier()) + " " + std::to_string(rect->x) +
               " " + std::to_string(rect->y) + " " + std::to_string(rect->width) + " " +
               std::to_string(rect->height));
  }
  void menuItemActivated(std::string_view key, TextClient& client) override {
    log().line("menu " + std::to_string(client.identifier()) + " " + std::string(key));
  }
  void inputControllerWillClose() override { log().line("close"); }

 private:
  void show(TextClient& client) {
    client.setMarkedText(composition_, {composition_.size(), 0}, {});
  }
  void commit(TextClient& client) {
    std::u16string upper = composition_;
    for (auto& ch : upper)
      ch = static_cast<char16_t>(ch - u'a' + u'A');
    composition_.clear();
    lastCommit_ = upper;
    client.insertText(upper, {});
  }

  std::u16string composition_;
  std::u16string lastCommit_;
};

}  // namespace

int main() {
  SetSystemLogCapture([](const std::string& message) { log().line("log " + message); });
  InputMethodServerConfiguration configuration;
  configuration.selectAsCurrent = true;
  std::unique_ptr<InputMethodServer> server;
  try {
    server = InputMethodServer::Start(configuration,
                                      [] { return std::make_unique<ComposingController>(); });
  } catch (const InputMethodServerUnavailable& error) {
    std::cerr << error.what() << '\n';
    return 2;
  }
  log().line("ready");
  RunMainLoop();
  return 0;
}

#include "maintenance/tool/ibus_input_sources.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <stdexcept>
#include <string_view>

#include "core/table/settings/atomic_file_write.h"
#include "core/table/text/regular_file.h"
#include "maintenance/tool/installation.h"
#include "maintenance/tool/marked_block.h"
#include "maintenance/tool/path_rules.h"
#include "maintenance/tool/transaction.h"
#include "maintenance/tool/url_scheme_handler.h"
#include "platform/detached_program.h"
#include "platform/input_method_engines.h"
#include "platform/input_method_registration.h"
#include "platform/main_loop.h"

namespace tolvane::maintenance {
namespace {

constexpr int kNoFramework = -1;
constexpr int kFailed = 1;
constexpr std::chrono::milliseconds kSelectTimeout{3000};
constexpr const char* kComponentFile = "org.tolvane.inputmethod.Tolvane.xml";

std::string componentFolder() {
  return platform::UserInputMethodComponentFolder();
}
std::string componentPath() {
  return Join(componentFolder(), kComponentFile);
}
std::string environmentPath() {
  return platform::InputMethodSessionEnvironmentFile();
}
std::string environmentText() {
  return platform::InputMethodSessionEnvironmentText();
}

std::string readText(const std::string& path) {
  return core::TryReadRegularFile(path).bytes;
}

// The X session start-up file with its block added or taken out, the user's lines as they were.
// A file that cannot be read is left alone; one that held only the block goes.
bool editStartup(std::string (*edit)(std::string_view, std::string_view)) {
  const std::string path = platform::InputMethodSessionStartupFile();
  const core::RegularFileRead before = core::TryReadRegularFile(path);
  if (!before && before.failure != core::RegularFileFailure::kMissing)
    return false;
  const std::string after = edit(before.bytes, platform::InputMethodSessionStartupBlock());
  if (after == before.bytes)
    return true;
  if (after.empty())
    return std::remove(path.c_str()) == 0;
  return core::WriteFileAtomically(path, after);
}

// Written beside the target and renamed over it, so a reader never sees half a file.
bool writeText(const std::string& path, const std::string& text) {
  try {
    Make(Parent(path));
  } catch (const std::runtime_error&) {
    return false;
  }
  return core::WriteFileAtomically(path, text);
}

// What a login reads, of either kind of session: environment.d, or the X session's start-up.
bool writeSessionEnvironment() {
  return writeText(environmentPath(), environmentText()) && editStartup(WithMarkedBlock);
}

std::string componentXml(const std::string& program) {
  return platform::InputMethodComponentDescription({
      .name = std::string(kProgramIdentifier),
      .engine = kProductSource,
      .executable = Join(program, "Contents/MacOS/Tolvane"),
      .icon = Join(program, "Contents/Resources/Icons/tolvane.svg"),
      .title = "栖桐输入法",
      .author = "Tolvane",
      .license = "Proprietary",
      .language = "zh_CN",
      .layout = "us",
      .textDomain = "tolvane",
  });
}

// A path that IBus and the session environment take literally: no list separator, no quoting
// or expansion characters, no line break.
bool plainPath(std::string_view path) {
  return path.find_first_of(":$\\\"'`\n\r") == std::string_view::npos;
}

bool contains(const std::vector<std::string>& list, const std::string& item) {
  return std::find(list.begin(), list.end(), item) != list.end();
}

class IBusSources final : public InputSourceSystem {
 public:
  std::vector<InputSource> sources() override {
    const auto preload = engines_.Enabled();
    std::vector<std::string> names;
    bool ours = Exists(componentPath());
    if (auto known = engines_.Known()) {
      names = std::move(*known);
      ours = ours || contains(names, kProductSource);
    } else {
      names = preload;
    }
    if (ours && !contains(names, kProductSource))
      names.emplace_back(kProductSource);
    // The user's own order of enabled sources first, as the desktop shows them.
    std::stable_sort(names.begin(), names.end(), [&](const std::string& a, const std::string& b) {
      const auto rank = [&](const std::string& n) {
        return std::find(preload.begin(), preload.end(), n) - preload.begin();
      };
      return rank(a) < rank(b);
    });
    std::vector<InputSource> sources;
    if (ours) {
      sources.push_back({std::string(kProgramIdentifier), std::string(kProgramIdentifier),
                         readText(environmentPath()) == environmentText(), true, false, false});
    }
    for (const auto& name : names) {
      const bool product = name == kProductSource;
      if (product && !ours)
        continue;
      sources.push_back({name, product ? std::string(kProgramIdentifier) : std::string(),
                         contains(preload, name), true, true, true});
    }
    return sources;
  }

  std::string current() override { return engines_.Current(); }

  int registerProgram(const std::string& program) override {
    const std::string folder = componentFolder();
    if (!plainPath(program) || !plainPath(folder) || !IsFolder(program))
      return kFailed;
    // The bundle's URL scheme is registered with its input source, as one registration.
    if (!writeText(componentPath(), componentXml(program)) || !writeSessionEnvironment() ||
        !RegisterUrlSchemeHandler(program)) {
      return kFailed;
    }
    // A valid cache hides a folder new to IBUS_COMPONENT_PATH, and a daemon started without
    // that variable knows the component only from the cache: it is written afresh.
    platform::RefreshInputMethodRegistry();
    const auto known = engines_.Known();
    if (!known || contains(*known, kProductSource))
      return 0;  // the session's IBus finds the component when it starts
    // A running IBus reads component folders only when it starts, so the program is started
    // in its service mode and tells the running IBus its component itself; it then serves the
    // engine.
    return platform::StartDetachedProgram(Join(program, "Contents/MacOS/Tolvane")) ? 0 : kFailed;
  }

  int unregisterProgram(const std::string&) override {
    const bool removed = std::remove(componentPath().c_str()) == 0 || !Exists(componentPath());
    ::rmdir(componentFolder().c_str());
    ::rmdir(Parent(componentFolder()).c_str());
    const bool refreshed = platform::RefreshInputMethodRegistry();
    const bool forgotten = UnregisterUrlSchemeHandler();
    return removed && refreshed && forgotten ? 0 : kFailed;
  }

  int enable(const std::string& identifier) override {
    if (identifier == kProgramIdentifier)
      return writeSessionEnvironment() ? 0 : kFailed;
    if (!engines_.HasPreferences())
      return kNoFramework;
    auto preload = engines_.Enabled();
    auto order = engines_.Order();
    if (!contains(order, identifier)) {
      order.push_back(identifier);
      engines_.SetOrder(order);
    }
    if (contains(preload, identifier))
      return 0;
    preload.push_back(identifier);
    return engines_.SetEnabled(preload) ? 0 : kFailed;
  }

  int disable(const std::string& identifier) override {
    if (identifier == kProgramIdentifier) {
      const bool removed =
          std::remove(environmentPath().c_str()) == 0 || !Exists(environmentPath());
      return editStartup(WithoutMarkedBlock) && removed ? 0 : kFailed;
    }
    if (!engines_.HasPreferences())
      return kNoFramework;
    auto preload = engines_.Enabled();
    auto order = engines_.Order();
    if (std::erase(order, identifier) > 0)
      engines_.SetOrder(order);
    std::erase(preload, identifier);
    return engines_.SetEnabled(preload) ? 0 : kFailed;
  }

  int select(const std::string& identifier) override {
    const auto selected = engines_.Select(identifier, kSelectTimeout);
    if (!selected)
      return kNoFramework;
    return *selected ? 0 : kFailed;
  }

  void tick() override {
    platform::RunMainLoopUntil([] { return false; }, std::chrono::milliseconds(100));
  }

 private:
  platform::InputMethodEngines engines_;
};

}  // namespace

bool RepointRegistration(const std::string& oldFolder, const std::string& program) {
  const auto registered = platform::UserComponentProgram(std::string(kProgramIdentifier));
  if (!registered || !Inside(*registered, oldFolder))
    return true;
  const bool component = writeText(componentPath(), componentXml(program));
  const bool handler = !Exists(UrlHandlerEntryPath()) || RegisterUrlSchemeHandler(program);
  platform::RefreshInputMethodRegistry();
  return component && handler;
}

std::unique_ptr<InputSourceSystem> IBusInputSources() {
  return std::make_unique<IBusSources>();
}

}  // namespace tolvane::maintenance

#include "matrix_application.h"

#include <fcntl.h>
#include <ibus.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <thread>

#include "program_session_fixture.h"

extern char** environ;

namespace tolvane::app::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The probes' title: a tag, each field's text after a separator, a mark while composing, an end.
constexpr std::string_view kSeparator = "\u241e";
constexpr std::string_view kLineBreak = "\u23ce";
constexpr std::string_view kComposing = "\u2026";
constexpr std::string_view kEnd = "\u241f";
// Where the probes lay their fields out, in a window's own pixels.
constexpr int kFieldX = 320;
constexpr int kFirstFieldY = 100;
constexpr int kSecondFieldY = 400;
// Field 1 is a one-line field 620 pixels wide or more, its text line in the middle; a line of
// the probes' text is at most as tall as the page's (a 24-pixel font).
constexpr int kFieldWidth = 620;
constexpr int kLineHeight = 28;

const fs::path kProbes = fs::path(TOLVANE_SOURCE_DIR) / "tests/apps/matrix";

std::string Replace(std::string text, std::string_view from, std::string_view to) {
  for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

std::string ReadFile(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The first visible window whose title matches `pattern`, once there is one.
std::optional<unsigned long> FindWindow(const std::string& pattern, std::chrono::seconds limit) {
  std::optional<unsigned long> window;
  WaitUntil(
      [&] {
        const Outcome found = Xdotool({"search", "--onlyvisible", "--name", pattern}, 5);
        if (found.status == 0 && !found.out.empty())
          window = std::stoul(found.out.substr(0, found.out.find('\n')));
        return window.has_value();
      },
      limit);
  return window;
}

bool ActivateWindowId(unsigned long window) {
  return Xdotool({"windowactivate", "--sync", std::to_string(window)}, 10).status == 0;
}

// Without --sync, which waits for the pointer to move and so never ends when it is there already.
void Click(unsigned long window, int x, int y) {
  Xdotool({"mousemove", "--window", std::to_string(window), std::to_string(x), std::to_string(y),
           "click", "1"});
}

// Where the probe page sends its fields (page_listener.py): the listener's process and the file
// it keeps the latest state in.
struct PageListener {
  std::unique_ptr<Child> child;
  fs::path state;
  std::string port;
};

// A window whose title mirrors its fields: the probe window of one toolkit, or the probe page
// in a browser. It is emptied by SIGUSR1 (the window) or by reloading (the page). A page's
// fields are read from what it sent its listener, which a browser's title shows late.
class TitleProbe : public Application {
 public:
  TitleProbe(XInput& input, std::string tag, std::unique_ptr<Child> child,
             std::optional<PageListener> listener = std::nullopt)
      : input_(input),
        tag_(std::move(tag)),
        child_(std::move(child)),
        reloads_(listener.has_value()),
        listener_(std::move(listener)) {}

  bool find(std::chrono::seconds limit) {
    window_ = FindWindow("^" + tag_, limit);
    return window_.has_value();
  }

  // A probe already empty is not emptied again: its title would read empty before it had done
  // so, and a page would take the focus back (a window would empty the field) after the keys
  // that follow.
  bool clear() override {
    const auto empty = [&] {
      const auto now = read();
      return now && now->first.empty() && now->second.empty() && !now->composing;
    };
    if (empty()) {
      activate();
      focus(1);
      return true;
    }
    if (reloads_) {
      activate();
      input_.tap({"Escape", "F5"}, 50ms);
    } else {
      kill(child_->pid(), SIGUSR1);
    }
    return WaitUntil(empty, 15s);
  }

  // A page may take the focus back from a click while it settles after a reload; its title
  // tells which field has the focus, and a user clicks again, after the time of a double click.
  void focus(int field) override {
    for (int attempt = 0; attempt < 3; ++attempt) {
      Click(*window_, kFieldX, field == 1 ? kFirstFieldY : kSecondFieldY);
      if (!reloads_ || WaitUntil([&] { return focusedField() == field; }, 1s))
        return;
    }
  }

  bool activate() override { return ActivateWindowId(*window_); }

  // A page lies below its browser's own bar, which the page tells by its height.
  std::optional<ScreenBox> caretLine() override {
    const auto frame = input_.frame(*window_);
    if (!frame)
      return std::nullopt;
    const auto page = reloads_ ? pageHeight() : std::optional<int>(frame->height);
    if (!page)
      return std::nullopt;
    const int top = frame->y + frame->height - *page;
    return ScreenBox{frame->x, top + kFirstFieldY - kLineHeight / 2, kFieldWidth, kLineHeight};
  }

  std::optional<Fields> read() override {
    if (listener_)
      return sent();
    const auto title = input_.title(*window_);
    const std::string head = tag_ + std::string(kSeparator);
    if (!title || !title->starts_with(head))
      return std::nullopt;
    std::string rest = title->substr(head.size(), title->find(kEnd) - head.size());
    Fields fields;
    if (rest.ends_with(kComposing)) {
      fields.composing = true;
      rest.resize(rest.size() - kComposing.size());
    }
    const auto separator = rest.find(kSeparator);
    if (separator == std::string::npos)
      return std::nullopt;
    fields.first = Replace(rest.substr(0, separator), kLineBreak, "\n");
    fields.second = Replace(rest.substr(separator + kSeparator.size()), kLineBreak, "\n");
    return fields;
  }

 private:
  // The fields the page sent last; nothing before its first state.
  std::optional<Fields> sent() {
    const auto state = nlohmann::json::parse(ReadFile(listener_->state), nullptr, false);
    if (state.is_discarded() || !state.is_object())
      return std::nullopt;
    return Fields{state.value("first", ""), state.value("second", ""),
                  state.value("composing", false)};
  }

  // The field the page's title names after its end (a browser may add its own name), 0 when
  // none has the focus.
  int focusedField() {
    const auto title = input_.title(*window_);
    const auto end = title ? title->rfind(kEnd) : std::string::npos;
    if (end == std::string::npos)
      return 0;
    const std::string after = title->substr(end + kEnd.size());
    return after.starts_with("1") ? 1 : after.starts_with("2") ? 2 : 0;
  }

  // The height of the page's view, which its title gives after the focused field.
  std::optional<int> pageHeight() {
    const auto title = input_.title(*window_);
    const auto end = title ? title->rfind(kEnd) : std::string::npos;
    const auto space = end == std::string::npos ? end : title->find(' ', end);
    if (space == std::string::npos ||
        !std::isdigit(static_cast<unsigned char>((*title)[space + 1])))
      return std::nullopt;
    return std::atoi(title->c_str() + space + 1);
  }

  XInput& input_;
  std::string tag_;
  std::unique_ptr<Child> child_;
  bool reloads_;
  std::optional<PageListener> listener_;
  std::optional<unsigned long> window_;
};

std::unique_ptr<Application> ProbeWindow(const std::string& toolkit, const std::string& tag,
                                         XInput& input, const fs::path& scratch, std::string& why) {
  auto child = std::make_unique<Child>(
      std::vector<std::string>{"/usr/bin/python3", (kProbes / "probe_window.py").string(), toolkit,
                               tag},
      scratch / (tag + ".log"));
  auto probe = std::make_unique<TitleProbe>(input, tag, std::move(child));
  if (!probe->find(30s)) {
    why = "the " + toolkit + " probe window did not appear: " + ReadFile(scratch / (tag + ".log"));
    return nullptr;
  }
  return probe;
}

// The listener of the page of `tag`, once it has told its port; nothing, with the reason in `why`,
// when it does not come up.
std::optional<PageListener> StartPageListener(const std::string& tag, const fs::path& scratch,
                                              std::string& why) {
  const fs::path port = scratch / (tag + ".port");
  PageListener listener{
      std::make_unique<Child>(
          std::vector<std::string>{"/usr/bin/python3", (kProbes / "page_listener.py").string(),
                                   port.string(), (scratch / (tag + ".json")).string()},
          scratch / (tag + "-listener.log")),
      scratch / (tag + ".json"), ""};
  if (!WaitUntil([&] { return fs::exists(port); }, 20s)) {
    why = "the page's listener did not start: " + ReadFile(scratch / (tag + "-listener.log"));
    return std::nullopt;
  }
  listener.port = ReadFile(port);
  return listener;
}

std::string PageAddress(const std::string& tag, const PageListener& listener) {
  return "file://" + (kProbes / "probe_page.html").string() + "?listen=" + listener.port + "#" +
         tag;
}

std::unique_ptr<Application> Browser(std::vector<std::string> arguments, const std::string& tag,
                                     PageListener listener, XInput& input, const fs::path& scratch,
                                     std::string& why,
                                     const std::vector<std::string>& environment = {}) {
  auto child = std::make_unique<Child>(arguments, scratch / (tag + ".log"), environment);
  auto probe = std::make_unique<TitleProbe>(input, tag, std::move(child), std::move(listener));
  if (!probe->find(60s)) {
    why = arguments[0] + " did not show the probe page: " + ReadFile(scratch / (tag + ".log"));
    return nullptr;
  }
  return probe;
}

std::unique_ptr<Application> Chromium(XInput& input, const fs::path& scratch, std::string& why) {
  const std::string tag = "tolvane-probe-chromium";
  auto listener = StartPageListener(tag, scratch, why);
  if (!listener)
    return nullptr;
  std::vector<std::string> arguments{"chromium",
                                     "--user-data-dir=" + (scratch / "chromium").string(),
                                     "--no-first-run",
                                     "--no-default-browser-check",
                                     "--disable-background-networking",
                                     "--disable-component-update",
                                     "--disable-sync",
                                     "--disable-quic",
                                     "--disable-gpu",
                                     "--password-store=basic",
                                     "--window-position=0,0",
                                     "--window-size=640,640",
                                     "--app=" + PageAddress(tag, *listener)};
  // Its sandbox cannot start for the superuser; users are never that.
  if (geteuid() == 0)
    arguments.insert(arguments.begin() + 1, "--no-sandbox");
  return Browser(arguments, tag, std::move(*listener), input, scratch, why);
}

std::unique_ptr<Application> Firefox(XInput& input, const fs::path& scratch, std::string& why) {
  const std::string tag = "tolvane-probe-firefox";
  auto listener = StartPageListener(tag, scratch, why);
  if (!listener)
    return nullptr;
  const fs::path profile = scratch / "firefox";
  fs::create_directories(profile);
  // A new profile that shows the page at once: no first-run pages, no reports, no updates.
  std::ofstream(profile / "user.js") << R"(user_pref("browser.shell.checkDefaultBrowser", false);
user_pref("browser.startup.homepage_override.mstone", "ignore");
user_pref("browser.aboutwelcome.enabled", false);
user_pref("datareporting.policy.dataSubmissionEnabled", false);
user_pref("toolkit.telemetry.reportingpolicy.firstRun", false);
user_pref("app.update.enabled", false);
user_pref("browser.sessionstore.resume_from_crash", false);
)";
  const std::string address = PageAddress(tag, *listener);
  return Browser({"firefox-esr", "--no-remote", "--profile", profile.string(), "--kiosk", address},
                 tag, std::move(*listener), input, scratch, why, {"MOZ_CRASHREPORTER_DISABLE=1"});
}

// The input context that the IBus daemon gives keys to now; empty for none.
std::string FocusedInputContext() {
  static IBusBus* const bus = [] {
    ibus_init();
    return ibus_bus_new();
  }();
  if (!ibus_bus_is_connected(bus))
    return {};
  gchar* path = ibus_bus_current_input_context(bus);
  std::string focused = path ? path : "";
  g_free(path);
  return focused;
}

// xterm: two windows of the one program, each a field running `cat` into a file without line
// editing and without echo, so every character is written as it arrives and the cursor stays
// after the prompt written when the screen was last cleared. XIM clients reach IBus through its XIM
// server, ibus-x11, started here unless one runs already.
constexpr int kTerminalRows = 10;
constexpr std::string_view kPrompt = "$ ";
constexpr int kTerminalBorder = 2;

class Terminal : public Application {
 public:
  Terminal(XInput& input, const fs::path& scratch) : input_(input), scratch_(scratch) {}

  bool start(std::string& why) {
    if (!input_.inputMethodServerRunning()) {
      bridge_ = std::make_unique<Child>(std::vector<std::string>{"/usr/libexec/ibus-x11"},
                                        scratch_ / "ibus-x11.log");
      if (!WaitUntil([&] { return input_.inputMethodServerRunning(); }, 20s)) {
        why = "ibus-x11 did not register an XIM server: " + ReadFile(scratch_ / "ibus-x11.log");
        return false;
      }
    }
    for (int field = 1; field <= 2; ++field) {
      const std::string name = "tolvane-probe-xterm-" + std::to_string(field);
      std::ofstream(file(field)).flush();
      terminals_.push_back(std::make_unique<Child>(
          std::vector<std::string>{
              "xterm", "-T", name, "-geometry",
              "60x" + std::to_string(kTerminalRows) + "+0+" + std::to_string((field - 1) * 300),
              "-fa", "WenQuanYi Micro Hei", "-xrm", "XTerm*openIm: true", "-e", "sh", "-c",
              "tty > '" + terminal(field).string() + "'; stty -icanon -echo; exec cat >> '" +
                  file(field).string() + "'"},
          scratch_ / (name + ".log"), std::vector<std::string>{"XMODIFIERS=@im=ibus"}));
      const auto window = FindWindow("^" + name + "$", 30s);
      if (!window) {
        why = "xterm did not open: " + ReadFile(scratch_ / (name + ".log"));
        return false;
      }
      windows_.push_back(*window);
    }
    return true;
  }

  // Keys typed before still pass through the terminal: the files are emptied once they have
  // stopped growing, and must then stay empty.
  bool clear() override {
    focus(1);
    for (int round = 0; round < 2; ++round) {
      WaitStill();
      for (int field = 1; field <= 2; ++field)
        fs::resize_file(file(field), 0);
    }
    // The screen is cleared and a prompt written, as a shell does: xterm tells its input method
    // where its cursor is when it writes text.
    for (int field = 1; field <= 2; ++field) {
      std::string device = ReadFile(terminal(field));
      device.erase(device.find_last_not_of('\n') + 1);
      std::ofstream(device) << "\x1b[H\x1b[2J" << kPrompt << std::flush;
    }
    const auto now = read();
    return now && now->first.empty() && now->second.empty();
  }

  bool showsComposition() const override { return false; }

  std::string passedKeyText(const std::string& name) const override {
    return name == "Left" ? "\x1b[D" : "";
  }

  // The bridge gives the daemon the terminal's focus only after the terminal has it, and a key
  // that comes first passes by the engine: wait for the daemon to take the field's context. A
  // field not seen before that had the focus already keeps the context it had.
  void focus(int field) override {
    const std::string before = FocusedInputContext();
    const auto asked = std::chrono::steady_clock::now();
    ActivateWindowId(windows_[field - 1]);
    std::string& mine = contexts_[field - 1];
    const std::string& other = contexts_[2 - field];
    WaitUntil(
        [&] {
          const std::string now = FocusedInputContext();
          const bool unchanged = mine.empty() && std::chrono::steady_clock::now() - asked > 500ms;
          const bool taken =
              !now.empty() && now != other && (now != before || now == mine || unchanged);
          if (taken)
            mine = now;
          return taken;
        },
        5s);
  }
  bool activate() override {
    focus(1);
    return !contexts_[0].empty();
  }

  // Once the screen is cleared, the cursor stays after the prompt on the first of the terminal's
  // ten rows, inside its border: nothing typed is echoed.
  std::optional<ScreenBox> caretLine() override {
    const auto frame = input_.frame(windows_[0]);
    if (!frame)
      return std::nullopt;
    const int row = (frame->height - 2 * kTerminalBorder) / kTerminalRows;
    return ScreenBox{frame->x, frame->y + kTerminalBorder, frame->width, row};
  }

  std::optional<Fields> read() override { return Fields{ReadFile(file(1)), ReadFile(file(2))}; }

 private:
  fs::path file(int field) const { return scratch_ / ("xterm-" + std::to_string(field) + ".txt"); }
  // Where the terminal of `field` writes the name of its device.
  fs::path terminal(int field) const {
    return scratch_ / ("xterm-" + std::to_string(field) + ".tty");
  }

  void WaitStill() {
    auto last = read();
    auto since = std::chrono::steady_clock::now();
    WaitUntil(
        [&] {
          const auto now = read();
          if (!(now == last)) {
            last = now;
            since = std::chrono::steady_clock::now();
          }
          return std::chrono::steady_clock::now() - since >= 300ms;
        },
        5s);
  }

  XInput& input_;
  fs::path scratch_;
  std::unique_ptr<Child> bridge_;
  std::vector<std::unique_ptr<Child>> terminals_;
  std::vector<unsigned long> windows_;
  std::string contexts_[2];
};

std::unique_ptr<Application> XTerm(XInput& input, const fs::path& scratch, std::string& why) {
  auto terminal = std::make_unique<Terminal>(input, scratch);
  if (!terminal->start(why))
    return nullptr;
  return terminal;
}

// A line of the document's text lies within this many pixels about a point on it.
constexpr int kOfficeLine = 30;

// LibreOffice Writer: a document whose fields are its first paragraph and the paragraphs after
// it, read back by office_probe.py through the document's own interface. The focus moves by a
// click into the other paragraph; where the paragraphs are on screen is found once, by
// clicking down the window and asking where the caret went.
class Office : public Application {
 public:
  Office(XInput& input, const fs::path& scratch) : input_(input), scratch_(scratch) {}

  bool start(std::string& why) {
    const fs::path profile = scratch_ / "office";
    fs::create_directories(profile / "user");
    // A new profile that opens the document at once, with no tip of the day.
    std::ofstream(profile / "user/registrymodifications.xcu")
        << R"(<?xml version="1.0" encoding="UTF-8"?>
<oor:items xmlns:oor="http://openoffice.org/2001/registry" xmlns:xs="http://www.w3.org/2001/XMLSchema" xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance">
<item oor:path="/org.openoffice.Office.Common/Misc"><prop oor:name="ShowTipOfTheDay" oor:op="fuse"><value>false</value></prop></item>
<item oor:path="/org.openoffice.Setup/Product"><prop oor:name="ooSetupLastVersion" oor:op="fuse"><value>99.0</value></prop></item>
</oor:items>
)";
    const std::string pipe = "tolvane-probe-" + std::to_string(getpid());
    office_ = std::make_unique<Child>(
        std::vector<std::string>{"soffice", "--norestore", "--nologo", "--nodefault",
                                 "--nolockcheck",
                                 "-env:UserInstallation=file://" + profile.string(),
                                 "--accept=pipe,name=" + pipe + ";urp;"},
        scratch_ / "soffice.log", std::vector<std::string>{"SAL_USE_VCLPLUGIN=gtk3"});
    probe_ = std::make_unique<Child>(
        std::vector<std::string>{"/usr/bin/python3", (kProbes / "office_probe.py").string(), pipe,
                                 statePath().string()},
        scratch_ / "office_probe.log");
    window_ = FindWindow("LibreOffice Writer", 90s);
    if (!window_ || !WaitUntil([&] { return caret() == 0; }, 30s)) {
      why = "LibreOffice Writer did not open the document: " + ReadFile(scratch_ / "soffice.log") +
            ReadFile(scratch_ / "office_probe.log");
      return false;
    }
    if (!findParagraphs()) {
      why = "the paragraphs of the document were not found on screen";
      return false;
    }
    return true;
  }

  bool clear() override {
    kill(probe_->pid(), SIGUSR1);
    return WaitUntil(
        [&] {
          const auto now = read();
          return now && now->first.empty() && now->second.empty() && caret() == 0;
        },
        15s);
  }

  // A click taken while Writer lays the emptied document out again may leave the caret where it
  // was; a user clicks again, after the time of a double click, which would select a word.
  void focus(int field) override {
    for (int attempt = 0; attempt < 3; ++attempt) {
      Click(*window_, x_, field == 1 ? firstY_ : secondY_);
      if (WaitUntil([&] { return caret() == field - 1; }, 1s))
        return;
    }
  }
  // The document holds a composition as text, like any other.
  bool showsComposition() const override { return false; }
  bool activate() override { return ActivateWindowId(*window_); }

  // The first paragraph's line holds the point found to click into it.
  std::optional<ScreenBox> caretLine() override {
    const auto frame = input_.frame(*window_);
    if (!frame)
      return std::nullopt;
    return ScreenBox{frame->x, frame->y + firstY_ - kOfficeLine / 2, frame->width, kOfficeLine};
  }

  std::optional<Fields> read() override {
    const auto state = readState();
    if (!state)
      return std::nullopt;
    return Fields{state->value("first", ""), state->value("second", "")};
  }

 private:
  fs::path statePath() const { return scratch_ / "office-state.json"; }

  std::optional<nlohmann::json> readState() {
    const auto parsed = nlohmann::json::parse(ReadFile(statePath()), nullptr, false);
    if (parsed.is_discarded() || !parsed.is_object())
      return std::nullopt;
    return parsed;
  }

  int caret() {
    const auto now = readState();
    return now ? now->value("caret", -1) : -1;
  }

  // Clicks down the middle of the window from the top: the first click that takes the caret
  // into the second paragraph is on it; clicking back up from there finds the first.
  bool findParagraphs() {
    activate();
    const Outcome geometry = Xdotool({"getwindowgeometry", std::to_string(*window_)});
    const auto size = geometry.out.find("Geometry: ");
    const int width = size == std::string::npos ? 1000 : std::stoi(geometry.out.substr(size + 10));
    x_ = width / 2;
    const auto clickMoves = [&](int y, int to) {
      Click(*window_, x_, y);
      return WaitUntil([&] { return caret() == to; }, 300ms);
    };
    for (int y = 60; y < 1000 && secondY_ == 0; y += 15)
      if (clickMoves(y, 1))
        secondY_ = y + 10;
    for (int y = secondY_ - 25; y > 0 && firstY_ == 0; y -= 15)
      if (clickMoves(y, 0))
        firstY_ = y - 10;
    return firstY_ > 0 && secondY_ > 0;
  }

  XInput& input_;
  fs::path scratch_;
  std::unique_ptr<Child> office_, probe_;
  std::optional<unsigned long> window_;
  int x_ = 0, firstY_ = 0, secondY_ = 0;
};

std::unique_ptr<Application> LibreOffice(XInput& input, const fs::path& scratch, std::string& why) {
  auto office = std::make_unique<Office>(input, scratch);
  if (!office->start(why))
    return nullptr;
  return office;
}

}  // namespace

std::string Describe(const Fields& fields) {
  const auto shown = [](const std::string& text) {
    return Replace(Replace(text, "\n", kLineBreak), "\x1b", "\u241b");
  };
  return "first=\"" + shown(fields.first) + "\" second=\"" + shown(fields.second) + "\"" +
         (fields.composing ? " (composing)" : "");
}

Child::Child(const std::vector<std::string>& arguments, const fs::path& log,
             const std::vector<std::string>& environment) {
  std::vector<std::string> copies = arguments, variables = environment;
  std::vector<char*> argv, envp;
  for (auto& argument : copies)
    argv.push_back(argument.data());
  argv.push_back(nullptr);
  for (auto& variable : variables)
    envp.push_back(variable.data());
  for (char** variable = environ; *variable != nullptr; ++variable)
    envp.push_back(*variable);
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
  posix_spawnattr_setpgroup(&attributes, 0);
  if (posix_spawnp(&pid_, argv[0], &actions, &attributes, argv.data(), envp.data()) != 0)
    pid_ = -1;
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
}

Child::~Child() {
  if (pid_ <= 0)
    return;
  kill(-pid_, SIGTERM);
  // A browser that ignores the request is ended after a grace of five seconds.
  if (!WaitUntil([&] { return waitpid(pid_, nullptr, WNOHANG) == pid_; }, 5s)) {
    kill(-pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
}

const std::vector<ApplicationKind>& Applications() {
  static const std::vector<ApplicationKind> kinds{
      {"GTK3",
       [](XInput& input, const fs::path& scratch, std::string& why) {
         return ProbeWindow("gtk3", "tolvane-probe-gtk3", input, scratch, why);
       }},
      {"GTK4",
       [](XInput& input, const fs::path& scratch, std::string& why) {
         return ProbeWindow("gtk4", "tolvane-probe-gtk4", input, scratch, why);
       }},
      {"Qt5",
       [](XInput& input, const fs::path& scratch, std::string& why) {
         return ProbeWindow("qt5", "tolvane-probe-qt5", input, scratch, why);
       }},
      {"Qt6",
       [](XInput& input, const fs::path& scratch, std::string& why) {
         return ProbeWindow("qt6", "tolvane-probe-qt6", input, scratch, why);
       }},
      {"Chromium", Chromium},
      {"Firefox", Firefox},
      {"LibreOffice", LibreOffice},
      {"XTerm", XTerm},
  };
  return kinds;
}

std::unique_ptr<Application> StartOtherApplication(XInput& input, const fs::path& scratch,
                                                   std::string& why) {
  return ProbeWindow("gtk3", "tolvane-probe-other", input, scratch, why);
}

fs::path ScratchParent() {
  return fs::is_directory("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
}

bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!condition()) {
    if (std::chrono::steady_clock::now() >= end)
      return false;
    std::this_thread::sleep_for(1ms);
  }
  return true;
}

bool CandidatePanelShown() {
  return Xdotool({"search", "--onlyvisible", "--name", "^Tolvane candidates$"}, 5).status == 0;
}

std::optional<ScreenBox> CandidatePanelFrame(XInput& input) {
  const auto found = FindWindow("^Tolvane candidates$", 5s);
  if (!found)
    return std::nullopt;
  auto last = input.frame(*found);
  auto since = std::chrono::steady_clock::now();
  WaitUntil(
      [&] {
        const auto now = input.frame(*found);
        if (now != last) {
          last = now;
          since = std::chrono::steady_clock::now();
        }
        return std::chrono::steady_clock::now() - since >= 300ms;
      },
      3s);
  return last;
}

}  // namespace tolvane::app::testing

#pragma once

// The applications people type in, each behind a small adapter with two fields: how to start
// it, how to move the focus to field 1 or 2 as a user does, and how to read back what each
// field holds without an accessibility stack (a window title that mirrors the fields, or a
// file the application writes).

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "x_input.h"

namespace tolvane::app::testing {

// What the two fields hold: committed text only where the probe can tell it from a
// composition, line breaks as "\n".
struct Fields {
  std::string first;
  std::string second;
  bool composing = false;  // the probe shows a composition still open
  bool operator==(const Fields& other) const {
    return first == other.first && second == other.second;
  }
};

// "first=…, second=…", line breaks shown as ⏎ and escapes as ␛.
std::string Describe(const Fields& fields);

// A program of the tests or an application, in a process group of its own that ends with it.
class Child {
 public:
  // Starts `arguments` with `environment` ("NAME=value") added, its output in `log`.
  Child(const std::vector<std::string>& arguments, const std::filesystem::path& log,
        const std::vector<std::string>& environment = {});
  ~Child();
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;
  pid_t pid() const { return pid_; }

 private:
  pid_t pid_ = -1;
};

class Application {
 public:
  virtual ~Application() = default;
  // Empties both fields and gives the keyboard to field 1; false when the fields never read empty.
  virtual bool clear() = 0;
  // Moves the focus to `field` (1 or 2) as a user does, by a click or a window switch.
  virtual void focus(int field) = 0;
  // Gives the keyboard back to this application, as a user switching windows does.
  virtual bool activate() = 0;
  // The fields now; nothing when they cannot be read.
  virtual std::optional<Fields> read() = 0;
  // Whether `read` tells a composition apart from committed text.
  virtual bool showsComposition() const { return true; }
  // The line of field 1's caret on the screen while the field is empty: across the field, as
  // tall as a line of its text; nothing when the window cannot be found.
  virtual std::optional<ScreenBox> caretLine() = 0;
  // What the key `name` writes into a field when it passes through: nothing in an editor,
  // where it moves the caret; its escape sequence in a terminal.
  virtual std::string passedKeyText(const std::string& /*name*/) const { return {}; }
};

// A row of the table of applications: its name in test names and figures, and how to start it
// with its scratch files in `scratch`; nothing, with the reason in `why`, when it does not come up.
struct ApplicationKind {
  std::string name;
  std::function<std::unique_ptr<Application>(XInput& input, const std::filesystem::path& scratch,
                                             std::string& why)>
      start;
};

// GTK 3, GTK 4, Qt 5, Chromium, Firefox, LibreOffice Writer, xterm.
const std::vector<ApplicationKind>& Applications();

// The GTK 3 probe window under another tag: the other application of a window switch.
std::unique_ptr<Application> StartOtherApplication(XInput& input,
                                                   const std::filesystem::path& scratch,
                                                   std::string& why);

// Where the applications' scratch files go: in memory where there is room. The probes rewrite
// their state at every change, and on a disk that others write to a rewrite may wait a second.
std::filesystem::path ScratchParent();

// Polls `condition` every millisecond or so until it holds or `limit` passes.
bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit);

// Whether the program's candidate panel is on screen: a code is composing.
bool CandidatePanelShown();

// Where the program's candidate panel is on the screen, once it has stopped moving; nothing
// when it is not shown.
std::optional<ScreenBox> CandidatePanelFrame(XInput& input);

}  // namespace tolvane::app::testing

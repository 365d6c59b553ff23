#pragma once

// The desktop's registry of input-method programs, as this user's session sees it. The
// desktop's daemon reads its component folders when it starts and keeps what it found in a
// per-user cache that it trusts while the folders it scanned are unchanged. A daemon started
// without our folder in its environment (as a login script does) therefore knows our program
// only from that cache, and it can start the program again on demand only if it knows it.

#include <optional>
#include <string>

namespace tolvane::platform {

// The user's folder of component descriptions (under the XDG data folder).
std::string UserInputMethodComponentFolder();

// A program's component as the registry describes it, with its one engine.
struct InputMethodComponent {
  std::string name;        // also the name of its description's file, without ".xml"
  std::string engine;      // the engine's name
  std::string executable;  // the program the daemon starts, taken literally
  std::string icon;        // the engine's icon file
  std::string title;       // the long name and description of the component and the engine
  std::string author;
  std::string license;
  std::string language;    // of the engine, "zh_CN"
  std::string layout;      // the keyboard layout of the engine, "us"
  std::string textDomain;  // of the translations
};

// The description of `component`, as the daemon reads it from the component folder.
std::string InputMethodComponentDescription(const InputMethodComponent& component);

// The file of the user's session environment that adds the user's component folder, after the
// desktop's own, to the folders the daemon the session starts reads, and the text it holds. The
// text also tells IBus's GTK input module to wait for each key's answer before the next key:
// without it GTK 4, the browsers and LibreOffice let a key the engine leaves to them overtake the
// text committed just before it. "true" and not "1": Qt's module takes only 1, and Qt keeps the
// order only while it does not wait.
std::string InputMethodSessionEnvironmentFile();
std::string InputMethodSessionEnvironmentText();

// The user's X session start-up file (~/.xsessionrc), which Debian's Xsession reads before it
// starts the input-method framework the im-config way, in a session that does not read
// environment.d; and the block of lines the registration keeps there, its first and last lines
// marking it: IBUS_ENABLE_SYNC_MODE as the session environment sets it, unless the session set
// it first. The daemon and its X input-method bridge then run with it too, as they would under
// environment.d.
std::string InputMethodSessionStartupFile();
std::string InputMethodSessionStartupBlock();

// Rewrites the user's registry cache from the desktop's own component folders and the user's
// folder, so that the next daemon finds every component there however it is started. A cache
// that is stale, unreadable or names another program for one of ours is replaced. False when
// the cache could not be written.
bool RefreshInputMethodRegistry();

// The program the user's component description `name` (its file, without ".xml") starts;
// nullopt when there is no readable description.
std::optional<std::string> UserComponentProgram(const std::string& name);

}  // namespace tolvane::platform

#pragma once

// The GTK window of e2e_entry_window.cpp, as the end-to-end tests run it: entries "first",
// "second" and "secret". After every change the window rewrites its state file, a line
// "name\tvalue" each for "focus", "first", "second", "secret" and "preedit".

#include <gtest/gtest.h>
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <string>

namespace tolvane::platform::testing {

class EntryWindow {
 public:
  // Runs `program` (the window, or a copy of it elsewhere) on `state` in this environment.
  EntryWindow(std::filesystem::path state, const std::string& program);
  // Takes over the window `pid`, started on `state` by the caller (with its own environment or
  // output).
  EntryWindow(std::filesystem::path state, pid_t pid);
  // Ends the window and waits for it.
  ~EntryWindow();
  EntryWindow(const EntryWindow&) = delete;
  EntryWindow& operator=(const EntryWindow&) = delete;

  // The fields as the window last wrote them.
  std::map<std::string, std::string> fields() const;
  // Waits, running the main loop, until every field of `want` holds its value; the state seen
  // last when not.
  ::testing::AssertionResult reaches(const std::map<std::string, std::string>& want,
                                     std::chrono::milliseconds timeout = std::chrono::seconds(15));

 private:
  std::filesystem::path state_;
  pid_t pid_ = -1;
};

}  // namespace tolvane::platform::testing

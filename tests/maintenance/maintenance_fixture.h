#pragma once

// Test homes inside the build folder, bundles shaped like the real ones, and running code or the
// tool as an ordinary account: the tool refuses the superuser, so when the tests run as root the
// child drops to "nobody" and the test home is handed to it.

#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tests/support/home_folders.h"
#include "tests/support/temporary_folder.h"

namespace tolvane::maintenance::test {

using Json = nlohmann::json;

// A fresh folder below the build folder, removed at destruction.
class TestHome {
 public:
  TestHome();

  const std::string& path() const { return path_; }
  std::string operator/(const std::string& relative) const { return path_ + "/" + relative; }
  // Gives every item below the home to the account the children run as.
  void handOver() const;

 private:
  test_support::TemporaryFolder folder_;
  std::string path_ = folder_.path().string();
};

// Gives the folder and every item below it to the account the children run as.
void HandOver(const std::string& folder);

void WriteFile(const std::string& path, const std::string& bytes);
std::string ReadFile(const std::string& path);
// A data preparation that writes a default configuration where there is none.
bool PrepareDefaultData(const std::string& data, const std::string& configuration,
                        std::string* error);
// A bundle with "Contents/Info.plist" naming `identifier`, `version` and executable "Tolvane".
void MakeBundle(const std::string& path, const std::string& identifier, const std::string& version);
// An input-method program: the bundle above with a host executable, resources and manifest.
void MakeProgram(const std::string& path, const std::string& version);
// An installer for `kind` carrying `version` (the payload program's version is
// `programVersion`, or `version` when empty), with both maintenance entries; manifested.
void MakeInstaller(const std::string& path, const std::string& kind, const std::string& version,
                   const std::string& programVersion = "");

// Every item below `root` with the SHA-256 of a file's contents ("<dir>", "<link>" or
// "<special>" otherwise), skipping the entries whose relative path starts with one of `skip`.
std::map<std::string, std::string> Snapshot(const std::string& root,
                                            const std::vector<std::string>& skip = {});

struct Outcome {
  bool ok = false;
  Json report;        // when ok
  std::string error;  // the exception's text otherwise
};
inline constexpr const char* kCrashed = "(the child ended abruptly)";

// The maintenance state folder, relative to a test home.
inline const std::string kState = test_support::HomeRelative().state;

// Runs `body` in a child process as an ordinary account; a child that dies reports kCrashed.
Outcome AsUser(const std::function<Json()>& body);

struct ToolRun {
  int exitCode = -1;
  std::string out;
  std::string err;
};
// Runs `words` (the program found on PATH) as an ordinary account (or as the superuser when
// `asRoot`), with extra environment entries "NAME=value"; both streams are read to their ends.
ToolRun RunCommand(const std::vector<std::string>& words,
                   const std::vector<std::string>& environment = {}, bool asRoot = false);
// Runs the built tool with `arguments` as an ordinary account (or as the superuser when
// `asRoot`), with extra environment entries "NAME=value".
ToolRun RunTool(const std::vector<std::string>& arguments,
                const std::vector<std::string>& environment = {}, bool asRoot = false);

}  // namespace tolvane::maintenance::test

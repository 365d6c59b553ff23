/*
 * Builds the files the maintenance tests work on and runs code or commands in child processes
 * whose results come back through pipes. The bundle makers build on each other, from a bare bundle
 * to a full installer, and write a manifest once a bundle's contents are complete. Both ways of
 * running a child follow one order: fork, close the parent's write ends, read to the end, then
 * wait. Reading before waiting matters, since a child blocked on a full pipe would never exit.
 */
#include "maintenance_fixture.h"

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "maintenance/tool/bundle_manifest.h"
#include "maintenance/tool/transaction.h"
#include "platform/sha256.h"
#include "tests/support/ordinary_account.h"

extern char** environ;

namespace tolvane::maintenance::test {
namespace fs = std::filesystem;
namespace {

// Reads both descriptors to their ends without letting either pipe fill up.
void drain(int outFd, int errFd, std::string& out, std::string& err) {
  pollfd fds[2] = {{outFd, POLLIN, 0}, {errFd, POLLIN, 0}};
  std::string* sinks[2] = {&out, &err};
  int open = 2;
  char buffer[65536];
  // Both pipes are watched together: reading one to its end first could block a child that is
  // filling the other.
  while (open > 0) {
    if (poll(fds, 2, -1) < 0)
      break;
    for (int i = 0; i < 2; ++i) {
      // A closed pipe reports a hang-up even though only input was asked for. The read below then
      // returns 0, which counts as the end.
      if (fds[i].fd < 0 || fds[i].revents == 0)
        continue;
      const ssize_t count = read(fds[i].fd, buffer, sizeof buffer);
      if (count > 0) {
        sinks[i]->append(buffer, static_cast<std::size_t>(count));
      } else {
        close(fds[i].fd);
        // poll() ignores negative descriptors, so a finished pipe drops out while the other goes
        // on.
        fds[i].fd = -1;
        --open;
      }
    }
  }
}

int waitFor(pid_t child) {
  int status = 0;
  while (waitpid(child, &status, 0) < 0) {
  }
  // A child ended by a signal gives 128 plus its number, as in a shell: SIGKILL, 9, gives 137.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace

TestHome::TestHome() : folder_(TOLVANE_BUILD_DIR) {}

void TestHome::handOver() const {
  HandOver(path_);
}

void HandOver(const std::string& folder) {
  test_support::HandOverToOrdinaryAccount(folder);
}

void WriteFile(const std::string& path, const std::string& bytes) {
  fs::create_directories(fs::path(path).parent_path());
  // The stream is a temporary, so the file is closed when this statement ends and can be read at
  // once.
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// Leaves an existing configuration untouched and always reports success; the data folder and the
// error text play no part.
bool PrepareDefaultData(const std::string&, const std::string& configuration, std::string*) {
  if (!fs::exists(configuration))
    WriteFile(configuration, "schema\t五笔86\n");
  return true;
}

// A file that cannot be opened reads as an empty string, so a caller cannot tell it from an empty
// file.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

void MakeBundle(const std::string& path, const std::string& identifier,
                const std::string& version) {
  fs::create_directories(path + "/Contents");
  WritePlist({{"CFBundleIdentifier", identifier},
              {"CFBundleExecutable", "Tolvane"},
              {"CFBundleShortVersionString", version}},
             path + "/Contents/Info.plist");
}

void MakeProgram(const std::string& path, const std::string& version) {
  MakeBundle(path, "org.tolvane.inputmethod.Tolvane", version);
  fs::create_directories(path + "/Contents/MacOS");
  // A real executable that exits with 0 at once. copy_file throws when the target exists, so a
  // program can be made only once at a given path.
  fs::copy_file("/bin/true", path + "/Contents/MacOS/Tolvane");
  WriteFile(path + "/Contents/Resources/editable-resources.json", "{}");
  WriteBundleManifest(path);
}

void MakeInstaller(const std::string& path, const std::string& kind, const std::string& version,
                   const std::string& programVersion) {
  MakeBundle(path, "org.tolvane.installer." + kind, version);
  const std::string payload = path + "/Contents/Resources/Payload";
  fs::create_directories(payload);
  WritePlist({{"component", kind}, {"version", version}, {"format", 1}},
             payload + "/Package.plist");
  if (kind == "base") {
    // With version "1.0" and programVersion "0.9", the package says 1.0 while the program inside
    // says 0.9; an empty programVersion gives 1.0 for both.
    MakeProgram(payload + "/Tolvane.app", programVersion.empty() ? version : programVersion);
  } else {
    WriteFile(payload + "/Models/sentence-fivegram-mobile.bin", "NRSKNM03 model");
  }
  for (const std::string entry : {"base", "sentence"}) {
    const std::string app = payload + "/Maintenance/" + entry + ".app";
    MakeBundle(app, "org.tolvane.maintenance." + entry, version);
    WriteBundleManifest(app);
  }
  // Last on purpose: the nested bundles and their own manifests are in place by now, and anything
  // written later would come after the outer manifest.
  WriteBundleManifest(path);
}

std::map<std::string, std::string> Snapshot(const std::string& root,
                                            const std::vector<std::string>& skip) {
  std::map<std::string, std::string> items;
  // A missing root gives an empty map, the same as an empty folder.
  if (!fs::exists(root))
    return items;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    const std::string relative = fs::relative(entry.path(), root).string();
    bool skipped = false;
    // A plain text prefix, not a path component: "Lib" skips "Library/x" as well. Everything below
    // a skipped folder shares its prefix and is skipped too.
    for (const auto& prefix : skip)
      skipped = skipped || relative.starts_with(prefix);
    if (skipped)
      continue;
    // Links are tested first, because the other two tests follow them and would report the target.
    // A link's target is not recorded, so a changed target does not show.
    items[relative] = entry.is_symlink()        ? "<link>"
                      : entry.is_directory()    ? "<dir>"
                      : entry.is_regular_file() ? platform::Sha256Hex(ReadFile(entry.path()))
                                                : "<special>";
  }
  return items;
}

// The body runs in a forked copy, so variables it changes keep their old values in the parent;
// only the returned JSON or the exception's text comes back. Files it writes do remain.
Outcome AsUser(const std::function<Json()>& body) {
  int channel[2];
  if (pipe(channel) != 0)
    throw std::runtime_error("pipe");
  const pid_t child = fork();
  if (child == 0) {
    close(channel[0]);
    test_support::BecomeOrdinaryAccount();
    Json result;
    try {
      result = {{"ok", true}, {"report", body()}};
    } catch (const std::exception& error) {
      result = {{"ok", false}, {"error", error.what()}};
    }
    const std::string text = result.dump();
    // One write may take only part of the text, so it goes on from the bytes already accepted.
    for (std::size_t done = 0; done < text.size();) {
      const ssize_t count = write(channel[1], text.data() + done, text.size() - done);
      if (count <= 0)
        _exit(122);
      done += static_cast<std::size_t>(count);
    }
    // _exit skips the exit handlers and buffered output inherited from the test process, which
    // would otherwise run or appear twice.
    _exit(0);
  }
  // While the parent holds a write end, the pipe never reaches its end and drain() would wait
  // forever.
  close(channel[1]);
  std::string text, unused;
  // drain() wants two descriptors. This pipe's write end is closed straight away, so it ends at
  // once and leaves `unused` empty.
  int none[2];
  if (pipe(none) != 0)
    throw std::runtime_error("pipe");
  close(none[1]);
  drain(channel[0], none[0], text, unused);
  Outcome outcome;
  // After an abnormal end the text may be cut short, so it is not parsed.
  if (waitFor(child) != 0) {
    outcome.error = kCrashed;
    return outcome;
  }
  const Json result = Json::parse(text);
  outcome.ok = result["ok"];
  if (outcome.ok) {
    outcome.report = result["report"];
  } else {
    outcome.error = result["error"];
  }
  return outcome;
}

ToolRun RunCommand(const std::vector<std::string>& words,
                   const std::vector<std::string>& environment, bool asRoot) {
  int out[2], err[2];
  if (pipe(out) != 0 || pipe(err) != 0)
    throw std::runtime_error("pipe");
  std::vector<std::string> env;
  for (char** entry = environ; *entry != nullptr; ++entry)
    env.emplace_back(*entry);
  env.insert(env.end(), environment.begin(), environment.end());
  std::vector<std::string> copy = words;
  const pid_t child = fork();
  if (child == 0) {
    dup2(out[1], 1);
    dup2(err[1], 2);
    close(out[0]);
    close(err[0]);
    // Comes after the streams are set up and before the program starts, so the program never runs
    // as the superuser unless asked to.
    if (!asRoot)
      test_support::BecomeOrdinaryAccount();
    std::vector<char*> argv, envp;
    for (auto& word : copy)
      argv.push_back(word.data());
    for (auto& entry : env)
      envp.push_back(entry.data());
    argv.push_back(nullptr);
    envp.push_back(nullptr);
    // The program is looked up on the caller's PATH; a "PATH=" among the extra entries reaches the
    // program but does not steer the search. The call returns only on failure, hence 127, as a
    // shell reports it.
    execvpe(argv[0], argv.data(), envp.data());
    _exit(127);
  }
  close(out[1]);
  close(err[1]);
  ToolRun run;
  // Ends once every holder of the write ends has closed them, so a background process that
  // inherits the streams keeps this waiting even after the command has exited.
  drain(out[0], err[0], run.out, run.err);
  run.exitCode = waitFor(child);
  return run;
}

ToolRun RunTool(const std::vector<std::string>& arguments,
                const std::vector<std::string>& environment, bool asRoot) {
  std::vector<std::string> words = {TOLVANE_MAINTENANCE_PROGRAM};
  words.insert(words.end(), arguments.begin(), arguments.end());
  return RunCommand(words, environment, asRoot);
}

}  // namespace tolvane::maintenance::test

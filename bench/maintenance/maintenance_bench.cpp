// install_peak_mib: the tool's peak resident memory while it installs a sentence package with a
// 600 MiB model (target at most 64). stop_ms: from SIGUSR1, sent while the tool digests that
// model, to the tool's exit (target at most 500).

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <thread>

#include "maintenance/tool/bundle_manifest.h"
#include "maintenance/tool/installation.h"
#include "maintenance/tool/transaction.h"
#include "maintenance_fixture.h"

// StartTool hands this to execve, so the tool runs with the benchmark's own environment.
extern char** environ;

namespace {

namespace fs = std::filesystem;
namespace mt = tolvane::maintenance::test;
using tolvane::maintenance::Json;

// 600 × 2^20 = 629,145,600 bytes. The shift is done in off_t, so a size of 2048 MiB or more would
// not overflow an int.
constexpr off_t kModelBytes = off_t{600} << 20;
constexpr const char* kModel = "sentence-qwen-q8.gguf";

// A sentence installer whose large model is a sparse file: its digest still reads every byte.
void MakeSentenceInstaller(const std::string& installer) {
  // Must come first: the open below creates the model file but not the folders above it.
  mt::MakeInstaller(installer, "sentence", "1.0");
  const std::string payload = installer + "/Contents/Resources/Payload";
  const std::string model = payload + "/Models/" + kModel;
  const int fd = open(model.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  // Growing the emptied file leaves a hole that reads as zeros, so 600 MiB takes almost no disk
  // space.
  if (fd < 0 || ftruncate(fd, kModelBytes) != 0 || close(fd) != 0)
    throw std::runtime_error("cannot make the model");
  for (const auto name : tolvane::maintenance::kModelLicences)
    mt::WriteFile(payload + "/Licenses/" + std::string(name), "licence\n");
  // Taken only once the model has its full size, since these digests go into Package.plist.
  Json files = Json::object();
  for (const auto name : tolvane::maintenance::kModelFiles)
    files[std::string(name)] =
        tolvane::maintenance::Digest(payload + "/Models/" + std::string(name));
  tolvane::maintenance::WritePlist({{"component", "sentence"},
                                    {"version", "1.0"},
                                    {"format", 1},
                                    {"model_format", 1},
                                    {"files", files}},
                                   payload + "/Package.plist");
  // Comes last, when the model, licences and Package.plist have their final content.
  tolvane::maintenance::WriteBundleManifest(installer);
}

// Starts the built tool as an ordinary account, its outputs discarded.
pid_t StartTool(const std::vector<std::string>& arguments) {
  std::vector<std::string> words = {TOLVANE_MAINTENANCE_PROGRAM};
  words.insert(words.end(), arguments.begin(), arguments.end());
  const pid_t child = fork();
  if (child == 0) {
    const int null = open("/dev/null", O_RDWR);
    dup2(null, 1);
    dup2(null, 2);
    // Groups and gid go before the uid, because a process that has given up root may no longer
    // change them. If a step fails the child exits with 121 and does not run the tool as root.
    if (geteuid() == 0 && (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0))
      _exit(121);
    std::vector<char*> argv;
    // The pointers lead into `words`, which must stay unchanged until execve.
    for (auto& word : words)
      argv.push_back(word.data());
    argv.push_back(nullptr);
    execve(argv[0], argv.data(), environ);
    // Reached only when execve fails. _exit skips the exit handlers and stdio buffers the child
    // inherited from the benchmark.
    _exit(127);
  }
  return child;
}

// The arguments of an applied sentence install on `home`, confirmed by its dry run.
std::vector<std::string> ApplyArguments(const mt::TestHome& home) {
  const std::vector<std::string> dry = {
      "component",   "install",     "--component", "sentence", "--package", home / "Installer.app",
      "--directory", home / "data", "--test-root", home.path()};
  const mt::ToolRun plan = mt::RunTool(dry);
  if (plan.exitCode != 0)
    throw std::runtime_error("dry run failed: " + plan.err);
  std::vector<std::string> apply = dry;
  // The apply repeats the dry run's arguments exactly and adds the plan it printed, passed as a
  // single argument.
  apply.insert(apply.end(), {"--apply", "--expected-plan", Json::parse(plan.out).dump()});
  return apply;
}

// Hands the home over only after the installer is written, and returns it so that the call can
// stand inside ApplyArguments.
mt::TestHome& Prepared(mt::TestHome& home) {
  MakeSentenceInstaller(home / "Installer.app");
  home.handOver();
  return home;
}

// wait4 gives the usage of this one child, so the dry run's memory does not count. Linux reports
// ru_maxrss in KiB: 65,536 becomes 64.0 MiB.
double InstallPeakMib() {
  mt::TestHome home;
  const auto arguments = ApplyArguments(Prepared(home));
  const pid_t child = StartTool(arguments);
  int status = 0;
  rusage usage{};
  if (wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
    throw std::runtime_error("the install failed");
  // Guards against a low peak from a run that exited with 0 but copied no model.
  if (!fs::exists(home / ("data/整句扩展/Models/" + std::string(kModel))))
    throw std::runtime_error("the model was not installed");
  return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

// Whether the process has `file` open (it is digesting or copying it).
bool HasOpen(pid_t pid, const std::string& file) {
  std::error_code error;
  // Compares the link text as the kernel shows it, so `file` must be an absolute path free of
  // symlinks. If the fd folder cannot be opened, the loop has no entries and the answer is false.
  for (const auto& entry : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error)) {
    if (fs::read_symlink(entry.path(), error) == file)
      return true;
  }
  return false;
}

double StopMs() {
  mt::TestHome home;
  const auto arguments = ApplyArguments(Prepared(home));
  const std::string model =
      home / ("Installer.app/Contents/Resources/Payload/Models/" + std::string(kModel));
  const pid_t child = StartTool(arguments);
  while (!HasOpen(child, model)) {
    // Without this check a tool that exits early would leave the loop polling forever. WNOHANG
    // returns 0 while the child still runs.
    if (waitpid(child, nullptr, WNOHANG) == child)
      throw std::runtime_error("the tool ended before its digest");
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  // Read before the signal is sent, so the figure covers its delivery as well as the tool's exit.
  const auto sent = std::chrono::steady_clock::now();
  kill(child, SIGUSR1);
  int status = 0;
  waitpid(child, &status, 0);
  const auto ended = std::chrono::steady_clock::now();
  // Only an orderly exit with 1 counts: a tool killed by the signal fails WIFEXITED, and one that
  // finished its install returns 0.
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 1)
    throw std::runtime_error("the tool did not stop with a failure");
  if (fs::exists(home / ("data/整句扩展/Models/" + std::string(kModel))))
    throw std::runtime_error("a stopped install left the model in place");
  return std::chrono::duration<double, std::milli>(ended - sent).count();
}

}  // namespace

int main() {
  try {
    // Each measurement builds its own home, and this line is printed before the second starts, so
    // a failure there still leaves the first figure.
    std::printf("install_peak_mib %.1f\n", InstallPeakMib());
    std::printf("stop_ms %.1f\n", StopMs());
    return 0;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "bench_maintenance: %s\n", error.what());
    return 1;
  }
}

/*
 * Helpers that read and write files, start a private dbus-daemon and run test programs on it.
 * PrivateBus writes a configuration, forks the daemon and reads the address it prints through a
 * pipe, so the bus accepts connections once the constructor returns. BusPeer hands such an address
 * to a child program. Both end and reap their child process when they go.
 */
#include "platform_fixture.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <vector>

namespace tolvane::platform::testing {

void WriteText(const std::filesystem::path& path, std::string_view text) {
  std::ofstream stream(path, std::ios::binary | std::ios::trunc);
  stream << text;
  // A file that could not be opened also shows here, since writing to it sets the stream's error
  // state.
  if (!stream)
    throw std::runtime_error("cannot write " + path.string());
}

// A file that is missing or cannot be read gives an empty string, not an exception.
std::string ReadText(const std::filesystem::path& path) {
  std::ifstream stream(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
}

PrivateBus::PrivateBus() {
  const auto config = folder_.path() / "bus.conf";
  // With unix:dir the daemon picks the socket's name itself, so its address has to be read back
  // from it. The policy lets any client own any name.
  WriteText(config,
            "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\" "
            "\"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
            "<busconfig><type>session</type><listen>unix:dir=" +
                folder_.path().string() +
                "</listen><auth>EXTERNAL</auth><policy context=\"default\">"
                "<allow send_destination=\"*\" eavesdrop=\"true\"/><allow eavesdrop=\"true\"/>"
                "<allow own=\"*\"/></policy></busconfig>\n");
  int pipeEnds[2];
  if (::pipe(pipeEnds) != 0)
    throw std::runtime_error("pipe failed");
  daemon_ = ::fork();
  if (daemon_ < 0)
    throw std::runtime_error("fork failed");
  if (daemon_ == 0) {
    ::close(pipeEnds[0]);
    // Its start-up remarks would only clutter the test output.
    const int quiet = ::open("/dev/null", O_WRONLY);
    if (quiet >= 0)
      ::dup2(quiet, STDERR_FILENO);
    const std::string configArgument = "--config-file=" + config.string();
    // Names the pipe's write end by its number. The descriptor stays open across exec, so the
    // daemon can print to it.
    const std::string addressArgument = "--print-address=" + std::to_string(pipeEnds[1]);
    ::execlp("dbus-daemon", "dbus-daemon", "--nofork", "--nopidfile", configArgument.c_str(),
             addressArgument.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(pipeEnds[1]);
  // The daemon prints its address once it listens.
  char c = 0;
  // The parent has closed its own write end, so a daemon that dies early gives an end of file here
  // and not an endless wait.
  while (::read(pipeEnds[0], &c, 1) == 1 && c != '\n')
    address_ += c;
  ::close(pipeEnds[0]);
  // The destructor does not run when a constructor throws, so the child is ended and reaped here.
  if (address_.empty()) {
    ::kill(daemon_, SIGTERM);
    ::waitpid(daemon_, nullptr, 0);
    throw std::runtime_error("dbus-daemon did not start");
  }
}

// The folder with the socket is a member and is removed after this body, when the daemon has
// already ended.
PrivateBus::~PrivateBus() {
  if (daemon_ > 0) {
    ::kill(daemon_, SIGTERM);
    ::waitpid(daemon_, nullptr, 0);
  }
}

// The bus address is set in the child alone, so the test's own environment stays as it was. A
// program that cannot be run shows as exit status 127.
BusPeer::BusPeer(const std::string& program, const std::string& argument,
                 const std::string& busAddress) {
  pid_ = ::fork();
  if (pid_ == 0) {
    ::setenv("DBUS_SESSION_BUS_ADDRESS", busAddress.c_str(), 1);
    ::execl(program.c_str(), program.c_str(), argument.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
}

BusPeer::~BusPeer() {
  if (pid_ > 0) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
}

int BusPeer::Wait() {
  int status = 0;
  ::waitpid(pid_, &status, 0);
  // Forgets the reaped process, so the destructor cannot signal a number the system may have given
  // to another one.
  pid_ = -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::optional<int> BusPeer::Ended() {
  int status = 0;
  // With WNOHANG the call returns 0 while the program runs, which gives nothing here. The status
  // is handed out once; later calls give nothing again.
  if (pid_ <= 0 || ::waitpid(pid_, &status, WNOHANG) != pid_)
    return std::nullopt;
  pid_ = -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace tolvane::platform::testing

/*
 * Starts Xvfb as a child process, learns its display number through a pipe, and points DISPLAY and
 * GTK at it. The destructor goes the other way: GTK's connection first, then the server. Both act
 * on the whole process, so the object has to exist before anything else opens a display.
 */
#include "display_fixture.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

namespace tolvane::frontend::testing {
namespace {

// Each poll waits this long, so the limit starts afresh with every byte.
constexpr int kStartTimeoutMs = 20000;

// Reads the display number Xvfb writes to `fd` once it accepts connections.
std::string readDisplayNumber(int fd) {
  std::string number;
  pollfd ready{fd, POLLIN, 0};
  // Stops at the newline, at a timeout, or at end of file when the child has died. An empty result
  // tells the constructor that there is no server.
  while (poll(&ready, 1, kStartTimeoutMs) > 0) {
    char c = 0;
    if (read(fd, &c, 1) != 1 || c == '\n')
      break;
    number += c;
  }
  return number;
}

}  // namespace

PrivateDisplay::PrivateDisplay() {
  int channel[2];
  if (pipe(channel) != 0)
    throw std::runtime_error("cannot make a pipe for Xvfb");
  server_ = fork();
  if (server_ == 0) {
    prctl(PR_SET_PDEATHSIG, SIGTERM);  // never outlives the test program
    close(channel[0]);
    const std::string fd = std::to_string(channel[1]);
    // Descriptors from pipe() stay open across exec, so Xvfb can write to the number it is given.
    execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x800x24", "-nolisten",
           "tcp", static_cast<char*>(nullptr));
    // Reached only when exec fails. _exit skips the exit handlers and buffers inherited from the
    // test program.
    _exit(127);
  }
  // The parent's copy of the write end must go, or a child that dies would never show as end of
  // file.
  close(channel[1]);
  const std::string number = server_ > 0 ? readDisplayNumber(channel[0]) : std::string();
  close(channel[0]);
  if (number.empty())
    throw std::runtime_error("Xvfb did not start");
  name_ = ":" + number;
  setenv("DISPLAY", name_.c_str(), 1);
  // Otherwise GTK could open a Wayland session instead of this server.
  unsetenv("WAYLAND_DISPLAY");
  if (!gtk_init_check(nullptr, nullptr))
    throw std::runtime_error("GTK cannot open " + name_);
}

PrivateDisplay::~PrivateDisplay() {
  // Close GTK's connection first, so that the server's end is no error to it.
  if (GdkDisplay* display = gdk_display_get_default())
    gdk_display_close(display);
  if (server_ > 0) {
    kill(server_, SIGTERM);
    // Reaps the child, so the server is gone when the destructor returns.
    waitpid(server_, nullptr, 0);
  }
}

void SaveShot(GtkWidget* window, const std::string& name) {
  const char* shots = std::getenv("TOLVANE_SCREENSHOTS");
  if (shots == nullptr)
    return;
  std::filesystem::create_directories(shots);
  GdkPixbuf* picture = gdk_pixbuf_get_from_window(gtk_widget_get_window(window), 0, 0,
                                                  gtk_widget_get_allocated_width(window),
                                                  gtk_widget_get_allocated_height(window));
  // Leaves this function only; the caller goes on, with its test marked as failed.
  ASSERT_NE(picture, nullptr);
  gdk_pixbuf_save(picture, (std::string(shots) + "/" + name + ".png").c_str(), "png", nullptr,
                  nullptr);
  g_object_unref(picture);
}

}  // namespace tolvane::frontend::testing

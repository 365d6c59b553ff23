#pragma once

// The keyboard held by another client of the display, as a desktop panel's own menu may still
// hold it when the item clicked in it asks for one of ours. Xlib stays out of the tests' own
// includes, whose names its macros would clash with.

struct _XDisplay;

namespace tolvane::frontend::testing {

class OtherClientGrab {
 public:
  // Connects to $DISPLAY and grabs its keyboard.
  OtherClientGrab();
  ~OtherClientGrab();
  OtherClientGrab(const OtherClientGrab&) = delete;
  OtherClientGrab& operator=(const OtherClientGrab&) = delete;

  bool held() const { return held_; }
  void release();

 private:
  _XDisplay* display_;
  bool held_ = false;
};

}  // namespace tolvane::frontend::testing

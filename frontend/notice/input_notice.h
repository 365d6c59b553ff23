#pragma once

// A small transient message near the bottom of the screen, for events that need a word to the
// user but no decision ("未上屏的内容请重输"). The window never takes the keyboard focus, lets
// the mouse pass through and hides by itself a while after the latest message. Without a
// display a message is dropped. Main thread only.

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/text_client.h"
#include "platform/timer.h"

namespace tolvane::frontend {

inline constexpr std::chrono::milliseconds kInputNoticeDuration{2000};
// Room around the text, and the distance from the bottom of the work area.
inline constexpr int kInputNoticeHorizontalMargin = 12;
inline constexpr int kInputNoticeVerticalMargin = 8;
inline constexpr int kInputNoticeBottomDistance = 56;

// The notice's frame for a text of `textWidth` × `textHeight` on a screen whose work area is
// `workArea` (y down): centred horizontally, its bottom edge 56 above the work area's bottom.
platform::ScreenRect TLInputNoticeFrame(const platform::ScreenRect& workArea, int textWidth,
                                        int textHeight);

class TLInputNotice {
 public:
  explicit TLInputNotice(std::chrono::milliseconds duration = kInputNoticeDuration);
  ~TLInputNotice();  // hides the window
  TLInputNotice(const TLInputNotice&) = delete;
  TLInputNotice& operator=(const TLInputNotice&) = delete;

  // Shows `text` (UTF-8), replacing a message still on screen; it hides `duration` after this
  // call unless a newer message came.
  void showMessage(const std::string& text);

  bool visible() const;
  // The text on screen, or "" while hidden.
  std::string visibleText() const;
  // Where the window stands, while it is visible.
  std::optional<platform::ScreenRect> frame() const;

 private:
  struct Window;
  void hideIfLatest(std::uint64_t sequence);

  std::chrono::milliseconds duration_;
  std::unique_ptr<Window> notice_;  // made on the first message and reused
  std::uint64_t noticeSequence_ = 0;
  platform::Timer hideTimer_;  // the pending hide; it dies with the notice
};

}  // namespace tolvane::frontend

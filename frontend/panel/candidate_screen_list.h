#pragma once

// The screens a candidate window can be placed on, read from the desktop once and kept until it
// reports a change: of the monitors, of the screen's size or, on X11, of the work area
// (_NET_WORKAREA on the root window). Reading the work area is a round trip to the display
// server, which a key must not wait for. Main thread only.

#include <vector>

#include "frontend/panel/candidate_panel_window.h"

typedef struct _GdkScreen GdkScreen;

namespace tolvane::frontend {

class CandidateScreenList {
 public:
  explicit CandidateScreenList(GdkScreen* screen);
  ~CandidateScreenList();
  CandidateScreenList(const CandidateScreenList&) = delete;
  CandidateScreenList& operator=(const CandidateScreenList&) = delete;

  const std::vector<CandidateScreen>& screens();
  void forget() { known_ = false; }

 private:
  GdkScreen* screen_;
  std::vector<CandidateScreen> screens_;
  bool known_ = false;
  bool watchesWorkArea_ = false;
};

}  // namespace tolvane::frontend

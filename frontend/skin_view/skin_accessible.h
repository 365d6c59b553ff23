#pragma once

// One item of a skin-drawn candidate window for assistive technologies: an ATK object with a
// role (static text or push button), a name, screen extents from a frame provider and, for
// buttons, the action "press" that runs a press handler. The handlers decide whether the item
// still stands for what is on screen. Main thread only.

#include <functional>
#include <string>

#include "frontend/candidates/device_rect.h"

using AtkObject = struct _AtkObject;

namespace tolvane::frontend {

struct SkinAccessibleDescription {
  std::string name;  // UTF-8
  bool button = false;
  bool enabled = true;
  std::function<PointRect()> frame;  // screen points, y downward; empty rectangle: off screen
  std::function<bool()> press;       // buttons only
};

// A new object (one reference, the caller's) whose parent is `parent` (may be null).
AtkObject* TLNewSkinAccessible(SkinAccessibleDescription description, AtkObject* parent);

}  // namespace tolvane::frontend

#pragma once

namespace tolvane::journey {

// True while another X client holds the keyboard, as a pop-up menu does once it is open and
// takes the keys; false without a display.
bool KeyboardHeldByAnotherClient();

}  // namespace tolvane::journey

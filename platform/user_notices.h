#pragma once

// Word to the user about their own files that the program had to pass over (a damaged table set
// aside, a folder standing where a word list should be): each message goes to the system log at
// once and waits for the input controller to show it in the input notice. The caller tells of
// one finding once. Callable from any thread.

#include <string>
#include <string_view>
#include <vector>

namespace tolvane::platform {

void NoticeToUser(std::string_view message);

// The messages not shown yet, oldest first; none wait afterwards.
std::vector<std::string> TakeUserNotices();

}  // namespace tolvane::platform

#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace tolvane::catalog::testing {

std::string ReadText(const std::filesystem::path& file);
void WriteText(const std::filesystem::path& file, std::string_view text);
std::filesystem::path Utf8Path(std::string_view text);

// Runs `body` in a forked child and returns its wait status. The child ends with _exit(0)
// after `body` returns, or by whatever `body` does (a signal, _exit with another code).
int RunInChild(const std::function<void()>& body);

// Runs `body` in `count` forked children released together (they wait on one pipe until all
// are started) and returns their wait statuses.
std::vector<int> RunInChildrenAtOnce(int count, const std::function<void()>& body);

// A status of a child that `RunInChild` ended with `_exit(code)`.
bool ExitedWith(int status, int code);

}  // namespace tolvane::catalog::testing

#pragma once

// The settings window's catalogue: seven pages, the rows of pages 0 to 4, and the search over
// them. Pure data and functions; the view draws what these give.

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tolvane::settings_window {

inline constexpr std::size_t kPageCount = 7;
inline constexpr std::size_t kSentencePage = 4;
inline constexpr std::size_t kAboutPage = 5;
inline constexpr std::size_t kSupportPage = 6;

struct SettingsPage {
  std::string title;
  std::string icon;  // a freedesktop icon name
};

struct SettingsRow {
  std::string key;
  std::string title;
  std::string description;
};

const std::vector<SettingsPage>& SettingsPages();
const std::vector<SettingsRow>& PageRows(std::size_t page);
// The page of a row key; nothing for a key without a row.
std::optional<std::size_t> PageOfRow(std::string_view key);
// The page index of a title; nothing when no page has it.
std::optional<std::size_t> PageNamed(std::string_view title);

// Folds width and case and drops every white-space character, so that "Ｓｈｉｆｔ" finds "Shift".
std::string NormalizedSearchText(std::string_view text);

// Option key → option title, the fourth searchable text of a row.
using OptionTitles = std::map<std::string, std::string, std::less<>>;
OptionTitles OptionTitlesOfDefinitions();

// The rows of `page` that match `search`: all of them when the trimmed text is empty.
std::vector<SettingsRow> MatchingRows(std::size_t page, std::string_view search,
                                      const OptionTitles& titles);

// What the sidebar shows for a search: the pages listed, their match counts and which one is
// shown.
struct SidebarArrangement {
  std::vector<std::size_t> sections;
  std::vector<std::size_t> counts;
  bool showCounts = false;           // the search text is not empty
  std::optional<std::size_t> shown;  // sidebar position; nothing when no page matches
  std::size_t section = 0;           // the page shown (unchanged when nothing matches)
};
SidebarArrangement ArrangeSidebar(std::string_view search, bool sentenceModelAvailable,
                                  std::size_t section, const OptionTitles& titles);

// "%@ (%@)" with the page title and its count when counts are shown, else the title.
std::string SidebarTitle(const SidebarArrangement& arrangement, std::size_t position);

}  // namespace tolvane::settings_window

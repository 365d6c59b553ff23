/*
 * Describes the window's pages and rows as fixed tables and answers searches over them. A page is
 * identified by its index, which must mean the same in kRows, SettingsPages(), kPageCount and
 * kSentencePage. A search runs from ArrangeSidebar through MatchingRows for each page, comparing
 * folded text on both sides; the arrangement then maps sidebar positions back to page indexes.
 */
#include "settings_window/model/settings_pages.h"

#include "catalog/settings/input_option_definitions.h"
#include "platform/locale_text.h"

namespace tolvane::settings_window {
namespace {

// The outer position is the page index, so a page added or moved here needs the same change in
// SettingsPages(). The first string of a row is the key by which PageOfRow, the option titles and
// kSynonyms find it. The table is built during static initialisation, so initialisers of statics
// in other source files must not depend on it.
const std::vector<std::vector<SettingsRow>> kRows = {
    {
        {"defaultChinese", "默认中文", "启动后默认进入中文输入状态。"},
        {"englishPunctuation", "中文状态下使用英文标点", "中文模式下直接上屏英文标点。"},
    },
    {
        {"schema", "当前码表", "选择原生或 Rime 输入方案，或打开所有码表目录。"},
        {"charset", "检索字集", "选择常用字集或包含生僻字的全字集。"},
        {"maxCodeLength", "最大码长", "普通输入允许的最长编码。"},
        {"maxCodeAutoCommit", "最大码长无重自动上屏", "达到最大码长且只有一个候选时直接上屏。"},
        {"mixedInput", "中英文不限长混合输入", "连续输入中英文，最后一起上屏。"},
        {"clearOnNoCode", "空码自动清屏", "没有匹配候选时清除编码。"},
    },
    {
        {"ordinarySelectionKeys", "自定义选重键", "编辑各个候选的选重键，独立保存。"},
        {"shiftToggle", "Shift 切换中英文", "使用 Shift 切换中英文状态。"},
        {"shortcut.charset", "切换字集快捷键", "切换常用字集与全字集，默认 Ctrl+J。"},
        {"shortcut.recent", "切换最近码表快捷键", "切换最近使用的两个方案，默认 Ctrl+M。"},
        {"shortcut.addWord", "手动加词快捷键", "打开加词窗口，默认 Ctrl+=。"},
        {"reverseLookup", "反引号键拼音反查", "使用 ` 键通过拼音反查编码。"},
        {"pageKeys", "翻页键", "选择候选翻页按键。"},
        {"secondSemicolon", "分号次选", "按分号选择第二个候选。"},
        {"thirdQuote", "引号三选", "按引号选择第三个候选。"},
        {"enterClear", "回车清屏", "按回车清除普通编码。"},
        {"tabClear", "Tab 清屏", "按 Tab 清除普通编码。"},
        {"slashIsDunhao", "/ 输出顿号", "按斜杠输入顿号。"},
    },
    {
        {"fontSequence", "字体", "选择候选文字的主字体和回退字体，缺字时按顺序补字。"},
        {"fontSize", "字体大小", "调整候选窗字号。"},
        {"skin", "皮肤", "选择内置主题或目录中的 SSF 皮肤。"},
        {"layout", "候选布局", "选择编码与候选的排列方式。"},
        {"pageSize", "每页候选个数", "每页最多显示的候选数量。"},
        {"showCandidateIndex", "显示候选序号", "在候选文字旁显示选重序号。"},
        {"codeMask", "编码伪装", "替换显示的编码，留空使用原编码。"},
        {"showAnnotations", "显示注释", "显示候选的注释。"},
        {"showSplits", "显示拆分", "显示原生候选的拆分。"},
        {"annotationDelayMs", "注释与拆分显示延迟（毫秒）",
         "仅对已开启显示的项目生效，0 表示立即显示。"},
        {"candidateDelayMs", "延时显示候选（毫秒）", "等待指定时间后显示候选，0 表示立即显示。"},
    },
    {
        {"sentenceAutomatic", "自动启用整句模式", "使用整句方案时自动启用整句输入。"},
        {"sentenceAutoCommit", "整句自动提前上屏", "提前提交已经确定的句首。"},
        {"singleCodeSpace", "整句一码空格模式", "一简组句时在简码后加空格，用回车上屏。"},
        {"backspaceUnit", "回删单位", "按编码、整字或先编码后整字退格。"},
        {"sentenceNeural", "整句神经重排", "根据上下文调整整句候选顺序。"},
        {"sentenceAutoSelectMinimum", "自动选重最低码数", "达到指定码数才自动选重。"},
        {"sentenceOptimalLimit", "高频字仅使用最优码组句",
         "前多少个高频字仅用最优码组句，0 表示不限制。"},
        {"sentenceFullCodeWhitelist", "整句允许全码组句白名单", "允许名单内的字使用全码组句。"},
        {"sentenceLearning", "整句 Tab 自学习", "记住用 Tab 选中的结果。"},
        {"sentenceMinimumRetained", "保留最少编码数量", "提前上屏后保留的最少编码数。"},
    },
    {{"about", "关于", "产品、版本、提交、构建时间和项目主页。"}},
    {{"support", "赞赏支持", "赞赏 支持 鼓励 反馈 皮肤 资源 字体 下载 分享"}},
};

// Extra wording that search accepts but these tables do not show as a title. For example "启用字集"
// occurs in the synonym of "shortcut.charset", though neither that row's title nor its description
// contains it. A key that matches no row has no effect.
const std::map<std::string, std::string, std::less<>> kSynonyms = {
    {"annotationDelayMs", "延时展开注释和拆分(毫秒)"},
    {"fontSequence", "回退字体"},
    {"reverseLookup", "`键拼音反查"},
    {"shortcut.charset", "启用字集切换快捷键"},
};

// For "  a b " the first kept position is 2 and the last is 4, so 4 - 2 + 1 = 3 characters remain,
// "a b". The result is a view into the argument and lives no longer than its text.
std::string_view Trimmed(std::string_view text) {
  const char* spaces = " \t\n\r\f\v";
  const auto first = text.find_first_not_of(spaces);
  if (first == std::string_view::npos)
    return {};
  return text.substr(first, text.find_last_not_of(spaces) - first + 1);
}

// The spaces between the parts keep a word from matching across the end of one part and the start
// of the next. The definition's title is added because it may be worded differently from the
// row's.
std::string SearchText(const SettingsRow& row, const OptionTitles& titles) {
  std::string text = row.title + " " + row.description + " ";
  if (auto title = titles.find(row.key); title != titles.end())
    text += title->second;
  if (auto synonym = kSynonyms.find(row.key); synonym != kSynonyms.end())
    text += " " + synonym->second;
  return text;
}

}  // namespace

const std::vector<SettingsPage>& SettingsPages() {
  static const std::vector<SettingsPage> pages = {
      {"系统", "preferences-system"},  {"码表及输入行为", "accessories-dictionary"},
      {"按键", "input-keyboard"},      {"候选窗", "preferences-desktop-display"},
      {"整句", "format-justify-left"}, {"关于", "help-about"},
      {"赞赏支持", "emblem-favorite"},
  };
  return pages;
}

// An index past the table gives a shared empty list, so callers may loop over pages without a
// check of their own.
const std::vector<SettingsRow>& PageRows(std::size_t page) {
  static const std::vector<SettingsRow> none;
  return page < kRows.size() ? kRows[page] : none;
}

// Pages are tried in order, so a key listed on two pages would report the earlier one.
std::optional<std::size_t> PageOfRow(std::string_view key) {
  for (std::size_t page = 0; page < kRows.size(); ++page) {
    for (const auto& row : kRows[page]) {
      if (row.key == key)
        return page;
    }
  }
  return std::nullopt;
}

// The comparison is exact, with no folding or trimming. It reverses the title lookup RememberPage
// uses, which works only while the titles differ from each other.
std::optional<std::size_t> PageNamed(std::string_view title) {
  for (std::size_t page = 0; page < SettingsPages().size(); ++page) {
    if (SettingsPages()[page].title == title)
      return page;
  }
  return std::nullopt;
}

std::string NormalizedSearchText(std::string_view text) {
  return platform::SearchFolded(text);
}

OptionTitles OptionTitlesOfDefinitions() {
  OptionTitles titles;
  for (const auto& definition : catalog::TLInputOptionDefinitions())
    titles.emplace(definition.key, definition.title);
  return titles;
}

std::vector<SettingsRow> MatchingRows(std::size_t page, std::string_view search,
                                      const OptionTitles& titles) {
  const auto& rows = PageRows(page);
  // A search of nothing but white space keeps all rows of the page. The rows are returned as
  // copies, in table order.
  if (Trimmed(search).empty())
    return rows;
  const std::string query = NormalizedSearchText(Trimmed(search));
  std::vector<SettingsRow> matches;
  for (const auto& row : rows) {
    // The query is one substring, not a list of words: a search for two words finds a row only
    // where they stand together in that order with the same space between them.
    if (NormalizedSearchText(SearchText(row, titles)).find(query) != std::string::npos)
      matches.push_back(row);
  }
  return matches;
}

// A page without matches stays in the sidebar with a count of 0. The selection stays on the
// current page while that has a match and otherwise goes to the first page with one: with section
// 2 and matches on pages 1 and 3, page 1 is shown. With no match anywhere, shown is empty and
// section keeps the value passed in.
SidebarArrangement ArrangeSidebar(std::string_view search, bool sentenceModelAvailable,
                                  std::size_t section, const OptionTitles& titles) {
  SidebarArrangement arrangement;
  arrangement.section = section;
  arrangement.showCounts = !search.empty();
  std::optional<std::size_t> first, current;
  for (std::size_t page = 0; page < kPageCount; ++page) {
    if (page == kSentencePage && !sentenceModelAvailable)
      continue;
    const std::size_t count = MatchingRows(page, search, titles).size();
    // Both markers are positions in the sidebar, taken before the push below. They differ from
    // page indexes once a page is skipped: without page 4, page 5 stands at position 4.
    if (count > 0 && !first)
      first = arrangement.sections.size();
    if (count > 0 && page == section)
      current = arrangement.sections.size();
    arrangement.sections.push_back(page);
    arrangement.counts.push_back(count);
  }
  arrangement.shown = current ? current : first;
  if (arrangement.shown)
    arrangement.section = arrangement.sections[*arrangement.shown];
  return arrangement;
}

// Takes a sidebar position, not a page index; it must be below the size of sections, whose entries
// run parallel to counts. With counts shown, three matches on the keys page give "按键 (3)".
std::string SidebarTitle(const SidebarArrangement& arrangement, std::size_t position) {
  const std::string& title = SettingsPages()[arrangement.sections[position]].title;
  if (!arrangement.showCounts)
    return title;
  return title + " (" + std::to_string(arrangement.counts[position]) + ")";
}

}  // namespace tolvane::settings_window

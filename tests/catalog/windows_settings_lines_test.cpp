/*
 * Checks the import of Windows settings text into a draft document, and the export of shortcuts as
 * lines of the same kind. The text arrives as bytes, is decoded and split into keys and values,
 * and gives either a document or a failure with a message, the invalid keys and the ignored ones.
 * One bad value refuses the whole text, so settings are not half applied. Fonts, skins, shortcuts
 * and schemas come in through the request or extra arguments, which lets the tests supply small
 * substitutes for them.
 */
#include "catalog/settings/windows_settings_lines.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "catalog/settings/input_option_definitions.h"

namespace tolvane::catalog {
namespace {

using json = nlohmann::json;

std::span<const std::byte> Bytes(std::string_view text) {
  return std::as_bytes(std::span(text.data(), text.size()));
}

WindowsImport Import(std::string_view text, const WindowsImportRequest& request = {}) {
  return TLImportWindowsSettingsWithFonts(Bytes(text), request);
}

TEST(WindowsSettingsLines, MappingNamesEveryOptionOnce) {
  std::vector<WindowsOptionLine> mapping = TLWindowsInputMapping();
  EXPECT_EQ(mapping.size(), 30u);
  std::vector<std::string> options;
  for (const WindowsOptionLine& line : mapping)
    options.insert(options.end(), line.optionKeys.begin(), line.optionKeys.end());
  // There is one option more than there are lines, because 检索字集 sets both sentenceCharacterSet and
  // ordinaryCharacterSet.
  EXPECT_EQ(options.size(), 31u);
  std::vector<InputOptionDefinition> definitions = TLInputOptionDefinitions();
  for (const std::string& key : options) {
    EXPECT_EQ(std::count(options.begin(), options.end(), key), 1) << key;
    EXPECT_TRUE(std::any_of(definitions.begin(), definitions.end(), [&](const auto& definition) {
      return definition.key == key;
    })) << key;
  }
}

TEST(WindowsSettingsLines, ReadsValues) {
  struct Case {
    std::string text;
    const char* key;
    json value;
  };
  // A key ends at a tab, a space or a comma, and blanks around key and value are dropped. One line
  // may set several options: 候选布局 5 hides the candidates, shows the code and clears vertical, and
  // a theme also empties skin. When a key repeats the last line wins, so 4 then 5 gives 5.
  const Case cases[] = {
      {"每页候选个数\t5 ", "pageSize", 5},
      {"  每页候选个数,7", "pageSize", 7},
      {"最大码长 +6", "maxCodeLength", 6},
      {"SHIFT切换中英文\t否", "shiftToggle", false},
      {"tab清屏\toff", "tabClear", false},
      {"回删单位\t整字", "backspaceUnit", "整字"},
      {"编码伪装\t", "codeMask", ""},
      {"检索字集\t全字集", "sentenceCharacterSet", "全字集"},
      {"检索字集\t全字集", "ordinaryCharacterSet", "全字集"},
      {"候选布局\t5", "hideCandidates", true},
      {"候选布局\t5", "showCode", true},
      {"候选布局\t5", "vertical", false},
      {"候选布局\t4", "vertical", true},
      {"候选布局\t4", "showCode", false},
      {"字体大小\t3", "fontSize", 3.0},
      {"字体大小\t200", "fontSize", 200.0},
      {"字体大小\t12.5", "fontSize", 12.5},
      {"主题\t纸", "builtinTheme", "纸"},
      {"主题\t纸", "skin", ""},
      {"显示注释\ttrue", "showAnnotations", true},
      {"显示候选序号\t0", "showCandidateIndex", false},
      {"最大码长\t4\n最大码长\t5", "maxCodeLength", 5},
  };
  for (const Case& c : cases) {
    WindowsImport result = Import(c.text);
    ASSERT_TRUE(result.document) << c.text << ": " << result.error.message;
    // A missing key reads as null, so it fails this comparison instead of throwing.
    EXPECT_EQ(result.document->value(c.key, json()), c.value) << c.text;
  }
}

TEST(WindowsSettingsLines, OneBadValueRefusesTheWholeTextAndNamesEveryBadLine) {
  struct Case {
    std::string line;
    const char* message;
  };
  const Case cases[] = {
      {"候选布局\t6", "候选布局必须为 1–5。"},
      {"候选布局\t12", "候选布局必须为 1–5。"},
      {"字体大小\t2.5", "字体大小必须为 3–200。"},
      {"字体大小\t201", "字体大小必须为 3–200。"},
      {"字体大小\tnan", "字体大小必须为 3–200。"},
      {"主题\t黑", "不认识该 Windows 内置主题。"},
      {"皮肤来源\tweb", "皮肤来源必须为 ssf 或 builtin。"},
      {"皮肤来源\tbuiltin", "内置来源缺少主题名称。"},
      {"皮肤来源\tssf", "SSF 来源缺少皮肤文件名。"},
      {"显示注释\t也许", "显示注释 的开关值无效。"},
      {"每页候选个数\t5.0", "每页候选个数 的值不在 Mac 支持范围内，未导入任何项目。"},
      {"最大码长\t100", "最大码长 的值不在 Mac 支持范围内，未导入任何项目。"},
      {"回删单位\t字", "回删单位 的值不在 Mac 支持范围内，未导入任何项目。"},
  };
  for (const Case& c : cases) {
    // The bad line sits between a good one and an unknown one. The good value must not survive the
    // failure, and the unknown key must not count as invalid, so invalidKeys stays at one.
    WindowsImport result = Import("每页候选个数\t7\n" + c.line + "\n未知\t1\n");
    EXPECT_FALSE(result.document) << c.line;
    EXPECT_EQ(result.failure, WindowsImportFailure::InvalidValue) << c.line;
    EXPECT_EQ(result.error.message, c.message);
    EXPECT_EQ(result.error.domain, kAppearanceImportErrorDomain);
    EXPECT_EQ(result.invalidKeys.size(), 1u) << c.line;
  }
  WindowsImport two = Import("最大码长\t100\n回车清屏\t也许\n每页候选个数\t7\n");
  EXPECT_EQ(two.invalidKeys, (std::vector<std::string>{"最大码长", "回车清屏"}));
}

TEST(WindowsSettingsLines, UnreadableTexts) {
  std::u16string line = u"每页候选个数\t9";
  std::string utf16le = "\xFF\xFE";
  // Each unit is written low byte first to match the FF FE mark: 9 (U+0039) becomes the bytes 39
  // 00.
  for (char16_t unit : line) {
    utf16le += static_cast<char>(unit & 0xFF);
    utf16le += static_cast<char>(unit >> 8);
  }
  EXPECT_EQ(Import(utf16le).document->value("pageSize", 0), 9);
  EXPECT_EQ(Import("\xEF\xBB\xBF每页候选个数\t8").document->value("pageSize", 0), 8);

  struct Case {
    std::string data;
    const char* message;
  };
  // FF FE 41 fails because half a UTF-16 unit follows the mark. The last case passes its length,
  // 18 bytes of key plus tab, digit and zero byte, since a string built from the bare literal
  // would stop before the zero.
  const Case cases[] = {
      {"", "配置为空或超过 1 MiB。"},
      {std::string(kWindowsSettingsLimit + 1, '#'), "配置为空或超过 1 MiB。"},
      {"每页候选个数\t\xC3", "配置必须为 UTF-8 或带 BOM 的 UTF-16。"},
      {"\xFF\xFE\x41", "配置必须为 UTF-8 或带 BOM 的 UTF-16。"},
      {std::string("每页候选个数\t5\0", 21), "配置包含无效的空字符。"},
  };
  for (const Case& c : cases) {
    WindowsImport result = Import(c.data);
    EXPECT_EQ(result.failure, WindowsImportFailure::Unreadable);
    EXPECT_EQ(result.error.message, c.message);
  }
  std::string line9 = "\n每页候选个数\t5";
  // The padding is one long comment line that brings the text to exactly the limit, which is still
  // accepted; the case above with one byte more is refused.
  std::string full = std::string(kWindowsSettingsLimit - line9.size(), '#') + line9;
  ASSERT_EQ(full.size(), kWindowsSettingsLimit);
  EXPECT_EQ(Import(full).failure, WindowsImportFailure::None);
}

TEST(WindowsSettingsLines, TextWithoutVocabularyListsEveryKeyAsIgnored) {
  // Only lines with a key and a separator are reported as ignored, so the comment and noseparator
  // leave no trace. Keys come back sorted and with ASCII letters in capitals, not as they stood in
  // the text.
  WindowsImport result = Import("# comment\nzeta 1\n未知键\t2\nalpha,3\nnoseparator\n");
  EXPECT_EQ(result.failure, WindowsImportFailure::NothingImportable);
  EXPECT_EQ(result.error.message, "未找到可导入的外观或输入规则。");
  EXPECT_EQ(result.ignoredKeys, (std::vector<std::string>{"ALPHA", "ZETA", "未知键"}));
  // The appearance import does not take input rules, so a line that the full import accepts is
  // listed as ignored here.
  WindowsImport appearance = TLImportWindowsAppearance(Bytes("每页候选个数\t5"), {});
  EXPECT_EQ(appearance.error.message, "未找到可导入的外观配置。");
  EXPECT_EQ(appearance.ignoredKeys, std::vector<std::string>{"每页候选个数"});
}

TEST(WindowsSettingsLines, SkinLines) {
  std::vector<std::string> skins = {"Blue.ssf", "@user/Mine/dark.ssf"};
  struct Case {
    std::string text;
    const char* skin;  // null: refused
  };
  // A file name matches without regard to case and comes back in the installed spelling, and a
  // backslash path finds its @user/ entry. The path mine/dark.ssf differs from the installed one
  // only in the case of its folder and is still refused.
  const Case cases[] = {
      {"皮肤来源\tssf\nSSF皮肤\tblue.SSF", "Blue.ssf"},
      {"皮肤来源\tssf\nSSF皮肤\tMine\\dark.ssf", "@user/Mine/dark.ssf"},
      {"皮肤来源\tssf\nSSF皮肤\tmine/dark.ssf", nullptr},
      {"皮肤来源\tbuiltin\n主题\t粉", ""},
  };
  for (const Case& c : cases) {
    WindowsImportRequest request;
    request.skinNames = skins;
    WindowsImport result = Import(c.text, request);
    if (!c.skin) {
      EXPECT_EQ(result.error.message,
                "本机没有皮肤“mine/dark.ssf”。请先导入对应 SSF，再导入配置。");
      continue;
    }
    ASSERT_TRUE(result.document) << c.text << result.error.message;
    EXPECT_EQ((*result.document)["skin"], c.skin);
    EXPECT_TRUE(result.ignoredKeys.empty());
  }
}

TEST(WindowsSettingsLines, GesturesBecomeBindings) {
  struct Case {
    const char* gesture;
    std::int64_t code;
    std::uint64_t flags;
    const char* label;
  };
  // Keys come as VK_ names or as hexadecimal Windows codes: 0x60 becomes key 82 with the label 小键盘
  // 0. The label is made for the Mac key, so VK_OEM_PLUS shows as =.
  const Case cases[] = {
      {"Ctrl+VK_J", 38, kControlFlag, "J"},
      {"Ctrl+Alt+Shift+VK_SPACE", 49, kControlFlag | kOptionFlag | kShiftFlag, "Space"},
      {"Alt+VK_OEM_PLUS", 24, kOptionFlag, "="},
      {"Ctrl+VK_F1", 122, kControlFlag, "F1"},
      {"Ctrl+VK_F24", 131, kControlFlag, "F24"},
      {"Ctrl+0x60", 82, kControlFlag, "小键盘 0"},
      {"Ctrl+0x6E", 65, kControlFlag, "小键盘 ."},
      {"Ctrl+VK_0", 29, kControlFlag, "0"},
  };
  for (const Case& c : cases) {
    std::optional<ShortcutBinding> binding = TLWindowsShortcutBinding(c.gesture, true);
    ASSERT_TRUE(binding) << c.gesture;
    EXPECT_EQ(*binding, (ShortcutBinding{true, c.code, c.flags, c.label})) << c.gesture;
  }
  // Shift alone is not enough of a modifier, and Win refuses a gesture even beside Ctrl.
  for (const char* refused : {"Win+Ctrl+VK_J", "Shift+VK_J", "VK_J", "Ctrl+0x6C", "Ctrl+0x07"})
    EXPECT_FALSE(TLWindowsShortcutBinding(refused, true)) << refused;
}

TEST(WindowsSettingsLines, ShortcutLinesApplyOverTheGivenShortcuts) {
  // Gesture and switch stand on separate lines and together make one binding: Ctrl+Alt+VK_R gives
  // key 15 with Control and Option, and 是 enables it. The 否 for language changes nothing, since
  // that binding is off by default.
  WindowsImport result = TLImportWindowsSettingsWithShortcuts(
      Bytes("Ctrl+空格切换中英文\t否\n切换最近码表快捷键\tCtrl+Alt+VK_R\nCtrl+m切换最近码表\t是\n"),
      {}, TLDefaultShortcuts());
  ASSERT_TRUE(result.document) << result.error.message;
  json shortcuts = (*result.document)["shortcuts"];
  EXPECT_EQ(shortcuts["language"], TLDefaultShortcuts()["language"]);
  EXPECT_EQ(shortcuts["recent"],
            (ShortcutBinding{true, 15, kControlFlag | kOptionFlag, "R"}).ToJson());
  EXPECT_TRUE(result.ignoredKeys.empty());

  struct Case {
    std::string text;
    const char* message;
  };
  // The bindings already in the draft take part in the check. A gesture that maps to a Mac key can
  // still refuse the import, because another action holds it or because it is reserved, as
  // Ctrl+VK_1 is.
  const Case cases[] = {
      {"启用字集切换快捷键\t也许", "启用字集切换快捷键 的启用值无效。"},
      {"切换字集快捷键\tWin+Ctrl+VK_J",
       "Win+Ctrl+VK_J 无法等价映射到 Mac 快捷键，请在快捷键编辑器重新录制。"},
      {"切换字集快捷键\tShift+VK_J",
       "Shift+VK_J 无法等价映射到 Mac 快捷键，请在快捷键编辑器重新录制。"},
      {"切换字集快捷键\tCtrl+Shift+VK_J",
       "导入的快捷键与草稿已有快捷键重复，或占用 Control/Option+1–9 候选调整键；未导入任何项目。"},
      {"Ctrl+等号手动加词\t是\n手动加词快捷键\tCtrl+VK_1",
       "导入的快捷键与草稿已有快捷键重复，或占用 Control/Option+1–9 候选调整键；未导入任何项目。"},
  };
  for (const Case& c : cases) {
    WindowsImport refused =
        TLImportWindowsSettingsWithShortcuts(Bytes(c.text), {}, TLDefaultShortcuts());
    EXPECT_EQ(refused.failure, WindowsImportFailure::InvalidValue) << c.text;
    EXPECT_EQ(refused.error.message, c.message);
    EXPECT_EQ(refused.error.domain, kAppearanceImportErrorDomain);
    EXPECT_FALSE(refused.invalidKeys.empty());
  }
}

TEST(WindowsSettingsLines, ShortcutsWrittenAsLinesReadBack) {
  json shortcuts = TLDefaultShortcuts();
  shortcuts["recent"] = ShortcutBinding{true, 82, kControlFlag | kOptionFlag, "小键盘 0"}.ToJson();
  shortcuts["addWord"] = ShortcutBinding{true, 122, kOptionFlag | kShiftFlag, "F1"}.ToJson();
  shortcuts["charset"] = ShortcutBinding{true, 38, kControlFlag | kCommandFlag, "J"}.ToJson();
  std::set<std::string> managed;
  std::map<std::string, std::string> lines = TLWindowsShortcutLines(shortcuts, managed);
  EXPECT_EQ(lines["切换最近码表快捷键"], "Ctrl+Alt+0x60");
  EXPECT_EQ(lines["Ctrl+m切换最近码表"], "是");
  EXPECT_EQ(lines["手动加词快捷键"], "Alt+Shift+VK_F1");
  EXPECT_EQ(lines["Ctrl+空格切换中英文"], "否");
  // A Command binding has no Windows form; its keys are still managed, so old lines go.
  EXPECT_FALSE(lines.contains("切换字集快捷键"));
  EXPECT_TRUE(managed.contains("切换字集快捷键"));
  EXPECT_TRUE(managed.contains("CTRL+M切换最近码表"));

  std::string text;
  // The map orders the lines by key, so the switch Ctrl+m切换最近码表 comes before the gesture
  // 切换最近码表快捷键, the reverse of their order in the test above. The import has to accept both orders.
  for (const auto& [key, value] : lines)
    text += key + "\t" + value + "\n";
  WindowsImport result = TLImportWindowsSettingsWithShortcuts(Bytes(text), {}, shortcuts);
  ASSERT_TRUE(result.document) << result.error.message;
  EXPECT_EQ((*result.document)["shortcuts"]["recent"], shortcuts["recent"]);
  EXPECT_EQ((*result.document)["shortcuts"]["addWord"], shortcuts["addWord"]);
}

TEST(WindowsSettingsLines, LanguageOffControlSpaceWritesNoLine) {
  json shortcuts = TLDefaultShortcuts();
  // The Windows line for language can only switch Ctrl+Space on or off, so a binding on
  // Option+Space cannot be expressed by it.
  shortcuts["language"] = ShortcutBinding{true, 49, kOptionFlag, "Space"}.ToJson();
  std::set<std::string> managed;
  std::map<std::string, std::string> lines = TLWindowsShortcutLines(shortcuts, managed);
  EXPECT_FALSE(lines.contains("Ctrl+空格切换中英文"));
  EXPECT_TRUE(managed.contains("CTRL+空格切换中英文"));
}

// Stored names for tests: "@sys/" + the Windows name; "Missing" resolves to nothing.
WindowsImportRequest FontRequest(json sequence) {
  WindowsImportRequest request;
  request.fontSequence = std::move(sequence);
  request.fontResolver = [](const std::string& name) -> std::optional<std::string> {
    if (name == "Missing")
      return std::nullopt;
    return "@sys/" + name;
  };
  // Keeps the size bounds of a stored sequence, 1 to 33 entries, so an empty array serves as a
  // broken draft.
  request.fontRules.validSequence = [](const json& value) {
    return value.is_array() && !value.empty() && value.size() <= 33;
  };
  // Splits without handling escapes, and drops empty names and the primary but keeps repeats.
  // A|Song|B|A with primary Song gives A, B, A, so the single A expected in the font test depends
  // on the import removing repeats itself.
  request.fontRules.parseFallbacks = [](std::string_view list, std::string_view primary) {
    std::vector<std::string> names;
    std::size_t start = 0;
    while (start <= list.size()) {
      // After the last bar find returns npos; the minimum turns that into the end of the list, so
      // the last name is taken and start then moves past the end.
      std::size_t bar = std::min(list.find('|', start), list.size());
      std::string name(list.substr(start, bar - start));
      if (!name.empty() && name != primary)
        names.push_back(name);
      start = bar + 1;
    }
    return names;
  };
  return request;
}

TEST(WindowsSettingsLines, FontLines) {
  json given = {"#LXGWWenKaiGBScreen", "@sys/Old"};
  struct Case {
    std::string text;
    json sequence;  // null: refused
  };
  // Each line replaces its own part: 字体 changes the first entry and keeps the old fallbacks, 回退字体
  // does the opposite. A fallback that does not resolve refuses the import instead of being left
  // out.
  const Case cases[] = {
      {"字体\tSong", {"@sys/Song", "@sys/Old"}},
      {"字体\tSong\n回退字体\tA|Song|B|A", {"@sys/Song", "@sys/A", "@sys/B"}},
      {"回退字体\tA", {"#LXGWWenKaiGBScreen", "@sys/A"}},
      {"字体\tMissing", nullptr},
      {"字体\tSong\n回退字体\tMissing", nullptr},
  };
  for (const Case& c : cases) {
    WindowsImport result = Import(c.text, FontRequest(given));
    if (c.sequence.is_null()) {
      EXPECT_EQ(result.failure, WindowsImportFailure::InvalidValue) << c.text;
      EXPECT_EQ(result.error.domain, kAppearanceImportErrorDomain);
      continue;
    }
    ASSERT_TRUE(result.document) << c.text << result.error.message;
    EXPECT_EQ((*result.document)["fontSequence"], c.sequence) << c.text;
  }
  WindowsImport broken = Import("字体\tSong", FontRequest(json::array()));
  EXPECT_EQ(broken.error.message, "当前字体草稿无效，请先在字体编辑器修正。");
  // The literal is split because a hexadecimal escape takes every hex digit after it: "\x01B"
  // would be the single character 0x1B, not 0x01 followed by B.
  WindowsImport control = Import(
      "字体\tA\x01"
      "B",
      FontRequest(given));
  EXPECT_EQ(control.error.message, "Windows 主字体名称无效。");
}

// Rime · 拼音 is reached through the resolver by its id luna_pinyin; the other three names are
// native schemas, so native:Rime · 拼音 finds nothing.
WindowsImport ForSchemas(std::string_view text) {
  const std::vector<std::string> names = {"桐码字词", "五笔86", "Abc", "Rime · 拼音"};
  return TLImportWindowsSettingsForSchemas(Bytes(text), {}, TLDefaultShortcuts(), names,
                                           [](std::string_view id) -> std::optional<std::string> {
                                             if (id == "luna_pinyin")
                                               return "Rime · 拼音";
                                             return std::nullopt;
                                           });
}

TEST(WindowsSettingsLines, SchemaLinesAndSelectionRecords) {
  struct Case {
    std::string text;
    json schema;          // null: not set
    json previous;        // null: not set
    const char* message;  // null: imports
  };
  // A text that opens with a brace, even after a blank, is read as a selection record instead of
  // lines. In a record, a recent schema equal to the current one gives an empty previousSchema and
  // an absent one leaves it unset, while a pair line without another name falls back to the next
  // native schema. Names in a pair match without regard to case, so abc gives Abc.
  const Case cases[] = {
      {"当前码表\t五笔86", "五笔86", nullptr, nullptr},
      {"当前码表\tnative:五笔86\n最近码表对\t五笔86|abc", "五笔86", "Abc", nullptr},
      // No other named native: the one after the current in name order (Abc, 五笔86, 桐码字词).
      {"最近码表对\t桐码字词|桐码字词", nullptr, "Abc", nullptr},
      {"当前码表\t五笔86\n最近码表对\t", "五笔86", "桐码字词", nullptr},
      {"当前码表\trime:luna_pinyin", "Rime · 拼音", nullptr, nullptr},
      {"当前码表\t仓颉", nullptr, nullptr,
       "当前码表无法匹配 Mac 已有方案，请先准备对应方案；未导入任何项目。"},
      {"当前码表\tnative:Rime · 拼音", nullptr, nullptr,
       "当前码表无法匹配 Mac 已有方案，请先准备对应方案；未导入任何项目。"},
      {"当前码表\trime:luna_pinyin\n最近码表对\tAbc", nullptr, nullptr,
       "旧版最近码表对仅适用于原生码表；请使用 selection.json 迁移跨引擎历史。"},
      {R"( {"schema": "native:Abc", "recent": "rime:luna_pinyin", "z": 1, "a": 2})", "Abc",
       "Rime · 拼音", nullptr},
      {R"({"schema": "native:Abc", "recent": "native:Abc"})", "Abc", "", nullptr},
      {R"({"schema": "native:Abc"})", "Abc", nullptr, nullptr},
      {R"({"schema": "native:Abc", "recent": 5})", nullptr, nullptr,
       "recent 必须为方案身份字符串，或空字符串。"},
      {R"({"schema": "native:Abc", "recent": "native:X"})", nullptr, nullptr,
       "最近方案无法匹配 Mac 已有方案；草稿未改变。"},
      {R"({"schema": "rime:unknown"})", nullptr, nullptr,
       "selection.json 中的方案身份无效或 Mac 尚未提供该方案；草稿未改变。"},
      {"{broken", nullptr, nullptr, "selection.json 格式无效。"},
  };
  for (const Case& c : cases) {
    WindowsImport result = ForSchemas(c.text);
    if (c.message) {
      EXPECT_FALSE(result.document) << c.text;
      EXPECT_EQ(result.error.message, c.message) << c.text;
      continue;
    }
    ASSERT_TRUE(result.document) << c.text << ": " << result.error.message;
    EXPECT_EQ(result.document->value("schema", json()), c.schema) << c.text;
    EXPECT_EQ(result.document->value("previousSchema", json()), c.previous) << c.text;
  }
  // Index 8 is the record with the extra keys z and a, so a case inserted before it would shift
  // this check. Record keys keep their lower case, unlike line keys.
  EXPECT_EQ(ForSchemas(cases[8].text).ignoredKeys, (std::vector<std::string>{"a", "z"}));
  // Without schema names a JSON text is just a line without a separator.
  EXPECT_EQ(TLImportWindowsSettings(Bytes(R"({"schema":"native:Abc"})"), {}).failure,
            WindowsImportFailure::NothingImportable);
}

// The key runs to the first separator and gets its ASCII letters in capitals: "a,b c" ends at the
// comma and gives A. Comments, blank lines and lines without a separator have no key.
TEST(WindowsSettingsLines, LineKeys) {
  EXPECT_EQ(TLWindowsLineKey("  tab清屏\t是"), "TAB清屏");
  EXPECT_EQ(TLWindowsLineKey("a,b c"), "A");
  EXPECT_FALSE(TLWindowsLineKey("#x y"));
  EXPECT_FALSE(TLWindowsLineKey("   "));
  EXPECT_FALSE(TLWindowsLineKey("novalue"));
}

}  // namespace
}  // namespace tolvane::catalog

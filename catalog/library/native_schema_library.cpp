/*
 * Answers which names and files make a native schema and where its folder lies. Name tests build
 * on each other: isLearningFile feeds SourceName, which feeds both the change stamps and the
 * narrower TLTableSourceName. Folder questions go through VisibleEntries, whose sorted listing
 * gives discovery and stamps a stable order. An optional without a value means that a name was
 * refused or something could not be read, which differs from an empty result.
 */
#include "catalog/library/native_schema_library.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cinttypes>
#include <cstdio>
#include <system_error>

#include "catalog/settings/catalog_text.h"
#include "platform/file_stamp.h"
#include "platform/text/utf8.h"

namespace tolvane {
namespace {

// Units outside a-z pass unchanged, so the Chinese prefixes below compare exactly.
char16_t AsciiUpper(char16_t unit) {
  return unit >= u'a' && unit <= u'z' ? static_cast<char16_t>(unit - u'a' + u'A') : unit;
}

bool StartsWithIgnoringAsciiCase(std::u16string_view text, std::u16string_view prefix) {
  // Checked first so that the loop cannot index past the end of `text`.
  if (text.size() < prefix.size())
    return false;
  for (std::size_t i = 0; i < prefix.size(); ++i)
    if (AsciiUpper(text[i]) != AsciiUpper(prefix[i]))
      return false;
  return true;
}

}  // namespace

bool isLearningFile(std::u16string_view name) {
  static constexpr std::array<std::u16string_view, 5> kPrefixes = {
      u"自学习", u"用户调整", u".varnel-user", u".varnel-learning", u".tolvane-learning"};
  return std::any_of(kPrefixes.begin(), kPrefixes.end(), [&](std::u16string_view prefix) {
    return StartsWithIgnoringAsciiCase(name, prefix);
  });
}

}  // namespace tolvane

namespace tolvane::catalog {
namespace {

namespace fs = std::filesystem;

// Going through char8_t makes fs::path take the bytes as UTF-8 whatever the platform's narrow
// encoding.
fs::path Utf8Path(std::string_view text) {
  return fs::path(std::u8string(text.begin(), text.end()));
}

std::string Utf8Name(const fs::path& path) {
  std::u8string name = path.filename().u8string();
  return std::string(name.begin(), name.end());
}

// Bytes of multi-byte UTF-8 characters are 0x80 or above, so they are left alone and the result
// stays valid UTF-8 of the same length.
std::string AsciiUpper(std::string_view text) {
  std::string upper(text);
  for (char& c : upper)
    if (c >= 'a' && c <= 'z')
      c = static_cast<char>(c - 'a' + 'A');
  return upper;
}

// Takes UTF-16 units, not bytes: 0x80 to 0x9F also occur inside ordinary UTF-8 characters, as in
// "码" (E7 A0 81).
bool IsControl(char16_t unit) {
  return unit < 0x20 || (unit >= 0x7F && unit <= 0x9F);
}

// stat follows links, so a link to a regular file counts as one here.
bool IsRegularFile(const fs::path& path) {
  struct stat status {};
  return ::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

// Visible entries of a folder in plain name order; nothing when it cannot be listed.
std::optional<std::vector<fs::path>> VisibleEntries(const fs::path& folder) {
  std::error_code code;
  fs::directory_iterator entries(folder, code);
  if (code)
    return std::nullopt;
  std::vector<fs::path> visible;
  for (auto entry = entries; entry != fs::directory_iterator(); entry.increment(code)) {
    if (code)
      return std::nullopt;
    if (!Utf8Name(entry->path()).starts_with("."))
      visible.push_back(entry->path());
  }
  // An iterator that fails to advance becomes the end iterator, so the loop can stop without its
  // own test seeing the error.
  if (code)
    return std::nullopt;
  // Directory order is unspecified; without the sort an unchanged folder could give a different
  // stamp. The order is by bytes, so "B" comes before "a".
  std::sort(visible.begin(), visible.end(),
            [](const fs::path& a, const fs::path& b) { return Utf8Name(a) < Utf8Name(b); });
  return visible;
}

// A table source by name alone: ".txt" or ".dict.yaml", not a learning or user file.
bool SourceName(const std::string& name) {
  std::string upper = AsciiUpper(name);
  return (upper.ends_with(".TXT") || upper.ends_with(".DICT.YAML")) && !isLearningFile(U16(name));
}

// Joins one record per source, such as "6:五笔.txt:<stamp>;", where 6 is the name's length in UTF-16
// units and marks where the name ends even if it holds ":" or ";". It uses SourceName, so a change
// to "构词.txt" alters the stamp although that file is no table source. A folder without sources
// gives an empty stamp.
std::optional<std::string> Stamp(const fs::path& folder) {
  std::optional<std::vector<fs::path>> entries = VisibleEntries(folder);
  if (!entries)
    return std::nullopt;
  std::string stamp;
  for (const fs::path& entry : *entries) {
    std::string name = Utf8Name(entry);
    if (!SourceName(name))
      continue;
    struct stat status {};
    // A file that vanished after the listing fails the whole stamp instead of passing as a shorter
    // folder.
    if (::stat(entry.c_str(), &status) != 0)
      return std::nullopt;
    if (!S_ISREG(status.st_mode))
      continue;
    stamp += std::to_string(platform::Utf16LengthOfUtf8(name)) + ":" + name + ":" +
             platform::FileStatusStamp(status) + ";";
  }
  return stamp;
}

}  // namespace

const std::vector<std::string>& TLBuiltinNativeSchemas() {
  // Never destroyed: a schema still loading in the background may read it while the process
  // exits.
  static const auto* kNames = new std::vector<std::string>{
      "桐码单字", "桐码字词", "五笔86", "桐字-繁体优先", "桐整句", "五笔86整句"};
  return *kNames;
}

bool TLValidNativeSchemaName(std::string_view name) {
  // The name becomes one component of a path, so separators are refused, and the leading dot rules
  // out ".", ".." and the staging folders of an import. The limit counts bytes: 80 Chinese
  // characters of three bytes each just fit.
  if (name.empty() || name.size() > 240 || AsciiUpper(name) == "RIME" || name.starts_with(".") ||
      name.starts_with("Rime · ") || name.find_first_of("/\\:") != std::string_view::npos)
    return false;
  std::u16string units = U16(name);
  return std::none_of(units.begin(), units.end(), IsControl);
}

fs::path TLNativeSchemaLibrary(const fs::path& settingsFile) {
  return settingsFile.parent_path() / Utf8Path("码表");
}

std::optional<fs::path> TLNativeSchemaDirectory(const fs::path& tables,
                                                const fs::path& settingsFile,
                                                std::string_view name) {
  if (!TLValidNativeSchemaName(name))
    return std::nullopt;
  fs::path library = TLNativeSchemaLibrary(settingsFile) / Utf8Path(name);
  const std::vector<std::string>& builtin = TLBuiltinNativeSchemas();
  // A user schema's path is returned without a look at the disk, so the caller must check that the
  // folder exists.
  if (std::find(builtin.begin(), builtin.end(), name) == builtin.end())
    return library;
  std::error_code code;
  if (fs::is_directory(fs::symlink_status(library, code)) && TLNativeSchemaHasSource(library))
    return library;
  return tables / Utf8Path(name);
}

bool TLTableSourceName(const std::string& name) {
  const std::string upper = AsciiUpper(name);
  // AsciiUpper changes only the extension of these two names, hence the mixed spelling. They are
  // companion files and cannot make a folder a schema by themselves.
  return SourceName(name) && upper != "构词.TXT" && upper != "补充语料.TXT";
}

bool TLNativeSchemaHasSource(const fs::path& folder) {
  std::optional<std::vector<fs::path>> entries = VisibleEntries(folder);
  if (!entries)
    return false;
  return std::any_of(entries->begin(), entries->end(), [](const fs::path& entry) {
    return TLTableSourceName(Utf8Name(entry)) && IsRegularFile(entry);
  });
}

std::optional<std::vector<std::string>> TLDiscoverNativeSchemas(const fs::path& settingsFile) {
  fs::path library = TLNativeSchemaLibrary(settingsFile);
  std::error_code code;
  // A library that does not exist yet is an empty list, not a failure.
  if (!fs::exists(fs::symlink_status(library, code)))
    return std::vector<std::string>();
  std::optional<std::vector<fs::path>> entries = VisibleEntries(library);
  if (!entries)
    return std::nullopt;
  std::vector<std::string> names;
  for (const fs::path& entry : *entries) {
    std::string name = Utf8Name(entry);
    // symlink_status keeps linked folders out. A folder that cannot be listed has no source for
    // this test and is left out without failing the others.
    if (TLValidNativeSchemaName(name) && fs::is_directory(fs::symlink_status(entry, code)) &&
        TLNativeSchemaHasSource(entry))
      names.push_back(name);
  }
  return names;
}

// All or nothing: one unreadable folder discards the whole map. Only the library is searched, so a
// built-in name without a folder there also gives nothing.
std::optional<std::map<std::string, std::string>> TLNativeSchemaStamps(
    const fs::path& settingsFile, const std::vector<std::string>& names) {
  std::map<std::string, std::string> stamps;
  for (const std::string& name : names) {
    std::optional<std::string> stamp = Stamp(TLNativeSchemaLibrary(settingsFile) / Utf8Path(name));
    if (!stamp)
      return std::nullopt;
    stamps[name] = *stamp;
  }
  return stamps;
}

std::vector<std::string> TLOrderedNativeSchemas(const fs::path& tables,
                                                const fs::path& settingsFile,
                                                const std::vector<std::string>& discovered) {
  std::error_code code;
  // When both paths lead to one folder there is no separate bundle behind the built-in names, so
  // they need to have been discovered.
  bool same = fs::weakly_canonical(tables, code) ==
              fs::weakly_canonical(TLNativeSchemaLibrary(settingsFile), code);
  auto found = [&](const std::string& name) {
    return std::find(discovered.begin(), discovered.end(), name) != discovered.end();
  };
  std::vector<std::string> ordered;
  // Keeps the first position of a name. With "五笔86" and "我的" discovered and a separate bundle, the
  // result is the six built-in names and then "我的"; with one shared folder it is just those two.
  auto append = [&](const std::string& name) {
    if (std::find(ordered.begin(), ordered.end(), name) == ordered.end())
      ordered.push_back(name);
  };
  for (const std::string& name : TLBuiltinNativeSchemas())
    if (!same || found(name))
      append(name);
  for (const std::string& name : discovered)
    append(name);
  return ordered;
}

}  // namespace tolvane::catalog

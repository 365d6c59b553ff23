// Reading schema sources and scanning a folder of them into a catalog.

#include <algorithm>
#include <cstring>

#include "catalog/profile/rime_schema_names.h"
#include "platform/text/utf8.h"
#include "rime/rime_schema_catalog.h"
#include "rime/rime_text.h"

namespace tolvane::rime {
namespace fs = std::filesystem;
namespace {

constexpr std::uint64_t kSourceLimit = std::uint64_t{4} * 1024 * 1024;
// Counts the files with the schema suffix, including those that turn out to be unusable.
constexpr std::size_t kSourceScanLimit = 256;
constexpr std::size_t kNameLimit = 1024;
constexpr const char* kCustomPrefix = "Rime · 自定义 · ";
constexpr const char* kSourceSuffix = ".schema.yaml";

bool ReadString(RimeApi* api, RimeConfig* config, const char* key, char* buffer, std::size_t size) {
  std::memset(buffer, 0, size);
  return api->config_get_string(config, key, buffer, size);
}

bool IsSpace(unsigned char c) {
  // Bytes from 0x80 up are not spaces, so trimming cannot cut into a UTF-8 character.
  return c == ' ' || (c >= '\t' && c <= '\r');
}

// A custom schema's title: its name with control characters as spaces, trimmed, and its id.
std::string TitleOf(const RimeSchemaSource& source) {
  std::size_t length = platform::Utf16LengthOfUtf8(source.title);
  // An identity without the custom prefix is already the title; the schema's own name is used for
  // custom ones alone.
  if (length < 1 || length > kNameLimit || !source.identity.starts_with(kCustomPrefix)) {
    return source.identity;
  }
  std::string cleaned;
  const std::string& name = source.title;
  for (std::size_t i = 0; i < name.size(); ++i) {
    auto c = static_cast<unsigned char>(name[i]);
    // U+0080 to U+009F are encoded as C2 80 to C2 9F, and such a pair becomes one space. C2 A0,
    // the no-break space, is kept.
    if (c == 0xC2 && i + 1 < name.size() && static_cast<unsigned char>(name[i + 1]) <= 0x9F) {
      cleaned += ' ';
      ++i;
    } else {
      cleaned += (c < 0x20 || c == 0x7F) ? ' ' : static_cast<char>(c);
    }
  }
  auto begin = std::find_if_not(cleaned.begin(), cleaned.end(), IsSpace);
  auto end = std::find_if_not(cleaned.rbegin(), cleaned.rend(), IsSpace).base();
  // In a name of nothing but spaces the forward search stops at the end and the backward one at
  // the beginning, so `begin` lies past `end`.
  if (begin >= end)
    return source.identity;
  // The name " My\tInput " with the id "my_input" gives "Rime · My Input（my_input）".
  return "Rime · " + std::string(begin, end) + "（" + source.id + "）";
}

void AddSource(const fs::path& folder, const fs::path& file, const RimeSchemaSource& source,
               RimeSourceCatalog& catalog) {
  catalog.sourcePaths[source.identity] = file;
  auto& list = catalog.schemaList;
  // A repeated identity keeps its first place in the list, while its path and title come from the
  // later file.
  if (std::find(list.begin(), list.end(), source.identity) == list.end()) {
    list.push_back(source.identity);
  }
  catalog.schemaTitles[source.identity] = TitleOf(source);
  if (fs::is_regular_file(folder / "build" / (source.id + kSourceSuffix))) {
    catalog.deployedSchemas.insert(source.identity);
  }
}

}  // namespace

std::optional<RimeSchemaSource> ReadSchemaSource(const fs::path& file, RimeApi* api) {
  // symlink_status looks at the entry itself, so a symbolic link is refused even when it leads to
  // a regular file.
  if (!api || !fs::is_regular_file(fs::symlink_status(file)))
    return std::nullopt;
  auto bytes = ReadBoundedFile(file, kSourceLimit);
  // config_load_string takes a C string and would stop at a NUL, reading less than the file holds.
  if (!bytes || bytes->find('\0') != std::string::npos || !platform::IsValidUtf8(*bytes))
    return std::nullopt;
  RimeConfig config{};
  char id[256];
  // Larger than kNameLimit, so an overlong name is recognised and refused below instead of passing
  // in a shortened form.
  char name[4096];
  bool read = api->config_load_string(&config, bytes->c_str()) &&
              ReadString(api, &config, "schema/schema_id", id, sizeof id) &&
              ReadString(api, &config, "schema/name", name, sizeof name);
  // Closed before the result is looked at, so a failed read does not leak the configuration.
  if (config.ptr)
    api->config_close(&config);
  if (!read)
    return std::nullopt;
  RimeSchemaSource source{"", name, id};
  auto menuName = catalog::TLRimeSchemaName(source.id);
  // The file must be named after the id it declares: "abc.schema.yaml" has to carry the schema_id
  // "abc".
  if (!menuName || file.filename() != source.id + kSourceSuffix)
    return std::nullopt;
  if (source.title.empty() || source.title.size() > kNameLimit)
    return std::nullopt;
  source.identity = *menuName;
  return source;
}

bool CollectSourceCatalog(const fs::path& folder, const fs::path& sharedFolder, RimeApi* api,
                          RimeSourceCatalog& catalog) {
  std::vector<fs::path> entries;
  std::error_code error;
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    if (!it->path().filename().string().starts_with("."))
      entries.push_back(it->path());
  }
  // A listing that broke off is not used, so schemas do not vanish from the catalog because of a
  // read error. A missing folder ends here too, before the fallback.
  if (error)
    return false;
  // Directory order is arbitrary; sorting fixes the order of the list and which files fall within
  // the scan limit.
  std::sort(entries.begin(), entries.end(), [](const fs::path& a, const fs::path& b) {
    return a.filename().string() < b.filename().string();
  });
  std::size_t counted = 0;
  for (const auto& entry : entries) {
    if (!EndsWith(entry.filename().string(), kSourceSuffix))
      continue;
    if (++counted > kSourceScanLimit)
      break;
    if (auto source = ReadSchemaSource(entry, api))
      AddSource(folder, entry, *source, catalog);
  }
  // `catalog` must come in empty: this test takes any entry as found here. The shared schema
  // stands in only when the user folder gave no usable source.
  if (!catalog.schemaList.empty())
    return true;
  fs::path fallback = sharedFolder / "pinyin_simp.schema.yaml";
  auto source = ReadSchemaSource(fallback, api);
  if (!source)
    return false;
  catalog.sourcePaths[source->identity] = fallback;
  catalog.schemaList.push_back(source->identity);
  catalog.schemaTitles[source->identity] = source->identity;
  // Even for the shared source, the built copy is looked for in the user folder.
  if (fs::is_regular_file(folder / "build" / "pinyin_simp.schema.yaml")) {
    catalog.deployedSchemas.insert(source->identity);
  }
  return true;
}

}  // namespace tolvane::rime

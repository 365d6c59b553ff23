/*
 * Turns stored font names into fonts and keeps the map of loose fonts. TLFontFromStoredName sorts
 * a name by its prefix: variation names resolve their base font through it again and add axis
 * values, plain names go to the system fonts, and the rest become a file and face that
 * FontFromFile decodes or takes from the cache. TLFontForSequence applies this to a list of names.
 * The bundled folder and the loose-font map share one mutex, while the descriptor cache has its
 * own. ClearFontCaches must run after a change in the font folder, or the old map stays in use.
 */
#include "fonts/resolution/font_resolution.h"

#include <algorithm>
#include <mutex>
#include <set>

#include "catalog/data_directory/install_receipts.h"
#include "catalog/font_names/stored_font_name.h"
#include "fonts/resolution/font_data_cache.h"
#include "fonts/resolution/font_decoding.h"
#include "fonts/resolution/system_fonts.h"
#include "platform/bundle.h"
#include "platform/property_list.h"

namespace tolvane::fonts {
namespace fs = std::filesystem;
namespace {

constexpr double kDecodePoints = 18;

// Guards the two statics below. It is not recursive: DefaultFontFile and LooseFonts take it
// themselves, so neither may be called while it is held.
std::mutex& LibraryMutex() {
  static std::mutex mutex;
  return mutex;
}
std::optional<fs::path>& BundledFontFolder() {
  static std::optional<fs::path> folder;
  return folder;
}
std::optional<std::map<std::string, LooseFontRecord>>& KeptLooseFonts() {
  static std::optional<std::map<std::string, LooseFontRecord>> fonts;
  return fonts;
}

fs::path Resolved(const fs::path& path) {
  std::error_code error;
  fs::path result = fs::weakly_canonical(path, error);
  return error ? path : result;
}

fs::path DefaultFontFile() {
  std::lock_guard lock(LibraryMutex());
  fs::path folder =
      BundledFontFolder() ? *BundledFontFolder() : platform::BundleResourcesPath() / "Fonts";
  return folder / std::string(catalog::kDefaultFontFile);
}

bool IsListedFontFile(const fs::directory_entry& entry) {
  std::error_code error;
  const std::string name = entry.path().filename().string();
  if (name.starts_with('.') || !catalog::HasFontFileExtension(name) || entry.is_symlink(error) ||
      !entry.is_regular_file(error))
    return false;
  std::uintmax_t size = entry.file_size(error);
  return !error && size <= catalog::kMaxFontFileBytes;
}

std::map<std::string, LooseFontRecord> BuildLooseFonts() {
  std::vector<fs::path> files;
  std::error_code error;
  for (fs::directory_iterator it(TLUserFontDirectory(), error), end; !error && it != end;
       it.increment(error))
    if (IsListedFontFile(*it))
      files.push_back(it->path());
  // Directory order is unspecified; sorting makes the winner of a shared name stable. If a.ttf and
  // b.ttf both carry the family Kai, try_emplace keeps the face of a.ttf.
  std::sort(files.begin(), files.end(),
            [](const fs::path& a, const fs::path& b) { return a.string() < b.string(); });
  std::map<std::string, LooseFontRecord> fonts;
  for (const fs::path& file : files)
    for (const FontFaceNames& face : FontFileFaces(file))
      for (const std::string& name : face.names)
        fonts.try_emplace(name, LooseFontRecord{file, face.face});
  return fonts;
}

// The file and face a "#" or "@font/" name stands for; nothing for other names or a miss.
struct FontFileRef {
  fs::path file;
  int face = 0;
};
std::optional<FontFileRef> FileOfName(std::string_view name) {
  if (name.starts_with('#')) {
    std::string resolved = catalog::TLResolvedFontName(name);
    // The default font comes from the bundled folder even if a file in the user's folder carries
    // the same name.
    if (resolved == catalog::kDefaultFontResolvedName)
      return FontFileRef{DefaultFontFile(), 0};
    std::map<std::string, LooseFontRecord> fonts = LooseFonts();
    auto found = fonts.find(resolved);
    if (found == fonts.end())
      return std::nullopt;
    return FontFileRef{found->second.file, found->second.face};
  }
  std::optional<catalog::ImportedFontName> imported = catalog::ParseImportedFontName(name);
  std::optional<fs::path> file = FontURL(name);
  if (!imported || !file)
    return std::nullopt;
  return FontFileRef{*file, imported->face.value_or(0)};
}

std::optional<FontDescriptor> DecodeFile(const FontFileRef& ref) {
  std::optional<std::vector<std::byte>> data = ReadFontFile(ref.file);
  if (!data)
    return std::nullopt;
  // The extension chooses the decoder and the bytes must agree: DecodeFont refuses a collection,
  // and the collection header check refuses a single font.
  if (catalog::HasCollectionExtension(ref.file.filename().string()))
    return DecodeCollectionFace(*data, ref.file, ref.face);
  return DecodeFont(*data, ref.file);
}

std::optional<Font> FontFromFile(std::string_view name, const FontFileRef& ref, double size) {
  const std::string key = ref.file.string() + "|" + std::string(name);
  FontDataCache& cache = FontDataCache::Shared();
  std::error_code error;
  // Existence is tested before the cache, so a deleted file stops resolving at once and its entry
  // is freed. A file replaced in place keeps its cached descriptor until that is evicted or the
  // cache is emptied.
  if (!fs::exists(ref.file, error)) {
    cache.Remove(key);
    return std::nullopt;
  }
  if (std::optional<FontDescriptor> cached = cache.Find(key))
    return Font{*cached, size, {}};
  std::uintmax_t length = fs::file_size(ref.file, error);
  if (error || length > catalog::kMaxFontFileBytes)
    return std::nullopt;
  std::optional<FontDescriptor> decoded = DecodeFile(ref);
  if (!decoded)
    return std::nullopt;
  cache.Store(key, *decoded, length);
  return Font{*decoded, size, {}};
}

std::optional<Font> VariationFont(std::string_view name, double size) {
  std::optional<catalog::VariationRecordValue> record = catalog::VariationRecord(name);
  if (!record)
    return std::nullopt;
  std::optional<Font> base = TLFontFromStoredName(record->font, size);
  if (!base)
    return std::nullopt;
  // Walks the font's axes, not the record's, so stored values for axes the font lacks are dropped.
  // Keys are decimal identifiers; with a range of 100 to 900, a stored 950 becomes 900. An axis
  // without a stored value gets no entry. The values go into a copy, and the cached descriptor
  // stays without them.
  for (const FontAxis& axis : FaceVariationAxes(base->descriptor)) {
    auto stored = record->axes.find(std::to_string(axis.identifier));
    if (stored != record->axes.end())
      base->descriptor.variations[axis.identifier] =
          std::max(axis.minimum, std::min(axis.maximum, stored->second));
  }
  return base;
}

}  // namespace

fs::path TLUserFontDirectory() {
  return catalog::TLActiveDataRoot() / "字体";
}

void TLConfigureBundledFonts(const fs::path& folder) {
  std::lock_guard lock(LibraryMutex());
  BundledFontFolder() = folder;
}

std::optional<fs::path> FontURL(std::string_view name) {
  std::optional<catalog::ImportedFontName> parts = catalog::ParseImportedFontName(name);
  if (!parts)
    return std::nullopt;
  const fs::path folder = TLUserFontDirectory();
  const fs::path file = folder / parts->folder / parts->file;
  // Links are resolved on both sides, so a link inside the folder that leads out of it is refused.
  // The slash stops /d/f2/x from passing as inside /d/f. The path returned is the unresolved one.
  if (!Resolved(file).string().starts_with(Resolved(folder).string() + "/"))
    return std::nullopt;
  return file;
}

std::map<std::string, LooseFontRecord> LooseFonts() {
  // The lock is held through the build, so threads arriving meanwhile wait and share the one
  // result. Callers get a copy, which a later clear does not touch.
  std::lock_guard lock(LibraryMutex());
  if (!KeptLooseFonts())
    KeptLooseFonts() = BuildLooseFonts();
  return *KeptLooseFonts();
}

void ClearFontCaches() {
  FontDataCache::Shared().Clear();
  std::lock_guard lock(LibraryMutex());
  KeptLooseFonts().reset();
}

std::optional<Font> TLFontFromStoredName(std::string_view name, double size) {
  if (name.empty())
    return std::nullopt;
  if (name.starts_with(catalog::kVariationPrefix))
    return VariationFont(name, size);
  if (!name.starts_with('#') && !name.starts_with(catalog::kImportedFontPrefix)) {
    std::optional<FontDescriptor> system = SystemFontNamed(name);
    return system ? std::optional<Font>(Font{*system, size, {}}) : std::nullopt;
  }
  std::optional<FontFileRef> ref = FileOfName(name);
  return ref ? FontFromFile(name, *ref, size) : std::nullopt;
}

Font TLSystemFont(double size) {
  // Without a sans-serif system font the descriptor is empty; TLFontForSequence tests its file
  // path before adding it to a cascade.
  return Font{SystemSansSerif().value_or(FontDescriptor{}), size, {}};
}

Font TLFontForSequence(const std::optional<std::vector<std::string>>& sequence, double size) {
  // No sequence and an empty one differ: the former tries the default font first, the latter gives
  // the system font alone.
  const std::vector<std::string> names =
      sequence ? *sequence : std::vector<std::string>{std::string(catalog::kDefaultFontName)};
  std::set<std::string> seen;
  std::vector<FontDescriptor> resolved;
  for (const std::string& name : names) {
    // Repeats are told by name, before resolving. With the names A, B, A, C where C does not
    // resolve, the result is A with the cascade B and the system font.
    if (!seen.insert(name).second)
      continue;
    if (std::optional<Font> font = TLFontFromStoredName(name, size))
      resolved.push_back(font->descriptor);
  }
  Font system = TLSystemFont(size);
  if (resolved.empty())
    return system;
  Font font{resolved.front(), size, {resolved.begin() + 1, resolved.end()}};
  if (!system.descriptor.file.empty())
    font.cascade.push_back(system.descriptor);
  return font;
}

std::vector<FontAxis> TLFontVariationAxes(std::string_view name) {
  std::optional<std::string> base = catalog::TLFontBaseName(name);
  std::optional<Font> font = base ? TLFontFromStoredName(*base, kDecodePoints) : std::nullopt;
  return font ? FaceVariationAxes(font->descriptor) : std::vector<FontAxis>{};
}

std::string TLFontDisplayName(std::string_view name) {
  if (name == catalog::kDefaultFontName)
    return std::string(catalog::kDefaultFontDisplayName);
  if (name.starts_with(catalog::kVariationPrefix)) {
    std::optional<catalog::VariationRecordValue> record = catalog::VariationRecord(name);
    return record ? TLFontDisplayName(record->font) + " · 自定义轴" : "无效字体轴";
  }
  std::optional<catalog::ImportedFontName> imported = catalog::ParseImportedFontName(name);
  if (!imported)
    return std::string(name);
  std::optional<Font> font = TLFontFromStoredName(name, 14);
  std::string shown =
      font && !font->descriptor.family.empty() ? font->descriptor.family : imported->file;
  // Faces count from 0 in the name but from 1 on screen: a name ending in /0 shows 1.
  std::string face = imported->face ? " · 字面 " + std::to_string(*imported->face + 1) : "";
  return "我的 · " + shown + face + " · " + imported->folder.substr(0, 8);
}

}  // namespace tolvane::fonts

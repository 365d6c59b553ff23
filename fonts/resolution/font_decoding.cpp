/*
 * Reads font files into descriptors, face names and variation axes. The bytes from ReadFontFile go
 * to DecodeFont or the collection functions, which open faces from memory, while FontFileFaces and
 * FaceVariationAxes open the file by path. Both collection functions first pass through
 * CollectionCount. A FreeType library lives for one call, so calls share no FreeType state, and it
 * is declared before the face handles so that those close first. Failures come back as nullopt or
 * an empty list.
 */
#include "fonts/resolution/font_decoding.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_MULTIPLE_MASTERS_H

#include <cstring>
#include <memory>
#include <stdexcept>

#include "catalog/font_names/stored_font_name.h"
#include "core/table/text/regular_file.h"

namespace tolvane::fonts {
namespace {

class FreeTypeLibrary {
 public:
  FreeTypeLibrary() {
    if (FT_Init_FreeType(&library_) != 0)
      library_ = nullptr;
  }
  ~FreeTypeLibrary() {
    if (library_)
      FT_Done_FreeType(library_);
  }
  FreeTypeLibrary(const FreeTypeLibrary&) = delete;
  FreeTypeLibrary& operator=(const FreeTypeLibrary&) = delete;
  FT_Library get() const { return library_; }

 private:
  FT_Library library_ = nullptr;
};

struct FaceCloser {
  void operator()(FT_Face face) const { FT_Done_Face(face); }
};
using FaceHandle = std::unique_ptr<std::remove_pointer_t<FT_Face>, FaceCloser>;

// FreeType reads from the caller's buffer without copying it, so data must outlive the returned
// handle. A library that failed to start gives a null handle here, which spares the callers a
// check of their own.
FaceHandle OpenMemoryFace(FT_Library library, std::span<const std::byte> data, FT_Long index) {
  FT_Face face = nullptr;
  if (!library || FT_New_Memory_Face(library, reinterpret_cast<const FT_Byte*>(data.data()),
                                     static_cast<FT_Long>(data.size()), index, &face) != 0)
    return nullptr;
  return FaceHandle(face);
}

FontDescriptor Describe(FT_Face face, const std::filesystem::path& file, int index) {
  FontDescriptor descriptor;
  descriptor.file = file;
  descriptor.face = index;
  if (face->family_name)
    descriptor.family = face->family_name;
  if (const char* postscript = FT_Get_Postscript_Name(face))
    descriptor.postscriptName = postscript;
  return descriptor;
}

bool StartsWithCollectionTag(std::span<const std::byte> data) {
  return data.size() >= 4 && std::memcmp(data.data(), "ttcf", 4) == 0;
}

// The bytes 00 00 01 02 give 258. The caller must make sure that offset + 3 still lies inside the
// data.
std::uint32_t BigEndian32(std::span<const std::byte> data, std::size_t offset) {
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < 4; ++i)
    value = (value << 8) | std::to_integer<std::uint32_t>(data[offset + i]);
  return value;
}

// The face count of a collection's header and FreeType's, when they agree.
std::optional<int> CollectionCount(FT_Library library, std::span<const std::byte> data) {
  // Twelve bytes cover the tag, the version and the face count at offset 8, which keeps the read
  // below in bounds.
  if (data.size() < 12 || data.size() > catalog::kMaxFontFileBytes ||
      !StartsWithCollectionTag(data))
    return std::nullopt;
  std::uint32_t count = BigEndian32(data, 8);
  if (count < 1 || count > static_cast<std::uint32_t>(catalog::kMaxCollectionFaces))
    return std::nullopt;
  // Index -1 opens no particular face and serves to read num_faces. A header that claims 3 faces
  // where FreeType reports 2 rejects the whole collection.
  FaceHandle probe = OpenMemoryFace(library, data, -1);
  if (!probe || probe->num_faces != static_cast<FT_Long>(count))
    return std::nullopt;
  return static_cast<int>(count);
}

void AddName(std::vector<std::string>& names, FcPattern* pattern, const char* object) {
  FcChar8* text = nullptr;
  if (FcPatternGetString(pattern, object, 0, &text) == FcResultMatch && text && *text)
    names.emplace_back(reinterpret_cast<const char*>(text));
}

}  // namespace

std::string FontAxisTag(std::uint32_t identifier) {
  std::string tag(4, ' ');
  for (int i = 0; i < 4; ++i)
    tag[i] = static_cast<char>((identifier >> (24 - 8 * i)) & 0xFF);
  return tag;
}

std::optional<std::vector<std::byte>> ReadFontFile(const std::filesystem::path& file) {
  static constexpr core::RegularFileErrors kErrors{"unreadable", "unreadable", "too large"};
  try {
    return core::ReadRegularFile(file, kErrors, catalog::kMaxFontFileBytes);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

std::optional<FontDescriptor> DecodeFont(std::span<const std::byte> data,
                                         const std::filesystem::path& file) {
  // A collection is turned away here because FreeType would open it at face 0, and it would pass
  // for a single font.
  if (data.size() < 4 || data.size() > catalog::kMaxFontFileBytes || StartsWithCollectionTag(data))
    return std::nullopt;
  FreeTypeLibrary library;
  FaceHandle face = OpenMemoryFace(library.get(), data, 0);
  if (!face)
    return std::nullopt;
  return Describe(face.get(), file, 0);
}

std::optional<std::vector<FontDescriptor>> CollectionDescriptors(
    std::span<const std::byte> data, const std::filesystem::path& file) {
  FreeTypeLibrary library;
  std::optional<int> count = CollectionCount(library.get(), data);
  if (!count)
    return std::nullopt;
  std::vector<FontDescriptor> descriptors;
  for (int index = 0; index < *count; ++index) {
    // One face that fails to open discards the descriptors gathered so far, so a returned list has
    // an entry for each counted face, at its own index.
    FaceHandle face = OpenMemoryFace(library.get(), data, index);
    if (!face)
      return std::nullopt;
    descriptors.push_back(Describe(face.get(), file, index));
  }
  return descriptors;
}

std::optional<FontDescriptor> DecodeCollectionFace(std::span<const std::byte> data,
                                                   const std::filesystem::path& file, int face) {
  FreeTypeLibrary library;
  std::optional<int> count = CollectionCount(library.get(), data);
  if (!count || face < 0 || face >= *count)
    return std::nullopt;
  FaceHandle handle = OpenMemoryFace(library.get(), data, face);
  if (!handle)
    return std::nullopt;
  return Describe(handle.get(), file, face);
}

std::vector<FontFaceNames> FontFileFaces(const std::filesystem::path& file) {
  std::unique_ptr<FcFontSet, decltype(&FcFontSetDestroy)> set(FcFontSetCreate(), FcFontSetDestroy);
  int count = 0;
  // The id -1 asks Fontconfig for the patterns of all faces and instances in the file; the loop
  // below thins them out.
  FcFreeTypeQueryAll(reinterpret_cast<const FcChar8*>(file.c_str()), static_cast<unsigned>(-1),
                     nullptr, &count, set.get());
  std::vector<FontFaceNames> faces;
  for (int i = 0; i < set->nfont; ++i) {
    FcPattern* pattern = set->fonts[i];
    int index = 0;
    FcPatternGetInteger(pattern, FC_INDEX, 0, &index);
    // The low 16 bits hold the face number and the high bits the named instance: 0x00020001 is
    // instance 2 of face 1 and is skipped, while 1 is face 1 itself.
    const int face = index & 0xFFFF;
    if ((index >> 16) != 0 || (!faces.empty() && faces.back().face == face))
      continue;  // a named instance of a variable font, or the same face again
    FontFaceNames entry{face, {}};
    AddName(entry.names, pattern, FC_POSTSCRIPT_NAME);
    AddName(entry.names, pattern, FC_FAMILY);
    AddName(entry.names, pattern, FC_FULLNAME);
    faces.push_back(std::move(entry));
  }
  return faces;
}

std::vector<FontAxis> FaceVariationAxes(const FontDescriptor& descriptor) {
  FreeTypeLibrary library;
  FT_Face raw = nullptr;
  if (!library.get() ||
      FT_New_Face(library.get(), descriptor.file.c_str(), descriptor.face, &raw) != 0)
    return {};
  FaceHandle face(raw);
  FT_MM_Var* master = nullptr;
  if (!FT_HAS_MULTIPLE_MASTERS(face.get()) || FT_Get_MM_Var(face.get(), &master) != 0)
    return {};
  std::vector<FontAxis> axes;
  for (FT_UInt i = 0; i < master->num_axis; ++i) {
    const FT_Var_Axis& axis = master->axis[i];
    // FreeType gives axis values as 16.16 fixed-point numbers: 26214400 / 65536 is 400.
    axes.push_back({static_cast<std::uint32_t>(axis.tag), axis.minimum / 65536.0,
                    axis.maximum / 65536.0, axis.def / 65536.0, axis.name ? axis.name : ""});
  }
  // The axis data is owned by this function and must be freed through the library that made it,
  // while that library still exists.
  FT_Done_MM_Var(library.get(), master);
  return axes;
}

}  // namespace tolvane::fonts

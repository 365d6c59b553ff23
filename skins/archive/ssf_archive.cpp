#include "skins/archive/ssf_archive.h"

#include <stdexcept>

#include "skins/archive/archive_path.h"
#include "skins/archive/byte_reader.h"
#include "skins/archive/skin_container.h"
#include "skins/archive/zip_container.h"

namespace tolvane::skin {
namespace {

constexpr std::uint32_t kSkinMagic = 0x6E696B53;  // "Skin"
constexpr std::uint32_t kZipLocalMagic = 0x04034B50;

// No key may also be the folder of another key.
void checkFolders(const FileMap& files) {
  for (const auto& [path, bytes] : files) {
    for (std::size_t slash = path.find(u'/'); slash != std::u16string::npos;
         slash = path.find(u'/', slash + 1)) {
      if (files.contains(path.substr(0, slash))) {
        throw std::runtime_error("SSF file/directory collision");
      }
    }
  }
}

}  // namespace

void add(FileMap& map, std::u16string_view name, Bytes bytes) {
  if (!map.emplace(archivePath(name), std::move(bytes)).second) {
    throw std::runtime_error("Duplicate SSF filename");
  }
}

FileMap decodeArchive(const Bytes& bytes) {
  if (bytes.size() < 4 || bytes.size() > kMaxArchiveBytes) {
    throw std::runtime_error("SSF input size limit");
  }
  const std::uint32_t magic = ByteReader(bytes.data(), bytes.size()).u32(0);
  FileMap files;
  if (magic == kSkinMagic) {
    decodeSkinContainer(bytes, files);
  } else if (magic == kZipLocalMagic) {
    decodeZipContainer(bytes, files);
  } else {
    throw std::runtime_error("Unsupported SSF signature");
  }
  checkFolders(files);
  if (!files.contains(u"skin.ini")) {
    throw std::runtime_error("SSF has no root skin.ini");
  }
  return files;
}

}  // namespace tolvane::skin

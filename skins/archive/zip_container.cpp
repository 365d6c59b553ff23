#include "skins/archive/zip_container.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <utility>
#include <vector>

#include "skins/archive/archive_path.h"
#include "skins/archive/byte_reader.h"
#include "skins/archive/crc32.h"
#include "skins/archive/inflate.h"
#include "skins/archive/skin_text.h"
#include "skins/archive/ssf_archive.h"

namespace tolvane::skin {
namespace {

constexpr std::uint32_t kEndSignature = 0x06054B50;
constexpr std::uint32_t kCentralSignature = 0x02014B50;
constexpr std::uint32_t kLocalSignature = 0x04034B50;
constexpr std::uint64_t kEndBytes = 22;
constexpr std::uint64_t kCentralBytes = 46;
constexpr std::uint64_t kLocalBytes = 30;
constexpr std::uint32_t kMaxComment = 65535;

struct Directory {
  std::uint64_t end = 0;  // position of the end-of-central-directory record
  std::uint64_t start = 0;
  std::uint32_t entries = 0;
};

// Central directory record fields, at their offsets in the record.
struct CentralRecord {
  std::uint16_t flags, method, nameLength, extraLength, commentLength, diskStart;
  std::uint32_t crc, compressed, uncompressed, external, localOffset;

  static CentralRecord read(const ByteReader& zip, std::uint64_t at) {
    return {zip.u16(at + 8),  zip.u16(at + 10), zip.u16(at + 28), zip.u16(at + 30),
            zip.u16(at + 32), zip.u16(at + 34), zip.u32(at + 16), zip.u32(at + 20),
            zip.u32(at + 24), zip.u32(at + 38), zip.u32(at + 42)};
  }
};

struct Range {
  std::uint64_t start, end;
  bool operator<(const Range& other) const {
    return std::pair(start, end) < std::pair(other.start, other.end);
  }
};

struct WalkState {
  std::uint64_t expandedTotal = 0;
  std::vector<Range> ranges;
};

Directory findDirectory(const ByteReader& zip) {
  Directory directory;
  bool found = false;
  for (std::uint64_t k = 0; k <= kMaxComment && k + kEndBytes <= zip.size(); ++k) {
    const std::uint64_t at = zip.size() - kEndBytes - k;
    if (zip.u32(at) == kEndSignature && zip.u16(at + 20) == k) {
      directory.end = at;
      found = true;
      break;
    }
  }
  if (!found) {
    throw std::runtime_error("ZIP directory not found");
  }
  const std::uint64_t at = directory.end;
  if (zip.u16(at + 4) != 0 || zip.u16(at + 6) != 0 || zip.u16(at + 8) != zip.u16(at + 10)) {
    throw std::runtime_error("Multidisk ZIP unsupported");
  }
  directory.entries = zip.u16(at + 10);
  const std::uint64_t size = zip.u32(at + 12);
  directory.start = zip.u32(at + 16);
  if (directory.entries < 1 || directory.entries > kMaxZipMembers || directory.start > at ||
      directory.start + size != at) {
    throw std::runtime_error("Invalid ZIP directory");
  }
  return directory;
}

void checkRecordKind(const CentralRecord& record) {
  if ((record.flags & (1u << 0 | 1u << 6 | 1u << 13)) != 0 ||
      (record.method != 0 && record.method != 8)) {
    throw std::runtime_error("Encrypted/unsupported ZIP SSF");
  }
  if (record.diskStart != 0 || record.compressed == 0xFFFFFFFF ||
      record.uncompressed == 0xFFFFFFFF || record.localOffset == 0xFFFFFFFF) {
    throw std::runtime_error("ZIP64/multidisk SSF unsupported");
  }
}

// The member's path (folder members without their last separator) and whether it is a folder.
std::pair<std::u16string, bool> memberName(const ByteReader& zip, std::uint64_t at,
                                           const CentralRecord& record, const Directory& dir) {
  if (record.nameLength == 0 || record.nameLength > kMaxNameBytes ||
      at + kCentralBytes + record.nameLength + record.extraLength + record.commentLength >
          dir.end) {
    throw std::runtime_error("Invalid ZIP filename");
  }
  std::u16string name = utf8(zip.range(at + kCentralBytes, record.nameLength), record.nameLength);
  const bool folder = name.back() == u'/' || name.back() == u'\\';
  if (folder) {
    name.pop_back();
  }
  name = archivePath(name);
  // The upper byte of a Unix mode: any type other than none, regular file or folder.
  const std::uint32_t mode = record.external >> 24;
  if ((mode & 0x70) != 0 && (mode >> 4) != 4) {
    throw std::runtime_error("ZIP links/special files rejected");
  }
  return {std::move(name), folder};
}

// The start of the member's data after checking its local header against the central record.
std::uint64_t memberData(const ByteReader& zip, std::uint64_t at, const CentralRecord& record,
                         const Directory& dir) {
  const std::uint64_t local = record.localOffset;
  if (local + kLocalBytes > dir.start || zip.u32(local) != kLocalSignature) {
    throw std::runtime_error("Invalid ZIP local header");
  }
  if (zip.u16(local + 6) != record.flags || zip.u16(local + 8) != record.method ||
      zip.u16(local + 26) != record.nameLength) {
    throw std::runtime_error("ZIP local/central mismatch");
  }
  const std::uint64_t start = local + kLocalBytes + record.nameLength + zip.u16(local + 28);
  if (start + record.compressed > dir.start ||
      std::memcmp(zip.range(local + kLocalBytes, record.nameLength),
                  zip.range(at + kCentralBytes, record.nameLength), record.nameLength) != 0) {
    throw std::runtime_error("ZIP range/name mismatch");
  }
  if ((record.flags & (1u << 3)) == 0 &&
      (zip.u32(local + 14) != record.crc || zip.u32(local + 18) != record.compressed ||
       zip.u32(local + 22) != record.uncompressed)) {
    throw std::runtime_error("ZIP size/checksum header mismatch");
  }
  return start;
}

Bytes expandMember(const ByteReader& zip, std::uint64_t start, const CentralRecord& record) {
  if (record.method == 8) {
    return inflate(zip.range(start, record.compressed), record.compressed, record.uncompressed,
                   false);
  }
  if (record.compressed != record.uncompressed) {
    throw std::runtime_error("Stored ZIP length mismatch");
  }
  const std::uint8_t* data = zip.range(start, record.compressed);
  return Bytes(data, data + record.compressed);
}

// Checks and expands the record at `at`; answers where the next record starts.
std::uint64_t readMember(const ByteReader& zip, std::uint64_t at, const Directory& dir,
                         WalkState& state, FileMap& files) {
  if (at + kCentralBytes > dir.end || zip.u32(at) != kCentralSignature) {
    throw std::runtime_error("Truncated ZIP entry");
  }
  const CentralRecord record = CentralRecord::read(zip, at);
  checkRecordKind(record);
  auto [name, folder] = memberName(zip, at, record, dir);
  const std::uint64_t start = memberData(zip, at, record, dir);
  if (record.uncompressed > kMaxAssetBytes ||
      state.expandedTotal + record.uncompressed > kMaxExpandedBytes) {
    throw std::runtime_error("ZIP expansion limit exceeded");
  }
  if (folder && record.uncompressed != 0) {
    throw std::runtime_error("Nonempty ZIP directory");
  }
  Bytes data = expandMember(zip, start, record);
  if (crc32(data.data(), data.size()) != record.crc) {
    throw std::runtime_error("ZIP CRC mismatch");
  }
  if (!folder) {
    add(files, name, std::move(data));
  }
  state.ranges.push_back({record.localOffset, start + record.compressed});
  state.expandedTotal += record.uncompressed;
  return at + kCentralBytes + record.nameLength + record.extraLength + record.commentLength;
}

}  // namespace

void decodeZipContainer(const Bytes& bytes, FileMap& files) {
  if (bytes.size() < kEndBytes) {
    throw std::runtime_error("Truncated ZIP SSF");
  }
  const ByteReader zip(bytes.data(), bytes.size());
  const Directory directory = findDirectory(zip);
  WalkState state;
  std::uint64_t at = directory.start;
  for (std::uint32_t k = 0; k < directory.entries; ++k) {
    at = readMember(zip, at, directory, state, files);
  }
  if (at != directory.end) {
    throw std::runtime_error("ZIP directory size mismatch");
  }
  std::sort(state.ranges.begin(), state.ranges.end());
  for (std::size_t k = 1; k < state.ranges.size(); ++k) {
    if (state.ranges[k].start < state.ranges[k - 1].end) {
      throw std::runtime_error("Overlapping ZIP members");
    }
  }
}

}  // namespace tolvane::skin

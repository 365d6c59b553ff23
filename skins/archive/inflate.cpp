#include "skins/archive/inflate.h"

#include <zlib.h>

#include <algorithm>
#include <stdexcept>

#include "skins/archive/ssf_archive.h"

namespace tolvane::skin {
namespace {

// Owns one zlib inflate state.
class InflateStream {
 public:
  explicit InflateStream(bool zlib) {
    if (inflateInit2(&stream_, zlib ? MAX_WBITS : -MAX_WBITS) != Z_OK) {
      throw std::runtime_error("Invalid/trailing/oversized compressed SSF data");
    }
  }
  ~InflateStream() { inflateEnd(&stream_); }
  InflateStream(const InflateStream&) = delete;
  InflateStream& operator=(const InflateStream&) = delete;

  z_stream* get() { return &stream_; }

 private:
  z_stream stream_{};
};

}  // namespace

Bytes inflate(const std::uint8_t* data, std::size_t length, std::uint64_t expected, bool zlib) {
  if (expected > kMaxExpandedBytes) {
    throw std::runtime_error("SSF decompression budget exceeded");
  }
  Bytes out(std::max<std::uint64_t>(expected, 1), 0);
  InflateStream inflater(zlib);
  z_stream* stream = inflater.get();
  // Both sizes fit in uInt: the input is at most 64 MiB and the output at most 128 MiB.
  stream->next_in = const_cast<Bytef*>(data);
  stream->avail_in = static_cast<uInt>(length);
  stream->next_out = out.data();
  stream->avail_out = static_cast<uInt>(out.size());
  const int status = ::inflate(stream, Z_FINISH);
  if (status != Z_STREAM_END || stream->avail_in != 0 || stream->total_out != expected) {
    throw std::runtime_error("Invalid/trailing/oversized compressed SSF data");
  }
  out.resize(expected);
  return out;
}

}  // namespace tolvane::skin

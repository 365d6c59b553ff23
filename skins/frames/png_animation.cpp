/*
 * Cuts an animated PNG into one still PNG per frame and works out which frame is due at a given
 * time. splitApng checks the signature and hands the bytes to ApngSplitter, whose run loop takes
 * one chunk at a time, verifies its length and CRC in next and routes it through handle. An fcTL
 * opens a pending frame, IDAT or fdAT chunks fill it, and the following fcTL or IEND closes it, so
 * a frame is built only once its data is complete. animationFrame is independent of the splitter
 * and needs just the delays and the play count.
 */
#include "skins/frames/png_animation.h"

#include <algorithm>
#include <optional>
#include <stdexcept>
#include <string_view>

#include "skins/archive/crc32.h"

namespace tolvane::skin {
namespace {

constexpr std::uint8_t kSignature[8] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
constexpr std::uint32_t kMaxChunkBytes = 0x4000000;

std::uint32_t readU32(const Bytes& bytes, std::uint64_t offset) {
  // The offset is compared first so that the subtraction cannot wrap below zero.
  if (offset > bytes.size() || bytes.size() - offset < 4) {
    throw std::runtime_error("Truncated PNG integer");
  }
  return static_cast<std::uint32_t>(bytes[offset]) << 24 |
         static_cast<std::uint32_t>(bytes[offset + 1]) << 16 |
         static_cast<std::uint32_t>(bytes[offset + 2]) << 8 | bytes[offset + 3];
}

std::uint16_t readU16(const Bytes& bytes, std::uint64_t offset) {
  if (offset > bytes.size() || bytes.size() - offset < 2) {
    throw std::runtime_error("Truncated PNG integer");
  }
  return static_cast<std::uint16_t>(bytes[offset] << 8 | bytes[offset + 1]);
}

void fail(const char* message) {
  throw std::runtime_error(message);
}

struct Chunk {
  std::uint64_t start;  // offset of the length field
  std::uint32_t length;
  // Points into the input bytes, so a Chunk must not outlive them.
  std::string_view type;
  std::uint64_t data;  // offset of the data
  std::uint64_t end;   // offset after the CRC
};

// A frame whose fcTL has been read; it gathers compressed bytes until emitPending wraps them into
// a file.
struct PendingFrame {
  PngFrame frame;
  Bytes data;
};

// Appends `value` big-endian.
void put(Bytes& bytes, std::uint32_t value) {
  bytes.push_back(static_cast<std::uint8_t>(value >> 24));
  bytes.push_back(static_cast<std::uint8_t>(value >> 16));
  bytes.push_back(static_cast<std::uint8_t>(value >> 8));
  bytes.push_back(static_cast<std::uint8_t>(value));
}

void putChunk(Bytes& out, std::string_view type, const std::uint8_t* data, std::size_t length) {
  put(out, static_cast<std::uint32_t>(length));
  // The CRC covers the type and the data but not the length, so its range starts here.
  const std::size_t typeStart = out.size();
  out.insert(out.end(), type.begin(), type.end());
  out.insert(out.end(), data, data + length);
  put(out, crc32(out.data() + typeStart, out.size() - typeStart));
}

// Walks the chunk stream once, collecting frames as their data completes.
class ApngSplitter {
 public:
  explicit ApngSplitter(const Bytes& bytes) : bytes_(bytes) {}

  PngAnimation run() {
    std::uint64_t offset = 8;
    for (std::uint32_t count = 0;; ++count) {
      // At least 12 bytes (length, type and CRC) must remain, which also keeps the subtraction in
      // next from wrapping. Input that stops exactly at a chunk boundary gets the message about
      // the missing IEND instead.
      if (count >= kMaxPngChunks || bytes_.size() - offset < 12) {
        if (count < kMaxPngChunks && offset == bytes_.size()) {
          fail("PNG has no IEND");
        }
        fail("Truncated/oversized PNG chunk table");
      }
      const Chunk chunk = next(offset);
      if (handle(chunk, count)) {
        return std::move(animation_);
      }
      offset = chunk.end;
    }
  }

 private:
  Chunk next(std::uint64_t offset) const {
    const std::uint32_t length = readU32(bytes_, offset);
    if (length > kMaxChunkBytes || length > bytes_.size() - offset - 12) {
      fail("PNG chunk length limit");
    }
    const std::uint8_t* type = bytes_.data() + offset + 4;
    const std::uint32_t stored = readU32(bytes_, offset + 8 + length);
    if (crc32(type, 4 + std::size_t{length}) != stored) {
      fail("PNG CRC mismatch");
    }
    return {offset, length, std::string_view(reinterpret_cast<const char*>(type), 4), offset + 8,
            offset + 12 + length};
  }

  // Answers true at IEND.
  bool handle(const Chunk& chunk, std::uint32_t index) {
    if (chunk.type == "IHDR") {
      header(chunk, index);
    } else if (!ihdr_) {
      fail("PNG has no IHDR");
    } else if (chunk.type == "acTL") {
      control(chunk);
    } else if (chunk.type == "PLTE" || chunk.type == "tRNS") {
      palette(chunk);
    } else if (chunk.type == "fcTL") {
      frameControl(chunk);
    } else if (chunk.type == "IDAT") {
      imageData(chunk);
    } else if (chunk.type == "fdAT") {
      frameData(chunk);
    } else if (chunk.type == "IEND") {
      ending(chunk);
      return true;
    }
    // Other chunk types are passed over once their CRC has been checked, and do not reach the
    // frame files.
    return false;
  }

  void header(const Chunk& chunk, std::uint32_t index) {
    // IHDR is accepted only as the very first chunk, so a repeated one fails here too.
    if (index != 0 || chunk.length != 13) {
      fail("Invalid PNG IHDR");
    }
    // Kept because emitPending reuses the last five bytes, bit depth to interlace, for every
    // frame.
    ihdr_ = Bytes(bytes_.begin() + chunk.data, bytes_.begin() + chunk.data + 13);
    const std::uint32_t width = readU32(*ihdr_, 0);
    const std::uint32_t height = readU32(*ihdr_, 4);
    if (width < 1 || width > kMaxPngSide || height < 1 || height > kMaxPngSide ||
        std::uint64_t{width} * height > kMaxPngPixels) {
      fail("PNG image limit");
    }
    animation_.width = width;
    animation_.height = height;
  }

  void control(const Chunk& chunk) {
    // acTL may appear once, ahead of every fcTL and IDAT, since both are judged by what it
    // announces.
    if (animated_ || sawFrameControl_ || sawImageData_ || chunk.length != 8) {
      fail("Invalid APNG acTL");
    }
    announced_ = readU32(bytes_, chunk.data);
    if (announced_ < 1 || announced_ > kMaxApngFrames) {
      fail("APNG frame count limit");
    }
    // Counts each frame as a full canvas of 4-byte pixels, even when its region is smaller. On a
    // 1000 x 1000 canvas 16 frames (64000000 bytes) pass and 17 (68000000) fail.
    if (std::uint64_t{announced_} * animation_.width * animation_.height * 4 >
        kMaxApngDecodedBytes) {
      fail("APNG decoded memory limit");
    }
    animation_.plays = readU32(bytes_, chunk.data + 4);
    animated_ = true;
  }

  void palette(const Chunk& chunk) {
    // The 12 bytes around the data count as well, so even empty chunks use up the budget.
    paletteBytes_ += 12 + std::uint64_t{chunk.length};
    if (sawImageData_ || paletteBytes_ > kMaxPaletteChunkBytes) {
      fail("Invalid/oversized PNG palette");
    }
    // Copied with length, type and CRC intact, so emitPending can paste the chunks into each frame
    // unchanged.
    palettes_.insert(palettes_.end(), bytes_.begin() + chunk.start, bytes_.begin() + chunk.end);
  }

  void frameControl(const Chunk& chunk) {
    // fcTL and fdAT share one counter that starts at 0 and rises by one per chunk, so a lost,
    // repeated or reordered chunk fails.
    if (!animated_ || chunk.length != 26 || readU32(bytes_, chunk.data) != sequence_) {
      fail("Invalid APNG frame sequence");
    }
    sawFrameControl_ = true;
    // Closing the previous frame first makes the count below include it: with two frames
    // announced, a third fcTL finds two already stored and fails.
    emitPending();
    if (animation_.frames.size() >= announced_) {
      fail("Too many APNG frames");
    }
    PngFrame frame;
    const std::uint64_t at = chunk.data;
    frame.width = readU32(bytes_, at + 4);
    frame.height = readU32(bytes_, at + 8);
    frame.x = readU32(bytes_, at + 12);
    frame.y = readU32(bytes_, at + 16);
    // The sums are 64-bit, so a huge offset cannot wrap round and pass as lying inside the canvas.
    if (frame.width == 0 || frame.height == 0 ||
        std::uint64_t{frame.x} + frame.width > animation_.width ||
        std::uint64_t{frame.y} + frame.height > animation_.height) {
      fail("APNG frame outside canvas");
    }
    frame.delay = delay(readU16(bytes_, at + 20), readU16(bytes_, at + 22));
    frame.dispose = bytes_[at + 24];
    frame.blend = bytes_[at + 25];
    if (frame.dispose > 2 || frame.blend > 1) {
      fail("Invalid APNG frame operation");
    }
    // An fcTL ahead of the first IDAT makes the default image the first frame, which must then
    // cover the whole canvas. Without one, the IDAT data stays out of the animation.
    if (!sawImageData_) {
      if (!animation_.frames.empty() || frame.x != 0 || frame.y != 0 ||
          frame.width != animation_.width || frame.height != animation_.height) {
        fail("Invalid APNG default frame");
      }
      defaultIsFrame_ = true;
    }
    ++sequence_;
    pending_ = PendingFrame{frame, {}};
  }

  // Turns a fraction of a second into rounded milliseconds, with a zero denominator counting as
  // 100. 1/30 gives (1000 + 15) / 30 = 33, while 1/0 gives 10 and is raised to 20. The largest
  // numerator, 65535, makes 65535000, well within 32 bits.
  static std::uint32_t delay(std::uint16_t numerator, std::uint16_t denominator) {
    const std::uint32_t divisor = denominator == 0 ? 100 : denominator;
    const std::uint32_t ms = (std::uint32_t{numerator} * 1000 + divisor / 2) / divisor;
    return ms <= kMinFrameDelayMs ? kMinFrameDelayMs : ms;
  }

  void imageData(const Chunk& chunk) {
    if (defaultIsFrame_) {
      // Once a second fcTL has moved the default image into `frames`, a further IDAT would land in
      // the wrong frame.
      if (!pending_ || !animation_.frames.empty()) {
        fail("Unexpected APNG IDAT");
      }
      append(chunk.data, chunk.length);
    }
    sawImageData_ = true;
  }

  void frameData(const Chunk& chunk) {
    if (!animated_ || !sawImageData_ || !pending_ || chunk.length < 4) {
      fail("Invalid APNG frame data");
    }
    if (readU32(bytes_, chunk.data) != sequence_) {
      fail("Invalid APNG frame data");
    }
    // The first 4 bytes are the sequence number; the rest is what an IDAT would hold.
    append(chunk.data + 4, chunk.length - 4);
    ++sequence_;
  }

  void append(std::uint64_t offset, std::uint32_t length) {
    pending_->data.insert(pending_->data.end(), bytes_.begin() + offset,
                          bytes_.begin() + offset + length);
  }

  void ending(const Chunk& chunk) {
    if (chunk.length != 0 || !sawImageData_ || chunk.end != bytes_.size()) {
      fail("Invalid PNG ending");
    }
    // No fcTL follows the last frame, so it is closed here, before the count is compared.
    emitPending();
    if (animated_ && animation_.frames.size() != announced_) {
      fail("APNG frame count mismatch");
    }
  }

  // Does nothing when no frame is open, as at the first fcTL or at the end of a still PNG.
  void emitPending() {
    if (!pending_) {
      return;
    }
    if (pending_->data.empty()) {
      fail("Empty APNG frame");
    }
    PngFrame frame = std::move(pending_->frame);
    Bytes& png = frame.png;
    // 25 is the IHDR chunk, 13 data bytes plus 12 around them; the two 12s belong to IDAT and the
    // empty IEND.
    png.reserve(8 + 25 + palettes_.size() + pending_->data.size() + 12 + 12);
    png.insert(png.end(), std::begin(kSignature), std::end(kSignature));
    Bytes header;
    put(header, frame.width);
    put(header, frame.height);
    header.insert(header.end(), ihdr_->begin() + 8, ihdr_->end());
    putChunk(png, "IHDR", header.data(), header.size());
    png.insert(png.end(), palettes_.begin(), palettes_.end());
    putChunk(png, "IDAT", pending_->data.data(), pending_->data.size());
    putChunk(png, "IEND", nullptr, 0);
    animation_.frames.push_back(std::move(frame));
    pending_.reset();
  }

  const Bytes& bytes_;
  PngAnimation animation_;
  // Unset until the first chunk has been read; handle relies on this to insist that IHDR comes
  // first.
  std::optional<Bytes> ihdr_;
  Bytes palettes_;
  std::uint64_t paletteBytes_ = 0;
  bool animated_ = false;
  bool sawFrameControl_ = false;
  bool sawImageData_ = false;
  bool defaultIsFrame_ = false;
  std::uint32_t sequence_ = 0;
  std::uint32_t announced_ = 0;
  std::optional<PendingFrame> pending_;
};

}  // namespace

PngAnimation splitApng(const Bytes& bytes) {
  if (bytes.size() < 8 ||
      !std::equal(std::begin(kSignature), std::end(kSignature), bytes.begin())) {
    return {};
  }
  if (bytes.size() == 8) {
    fail("PNG has no IEND");
  }
  return ApngSplitter(bytes).run();
}

// Reduces the elapsed time to a position within one round, then subtracts delays until one is
// longer than what is left. With delays 100 and 50 and endless play, 130 ms leaves 30 after frame
// 0, so the answer is frame 1 for another 20 ms. With two plays, 300 / 150 = 2 ends the animation
// on frame 1.
AnimationPosition animationFrame(const std::vector<std::uint32_t>& delays, std::uint32_t plays,
                                 std::uint64_t elapsedMs) {
  if (delays.size() < 2) {
    return {};
  }
  // The minimum also keeps `total` at 40 or more, so the divisions below never divide by zero.
  auto counted = [](std::uint32_t delay) {
    return std::uint64_t{std::max(delay, kMinFrameDelayMs)};
  };
  std::uint64_t total = 0;
  for (const std::uint32_t delay : delays) {
    total += counted(delay);
  }
  if (plays != 0 && elapsedMs / total >= plays) {
    return {delays.size() - 1, 0};
  }
  std::uint64_t t = elapsedMs % total;
  for (std::size_t k = 0; k < delays.size(); ++k) {
    if (counted(delays[k]) > t) {
      return {k, counted(delays[k]) - t};
    }
    t -= counted(delays[k]);
  }
  return {delays.size() - 1, 0};
}

}  // namespace tolvane::skin

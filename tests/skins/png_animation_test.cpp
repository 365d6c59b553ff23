/*
 * Builds PNG and APNG files chunk by chunk and checks how splitApng turns them into standalone PNG
 * frames with position, delay, dispose and blend values. Small helpers write the chunks, a
 * separate chunk walk reads the results back, and Decode confirms the pixels. A table of faulty
 * files pins the error message of each check, and a round trip through the apngasm tool compares
 * composed frames with their sources. The last test covers animationFrame, which picks the frame
 * to show from the delays, the play count and the elapsed time.
 */
#include "skins/frames/png_animation.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>

#include "skin_fixture.h"
#include "skins/image/decoded_image.h"

namespace tolvane::skin {
namespace {

using test::be32;
using test::pngChunk;

// This constant, kIend, kRed and kBlue feed the initialiser of kPngFaults. Globals in one source
// file are initialised in the order they are declared, so they have to stay above that table.
const Bytes kSignature = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};

Bytes cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& part : parts) {
    out.insert(out.end(), part.begin(), part.end());
  }
  return out;
}

// IEND is not added here. Callers pass kIend themselves, which lets a fault case end right after
// the chunk under test.
Bytes png(std::initializer_list<Bytes> chunks) {
  Bytes out = kSignature;
  for (const Bytes& chunk : chunks) {
    out.insert(out.end(), chunk.begin(), chunk.end());
  }
  return out;
}

// The five bytes after the size are bit depth 8, the colour type, and zero for compression, filter
// and interlace. Colour type 6 is RGBA and 3 is indexed, which needs a PLTE chunk.
Bytes ihdr(std::uint32_t width, std::uint32_t height, std::uint8_t colorType = 6) {
  return pngChunk("IHDR", cat({be32(width), be32(height), {8, colorType, 0, 0, 0}}));
}
// A play count of 0 means that the animation repeats without end.
Bytes actl(std::uint32_t frames, std::uint32_t plays = 0) {
  return pngChunk("acTL", cat({be32(frames), be32(plays)}));
}
// The tests fill this by position, so the member order matters. For example {1, 2, 2, 1, 1, 3,
// 100, 2, 1} is sequence 1, size 2 x 2 at (1, 1), a delay of 3/100 s, dispose 2 and blend 1.
struct Fctl {
  std::uint32_t sequence, width, height, x = 0, y = 0;
  std::uint16_t numerator = 1, denominator = 10;
  std::uint8_t dispose = 0, blend = 0;
};
// Five 32-bit fields, two 16-bit fields and two single bytes make the 26 bytes an fcTL chunk must
// have, with the high byte first in every number.
Bytes fctl(const Fctl& f) {
  return pngChunk("fcTL", cat({be32(f.sequence),
                               be32(f.width),
                               be32(f.height),
                               be32(f.x),
                               be32(f.y),
                               {static_cast<std::uint8_t>(f.numerator >> 8),
                                static_cast<std::uint8_t>(f.numerator),
                                static_cast<std::uint8_t>(f.denominator >> 8),
                                static_cast<std::uint8_t>(f.denominator), f.dispose, f.blend}}));
}
Bytes idat(const Bytes& data) {
  return pngChunk("IDAT", data);
}
// An fdAT chunk is IDAT data behind a sequence number. That number comes from the same count as
// the fcTL numbers, so control and data chunks share one unbroken series.
Bytes fdat(std::uint32_t sequence, const Bytes& data) {
  return pngChunk("fdAT", cat({be32(sequence), data}));
}
const Bytes kIend = pngChunk("IEND", {});

// The concatenated IDAT payload of a PNG, read with an independent chunk walk.
Bytes idatPayload(const Bytes& file) {
  Bytes out;
  // The walk starts behind the 8-byte signature. A chunk takes 12 bytes besides its data: length,
  // type and CRC. The length is used as read, so the input has to be a well-formed PNG.
  for (std::size_t at = 8; at + 12 <= file.size();) {
    const std::uint32_t length = static_cast<std::uint32_t>(file[at]) << 24 | file[at + 1] << 16 |
                                 file[at + 2] << 8 | file[at + 3];
    if (std::string(file.begin() + at + 4, file.begin() + at + 8) == "IDAT") {
      out.insert(out.end(), file.begin() + at + 8, file.begin() + at + 8 + length);
    }
    at += 12 + length;
  }
  return out;
}

// Chunk types of a PNG in order.
std::vector<std::string> chunkTypes(const Bytes& file) {
  std::vector<std::string> out;
  for (std::size_t at = 8; at + 12 <= file.size();) {
    const std::uint32_t length = static_cast<std::uint32_t>(file[at]) << 24 | file[at + 1] << 16 |
                                 file[at + 2] << 8 | file[at + 3];
    // The type sits behind the 4-byte length.
    out.emplace_back(file.begin() + at + 4, file.begin() + at + 8);
    at += 12 + length;
  }
  return out;
}

// Returns the message of the refusal, or an empty string if the bytes were accepted. An exception
// not derived from std::runtime_error passes through and fails the calling test.
std::string splitError(const Bytes& bytes) {
  try {
    splitApng(bytes);
  } catch (const std::runtime_error& error) {
    return error.what();
  }
  return "";
}

// Pixel data of 4 x 3 frames in two colours, as libpng compresses them.
const Bytes kRed = idatPayload(test::solidPng(4, 3, 0xFF0000FF));
// Unlike kRed this is a 2 x 2 image with alpha 0x80, so a frame that is to be decoded from it must
// be declared 2 x 2.
const Bytes kBlue = idatPayload(test::solidPng(2, 2, 0x0000FF80));

TEST(SplitApngTest, BytesThatAreNoPngHaveNoFrames) {
  const Bytes jpeg = {0xFF, 0xD8, 0xFF, 0xE0, 0, 16, 'J', 'F', 'I', 'F', 0};
  // Without the complete signature the result is an empty animation and not an error. Seven of the
  // eight bytes still count as no PNG, while the full signature alone is refused in kPngFaults.
  for (const Bytes& bytes : {Bytes{}, jpeg, test::bytesOf("GIF89a..."),
                             Bytes(kSignature.begin(), kSignature.end() - 1)}) {
    const PngAnimation animation = splitApng(bytes);
    EXPECT_TRUE(animation.frames.empty());
    EXPECT_EQ(animation.width, 0u);
  }
}

TEST(SplitApngTest, StillPngGivesItsCanvasOnly) {
  const PngAnimation still = splitApng(test::solidPng(5, 7, 0x123456FF));
  EXPECT_EQ(still.width, 5u);
  EXPECT_EQ(still.height, 7u);
  EXPECT_TRUE(still.frames.empty());
  Bytes trailing = test::solidPng(5, 7, 0x123456FF);
  // A single byte behind IEND is enough for a refusal.
  trailing.push_back(0);
  EXPECT_EQ(splitError(trailing), "Invalid PNG ending");
}

TEST(SplitApngTest, DefaultImageAsFirstFrame) {
  // The fcTL before IDAT makes the default image frame 0. IDAT has no sequence number, so the
  // series runs 0 and 1 for the two fcTL chunks and 2 for the fdAT.
  const PngAnimation animation =
      splitApng(png({ihdr(4, 3), actl(2, 3), fctl({0, 4, 3}), idat(kRed),
                     fctl({1, 2, 2, 1, 1, 3, 100, 2, 1}), fdat(2, kBlue), kIend}));
  EXPECT_EQ(animation.plays, 3u);
  ASSERT_EQ(animation.frames.size(), 2u);
  const PngFrame& second = animation.frames[1];
  EXPECT_EQ(second.x, 1u);
  EXPECT_EQ(second.y, 1u);
  // 3/100 s is 30 ms.
  EXPECT_EQ(second.delay, 30u);
  EXPECT_EQ(second.dispose, 2);
  EXPECT_EQ(second.blend, 1);
  // The fdAT data comes back as a plain IDAT without its sequence number, and the animation chunks
  // are gone, so an ordinary PNG decoder can read the frame.
  EXPECT_EQ(chunkTypes(second.png), (std::vector<std::string>{"IHDR", "IDAT", "IEND"}));
  EXPECT_EQ(idatPayload(second.png), kBlue);
  const DecodedImage first = Decode(animation.frames[0].png);
  EXPECT_EQ(first.width, 4u);
  // Source colours are written as RGBA, decoded pixels as ARGB: 0xFF0000FF becomes 0xFFFF0000,
  // once for each of the 4 x 3 pixels.
  EXPECT_EQ(first.pixels, std::vector<std::uint32_t>(12, 0xFFFF0000));
  const DecodedImage decoded = Decode(second.png);
  EXPECT_EQ(decoded.width, 2u);
  // Decoded pixels are premultiplied: blue 255 at alpha 128 is 255 * 128 / 255 = 128, which gives
  // 0x80000080.
  EXPECT_EQ(decoded.pixels, std::vector<std::uint32_t>(4, 0x80000080));
}

TEST(SplitApngTest, DefaultImageOutsideTheAnimation) {
  // IDAT comes before any fcTL here, so the default image is no frame and does not count towards
  // the one announced. The frame at (2, 1) with size 2 x 2 ends exactly at the canvas edges, 4 and
  // 3, which is allowed.
  const PngAnimation animation = splitApng(
      png({ihdr(4, 3), actl(1), idat(kRed), fctl({0, 2, 2, 2, 1}), fdat(1, kBlue), kIend}));
  ASSERT_EQ(animation.frames.size(), 1u);
  EXPECT_EQ(animation.frames[0].x, 2u);
  EXPECT_EQ(idatPayload(animation.frames[0].png), kBlue);
}

TEST(SplitApngTest, PaletteChunksAreCopiedIntoEveryFrame) {
  // A 2 x 1 indexed image: filter byte 0, indexes 0 and 1.
  const Bytes plte = pngChunk("PLTE", {255, 0, 0, 0, 255, 0});
  // One alpha per palette entry: red is opaque and green fully transparent.
  const Bytes trns = pngChunk("tRNS", {255, 0});
  const Bytes rows = test::zlibStream({0, 0, 1});
  const PngAnimation animation =
      splitApng(png({ihdr(2, 1, 3), plte, trns, actl(2), fctl({0, 2, 1}), idat(rows),
                     fctl({1, 2, 1}), fdat(2, rows), kIend}));
  ASSERT_EQ(animation.frames.size(), 2u);
  for (const PngFrame& frame : animation.frames) {
    EXPECT_EQ(chunkTypes(frame.png),
              (std::vector<std::string>{"IHDR", "PLTE", "tRNS", "IDAT", "IEND"}));
    // Index 1 is green with alpha 0, which premultiplies to 0. Without the copied tRNS chunk it
    // would decode as opaque green.
    EXPECT_EQ(Decode(frame.png).pixels, (std::vector<std::uint32_t>{0xFFFF0000, 0}));
  }
}

TEST(SplitApngTest, ConvertsDelays) {
  // The fraction is in seconds and the result in milliseconds, rounded to nearest: 2/3 gives 667.
  // Results under 20 are raised to 20, so 1/100 does not stay at 10. A denominator of 0 counts as
  // 100, so 5/0 gives 50.
  const struct {
    std::uint16_t numerator, denominator;
    std::uint32_t delay;
  } cases[] = {{1, 100, 20}, {3, 100, 30}, {0, 1, 20},          {5, 0, 50},
               {1, 3, 333},  {2, 3, 667},  {65535, 1, 65535000}};
  for (const auto& c : cases) {
    const PngAnimation animation =
        splitApng(png({ihdr(4, 3), actl(1), fctl({0, 4, 3, 0, 0, c.numerator, c.denominator}),
                       idat(kRed), kIend}));
    ASSERT_EQ(animation.frames.size(), 1u);
    EXPECT_EQ(animation.frames[0].delay, c.delay) << c.numerator << "/" << c.denominator;
  }
}

// The signature and a 4 x 3 header, with nothing after them.
Bytes head() {
  return cat({kSignature, ihdr(4, 3)});
}

Bytes badCrc() {
  Bytes bytes = png({ihdr(4, 3), idat(kRed), kIend});
  // The signature takes 8 bytes and the IHDR chunk 13 + 12 = 25, so offset 10 in the next chunk is
  // the third byte of the IDAT data. Length and type stay intact, and only the stored CRC no
  // longer fits.
  bytes[8 + 25 + 10] ^= 1;
  return bytes;
}

Bytes manyChunks() {
  Bytes bytes = head();
  // Together with the IHDR from head() this makes 50001 chunks.
  for (int k = 0; k < 50000; ++k) {
    const Bytes text = pngChunk("tEXt", {});
    bytes.insert(bytes.end(), text.begin(), text.end());
  }
  return bytes;
}

// Each entry has a name, the file and the exact message expected. Many files stop without IEND, so
// their message also shows that the fault is reported before the missing end. In "palette over
// 4096" the data alone is 768 + 3317 = 4085 bytes; only with the 12 bytes around a chunk counted
// does it pass the limit, at 4097 for the first of them. In "decoded memory" one canvas of 9000000
// pixels is accepted, but two at 4 bytes per pixel need 72000000 bytes, more than 64 MiB.
const test::RefusedBytes kPngFaults[] = {
    {"signature only", kSignature, "PNG has no IEND"},
    {"no IEND", head(), "PNG has no IEND"},
    {"partial chunk", cat({head(), Bytes(5)}), "Truncated/oversized PNG chunk table"},
    {"50001 chunks", manyChunks(), "Truncated/oversized PNG chunk table"},
    {"length over 64 MiB", cat({head(), be32(0x4000001), test::bytesOf("tEXt"), Bytes(4)}),
     "PNG chunk length limit"},
    {"length past the end", cat({head(), be32(100), test::bytesOf("tEXt"), Bytes(50)}),
     "PNG chunk length limit"},
    {"CRC", badCrc(), "PNG CRC mismatch"},
    {"IHDR of 12 bytes", png({pngChunk("IHDR", Bytes(12))}), "Invalid PNG IHDR"},
    {"second IHDR", png({ihdr(4, 3), ihdr(4, 3)}), "Invalid PNG IHDR"},
    {"chunk before IHDR", png({pngChunk("gAMA", be32(45455)), ihdr(4, 3)}), "PNG has no IHDR"},
    {"width 0", png({ihdr(0, 3)}), "PNG image limit"},
    {"width 8193", png({ihdr(8193, 1)}), "PNG image limit"},
    {"16004000 pixels", png({ihdr(4001, 4000)}), "PNG image limit"},
    {"acTL after IDAT", png({ihdr(4, 3), idat(kRed), actl(1)}), "Invalid APNG acTL"},
    {"acTL twice", png({ihdr(4, 3), actl(1), actl(1)}), "Invalid APNG acTL"},
    {"acTL of 9 bytes", png({ihdr(4, 3), pngChunk("acTL", Bytes(9))}), "Invalid APNG acTL"},
    {"no frames", png({ihdr(4, 3), actl(0)}), "APNG frame count limit"},
    {"257 frames", png({ihdr(4, 3), actl(257)}), "APNG frame count limit"},
    {"decoded memory", png({ihdr(3000, 3000), actl(2)}), "APNG decoded memory limit"},
    {"PLTE after IDAT", png({ihdr(4, 3), idat(kRed), pngChunk("PLTE", Bytes(3))}),
     "Invalid/oversized PNG palette"},
    {"palette over 4096",
     png({ihdr(4, 3), pngChunk("PLTE", Bytes(768)), pngChunk("tRNS", Bytes(3317))}),
     "Invalid/oversized PNG palette"},
    {"fcTL without acTL", png({ihdr(4, 3), fctl({0, 4, 3})}), "Invalid APNG frame sequence"},
    {"fcTL of 25 bytes", png({ihdr(4, 3), actl(1), pngChunk("fcTL", Bytes(25))}),
     "Invalid APNG frame sequence"},
    {"fcTL sequence gap",
     png({ihdr(4, 3), actl(3), fctl({0, 4, 3}), idat(kRed), fctl({1, 2, 2}), fdat(2, kBlue),
          fctl({4, 2, 2})}),
     "Invalid APNG frame sequence"},
    {"fdAT sequence gap",
     png({ihdr(4, 3), actl(2), fctl({0, 4, 3}), idat(kRed), fctl({1, 2, 2}), fdat(3, kBlue)}),
     "Invalid APNG frame data"},
    {"fdAT before IDAT", png({ihdr(4, 3), actl(1), fctl({0, 4, 3}), fdat(1, kBlue)}),
     "Invalid APNG frame data"},
    {"fdAT without frame", png({ihdr(4, 3), actl(1), idat(kRed), fdat(0, kBlue)}),
     "Invalid APNG frame data"},
    {"fdAT of 3 bytes",
     png({ihdr(4, 3), actl(1), idat(kRed), fctl({0, 2, 2}), pngChunk("fdAT", Bytes(3))}),
     "Invalid APNG frame data"},
    {"fdAT in a still PNG", png({ihdr(4, 3), idat(kRed), fdat(0, kBlue)}),
     "Invalid APNG frame data"},
    {"too many frames", png({ihdr(4, 3), actl(1), fctl({0, 4, 3}), idat(kRed), fctl({1, 2, 2})}),
     "Too many APNG frames"},
    {"zero width", png({ihdr(4, 3), actl(1), idat(kRed), fctl({0, 0, 2})}),
     "APNG frame outside canvas"},
    {"past the right edge", png({ihdr(4, 3), actl(1), idat(kRed), fctl({0, 2, 2, 3, 0})}),
     "APNG frame outside canvas"},
    {"offset overflow", png({ihdr(4, 3), actl(1), idat(kRed), fctl({0, 2, 2, 0xFFFFFFFF, 0})}),
     "APNG frame outside canvas"},
    {"dispose 3", png({ihdr(4, 3), actl(1), fctl({0, 4, 3, 0, 0, 1, 10, 3, 0})}),
     "Invalid APNG frame operation"},
    {"blend 2", png({ihdr(4, 3), actl(1), fctl({0, 4, 3, 0, 0, 1, 10, 0, 2})}),
     "Invalid APNG frame operation"},
    {"default frame offset", png({ihdr(4, 3), actl(1), fctl({0, 3, 3, 1, 0})}),
     "Invalid APNG default frame"},
    {"default frame smaller", png({ihdr(4, 3), actl(1), fctl({0, 4, 2})}),
     "Invalid APNG default frame"},
    {"IDAT after the default frame",
     png({ihdr(4, 3), actl(2), fctl({0, 4, 3}), idat(kRed), fctl({1, 2, 2}), fdat(2, kBlue),
          idat(kRed)}),
     "Unexpected APNG IDAT"},
    {"IEND with data", png({ihdr(4, 3), idat(kRed), pngChunk("IEND", {1})}), "Invalid PNG ending"},
    {"IEND before IDAT", png({ihdr(4, 3), kIend}), "Invalid PNG ending"},
    {"frame count mismatch",
     png({ihdr(4, 3), actl(3), fctl({0, 4, 3}), idat(kRed), fctl({1, 2, 2}), fdat(2, kBlue),
          kIend}),
     "APNG frame count mismatch"},
    {"announced frame missing", png({ihdr(4, 3), actl(1), idat(kRed), kIend}),
     "APNG frame count mismatch"},
    {"empty frame",
     png({ihdr(4, 3), actl(3), fctl({0, 4, 3}), idat(kRed), fctl({1, 2, 2}), fctl({2, 2, 2})}),
     "Empty APNG frame"},
    {"empty last frame",
     png({ihdr(4, 3), actl(2), fctl({0, 4, 3}), idat(kRed), fctl({1, 2, 2}), kIend}),
     "Empty APNG frame"},
    {"short fcTL field", png({ihdr(4, 3), actl(1), pngChunk("fcTL", cat({be32(0), Bytes(22)}))}),
     "APNG frame outside canvas"},
};

// Two entries depend on their numbers. In "offset overflow" 0xFFFFFFFF + 2 wraps to 1 in 32 bits
// and would seem to fit the canvas of width 4. In "short fcTL field" the chunk has the correct 4 +
// 22 = 26 bytes, all zero, so it passes the length check and is refused for its zero width.
TEST(SplitApngTest, RefusesEachFaultWithItsMessage) {
  for (const auto& c : kPngFaults) {
    EXPECT_EQ(splitError(c.bytes), c.error) << c.name;
  }
}

TEST(SplitApngTest, EveryTruncationIsRefused) {
  const Bytes whole = png(
      {ihdr(4, 3), actl(2), fctl({0, 4, 3}), idat(kRed), fctl({1, 2, 2}), fdat(2, kBlue), kIend});
  // The whole file has to be accepted first, or the refusals below would prove nothing about
  // truncation.
  ASSERT_EQ(splitApng(whole).frames.size(), 2u);
  // Starts at 8 because a shorter prefix lacks the full signature and gives an empty animation
  // instead of an error. Cuts that fall exactly between two chunks are covered too.
  for (std::size_t length = 8; length < whole.size(); ++length) {
    EXPECT_NE(splitError(Bytes(whole.begin(), whole.begin() + length)), "") << length;
  }
}

TEST(SplitApngTest, AcceptsTheLargestFrameBudget) {
  // 4 frames of 2048 x 2048 are exactly 64 MiB decoded.
  const Bytes head = png({ihdr(2048, 2048), actl(4)});
  // Complaining about the missing end shows that the memory check was passed. One more row adds 4
  // * 2048 * 4 = 32768 bytes and goes over the limit.
  EXPECT_EQ(splitError(head), "PNG has no IEND");
  EXPECT_EQ(splitError(png({ihdr(2048, 2049), actl(4)})), "APNG decoded memory limit");
}

// An animation assembled by the apngasm tool from frames written by libpng: the split frames,
// composed as the APNG rules say, reproduce the source frames.
class ApngToolTest : public testing::Test {
 protected:
  static constexpr std::uint32_t kWidth = 16, kHeight = 12;

  static std::vector<std::uint8_t> frameRgba(int index) {
    std::vector<std::uint8_t> rgba;
    for (std::uint32_t y = 0; y < kHeight; ++y) {
      for (std::uint32_t x = 0; x < kWidth; ++x) {
        // The square is 4 wide and 5 high and moves right by its own width: columns 2 to 5, 6 to 9
        // and 10 to 13 for indexes 0 to 2.
        const bool square = x >= 2u + 4 * index && x < 6u + 4 * index && y >= 3 && y < 8;
        // The last frame has two transparent rows on top. Drawing "over" an opaque canvas cannot
        // produce these, so the animation has to replace or clear pixels there.
        const bool hole = index == 2 && y < 2;
        const std::uint32_t color = hole ? 0 : square ? 0x2050D0FF : 0xF0E0C0FF;
        // Shifting from 24 down to 0 writes red, green, blue and alpha in that order.
        for (int shift = 24; shift >= 0; shift -= 8) {
          rgba.push_back(static_cast<std::uint8_t>(color >> shift));
        }
      }
    }
    return rgba;
  }

  // Brings the source pixels into the premultiplied ARGB form that Decode returns, so both can be
  // compared directly. The alphas used are 0 and 255, where the division leaves no remainder.
  static std::vector<std::uint32_t> premultiplied(const std::vector<std::uint8_t>& rgba) {
    std::vector<std::uint32_t> out;
    for (std::size_t k = 0; k < rgba.size(); k += 4) {
      const std::uint32_t a = rgba[k + 3];
      out.push_back(a << 24 | (rgba[k] * a / 255) << 16 | (rgba[k + 1] * a / 255) << 8 |
                    rgba[k + 2] * a / 255);
    }
    return out;
  }

  // The return type has to be void because ASSERT_EQ leaves the function with a plain return.
  // After such a failure the caller carries on with its own checks.
  static void compose(std::vector<std::uint32_t>& canvas, const PngFrame& frame) {
    const DecodedImage image = Decode(frame.png);
    // The loops below index the pixels by the declared frame width, so the decoded width has to
    // agree first.
    ASSERT_EQ(image.width, frame.width);
    for (std::uint32_t y = 0; y < frame.height; ++y) {
      for (std::uint32_t x = 0; x < frame.width; ++x) {
        // Frame coordinates are relative to the frame's offset. The index stays on the canvas
        // because splitApng refuses frames that reach beyond it.
        std::uint32_t& target = canvas[(frame.y + y) * kWidth + frame.x + x];
        const std::uint32_t source = image.pixels[y * frame.width + x];
        // Source alphas here are 0 or 255, so "over" either keeps or replaces.
        if (frame.blend == 0 || source >> 24 == 255) {
          target = source;
        }
      }
    }
  }

  test::TempDir dir_;
};

TEST_F(ApngToolTest, FramesComposeToTheSources) {
  std::vector<std::string> arguments = {"apngasm", "anim.png"};
  for (int k = 0; k < 3; ++k) {
    const std::string name = "frame" + std::to_string(k) + ".png";
    test::writeFile(dir_.path() / name, test::encodePng(kWidth, kHeight, frameRgba(k)));
    arguments.push_back(name);
  }
  // 3 and 100 are the delay fraction, seen below as 30 ms, and -l2 sets the play count of 2. The
  // file names are relative to the folder passed to runProgram.
  arguments.insert(arguments.end(), {"3", "100", "-l2", "-z0"});
  ASSERT_EQ(test::runProgram(dir_.path(), arguments), 0);
  const PngAnimation animation = splitApng(test::readFile(dir_.path() / "anim.png"));
  EXPECT_EQ(animation.width, kWidth);
  EXPECT_EQ(animation.plays, 2u);
  ASSERT_EQ(animation.frames.size(), 3u);
  // An animation starts on a fully transparent canvas.
  std::vector<std::uint32_t> canvas(kWidth * kHeight, 0);
  for (int k = 0; k < 3; ++k) {
    const PngFrame& frame = animation.frames[k];
    EXPECT_EQ(frame.delay, 30u);
    // Copied before drawing, since dispose 2 puts back the canvas as it was before this frame.
    std::vector<std::uint32_t> previous = canvas;
    compose(canvas, frame);
    EXPECT_EQ(canvas, premultiplied(frameRgba(k))) << "frame " << k;
    // Disposal prepares the canvas for the next frame, so it must follow the comparison. Value 1
    // clears the frame's area to transparent, 2 restores the copy, and 0 leaves the canvas alone.
    if (frame.dispose == 1) {
      for (std::uint32_t y = 0; y < frame.height; ++y) {
        std::fill_n(canvas.begin() + (frame.y + y) * kWidth + frame.x, frame.width, 0);
      }
    } else if (frame.dispose == 2) {
      canvas = previous;
    }
  }
}

TEST(AnimationFrameTest, MapsElapsedTimeToFrames) {
  const std::vector<std::uint32_t> three = {100, 100, 100};
  // Delays under 20 count as 20, so {5, 100} has a cycle of 120 ms and 125 ms falls 5 ms into
  // frame 0 with 15 left. With a limited play count the last frame stays and the time left is 0:
  // {0, 0} played 3 times ends at 3 * 40 = 120 ms. No frames or a single one also give 0, as there
  // is nothing to switch to. The last entry needs a 64-bit sum of the delays.
  const struct {
    std::vector<std::uint32_t> delays;
    std::uint32_t plays;
    std::uint64_t elapsed;
    std::size_t frame;
    std::uint64_t left;
  } cases[] = {
      {{}, 0, 50, 0, 0},
      {{100}, 0, 50, 0, 0},
      {three, 1, 0, 0, 100},
      {three, 1, 250, 2, 50},
      {three, 1, 300, 2, 0},
      {three, 1, 100000, 2, 0},
      {three, 2, 350, 0, 50},
      {three, 0, 350, 0, 50},
      {three, 0, 299, 2, 1},
      {{5, 100}, 0, 19, 0, 1},
      {{5, 100}, 0, 20, 1, 100},
      {{5, 100}, 0, 125, 0, 15},
      {{0, 0}, 3, 119, 1, 1},
      {{0, 0}, 3, 120, 1, 0},
      {{0xFFFFFFFF, 0xFFFFFFFF}, 0, 0xFFFFFFFFull + 5, 1, 0xFFFFFFFFull - 5},
  };
  for (const auto& c : cases) {
    const AnimationPosition position = animationFrame(c.delays, c.plays, c.elapsed);
    EXPECT_EQ(position.frame, c.frame) << c.elapsed;
    EXPECT_EQ(position.untilNextMs, c.left) << c.elapsed;
  }
}

}  // namespace
}  // namespace tolvane::skin

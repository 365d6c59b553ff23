/*
 * Decodes small generated PNG and JPEG pictures and checks pixel format, size limits and error
 * texts. Pictures whose header claims one size while their pixel data is unusable or belongs to
 * another show in which order Decode works: a size error proves that the header was judged first,
 * an image error that the size had passed. imageSize is checked beside it as the way to read the
 * size without the pixels.
 */
#include "skins/image/decoded_image.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <utility>

#include "skin_fixture.h"

namespace tolvane::skin {
namespace {

// An empty result means that decoding succeeded; exceptions other than runtime_error pass through
// and fail the test.
std::string decodeError(const Bytes& bytes) {
  try {
    Decode(bytes);
  } catch (const std::runtime_error& error) {
    return error.what();
  }
  return "";
}

// A PNG whose header claims `width` x `height` but whose pixel data is not deflate data, so
// that only a decoder that checks the header first reports the size.
Bytes claimedSize(std::uint32_t width, std::uint32_t height) {
  Bytes header = test::be32(width);
  const Bytes h = test::be32(height);
  header.insert(header.end(), h.begin(), h.end());
  // The rest of the PNG header: 8 bits per channel, colour type 6 (RGBA), then the standard
  // compression and filter methods and no interlacing.
  header.insert(header.end(), {8, 6, 0, 0, 0});
  Bytes out = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
  for (const Bytes& chunk : {test::pngChunk("IHDR", header),
                             test::pngChunk("IDAT", Bytes(64, 0xAB)), test::pngChunk("IEND", {})}) {
    out.insert(out.end(), chunk.begin(), chunk.end());
  }
  return out;
}

// Pixels are 0xAARRGGBB with colour scaled by alpha: red 255 at alpha 128 becomes 0x80800000, and
// blue at alpha 0 becomes plain 0.
TEST(DecodeTest, PremultipliesPixelsRowByRow) {
  const std::vector<std::uint8_t> rgba = {255, 0, 0,   128, 0,  255, 0,  255,  // top row
                                          0,   0, 255, 0,   10, 20,  30, 255};
  const DecodedImage image = Decode(test::encodePng(2, 2, rgba));
  EXPECT_EQ(image.width, 2u);
  EXPECT_EQ(image.height, 2u);
  EXPECT_EQ(image.pixels,
            (std::vector<std::uint32_t>{0x80800000, 0xFF00FF00, 0x00000000, 0xFF0A141E}));
}

// The limits are 8192 per side and 16,000,000 pixels in total: 4000 x 4000 just passes, while 4001
// x 4000 is 16,004,000 and fails although both sides are short enough.
TEST(DecodeTest, ChecksTheHeaderSizeBeforeThePixels) {
  const struct {
    const char* name;
    Bytes bytes;
    const char* error;
  } cases[] = {
      {"not an image", test::bytesOf("GIF89a not really"), "Invalid SSF image"},
      {"empty", {}, "Invalid SSF image"},
      {"8193 wide", claimedSize(8193, 1), "SSF image too large"},
      {"16004000 pixels", claimedSize(4001, 4000), "SSF image too large"},
      {"far too large", claimedSize(100000, 100000), "SSF image too large"},
      {"size allowed, data bad", claimedSize(8192, 1), "Invalid SSF image"},
      {"4000 x 4000 allowed, data bad", claimedSize(4000, 4000), "Invalid SSF image"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(decodeError(c.bytes), c.error) << c.name;
  }
  EXPECT_EQ(imageSize(claimedSize(4000, 4000)).width, 4000u);
  EXPECT_THROW(imageSize(claimedSize(8193, 2)), std::runtime_error);
}

// A JPEG's start-of-frame, with its size patched to `width` x `height`; the scan data stays that
// of the original, smaller picture.
Bytes jpegClaiming(std::uint32_t width, std::uint32_t height) {
  Bytes jpeg = test::solidJpeg(8, 8, 0x336699);
  // Starts after the two-byte start marker. The bound keeps the four writes below inside the
  // buffer.
  for (std::size_t k = 2; k + 9 < jpeg.size(); ++k) {
    if (jpeg[k] == 0xFF && (jpeg[k + 1] == 0xC0 || jpeg[k + 1] == 0xC2)) {
      // Height comes before width in a JPEG frame, each as two bytes with the high one first: 4001
      // is 0x0FA1, stored as 0x0F, 0xA1. Values above 65535 would lose their upper bits.
      jpeg[k + 5] = static_cast<std::uint8_t>(height >> 8);
      jpeg[k + 6] = static_cast<std::uint8_t>(height);
      jpeg[k + 7] = static_cast<std::uint8_t>(width >> 8);
      jpeg[k + 8] = static_cast<std::uint8_t>(width);
      break;
    }
  }
  return jpeg;
}

TEST(DecodeTest, ReadsJpegBackgroundsAsOpaquePictures) {
  const DecodedImage image = Decode(test::solidJpeg(3, 2, 0x336699));
  ASSERT_EQ(image.width, 3u);
  ASSERT_EQ(image.height, 2u);
  for (const std::uint32_t pixel : image.pixels) {
    EXPECT_EQ(pixel >> 24, 0xFFu);
    for (const auto& [shift, expected] : {std::pair{16, 0x33}, {8, 0x66}, {0, 0x99}}) {
      // The shift binds tighter than the mask, so this takes one channel. JPEG is lossy, hence the
      // tolerance of 2.
      EXPECT_NEAR(static_cast<int>(pixel >> shift & 0xFF), expected, 2);
    }
  }
  EXPECT_EQ(imageSize(test::solidJpeg(5, 7, 0)).height, 7u);
}

TEST(DecodeTest, ChecksAJpegSizeBeforeItsPixels) {
  Bytes cut = test::solidJpeg(16, 16, 0x808080);
  cut.resize(20);
  const struct {
    const char* name;
    Bytes bytes;
    const char* error;
  } cases[] = {
      {"8193 wide", jpegClaiming(8193, 1), "SSF image too large"},
      {"16004000 pixels", jpegClaiming(4001, 4000), "SSF image too large"},
      {"header cut short", cut, "Invalid SSF image"},
      {"marker alone", {0xFF, 0xD8, 0xFF}, "Invalid SSF image"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(decodeError(c.bytes), c.error) << c.name;
  }
  // The scan data still belongs to an 8 x 8 picture, so this passes only because the size is read
  // from the header.
  EXPECT_EQ(imageSize(jpegClaiming(4000, 4000)).width, 4000u);
}

}  // namespace
}  // namespace tolvane::skin

/*
 * Turns PNG or JPEG bytes into one pixel layout, or reports just their size. Both entry points
 * test for the JPEG marker first and treat everything else as PNG. checkSize runs between reading
 * the header and allocating pixels, directly for PNG and as a callback inside readJpeg for JPEG.
 */
#include "skins/image/decoded_image.h"

#include <png.h>

#include <stdexcept>

#include "skins/image/jpeg_reader.h"

namespace tolvane::skin {
namespace {

// Owns the decoder state of one simplified libpng read.
class PngReader {
 public:
  explicit PngReader(const Bytes& bytes) {
    image_.version = PNG_IMAGE_VERSION;
    if (bytes.empty() ||
        png_image_begin_read_from_memory(&image_, bytes.data(), bytes.size()) == 0) {
      throw std::runtime_error("Invalid SSF image");
    }
  }
  ~PngReader() { png_image_free(&image_); }
  // The libpng state has a single owner; a copy would free it a second time.
  PngReader(const PngReader&) = delete;
  PngReader& operator=(const PngReader&) = delete;

  png_image& image() { return image_; }

 private:
  png_image image_{};
};

// Takes bytes in the order R, G, B, A and rounds to nearest: 200 at alpha 128 gives (25600 + 127)
// / 255 = 100. Alpha 255 leaves colours unchanged, alpha 0 clears them.
std::uint32_t premultiplied(const std::uint8_t* rgba) {
  const std::uint32_t alpha = rgba[3];
  auto scale = [alpha](std::uint32_t channel) { return (channel * alpha + 127) / 255; };
  return alpha << 24 | scale(rgba[0]) << 16 | scale(rgba[1]) << 8 | scale(rgba[2]);
}

// Refuses a size outside the budgets.
void checkSize(std::uint32_t width, std::uint32_t height) {
  // The 64-bit product cannot overflow. 8192 x 1953 passes; 8192 x 1954 is over the pixel limit.
  if (width < 1 || width > kMaxImageSide || height < 1 || height > kMaxImageSide ||
      std::uint64_t{width} * height > kMaxImagePixels) {
    throw std::runtime_error("SSF image too large");
  }
}

DecodedImage decodeJpeg(const Bytes& bytes) {
  JpegPicture picture =
      readJpeg(bytes, false, [](std::uint32_t w, std::uint32_t h) { checkSize(w, h); });
  DecodedImage decoded{picture.width, picture.height, {}};
  decoded.pixels.resize(std::size_t{picture.width} * picture.height);
  for (std::size_t k = 0; k < decoded.pixels.size(); ++k)
    decoded.pixels[k] = premultiplied(&picture.rgba[4 * k]);
  return decoded;
}

}  // namespace

// Reads headers only, so damaged pixel data can still make Decode fail later.
ImageSize imageSize(const Bytes& bytes) {
  if (looksLikeJpeg(bytes)) {
    const JpegPicture header =
        readJpeg(bytes, true, [](std::uint32_t w, std::uint32_t h) { checkSize(w, h); });
    return {header.width, header.height};
  }
  PngReader reader(bytes);
  checkSize(reader.image().width, reader.image().height);
  return {reader.image().width, reader.image().height};
}

DecodedImage Decode(const Bytes& bytes) {
  if (looksLikeJpeg(bytes))
    return decodeJpeg(bytes);
  PngReader reader(bytes);
  png_image& image = reader.image();
  checkSize(image.width, image.height);
  // Must be set before PNG_IMAGE_SIZE, which derives the buffer size from it; libpng converts
  // palette, grey and 16-bit images to this format.
  image.format = PNG_FORMAT_RGBA;
  std::vector<std::uint8_t> rgba(PNG_IMAGE_SIZE(image));
  if (png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr) == 0) {
    throw std::runtime_error("Invalid SSF image");
  }
  DecodedImage decoded{image.width, image.height, {}};
  decoded.pixels.resize(std::size_t{image.width} * image.height);
  for (std::size_t k = 0; k < decoded.pixels.size(); ++k) {
    decoded.pixels[k] = premultiplied(&rgba[4 * k]);
  }
  return decoded;
}

}  // namespace tolvane::skin

#include "skins/image/decoded_image.h"

#include <png.h>

#include <stdexcept>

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
  PngReader(const PngReader&) = delete;
  PngReader& operator=(const PngReader&) = delete;

  png_image& image() { return image_; }

 private:
  png_image image_{};
};

void checkSize(const png_image& image) {
  if (image.width < 1 || image.width > kMaxImageSide || image.height < 1 ||
      image.height > kMaxImageSide || std::uint64_t{image.width} * image.height > kMaxImagePixels) {
    throw std::runtime_error("SSF image too large");
  }
}

std::uint32_t premultiplied(const std::uint8_t* rgba) {
  const std::uint32_t alpha = rgba[3];
  auto scale = [alpha](std::uint32_t channel) { return (channel * alpha + 127) / 255; };
  return alpha << 24 | scale(rgba[0]) << 16 | scale(rgba[1]) << 8 | scale(rgba[2]);
}

}  // namespace

ImageSize imageSize(const Bytes& bytes) {
  PngReader reader(bytes);
  checkSize(reader.image());
  return {reader.image().width, reader.image().height};
}

DecodedImage Decode(const Bytes& bytes) {
  PngReader reader(bytes);
  png_image& image = reader.image();
  checkSize(image);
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

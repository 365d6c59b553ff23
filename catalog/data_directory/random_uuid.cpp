/*
 * Fills sixteen bytes from the system's random source, stamps the version and variant bits over
 * them, and prints them as hexadecimal.
 */
#include "catalog/data_directory/random_uuid.h"

#include <array>
#include <cstdint>
#include <random>

namespace tolvane::catalog {

std::string TLRandomUuidString() {
  std::random_device device;
  std::array<std::uint8_t, 16> bytes{};
  for (std::size_t i = 0; i < bytes.size(); i += 4) {
    std::uint32_t word = device();
    for (std::size_t j = 0; j < 4; ++j)
      bytes[i + j] = static_cast<std::uint8_t>(word >> (8 * j));
  }
  // Keeps the low four bits and forces the high digit to 4, so 0xE7 becomes 0x47; byte 8 likewise
  // ends in 0x80 to 0xBF.
  bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0F) | 0x40);
  bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3F) | 0x80);
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string text;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10)
      text += '-';
    text += kHex[bytes[i] >> 4];
    text += kHex[bytes[i] & 0x0F];
  }
  return text;
}

}  // namespace tolvane::catalog

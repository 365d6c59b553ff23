#include <openssl/evp.h>

#include <array>
#include <climits>
#include <memory>
#include <stdexcept>
#include <string_view>

#include "skins/archive/skin_container.h"

namespace tolvane::skin {
namespace {

constexpr std::uint8_t hexDigit(char c) {
  return static_cast<std::uint8_t>(c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10);
}

template <std::size_t N>
constexpr std::array<std::uint8_t, N> fromHex(std::string_view hex) {
  std::array<std::uint8_t, N> out{};
  for (std::size_t k = 0; k < N; ++k) {
    out[k] = static_cast<std::uint8_t>(hexDigit(hex[2 * k]) << 4 | hexDigit(hex[2 * k + 1]));
  }
  return out;
}

// Build settings; the build files check that they are 64 and 32 hexadecimal digits.
constexpr auto kKey = fromHex<32>(TOLVANE_SKIN_AES_KEY);
constexpr auto kIv = fromHex<16>(TOLVANE_SKIN_AES_IV);
static_assert(std::string_view(TOLVANE_SKIN_AES_KEY).size() == 64);
static_assert(std::string_view(TOLVANE_SKIN_AES_IV).size() == 32);

struct CipherContextFree {
  void operator()(EVP_CIPHER_CTX* context) const { EVP_CIPHER_CTX_free(context); }
};

}  // namespace

void decryptSkinContainer(std::uint8_t* data, std::size_t length) {
  std::unique_ptr<EVP_CIPHER_CTX, CipherContextFree> context(EVP_CIPHER_CTX_new());
  int written = 0;
  int final = 0;
  // Padding is checked by the caller, which reports it with its own message.
  if (length > static_cast<std::size_t>(INT_MAX) || !context ||
      EVP_DecryptInit_ex(context.get(), EVP_aes_256_cbc(), nullptr, kKey.data(), kIv.data()) != 1 ||
      EVP_CIPHER_CTX_set_padding(context.get(), 0) != 1 ||
      EVP_DecryptUpdate(context.get(), data, &written, data, static_cast<int>(length)) != 1 ||
      EVP_DecryptFinal_ex(context.get(), data + written, &final) != 1 ||
      static_cast<std::size_t>(written) + static_cast<std::size_t>(final) != length) {
    throw std::runtime_error("Invalid SSF ciphertext size");
  }
}

}  // namespace tolvane::skin

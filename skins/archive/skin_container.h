#pragma once

// The encrypted "Skin" container, version 3: AES-256-CBC (build-time key and IV, PKCS#7) over
// {u32 E, zlib stream expanding to E bytes}; the image holds E, an offset table and the entries
// {u32 N, UTF-16LE name, u32 S, data}.

#include "skins/archive/file_map.h"

namespace tolvane::skin {

// Adds every entry of the container to `files`; throws on any fault.
void decodeSkinContainer(const Bytes& bytes, FileMap& files);

// Adds every entry of an expanded (decrypted and inflated) image to `files`.
void readSkinImage(const Bytes& image, FileMap& files);

// Decrypts `length` bytes (a multiple of 16) in place with AES-256-CBC under the container key;
// no padding is removed.
void decryptSkinContainer(std::uint8_t* data, std::size_t length);

}  // namespace tolvane::skin

// A tiny language model of the qwen3 architecture, written as GGUF, and an independent
// reference scorer over the library's plain decode.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/temporary_folder.h"

namespace tolvane::sentence_host::testing {

// Byte-level vocabulary: token b is the byte b; then BOS and EOS.
inline constexpr int32_t kTinyBos = 256;
inline constexpr int32_t kTinyEos = 257;

struct TinyQwenOptions {
  uint32_t seed = 7;
  // false: a ten-token vocabulary ("a" to "j") that defines neither BOS nor EOS.
  bool byte_vocabulary = true;
};

// Writes the model with weights drawn from the seed; throws when the file cannot be written.
void WriteTinyQwen(const std::filesystem::path& path, const TinyQwenOptions& options = {});

// BOS, the text's bytes, EOS: the tokens the byte-level vocabulary must give.
std::vector<int32_t> ByteSequence(const std::string& text);

// log P(tokens, EOS | BOS) from one plain decode of the single sequence with every logit kept,
// each position's log-softmax computed here in double precision. The library's back ends must
// already be loaded (any nrs_create_from_file does that).
double ReferenceScore(const std::filesystem::path& model, const std::string& text);

using TempFolder = test_support::TemporaryFolder;

}  // namespace tolvane::sentence_host::testing

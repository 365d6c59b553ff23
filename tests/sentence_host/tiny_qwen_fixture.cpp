/*
 * Builds a small qwen3 model with random weights, writes it as a GGUF file, and scores text
 * against such a file through llama.cpp's plain decode. WriteTinyQwen fills one gguf_context with
 * hyperparameters, tokenizer data and tensors in turn, while a ggml context holds the weights
 * until the file is written. ReferenceScore loads a file afresh and shares only the token
 * numbering with the writer: a byte is its own token, followed by BOS and EOS. All weights come
 * from one seeded generator, so the order in which tensors are added is part of what a seed means.
 */
#include "tiny_qwen_fixture.h"

#include <ggml.h>
#include <gguf.h>
#include <llama.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <stdexcept>

namespace tolvane::sentence_host::testing {
namespace {

// Small but complete: two blocks, grouped-query attention, a gated feed-forward layer.
constexpr int64_t kEmbedding = 32;
// The head counts must divide evenly: 32 / 4 gives 8 values per head, and each of the 2 key/value
// heads serves 2 query heads.
constexpr int64_t kHeads = 4;
constexpr int64_t kKeyValueHeads = 2;
constexpr int64_t kHeadSize = kEmbedding / kHeads;
constexpr int64_t kFeedForward = 64;
constexpr int kBlocks = 2;

// GPT-2's byte-to-character map: printable Latin-1 bytes stand for themselves, the others are
// moved to U+0100 and up, so that every byte is one visible vocabulary entry.
std::string ByteToken(int byte) {
  // 0xAD falls between the two Latin-1 ranges because the soft hyphen is invisible, so it is moved
  // like the control bytes.
  const bool printable = (byte >= '!' && byte <= '~') || (byte >= 0xA1 && byte <= 0xAC) ||
                         (byte >= 0xAE && byte <= 0xFF);
  int code = byte;
  // The shift is the number of unprintable bytes below this one, so moved bytes get consecutive
  // code points that never collide. Byte 0 becomes U+0100, the space (32 before it) U+0120, and
  // byte 127 (33 before it) U+0121.
  if (!printable) {
    int shifted = 0;
    for (int b = 0; b < byte; ++b) {
      const bool p = (b >= '!' && b <= '~') || (b >= 0xA1 && b <= 0xAC) || (b >= 0xAE && b <= 0xFF);
      if (!p)
        ++shifted;
    }
    code = 256 + shifted;
  }
  std::string utf8;
  if (code < 0x80) {
    utf8 += static_cast<char>(code);
  } else {
    // Two UTF-8 bytes are enough: 68 bytes are moved, so the highest code is 256 + 67 = 323, well
    // below 0x800. U+0120 is written as 0xC4 0xA0.
    utf8 += static_cast<char>(0xC0 | (code >> 6));
    utf8 += static_cast<char>(0x80 | (code & 0x3F));
  }
  return utf8;
}

// Parallel arrays indexed by token id: types[i] belongs to tokens[i], so both must grow together.
struct Vocabulary {
  std::vector<std::string> tokens;
  std::vector<int32_t> types;
};

Vocabulary MakeVocabulary(bool byte_level) {
  constexpr int32_t kNormal = 1;
  constexpr int32_t kControl = 3;
  Vocabulary vocabulary;
  if (!byte_level) {
    for (char c = 'a'; c <= 'j'; ++c) {
      vocabulary.tokens.emplace_back(1, c);
      vocabulary.types.push_back(kNormal);
    }
    return vocabulary;
  }
  for (int byte = 0; byte < 256; ++byte) {
    vocabulary.tokens.push_back(ByteToken(byte));
    vocabulary.types.push_back(kNormal);
  }
  // These two must directly follow the 256 byte tokens, so that their positions are 256 and 257,
  // the values of kTinyBos and kTinyEos.
  vocabulary.tokens.push_back("<|bos|>");
  vocabulary.types.push_back(kControl);
  vocabulary.tokens.push_back("<|eos|>");
  vocabulary.types.push_back(kControl);
  return vocabulary;
}

// The loader looks up keys under the name given in general.architecture, hence the "qwen3."
// prefix. The sizes must agree with the shapes made in AddTensors, or loading fails.
void SetHyperParameters(gguf_context* gguf) {
  gguf_set_val_str(gguf, "general.architecture", "qwen3");
  gguf_set_val_str(gguf, "general.name", "tiny");
  gguf_set_val_u32(gguf, "qwen3.context_length", 512);
  gguf_set_val_u32(gguf, "qwen3.embedding_length", kEmbedding);
  gguf_set_val_u32(gguf, "qwen3.block_count", kBlocks);
  gguf_set_val_u32(gguf, "qwen3.feed_forward_length", kFeedForward);
  gguf_set_val_u32(gguf, "qwen3.attention.head_count", kHeads);
  gguf_set_val_u32(gguf, "qwen3.attention.head_count_kv", kKeyValueHeads);
  gguf_set_val_u32(gguf, "qwen3.attention.key_length", kHeadSize);
  gguf_set_val_u32(gguf, "qwen3.attention.value_length", kHeadSize);
  gguf_set_val_f32(gguf, "qwen3.rope.freq_base", 10000.0f);
  gguf_set_val_f32(gguf, "qwen3.attention.layer_norm_rms_epsilon", 1e-6f);
}

void SetVocabulary(gguf_context* gguf, const Vocabulary& vocabulary, bool byte_level) {
  gguf_set_val_str(gguf, "tokenizer.ggml.model", "gpt2");
  gguf_set_val_str(gguf, "tokenizer.ggml.pre", "qwen2");
  // Borrows the character data of the vocabulary's strings, which must stay unchanged until the
  // array has been set.
  std::vector<const char*> texts;
  for (const auto& token : vocabulary.tokens)
    texts.push_back(token.c_str());
  gguf_set_arr_str(gguf, "tokenizer.ggml.tokens", texts.data(), texts.size());
  gguf_set_arr_data(gguf, "tokenizer.ggml.token_type", GGUF_TYPE_INT32, vocabulary.types.data(),
                    vocabulary.types.size());
  // A count of 0 stores an empty merge list. The gpt2 tokenizer needs the key to exist, and
  // without merges no two bytes ever join into one token.
  const char* no_merge = "";
  gguf_set_arr_str(gguf, "tokenizer.ggml.merges", &no_merge, 0);
  gguf_set_val_bool(gguf, "tokenizer.ggml.add_bos_token", false);
  // The letter vocabulary has only ids 0 to 9, so ids 256 and 257 would point past its end.
  if (byte_level) {
    gguf_set_val_u32(gguf, "tokenizer.ggml.bos_token_id", kTinyBos);
    gguf_set_val_u32(gguf, "tokenizer.ggml.eos_token_id", kTinyEos);
  }
}

// The deleters let unique_ptr release the C library's objects on every way out, including the
// throws below.
struct GgufDeleter {
  void operator()(gguf_context* gguf) const { gguf_free(gguf); }
};
struct GgmlDeleter {
  void operator()(ggml_context* context) const { ggml_free(context); }
};

// Allocates each tensor in the ggml context, fills it from the generator and registers it with the
// GGUF context. It owns neither context, so both must outlive it.
class TensorWriter {
 public:
  TensorWriter(ggml_context* context, gguf_context* gguf, uint32_t seed)
      : context_(context), gguf_(gguf), random_(seed) {}

  // Weights uniform in [-scale, scale]; norms scatter around one.
  void Matrix(const std::string& name, int64_t columns, int64_t rows, float scale) {
    // ggml takes the row length first: a layer from 32 inputs to 64 outputs is Matrix(name, 32,
    // 64, scale).
    Add(name, ggml_new_tensor_2d(context_, GGML_TYPE_F32, columns, rows), 0.0f, scale);
  }
  void Norm(const std::string& name, int64_t size) {
    Add(name, ggml_new_tensor_1d(context_, GGML_TYPE_F32, size), 1.0f, 0.1f);
  }

 private:
  void Add(const std::string& name, ggml_tensor* tensor, float centre, float scale) {
    // The name has to be set before gguf_add_tensor, which files the tensor under it.
    ggml_set_name(tensor, name.c_str());
    std::uniform_real_distribution<float> draw(centre - scale, centre + scale);
    // Non-null only because the context was created with no_alloc false.
    auto* data = static_cast<float*>(tensor->data);
    for (int64_t i = 0; i < ggml_nelements(tensor); ++i)
      data[i] = draw(random_);
    // Registers the tensor without copying its weights. They are read when the file is written, so
    // the ggml context must live until then.
    gguf_add_tensor(gguf_, tensor);
  }

  ggml_context* context_;
  gguf_context* gguf_;
  std::mt19937 random_;
};

void AddTensors(TensorWriter& writer, int64_t vocabulary) {
  writer.Matrix("token_embd.weight", kEmbedding, vocabulary, 1.0f);
  writer.Norm("output_norm.weight", kEmbedding);
  writer.Matrix("output.weight", kEmbedding, vocabulary, 0.5f);
  for (int block = 0; block < kBlocks; ++block) {
    const std::string prefix = "blk." + std::to_string(block) + ".";
    writer.Norm(prefix + "attn_norm.weight", kEmbedding);
    writer.Matrix(prefix + "attn_q.weight", kEmbedding, kHeadSize * kHeads, 0.4f);
    // Keys and values have 8 * 2 = 16 rows against the query's 32, which is what grouped-query
    // attention means here.
    writer.Matrix(prefix + "attn_k.weight", kEmbedding, kHeadSize * kKeyValueHeads, 0.4f);
    writer.Matrix(prefix + "attn_v.weight", kEmbedding, kHeadSize * kKeyValueHeads, 0.4f);
    writer.Matrix(prefix + "attn_output.weight", kHeadSize * kHeads, kEmbedding, 0.3f);
    // qwen3 normalises queries and keys per head, so these have 8 elements rather than 32.
    writer.Norm(prefix + "attn_q_norm.weight", kHeadSize);
    writer.Norm(prefix + "attn_k_norm.weight", kHeadSize);
    writer.Norm(prefix + "ffn_norm.weight", kEmbedding);
    writer.Matrix(prefix + "ffn_gate.weight", kEmbedding, kFeedForward, 0.3f);
    writer.Matrix(prefix + "ffn_up.weight", kEmbedding, kFeedForward, 0.3f);
    writer.Matrix(prefix + "ffn_down.weight", kFeedForward, kEmbedding, 0.3f);
  }
}

struct ModelDeleter {
  void operator()(llama_model* model) const { llama_model_free(model); }
};
struct ContextDeleter {
  void operator()(llama_context* context) const { llama_free(context); }
};

// Subtracts the maximum before exponentiating, so the largest term is exp(0) = 1 and large logits
// cannot overflow. For the row {1000, 1000} either token gives 0 - log(2), about -0.693. Needs
// size of at least 1 and token within [0, size).
double LogSoftmaxAt(const float* row, int32_t size, int32_t token) {
  double max = row[0];
  for (int32_t v = 1; v < size; ++v)
    max = std::max(max, static_cast<double>(row[v]));
  double sum = 0.0;
  for (int32_t v = 0; v < size; ++v)
    sum += std::exp(static_cast<double>(row[v]) - max);
  return static_cast<double>(row[token]) - max - std::log(sum);
}

}  // namespace

void WriteTinyQwen(const std::filesystem::path& path, const TinyQwenOptions& options) {
  const Vocabulary vocabulary = MakeVocabulary(options.byte_vocabulary);
  std::unique_ptr<gguf_context, GgufDeleter> gguf(gguf_init_empty());
  SetHyperParameters(gguf.get());
  SetVocabulary(gguf.get(), vocabulary, options.byte_vocabulary);

  ggml_init_params params{};
  // Room for all weights and ggml's bookkeeping: the byte vocabulary needs 35136 floats, about 137
  // KiB. Larger dimensions must still fit.
  params.mem_size = 8 * 1024 * 1024;
  params.no_alloc = false;
  std::unique_ptr<ggml_context, GgmlDeleter> context(ggml_init(params));
  TensorWriter writer(context.get(), gguf.get(), options.seed);
  AddTensors(writer, static_cast<int64_t>(vocabulary.tokens.size()));
  // false writes the tensor data along with the metadata.
  if (!gguf_write_to_file(gguf.get(), path.c_str(), false)) {
    throw std::runtime_error("cannot write " + path.string());
  }
}

std::vector<int32_t> ByteSequence(const std::string& text) {
  std::vector<int32_t> tokens{kTinyBos};
  // The unsigned type matters: through a signed char the byte 0xE4 would become a negative number
  // instead of token 228. Empty text gives just {256, 257}.
  for (unsigned char byte : text)
    tokens.push_back(byte);
  tokens.push_back(kTinyEos);
  return tokens;
}

double ReferenceScore(const std::filesystem::path& model_path, const std::string& text) {
  llama_model_params model_params = llama_model_default_params();
  model_params.n_gpu_layers = 0;
  std::unique_ptr<llama_model, ModelDeleter> model(
      llama_model_load_from_file(model_path.c_str(), model_params));
  if (!model)
    throw std::runtime_error("reference: cannot load the model");
  llama_context_params params = llama_context_default_params();
  // BOS and the text's bytes must fit one decode, so the text may have at most 511 bytes.
  params.n_ctx = 512;
  params.n_batch = 512;
  params.n_ubatch = 512;
  params.n_seq_max = 1;
  params.n_threads = 1;
  params.n_threads_batch = 1;
  std::unique_ptr<llama_context, ContextDeleter> context(
      llama_init_from_model(model.get(), params));
  if (!context)
    throw std::runtime_error("reference: cannot create a context");

  const std::vector<int32_t> tokens = ByteSequence(text);
  // The last token, EOS, is only predicted and never fed. "ab" becomes 256, 97, 98, 257: the first
  // three are fed and the last three are scored.
  const auto fed = static_cast<int32_t>(tokens.size()) - 1;
  llama_batch batch = llama_batch_init(fed, 0, 1);
  for (int32_t i = 0; i < fed; ++i) {
    batch.token[i] = tokens[i];
    batch.pos[i] = i;
    batch.n_seq_id[i] = 1;
    batch.seq_id[i][0] = 0;
    // Asks for logits at this position, since each one predicts the token after it.
    batch.logits[i] = 1;
  }
  batch.n_tokens = fed;
  const int32_t decoded = llama_decode(context.get(), batch);
  // Freed before the result is checked, so that a failed decode does not leak the batch.
  llama_batch_free(batch);
  if (decoded != 0)
    throw std::runtime_error("reference: decode failed");

  const int32_t size = llama_vocab_n_tokens(llama_model_get_vocab(model.get()));
  double sum = 0.0;
  for (int32_t i = 0; i < fed; ++i) {
    // Row i predicts token i + 1. Adding the logs multiplies the conditional probabilities into
    // that of the whole sequence.
    sum += LogSoftmaxAt(llama_get_logits_ith(context.get(), i), size, tokens[i + 1]);
  }
  return sum;
}

}  // namespace tolvane::sentence_host::testing

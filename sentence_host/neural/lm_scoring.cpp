#include "sentence_host/neural/lm_scoring.h"

#include <dlfcn.h>
#include <ggml-backend.h>
#include <llama.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

using tolvane::sentence_host::kMaxBatchPositions;
using tolvane::sentence_host::kMaxCandidateTokens;
using tolvane::sentence_host::kMaxScoredCandidates;

thread_local std::string LastError;

constexpr const char* kCanceled = "sentence request canceled";

// --- One-time library set-up ----------------------------------------------------------------

void SilentLog(ggml_log_level, const char*, void*) {}

struct BackendLifetime {
  ~BackendLifetime() { llama_backend_free(); }
};

// The CPU back ends of a dynamically split ggml build sit beside libllama; a build with the
// back end linked in registers it already. Never searched: the current folder, where any file
// could pose as a back end.
void LoadBackendsBesideLibrary() {
  if (ggml_backend_reg_by_name("CPU") != nullptr)
    return;
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&llama_backend_init), &info) == 0 ||
      info.dli_fname == nullptr || std::strchr(info.dli_fname, '/') == nullptr) {
    return;
  }
  std::string folder = info.dli_fname;
  folder.resize(folder.rfind('/'));
  ggml_backend_load_all_from_path(folder.c_str());
}

// Runs once per process; a set-up that throws is tried again by the next call.
void EnsureBackend() {
  static std::mutex mutex;
  static bool ready = false;
  std::lock_guard lock(mutex);
  if (ready)
    return;
  llama_log_set(SilentLog, nullptr);
  llama_backend_init();
  LoadBackendsBesideLibrary();
  static BackendLifetime lifetime;
  ready = true;
}

// --- Scoring ----------------------------------------------------------------------------------

struct ModelDeleter {
  void operator()(llama_model* model) const { llama_model_free(model); }
};
struct ContextDeleter {
  void operator()(llama_context* context) const { llama_free(context); }
};

using TokenSequence = std::vector<llama_token>;

// One predicted token: the logits row of a batch entry scored against the sequence's next token.
struct Target {
  int32_t entry;
  int32_t sequence;
  llama_token token;
};

class Batch {
 public:
  Batch(int32_t tokens, int32_t sequences) : batch_(llama_batch_init(tokens, 0, sequences)) {}
  ~Batch() { llama_batch_free(batch_); }
  Batch(const Batch&) = delete;
  Batch& operator=(const Batch&) = delete;

  // Appends one entry whose logits are requested.
  void Add(llama_token token, llama_pos position, int32_t first_sequence, int32_t sequences) {
    const int32_t i = batch_.n_tokens++;
    batch_.token[i] = token;
    batch_.pos[i] = position;
    batch_.n_seq_id[i] = sequences;
    for (int32_t s = 0; s < sequences; ++s)
      batch_.seq_id[i][s] = first_sequence + s;
    batch_.logits[i] = 1;
  }
  const llama_batch& get() const { return batch_; }

 private:
  llama_batch batch_;
};

int32_t HardwareThreads() {
  return static_cast<int32_t>(std::max(1u, std::thread::hardware_concurrency()));
}

class Scorer {
 public:
  static std::unique_ptr<Scorer> Load(const char* path);

  // Sums of log P(tokens, EOS | BOS), one per text; throws with the failure's message.
  std::vector<double> Score(const std::vector<std::string>& texts, nrs_abort_fn abort,
                            void* abort_data);

 private:
  // Removes the abort function from the handle and the context however the call ends.
  class ResetAbort {
   public:
    explicit ResetAbort(Scorer& scorer) : scorer_(scorer) {}
    ~ResetAbort() {
      llama_set_abort_callback(scorer_.context_.get(), nullptr, nullptr);
      scorer_.abort_ = nullptr;
      scorer_.abort_data_ = nullptr;
    }
    ResetAbort(const ResetAbort&) = delete;
    ResetAbort& operator=(const ResetAbort&) = delete;

   private:
    Scorer& scorer_;
  };

  // A throwing abort function counts as a stop: nothing may unwind through the library.
  bool Aborted() const noexcept {
    if (abort_ == nullptr)
      return false;
    try {
      return abort_(abort_data_);
    } catch (...) {
      return true;
    }
  }
  static bool AbortFromLibrary(void* self) noexcept {
    return static_cast<const Scorer*>(self)->Aborted();
  }
  void CheckAbort() const {
    if (Aborted())
      throw std::runtime_error(kCanceled);
  }

  TokenSequence Tokenize(const std::string& text, llama_token bos, llama_token eos) const;
  void Decode(const Batch& batch);
  std::vector<double> CollectScores(const std::vector<Target>& targets);

  nrs_abort_fn abort_ = nullptr;
  void* abort_data_ = nullptr;
  std::unique_ptr<llama_model, ModelDeleter> model_;
  const llama_vocab* vocab_ = nullptr;
  int32_t vocab_size_ = 0;
  int32_t threads_ = 1;
  std::unique_ptr<llama_context, ContextDeleter> context_;
};

std::unique_ptr<Scorer> Scorer::Load(const char* path) {
  llama_model_params model_params = llama_model_default_params();
  model_params.n_gpu_layers = 0;
  model_params.use_extra_bufts = false;

  auto scorer = std::make_unique<Scorer>();
  scorer->model_.reset(llama_model_load_from_file(path, model_params));
  if (!scorer->model_)
    throw std::runtime_error("cannot load Qwen model");
  scorer->vocab_ = llama_model_get_vocab(scorer->model_.get());
  scorer->vocab_size_ = llama_vocab_n_tokens(scorer->vocab_);
  scorer->threads_ = std::max(1, HardwareThreads() / 2);

  llama_context_params params = llama_context_default_params();
  params.n_ctx = kMaxCandidateTokens;
  params.n_batch = kMaxBatchPositions;
  params.n_ubatch = kMaxBatchPositions;
  params.n_seq_max = kMaxScoredCandidates;
  params.n_outputs_max = kMaxBatchPositions;
  params.n_outputs_max_per_seq = kMaxBatchPositions;
  params.n_threads = scorer->threads_;
  params.n_threads_batch = scorer->threads_;
  params.no_perf = true;
  params.kv_unified = true;
  scorer->context_.reset(llama_init_from_model(scorer->model_.get(), params));
  if (!scorer->context_)
    throw std::runtime_error("cannot create Qwen context");
  return scorer;
}

TokenSequence Scorer::Tokenize(const std::string& text, llama_token bos, llama_token eos) const {
  if (text.size() > static_cast<size_t>(std::numeric_limits<int32_t>::max())) {
    throw std::runtime_error("candidate exceeds the Qwen context size");
  }
  const auto length = static_cast<int32_t>(text.size());
  const int32_t sizing = llama_tokenize(vocab_, text.data(), length, nullptr, 0, false, true);
  if (sizing >= 0 || sizing == std::numeric_limits<int32_t>::min()) {
    throw std::runtime_error("Qwen tokenization failed");
  }
  const int32_t n = -sizing;
  // Checked before allocating: an over-long text must not cost its full size in tokens.
  if (n > kMaxCandidateTokens - 2) {
    throw std::runtime_error("candidate exceeds the Qwen context size");
  }
  TokenSequence sequence(static_cast<size_t>(n) + 2);
  sequence.front() = bos;
  if (llama_tokenize(vocab_, text.data(), length, sequence.data() + 1, n, false, true) != n) {
    throw std::runtime_error("Qwen tokenization returned an unexpected size");
  }
  sequence.back() = eos;
  return sequence;
}

// Number of leading positions, below the shortest sequence's last, that all sequences share.
int32_t SharedPrefix(const std::vector<TokenSequence>& sequences) {
  size_t shortest = sequences.front().size();
  for (const auto& sequence : sequences)
    shortest = std::min(shortest, sequence.size());
  const auto limit = static_cast<int32_t>(shortest) - 1;
  if (limit <= 0)
    throw std::runtime_error("candidate sequences do not share BOS");
  if (sequences.size() == 1)
    return limit;
  int32_t prefix = 0;
  while (prefix < limit) {
    const llama_token token = sequences.front()[prefix];
    const bool shared = std::all_of(sequences.begin(), sequences.end(),
                                    [&](const TokenSequence& s) { return s[prefix] == token; });
    if (!shared)
      break;
    ++prefix;
  }
  return prefix;
}

int32_t BatchPositions(const std::vector<TokenSequence>& sequences, int32_t prefix) {
  int64_t positions = prefix;
  for (const auto& sequence : sequences) {
    positions += static_cast<int64_t>(sequence.size()) - prefix - 1;
  }
  if (positions < 1 || positions > kMaxBatchPositions) {
    throw std::runtime_error("candidate batch exceeds the Qwen batch size");
  }
  return static_cast<int32_t>(positions);
}

// The shared prefix once, for every sequence; then each sequence's own tail. The end token is
// never fed: the last fed position of each sequence predicts it.
void FillBatch(Batch& batch, const std::vector<TokenSequence>& sequences, int32_t prefix) {
  const auto count = static_cast<int32_t>(sequences.size());
  for (int32_t j = 0; j < prefix; ++j)
    batch.Add(sequences.front()[j], j, 0, count);
  for (int32_t k = 0; k < count; ++k) {
    const auto& sequence = sequences[k];
    for (int32_t j = prefix; j + 1 < static_cast<int32_t>(sequence.size()); ++j) {
      batch.Add(sequence[j], j, k, 1);
    }
  }
}

// Targets in batch order, matching FillBatch.
std::vector<Target> Targets(const std::vector<TokenSequence>& sequences, int32_t prefix) {
  const auto count = static_cast<int32_t>(sequences.size());
  std::vector<Target> targets;
  for (int32_t j = 0; j < prefix; ++j) {
    for (int32_t k = 0; k < count; ++k)
      targets.push_back({j, k, sequences[k][j + 1]});
  }
  int32_t entry = prefix;
  for (int32_t k = 0; k < count; ++k) {
    const auto& sequence = sequences[k];
    for (int32_t j = prefix + 1; j < static_cast<int32_t>(sequence.size()); ++j) {
      targets.push_back({entry++, k, sequence[j]});
    }
  }
  return targets;
}

void Scorer::Decode(const Batch& batch) {
  CheckAbort();
  llama_memory_clear(llama_get_memory(context_.get()), true);
  const int32_t result = llama_decode(context_.get(), batch.get());
  if (result == 0)
    return;
  // A stop during the decode is a cancellation, not a failure of the model.
  if (Aborted())
    throw std::runtime_error(kCanceled);
  throw std::runtime_error("llama_decode failed: " + std::to_string(result));
}

double LogProbability(const float* row, int32_t vocab_size, llama_token token) {
  const float max = *std::max_element(row, row + vocab_size);
  double sum = 0.0;
  for (int32_t v = 0; v < vocab_size; ++v)
    sum += std::exp(static_cast<double>(row[v] - max));
  return static_cast<double>(row[token] - max) - std::log(sum);
}

// Log-probabilities of all targets, spread over the scoring threads. Any thread that sees a
// stop makes the whole call fail, so incomplete scores never escape.
std::vector<double> Scorer::CollectScores(const std::vector<Target>& targets) {
  const float* logits = llama_get_logits(context_.get());
  if (logits == nullptr)
    throw std::runtime_error("llama_decode failed: no logits");
  std::vector<double> values(targets.size(), 0.0);
  std::atomic<size_t> next{0};
  std::atomic<bool> stopped{false};
  auto work = [&] {
    while (true) {
      if (Aborted()) {
        stopped = true;
        return;
      }
      const size_t i = next.fetch_add(1);
      if (i >= targets.size())
        return;
      const float* row = logits + static_cast<size_t>(targets[i].entry) * vocab_size_;
      values[i] = LogProbability(row, vocab_size_, targets[i].token);
    }
  };
  const auto count = static_cast<int32_t>(
      std::max<size_t>(1, std::min<size_t>(static_cast<size_t>(threads_), targets.size())));
  {
    std::vector<std::jthread> workers;
    workers.reserve(static_cast<size_t>(count) - 1);
    for (int32_t t = 1; t < count; ++t)
      workers.emplace_back(work);
    work();
  }
  if (stopped || Aborted())
    throw std::runtime_error(kCanceled);
  return values;
}

std::vector<double> Scorer::Score(const std::vector<std::string>& texts, nrs_abort_fn abort,
                                  void* abort_data) {
  abort_ = abort;
  abort_data_ = abort_data;
  llama_set_abort_callback(context_.get(), abort ? &Scorer::AbortFromLibrary : nullptr, this);
  ResetAbort reset(*this);

  CheckAbort();
  const llama_token bos = llama_vocab_bos(vocab_);
  const llama_token eos = llama_vocab_eos(vocab_);
  if (bos == LLAMA_TOKEN_NULL || eos == LLAMA_TOKEN_NULL) {
    throw std::runtime_error("model does not define BOS and EOS tokens");
  }
  std::vector<TokenSequence> sequences;
  for (const auto& text : texts) {
    CheckAbort();
    if (text.empty())
      throw std::runtime_error("candidate text must not be empty");
    sequences.push_back(Tokenize(text, bos, eos));
  }

  const int32_t prefix = SharedPrefix(sequences);
  Batch batch(BatchPositions(sequences, prefix), static_cast<int32_t>(sequences.size()));
  FillBatch(batch, sequences, prefix);
  Decode(batch);

  const std::vector<Target> targets = Targets(sequences, prefix);
  const std::vector<double> values = CollectScores(targets);
  std::vector<double> sums(sequences.size(), 0.0);
  for (size_t i = 0; i < targets.size(); ++i)
    sums[targets[i].sequence] += values[i];
  return sums;
}

// --- The flat interface -----------------------------------------------------------------------

void StoreError(const char* message) noexcept {
  try {
    LastError = message;
  } catch (...) {
    LastError.clear();
  }
}

// Runs body with a cleared error text; every exception becomes status 1 and the error text.
template <typename Body>
int32_t Guarded(Body&& body) noexcept {
  LastError.clear();
  try {
    body();
    return 0;
  } catch (const std::exception& error) {
    StoreError(error.what());
  } catch (...) {
    StoreError("unknown native Qwen error");
  }
  return 1;
}

}  // namespace

extern "C" {

int32_t nrs_create_from_file(const char* path, void** out) {
  return Guarded([&] {
    if (out != nullptr)
      *out = nullptr;
    if (path == nullptr || *path == '\0' || out == nullptr) {
      throw std::runtime_error("Qwen model path is required");
    }
    EnsureBackend();
    *out = Scorer::Load(path).release();
  });
}

int32_t nrs_score_cancellable(void* handle, const char* const* texts, int32_t count, double* scores,
                              nrs_abort_fn abort, void* abort_data) {
  return Guarded([&] {
    if (handle == nullptr || texts == nullptr || scores == nullptr) {
      throw std::runtime_error("Qwen scorer arguments are required");
    }
    if (count < 1 || count > kMaxScoredCandidates) {
      throw std::runtime_error("candidate count must be between 1 and " +
                               std::to_string(kMaxScoredCandidates));
    }
    std::vector<std::string> copies;
    for (int32_t i = 0; i < count; ++i) {
      if (texts[i] == nullptr)
        throw std::runtime_error("candidate text is required");
      copies.emplace_back(texts[i]);
    }
    EnsureBackend();
    const std::vector<double> sums = static_cast<Scorer*>(handle)->Score(copies, abort, abort_data);
    std::copy(sums.begin(), sums.end(), scores);
  });
}

int32_t nrs_score(void* handle, const char* const* texts, int32_t count, double* scores) {
  return nrs_score_cancellable(handle, texts, count, scores, nullptr, nullptr);
}

void nrs_destroy(void* handle) {
  delete static_cast<Scorer*>(handle);
}

const char* nrs_last_error() {
  return LastError.c_str();
}

}  // extern "C"

// The prebuilt llama.cpp libraries are not instrumented: ThreadSanitizer sees the memory copies
// of their compute threads but not the atomics that order them, and reports races that are not
// there. Their reports are suppressed; races in our own code still show. (Defined here so that
// any program using this interface links it; it replaces the platform's weak list of GLib's
// libraries, so it repeats them.)
#if defined(__SANITIZE_THREAD__)
extern "C" const char* __tsan_default_suppressions() {
  return "race:libggml-cpu\n"
         "race:libggml-base\n"
         "race:libllama\n"
         "called_from_lib:libglib-2.0.so.0\n"
         "called_from_lib:libgio-2.0.so.0\n"
         "called_from_lib:libgobject-2.0.so.0\n";
}
#endif

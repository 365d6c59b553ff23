// Flat C interface that scores candidate sentences with the re-ranking language model.
//
// For each candidate the score is log P(tokens, EOS | BOS): the sum of the model's
// log-probabilities of the text's tokens after a beginning-of-sequence token, the
// end-of-sequence token included. It is not normalised by length. The candidates of one call
// share one forward pass, their common token prefix decoded once. Inference runs on the CPU.
//
// Every function returns 0 on success and 1 on failure, except nrs_destroy and
// nrs_last_error. A failure leaves its English message in the calling thread's error text,
// which every other call first clears. No exception leaves these functions and nothing is
// printed.
//
// A handle is not safe for concurrent scoring calls; callers serialise calls per handle.
// Different handles may score concurrently.
#pragma once

#include <cstdint>

#define NRS_EXPORT __attribute__((visibility("default")))

extern "C" {

// Polled before each step of a scoring call, by every scoring thread and by the library during
// the decode; answering true cancels the call with "sentence request canceled".
typedef bool (*nrs_abort_fn)(void* data);

// Loads the GGUF model at path (UTF-8) and creates its scoring context; on success stores the
// new handle in *out, on failure stores null there.
NRS_EXPORT int32_t nrs_create_from_file(const char* path, void** out);

// Scores count (1..5) non-empty UTF-8 texts; on success writes count sums to scores. On
// failure scores is untouched. abort may be null.
NRS_EXPORT int32_t nrs_score_cancellable(void* handle, const char* const* texts, int32_t count,
                                         double* scores, nrs_abort_fn abort, void* abort_data);

// nrs_score_cancellable without an abort function.
NRS_EXPORT int32_t nrs_score(void* handle, const char* const* texts, int32_t count, double* scores);

// Frees the context, then the model, then the handle. A null handle does nothing.
NRS_EXPORT void nrs_destroy(void* handle);

// The calling thread's error text, empty after a successful call; valid until the next call of
// this interface on the same thread.
NRS_EXPORT const char* nrs_last_error();

}  // extern "C"

namespace tolvane::sentence_host {

// Limits of one scoring call; the context is sized for them.
inline constexpr int32_t kMaxScoredCandidates = 5;
inline constexpr int32_t kMaxCandidateTokens = 512;  // BOS and EOS included
inline constexpr int32_t kMaxBatchPositions = 512;

}  // namespace tolvane::sentence_host

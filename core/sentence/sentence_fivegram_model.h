#pragma once

// The back-off language model of order five over model tokens, read in place from an
// "NRSKNM03" file. The file is validated once when opened and shared by every model of the
// process that names the same path; groups are validated when a query reads them. Every format
// fault throws std::invalid_argument "Invalid NRSKNM03 fivegram model".

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/sentence/read_only_mapping.h"
#include "core/sentence/sentence_fivegram_memo.h"
#include "core/sentence/sentence_lm_history.h"

namespace tolvane::core {

class SentenceFivegramModel {
 public:
  // One order's quantisation, as base-10 logarithm minimum and step.
  struct Quantisation {
    double probabilityMinimum = 0;
    double probabilityStep = 0;
    double backoffMinimum = 0;
    double backoffStep = 0;
  };

  // The validated, immutable view of one file.
  class Data {
   public:
    // A context found in an order table; all zero when the context is absent.
    struct Block {
      std::uint64_t entries = 0;  // file offset of the group's first entry
      std::int32_t count = 0;
      double backoff = 0;  // base-10 log back-off weight
    };

    struct BlockDescriptor {
      std::uint64_t indexOffset = 0;
      std::uint64_t dataEnd = 0;
      std::uint32_t indexCount = 0;
    };

    // Maps and validates the file; mapping errors propagate unchanged.
    explicit Data(const std::filesystem::path& path);

    std::optional<std::uint16_t> Token(std::u16string_view text) const;
    // The group of the k most recent ids (1 ≤ k ≤ 4), from the order-(k+1) table.
    Block FindBlock(const SentenceLmHistory& history, int k) const;
    // On success `out` is the entry's base-10 log-probability under the order's quantisation.
    bool FindProbability(const Block& block, std::uint16_t token, int order, double& out) const;

    double Unigram(std::uint16_t id) const { return unigrams[id]; }

    ReadOnlyMapping mapping;
    std::span<const std::byte> bytes;
    std::uint32_t version = 0;
    std::uint32_t width = 0;
    std::uint32_t indexStride = 0;
    std::uint16_t unknownId = 0;
    std::uint16_t startId = 0;
    std::uint16_t endId = 0;
    std::array<Quantisation, 5> quantisation{};                // index n-1 for order n
    std::array<std::array<BlockDescriptor, 256>, 4> blocks{};  // index n-2 for order n
    // Looked up by view, without building a string per step.
    struct TextHash {
      using is_transparent = void;
      std::size_t operator()(std::u16string_view text) const {
        return std::hash<std::u16string_view>{}(text);
      }
    };
    std::unordered_map<std::u16string, std::uint16_t, TextHash, std::equal_to<>> tokens;
    // The ids of the one-unit texts, which most tokens are, by unit; kNoUnitToken when absent.
    static constexpr std::int32_t kNoUnitToken = -1;
    std::vector<std::int32_t> unitTokens;
    std::vector<double> unigrams;

   private:
    std::uint64_t Code(std::uint64_t offset) const;
  };

  // Scores token sequences; owned by one decoder and used by one thread at a time.
  class Query {
   public:
    // Two memos of at most kMemoLimit entries each, emptied whole when full.
    class Cache {
     public:
      static constexpr std::size_t kMemoLimit = 8192;

      Data::Block Context(const Data& data, SentenceLmHistory history, int k);
      std::optional<double> Probability(const SentenceLmHistory& history,
                                        std::uint16_t token) const;
      void StoreProbability(const SentenceLmHistory& history, std::uint16_t token, double value);
      std::size_t ProbabilityCount() const { return probabilities_.Size(); }

     private:
      SentenceFivegramMemo<Data::Block, kMemoLimit> contexts_;
      SentenceFivegramMemo<double, kMemoLimit> probabilities_;
    };

    explicit Query(std::shared_ptr<const Data> data);

    // {ids = [sentence start, 0, 0, 0], count = 1}.
    SentenceLmHistory BeginHistory() const;
    // The natural-log probability of `token` after `history`, which then advances to include it.
    // U+0002 and U+0003 are the sentence start and end; unknown texts score as "<unk>". Throws
    // std::invalid_argument "Invalid fivegram history count" for a count outside 1 … 4.
    double Step(SentenceLmHistory& history, std::u16string_view token);
    bool HasObservedBigram(std::u16string_view first, std::u16string_view second);

    const Cache& Memo() const { return cache_; }

   private:
    // HasObservedBigram of token ids, direct-mapped: a slot answers only for its own pair.
    struct BigramSlot {
      std::uint32_t pair = 0;     // first id << 16 | second id
      std::int8_t observed = -1;  // -1 while empty
    };
    static constexpr std::size_t kBigramSlots = 16384;

    std::shared_ptr<const Data> data_;
    Cache cache_;
    std::vector<BigramSlot> bigrams_ = std::vector<BigramSlot>(kBigramSlots);
  };

  // Opens the file, or shares the Data of a model already open under the same normal path.
  explicit SentenceFivegramModel(const std::filesystem::path& path);

  std::uint32_t Version() const { return data_->version; }
  Query CreateQuery() const { return Query(data_); }
  const std::shared_ptr<const Data>& Shared() const { return data_; }

 private:
  std::shared_ptr<const Data> data_;
};

}  // namespace tolvane::core

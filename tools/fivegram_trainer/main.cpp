// Trains the sentence engine's five-gram character model and writes it as an "NRSKNM03" file.
//
// Usage: tolvane_fivegram_trainer --output MODEL --heldout HELDOUT --calibration CALIBRATION
//          [--variants UNIHAN_VARIANTS] [--words LIST CHARACTERS]...
//          [--traditional-words LIST CHARACTERS]... [--text FILE]...
//
// Word lists ("word count" lines) become text in proportion to their counts, about CHARACTERS
// characters each; traditional lists are mapped to simplified characters first. Running text
// is used as it stands, except two lines in ten with Han text, which are held out. One share,
// written to HELDOUT, is test text that nothing here looks at. The other, written to
// CALIBRATION, chooses the discount scale: the likelihood per token is averaged over the texts,
// so that the largest does not decide alone, and of the scales within a small tolerance of the
// best the least confident is taken; the model is then no more confident than unseen text
// bears out.

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <iostream>
#include <memory>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include "core/sentence/sentence_fivegram_model.h"
#include "platform/text/utf16_code_points.h"
#include "platform/text/utf8.h"
#include "tools/fivegram_trainer/fivegram_file_writer.h"
#include "tools/fivegram_trainer/kneser_ney_model.h"
#include "tools/fivegram_trainer/training_corpus.h"

namespace {

using namespace tolvane::tools;

constexpr std::uint32_t kHeldOutEvery = 10;
constexpr std::uint64_t kSeed = 0x5EED5EED;
constexpr double kDiscountScales[] = {0.7, 0.8, 0.9};
// Of scales whose held-out likelihood per token is this close to the best, the least confident
// one is taken.
constexpr double kLikelihoodTolerance = 0.002;

struct Options {
  std::filesystem::path output;
  std::filesystem::path heldOut;
  std::filesystem::path calibration;
  std::filesystem::path variants;
  std::vector<std::pair<std::filesystem::path, std::uint64_t>> words;
  std::vector<std::pair<std::filesystem::path, std::uint64_t>> traditionalWords;
  std::vector<std::filesystem::path> texts;
};

bool Parse(int argc, char** argv, Options& options) {
  for (int i = 1; i < argc; ++i) {
    std::string flag = argv[i];
    auto value = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
    if (flag == "--output" || flag == "--heldout" || flag == "--calibration" ||
        flag == "--variants" || flag == "--text") {
      const char* v = value();
      if (v == nullptr) {
        return false;
      }
      (flag == "--output"        ? options.output
       : flag == "--heldout"     ? options.heldOut
       : flag == "--calibration" ? options.calibration
       : flag == "--variants"    ? options.variants
                                 : options.texts.emplace_back()) = v;
    } else if (flag == "--words" || flag == "--traditional-words") {
      const char* list = value();
      const char* budget = value();
      if (list == nullptr || budget == nullptr) {
        return false;
      }
      (flag == "--words" ? options.words : options.traditionalWords)
          .emplace_back(list, std::strtoull(budget, nullptr, 10));
    } else {
      return false;
    }
  }
  return !options.output.empty() && !options.heldOut.empty() && !options.calibration.empty() &&
         (options.traditionalWords.empty() || !options.variants.empty());
}

// Held-out sentences as the decoder scores them: one UTF-16 token per character.
std::vector<std::vector<std::u16string>> HeldOutSentences(const std::string& text) {
  std::vector<std::vector<std::u16string>> sentences;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    for (const std::u32string& run : HanRuns(line)) {
      if (run.size() < 2) {
        continue;
      }
      std::vector<std::u16string>& tokens = sentences.emplace_back();
      for (char32_t c : run) {
        tolvane::platform::AppendCodePoint(tokens.emplace_back(), c);
      }
      tokens.emplace_back(u"\u0003");
    }
  }
  return sentences;
}

// Natural-log likelihood per token of the held-out text, read back through the engine's reader.
double HeldOutLogLikelihood(const std::filesystem::path& model,
                            const std::vector<std::vector<std::u16string>>& sentences) {
  using tolvane::core::SentenceFivegramModel;
  SentenceFivegramModel::Query query(std::make_shared<const SentenceFivegramModel::Data>(model));
  double sum = 0;
  std::uint64_t tokens = 0;
  for (const auto& sentence : sentences) {
    tolvane::core::SentenceLmHistory history = query.BeginHistory();
    for (const std::u16string& token : sentence) {
      sum += query.Step(history, token);
      ++tokens;
    }
  }
  return tokens == 0 ? 0 : sum / static_cast<double>(tokens);
}

// Over histories taken from held-out text, the probabilities of all tokens read back from the
// file must sum to one (within the quantisation error): a fault of the estimate, the pruning
// or the writer shows here and fails the build.
void CheckNormalised(const std::filesystem::path& model, const std::vector<std::string>& texts,
                     const std::vector<std::vector<std::u16string>>& sentences) {
  using tolvane::core::SentenceFivegramModel;
  constexpr std::size_t kHistories = 40;
  SentenceFivegramModel::Query query(std::make_shared<const SentenceFivegramModel::Data>(model));
  std::vector<std::u16string> tokens;
  for (std::size_t id = 0; id < texts.size(); ++id) {
    if (id != kStartToken) {
      tokens.push_back(tolvane::platform::DecodeStrictUtf8(texts[id]).value());
    }
  }
  for (std::size_t i = 0; i < sentences.size() && i < kHistories; ++i) {
    tolvane::core::SentenceLmHistory history = query.BeginHistory();
    for (std::size_t k = 0; k + 1 < sentences[i].size() && k < i % 6; ++k) {
      query.Step(history, sentences[i][k]);
    }
    double sum = 0;
    for (const std::u16string& token : tokens) {
      tolvane::core::SentenceLmHistory copy = history;
      sum += std::exp(query.Step(copy, token));
    }
    if (std::abs(sum - 1) > 0.01) {
      throw std::runtime_error("Model probabilities sum to " + std::to_string(sum));
    }
  }
}

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

using CalibrationTexts = std::vector<std::vector<std::vector<std::u16string>>>;

// Adds the running texts, writing every kHeldOutEvery-th line to the held-out and calibration
// files instead; returns the calibration sentences of each text.
CalibrationTexts AddRunningTexts(const Options& options, TrainingCorpus& corpus) {
  CalibrationTexts calibrationTexts;
  std::filesystem::create_directories(options.heldOut.parent_path());
  std::filesystem::create_directories(options.calibration.parent_path());
  std::ofstream test(options.heldOut, std::ios::binary | std::ios::trunc);
  std::ofstream calibration(options.calibration, std::ios::binary | std::ios::trunc);
  for (const auto& text : options.texts) {
    std::ostringstream lines;
    corpus.AddRunningText(text, 1, {kHeldOutEvery, &test, &lines});
    calibration << lines.str();
    if (auto sentences = HeldOutSentences(lines.str()); !sentences.empty()) {
      calibrationTexts.push_back(std::move(sentences));
    }
  }
  if (!test.flush() || !calibration.flush()) {
    throw std::runtime_error("Cannot write the held-out text");
  }
  return calibrationTexts;
}

void AddWordLists(const Options& options, TrainingCorpus& corpus) {
  for (const auto& [list, budget] : options.words) {
    corpus.AddWordList(ReadWeightedWords(list), budget, {}, kSeed);
  }
  if (!options.traditionalWords.empty()) {
    CharacterMap simplified = ReadSimplifiedVariants(options.variants);
    for (const auto& [list, budget] : options.traditionalWords) {
      corpus.AddWordList(ReadWeightedWords(list), budget, simplified, kSeed + 1);
    }
  }
}

// Writes a model for each discount scale, keeps at the output the one the calibration texts
// favour and removes the others; returns the index of the chosen scale.
std::size_t WriteBestModel(const Options& options, const TrainingCorpus& corpus,
                           const NgramCounts& counts, const CalibrationTexts& calibrationTexts) {
  std::vector<std::filesystem::path> candidates;
  std::vector<double> likelihoods;
  for (double scale : kDiscountScales) {
    std::filesystem::path candidate = options.output;
    candidate += ".candidate-" + std::to_string(candidates.size());
    KneserNeyOptions kn;
    kn.discountScale = scale;
    WriteFivegramFile(candidate, corpus.Vocabulary().Texts(), EstimateKneserNey(counts, kn));
    double likelihood = 0;
    std::cout << "discount_scale " << scale << " calibration_perplexity";
    for (const auto& sentences : calibrationTexts) {
      double text = HeldOutLogLikelihood(candidate, sentences);
      likelihood += text / static_cast<double>(calibrationTexts.size());
      std::cout << ' ' << std::exp(-text);
    }
    std::cout << " mean " << std::exp(-likelihood) << "\n";
    candidates.push_back(candidate);
    likelihoods.push_back(likelihood);
  }
  const double best = *std::max_element(likelihoods.begin(), likelihoods.end());
  std::size_t chosen = 0;
  for (std::size_t i = 0; i < candidates.size(); ++i) {
    if (likelihoods[i] >= best - kLikelihoodTolerance) {
      chosen = i;  // the scales rise, so the last one within the tolerance is the least confident
    }
  }
  std::filesystem::rename(candidates[chosen], options.output);
  for (std::size_t i = 0; i < candidates.size(); ++i) {
    if (i != chosen) {
      std::filesystem::remove(candidates[i]);
    }
  }
  return chosen;
}

int Train(const Options& options) {
  const auto start = std::chrono::steady_clock::now();
  TrainingCorpus corpus;
  const CalibrationTexts calibrationTexts = AddRunningTexts(options, corpus);
  const std::uint64_t runningTokens = corpus.TokenCount();
  AddWordLists(options, corpus);
  std::cout << "training_tokens " << corpus.TokenCount() << "\nrunning_text_tokens "
            << runningTokens << "\nvocabulary " << corpus.Vocabulary().Texts().size() << "\n";
  NgramCounts counts(corpus.Sentences(), corpus.Vocabulary().Texts().size());
  std::cout << "counted_seconds " << Seconds(start) << "\n";
  const std::size_t chosen = WriteBestModel(options, corpus, counts, calibrationTexts);
  std::cout << "chosen_discount_scale " << kDiscountScales[chosen] << "\n";
  for (const auto& sentences : calibrationTexts) {
    CheckNormalised(options.output, corpus.Vocabulary().Texts(), sentences);
  }
  std::cout << "model_bytes " << std::filesystem::file_size(options.output) << "\nseconds "
            << Seconds(start) << "\n";
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (!Parse(argc, argv, options)) {
    std::cerr
        << "usage: tolvane_fivegram_trainer --output MODEL --heldout HELDOUT"
           " --calibration CALIBRATION [--variants UNIHAN_VARIANTS] [--words LIST CHARACTERS]..."
           " [--traditional-words LIST CHARACTERS]... [--text FILE]...\n";
    return 64;
  }
  try {
    return Train(options);
  } catch (const std::exception& error) {
    std::cerr << "tolvane_fivegram_trainer: " << error.what() << "\n";
    return 1;
  }
}

// The whole-sentence decode beside librime's wubi86 with sentences on, on the same keys: every
// run of 4 to 20 Han characters of a UTF-8 text, each character typed with its optimal code and
// no separators. Prints "key value" lines:
//   cer                      character error rate of our first candidate
//   cer_ratio                ours over librime's
//   key_p50_ms, key_p99_ms   one prefix decode per key, up to 40 keys of a run (400 runs
//                            spread over the text), with a non-empty learning snapshot
//   key_at_128_ms            p99 of keys 100 to 128 of an unbroken run of 128 keys typed key
//                            by key with that snapshot (five times)
//   key_128_ms               a fresh decode of 128 keys (and its search steps)
//   resident_mib             resident memory of the loaded schema, model and decoder
//   wrong_early_commit_rate  share of runs (1,000 spread over the text) typed key by key into the
//                            input driver with automatic commits on, whose early commits are not
//                            a beginning of the run's text; each key waits for its decode. Each
//                            such run is also listed on standard error.
//
// The default text is the test share the model's trainer held out; tune against the other share
// it held out, data/sentence-calibration.txt of the build folder, given as FILE.

#include <algorithm>
#include <cstdio>
#include <exception>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/table/bench_measures.h"
#include "bench/table/rime_table_engine.h"
#include "core/learning/sentence_learning_snapshot.h"
#include "core/sentence/input/runtime_sentence_input.h"
#include "core/sentence/runtime_sentence_decoder.h"
#include "core/table/lexicon/schema_lexicon.h"
#include "platform/text/utf8.h"
#include "tests/core/sentence/sentence_typed_runs_fixture.h"
#include "tests/support/temporary_folder.h"

namespace {

using namespace tolvane;
using core::testing::TypedRun;
using core::testing::Widen;
using Sample = TypedRun;

constexpr std::size_t kTimedKeys = 40;
constexpr std::size_t kTimedRuns = 400;  // spread evenly over the text
constexpr std::size_t kLongInput = 128;
constexpr std::size_t kFirstLateKey = 100;
constexpr std::size_t kLearnedRuns = 64;
constexpr int kLongRuns = 5;
constexpr std::size_t kCommitRuns = 1000;  // spread evenly over the text
constexpr int kSpaceKey = 32;
constexpr double kMiB = 1024.0 * 1024.0;
constexpr char16_t kPolicy[] = u"bench";

const std::filesystem::path kResources(TOLVANE_BUNDLE_RESOURCES);

void Print(const char* key, double value) {
  std::printf("%s %.6g\n", key, value);
}

// Edit distance over UTF-16 units (the texts are Han characters of the BMP).
std::size_t EditDistance(std::u16string_view a, std::u16string_view b) {
  std::vector<std::size_t> row(b.size() + 1);
  for (std::size_t j = 0; j <= b.size(); ++j)
    row[j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    std::size_t diagonal = row[0];
    row[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t above = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diagonal = above;
    }
  }
  return row[b.size()];
}

std::u16string FirstCandidate(core::RuntimeSentenceDecoder& decoder, const std::string& keys) {
  const auto result = decoder.DecodeResult(Widen(keys), false, u"", nullptr, {});
  const auto& candidates = result->lattice->candidates;
  return candidates.empty() ? std::u16string() : candidates.front().text.String();
}

struct Accuracy {
  std::size_t errors = 0;
  std::size_t characters = 0;
  double Rate() const { return characters == 0 ? 0.0 : double(errors) / double(characters); }
};

Accuracy OurAccuracy(core::RuntimeSentenceDecoder& decoder, const std::vector<Sample>& samples) {
  Accuracy accuracy;
  for (const Sample& sample : samples) {
    accuracy.errors += EditDistance(FirstCandidate(decoder, sample.keys), sample.text);
    accuracy.characters += sample.text.size();
  }
  return accuracy;
}

Accuracy RimeAccuracy(bench::RimeTableEngine& rime, const std::vector<Sample>& samples) {
  Accuracy accuracy;
  for (const Sample& sample : samples) {
    std::string typed;
    for (const char letter : sample.keys) {
      rime.KeyToPage(letter);
      typed += rime.TakeCommit();
    }
    typed += rime.FirstCandidate();
    rime.Clear();
    const auto text = platform::DecodeStrictUtf8(
        std::span(reinterpret_cast<const std::byte*>(typed.data()), typed.size()));
    accuracy.errors += EditDistance(text.value_or(u""), sample.text);
    accuracy.characters += sample.text.size();
  }
  return accuracy;
}

// Every prefix of up to 40 keys of each run, decoded as the driver does for each key.
std::vector<double> KeyMilliseconds(core::RuntimeSentenceDecoder& decoder,
                                    const std::vector<Sample>& samples) {
  std::vector<double> samplesMs;
  const std::size_t stride = std::max<std::size_t>(1, samples.size() / kTimedRuns);
  for (std::size_t i = 0; i < samples.size(); i += stride) {
    const Sample& sample = samples[i];
    const std::u16string keys = Widen(sample.keys);
    for (std::size_t n = 1; n <= keys.size() && n <= kTimedKeys; ++n) {
      bench::Stopwatch watch;
      decoder.DecodeResult(std::u16string_view(keys).substr(0, n), true, u"", nullptr, {});
      samplesMs.push_back(watch.Seconds() * 1e3);
    }
  }
  return samplesMs;
}

struct LongInput {
  double milliseconds = 0;
  std::uint64_t expansions = 0;
};

// The keys of the first runs, one after the other, cut to 128; empty when the text is shorter.
std::string LongKeys(const std::vector<Sample>& samples) {
  std::string keys;
  for (std::size_t i = 0; i < samples.size() && keys.size() < kLongInput; ++i)
    keys += samples[i].keys;
  if (keys.size() < kLongInput)
    return {};
  keys.resize(kLongInput);
  return keys;
}

LongInput TimeLongInput(core::RuntimeSentenceDecoder& decoder, const std::vector<Sample>& samples) {
  const std::string keys = LongKeys(samples);
  if (keys.empty())
    return {};
  LongInput input;
  input.milliseconds = bench::MedianOf(kLongRuns, [&] {
    decoder.SetLearning(nullptr, u"");  // a fresh decode every time
    bench::Stopwatch watch;
    input.expansions =
        decoder.DecodeResult(Widen(keys), true, u"", nullptr, {})->lattice->expansions;
    return watch.Seconds() * 1e3;
  });
  return input;
}

// Keys 100 to 128 of the long input typed key by key under `snapshot`, from the first key on,
// five times.
std::vector<double> LateKeyMilliseconds(
    core::RuntimeSentenceDecoder& decoder, const std::vector<Sample>& samples,
    const std::shared_ptr<const core::SentenceLearningSnapshot>& snapshot) {
  const std::u16string keys = Widen(LongKeys(samples));
  std::vector<double> late;
  for (int run = 0; run < kLongRuns && !keys.empty(); ++run) {
    decoder.SetLearning(snapshot, kPolicy);
    for (std::size_t n = 1; n <= keys.size(); ++n) {
      bench::Stopwatch watch;
      decoder.DecodeResult(std::u16string_view(keys).substr(0, n), true, u"", nullptr, {});
      if (n >= kFirstLateKey)
        late.push_back(watch.Seconds() * 1e3);
    }
  }
  return late;
}

struct EarlyCommits {
  std::size_t runs = 0;
  std::size_t committedEarly = 0;  // runs with at least one automatic commit
  std::size_t wrong = 0;           // runs whose automatic commits are not a beginning of the text
};

// Types runs key by key into the input driver, as a typist who waits for each decode, and
// finishes each with Space.
EarlyCommits TypeWithEarlyCommits(core::RuntimeSentenceDecoder& decoder,
                                  const std::vector<Sample>& samples) {
  core::RuntimeSentenceInputSettings settings;
  settings.autoCommit = true;
  core::RuntimeSentenceInput input(decoder, settings, nullptr);
  EarlyCommits commits;
  const std::size_t stride = std::max<std::size_t>(1, samples.size() / kCommitRuns);
  for (std::size_t i = 0; i < samples.size(); i += stride) {
    const Sample& sample = samples[i];
    std::u16string early;
    for (const char letter : sample.keys) {
      const auto typed = input.KeyDown('A' + (letter - 'a'), false);
      if (!typed.handled)
        throw std::runtime_error("The input driver refused a letter");
      if (typed.commit)
        early += *typed.commit;
      input.EnsureCurrent();
    }
    input.KeyDown(kSpaceKey, false);
    if (!input.session.context.raw.empty())
      throw std::runtime_error("Space left a composition behind");
    ++commits.runs;
    commits.committedEarly += early.empty() ? 0 : 1;
    if (!sample.text.starts_with(early)) {
      ++commits.wrong;
      std::fprintf(stderr, "wrong_early_commit %s keys %s committed %s\n",
                   platform::Utf8String(sample.text).c_str(), sample.keys.c_str(),
                   platform::Utf8String(early).c_str());
    }
  }
  return commits;
}

// librime's wubi86 with whole-sentence composition on.
void WriteRimePatch(const std::filesystem::path& userFolder) {
  std::filesystem::create_directories(userFolder);
  std::ofstream out(userFolder / "wubi86.custom.yaml");
  out << "patch:\n  translator/enable_sentence: true\n";
  if (!out.flush())
    throw std::runtime_error("Cannot write the Rime schema patch");
}

int Run(int argc, char** argv) {
  const std::filesystem::path textPath = argc > 1 ? argv[1] : TOLVANE_SENTENCE_HELDOUT;
  const std::filesystem::path schemaFolder =
      kResources / "Tables" / std::filesystem::path(u"五笔86整句");
  const std::filesystem::path model = kResources / "Models" / "sentence-fivegram-mobile.bin";

  const std::uint64_t before = bench::ResidentBytes();
  auto schema = std::make_shared<const core::SchemaLexicon>(core::LoadSchemaLexicon(schemaFolder));
  const core::RuntimeSentenceSettings settings;
  auto prepared = core::RuntimeSentenceDecoder::Prepare(schema, nullptr, settings, model);
  core::RuntimeSentenceDecoder decoder(*schema, model, settings, nullptr, prepared);
  const double residentMiB = static_cast<double>(bench::ResidentBytes() - before) / kMiB;

  std::size_t untypable = 0;
  const std::vector<Sample> samples =
      core::testing::TypedRuns(core::testing::ReadUtf8Text(textPath),
                               core::testing::OptimalCodes(prepared->lexicon), untypable);
  if (samples.empty())
    throw std::runtime_error("No run of 4 to 20 Han characters to type");

  const Accuracy ours = OurAccuracy(decoder, samples);
  const LongInput key128 = TimeLongInput(decoder, samples);
  const auto learned = core::testing::LearnedRuns(samples, kLearnedRuns, kPolicy);
  decoder.SetLearning(learned, kPolicy);
  const std::vector<double> keys = KeyMilliseconds(decoder, samples);
  const std::vector<double> lateKeys = LateKeyMilliseconds(decoder, samples, learned);
  decoder.SetLearning(nullptr, u"");
  const EarlyCommits commits = TypeWithEarlyCommits(decoder, samples);

  test_support::TemporaryFolder temporary;
  WriteRimePatch(temporary.path() / "rime");
  bench::RimeTableEngine rime(TOLVANE_RIME_DATA_DIR, temporary.path() / "rime", "wubi86");
  const Accuracy theirs = RimeAccuracy(rime, samples);

  Print("runs", static_cast<double>(samples.size()));
  Print("runs_untypable", static_cast<double>(untypable));
  Print("characters", static_cast<double>(ours.characters));
  Print("rime_cer", theirs.Rate());
  Print("cer", ours.Rate());
  Print("cer_ratio", theirs.Rate() > 0 ? ours.Rate() / theirs.Rate() : 0.0);
  Print("commit_runs", static_cast<double>(commits.runs));
  Print("commit_runs_early", static_cast<double>(commits.committedEarly));
  Print("wrong_early_commit_rate",
        commits.runs == 0 ? 0.0 : double(commits.wrong) / double(commits.runs));
  Print("keys_timed", static_cast<double>(keys.size()));
  Print("key_p50_ms", bench::Percentile(keys, 0.5));
  Print("key_p99_ms", bench::Percentile(keys, 0.99));
  Print("key_at_128_ms", lateKeys.empty() ? 0.0 : bench::Percentile(lateKeys, 0.99));
  Print("key_128_ms", key128.milliseconds);
  Print("key_128_expansions", static_cast<double>(key128.expansions));
  Print("resident_mib", residentMiB);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return Run(argc, argv);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "bench_sentence: %s\n", error.what());
    return 1;
  }
}

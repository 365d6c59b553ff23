// An "NRSKNM03" five-gram model from outside bytes: either opening refuses it with the model's
// own error, or every query over its vocabulary answers or refuses the same way. An even first
// byte takes the rest as a whole file; an odd one damages a valid small model instead (see
// DamagedCopy), so that damage inside the blocks, indexes and groups is reached.

#include <cmath>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/sentence/sentence_fivegram_model.h"
#include "fuzz/fuzz_input.h"
#include "sentence_model_fixture.h"

namespace {

using tolvane::core::SentenceFivegramModel;
using tolvane::core::SentenceLmHistory;
namespace fuzz = tolvane::core::fuzz;

constexpr std::string_view kInvalid = "Invalid NRSKNM03 fivegram model";

const std::vector<std::uint8_t>& ValidModel() {
  static const std::vector<std::uint8_t> model = [] {
    const std::vector<std::byte> bytes =
        tolvane::core::testing::WriteFivegram(tolvane::core::testing::SampleFivegram());
    const auto* first = reinterpret_cast<const std::uint8_t*>(bytes.data());
    return std::vector<std::uint8_t>(first, first + bytes.size());
  }();
  return model;
}

// Every token after every history the vocabulary spells, up to order five.
void Query(const SentenceFivegramModel& model) {
  std::vector<std::u16string> texts = {u"\u0002", u"\u0003", u"未知"};
  for (const auto& [text, id] : model.Shared()->tokens)
    texts.push_back(text);
  SentenceFivegramModel::Query query = model.CreateQuery();
  for (const std::u16string& first : texts) {
    SentenceLmHistory history = query.BeginHistory();
    for (const std::u16string& next : texts) {
      fuzz::Check(!std::isnan(query.Step(history, next)));
      fuzz::Check(history.count >= 1 && history.count <= 4);
      query.HasObservedBigram(first, next);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const fuzz::ScratchFolder scratch;
  std::span<const std::uint8_t> bytes(data, size);
  const bool damage = fuzz::TakeByte(bytes) % 2 == 1;
  const std::vector<std::uint8_t> file =
      damage ? fuzz::DamagedCopy(ValidModel(), bytes)
             : std::vector<std::uint8_t>(bytes.begin(), bytes.end());
  // One name for every input: the model of the last input is gone, so nothing is shared.
  const auto path =
      scratch.write("model.bin", {reinterpret_cast<const char*>(file.data()), file.size()});
  try {
    const SentenceFivegramModel model(path);
    Query(model);
  } catch (const std::exception& refusal) {
    fuzz::CheckRefusal(refusal, {kInvalid, "Cannot open nonempty read-only model"});
  }
  std::filesystem::remove(path);
  return 0;
}

// A key stream from outside bytes typed into the front end's sentence session, whose real host
// runs the runtime back end over a small table and the small five-gram model of the sentence
// tests, writing into a fake document. Each byte is one key of a US keyboard (the low six bits
// pick it, bit 6 is Shift); with bit 7 set it selects a candidate of the page with the mouse
// instead, or (bit 3 also set) lets the queued updates arrive first. No event may throw, the
// session settles, its marked text is then the code it shows, no commit carries the
// display-and-commit separator of an entry or another control character (an action macro is a
// plain word to a sentence schema), and retiring the session leaves no marked text behind.

#include <chrono>
#include <cstdint>
#include <future>
#include <memory>

#include "catalog/settings/input_option_definitions.h"
#include "core/sentence/runtime_sentence_decoder.h"
#include "frontend/sentence_session/runtime_backend_maker.h"
#include "frontend/sentence_session/sentence_session.h"
#include "fuzz/fuzz_input.h"
#include "fuzz/session_keys.h"
#include "platform/main_loop.h"
#include "sentence_model_fixture.h"
#include "session_fixture.h"

namespace {

using namespace tolvane;
using frontend::testing::FakeTextClient;
namespace fuzz = tolvane::core::fuzz;

constexpr std::u16string_view kCharacters = u"abcdef0123456789;',./[]-=`\\ ";
constexpr std::uint16_t kCodes[] = {36, 48, 51, 53, 116, 121, 123, 124, 125, 126, 117, 57};
// A bound for the session to settle in, not a wait: a session still busy then is stuck.
constexpr auto kSettleLimit = std::chrono::seconds(30);

platform::KeyEvent Key(std::uint8_t byte) {
  return frontend::fuzz::SessionKey(byte, kCharacters, kCodes);
}

// The table and model every host's back end is made from, prepared once.
struct SentenceData {
  fuzz::ScratchFolder folder;
  frontend::PreparedSentenceFuture prepared;

  SentenceData() {
    const std::vector<std::byte> bytes =
        core::testing::WriteFivegram(core::testing::SampleFivegram());
    const auto model =
        folder.write("fivegram.bin", {reinterpret_cast<const char*>(bytes.data()), bytes.size()});
    const auto schema = frontend::testing::MakeSchema({
        {u"aa", {u"甲", u"丁"}},
        {u"bb", {u"乙", u"戊"}},
        {u"cc", {u"丙"}},
        {u"aab", {u"甲乙"}},
        {u"abc", {u"甲乙丙"}},
        {u"e", {u"{加词}"}},
        {u"ef", {u"丙\u001E丁"}},
    });
    std::promise<std::shared_ptr<const core::RuntimeSentenceDecoder::PreparedLexicon>> promise;
    promise.set_value(core::RuntimeSentenceDecoder::Prepare(
        schema, nullptr, core::RuntimeSentenceSettings{}, model));
    prepared = promise.get_future().share();
    frontend::TLInstallSentenceBackendFactoryMaker(frontend::TLRuntimeSentenceBackendMaker());
  }
};

bool Settle(frontend::TolvaneSentenceSession& session) {
  return platform::RunMainLoopUntil(
      [&session] { return session.idle() && !platform::RunPendingEvents(); }, kSettleLimit);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const SentenceData sentenceData;
  FakeTextClient client;
  auto session = frontend::TolvaneSentenceSession::Make(sentenceData.prepared, client,
                                                        catalog::TLDefaultInputOptions());
  session->activate(client);
  for (std::size_t i = 0; i < size; ++i) {
    const std::uint8_t byte = data[i];
    if ((byte & 0x88) == 0x88)
      fuzz::Check(Settle(*session));
    else if (byte & 128)
      session->selectCandidate(byte & 7, session->revision(), client);
    else
      session->handleEvent(Key(byte), client);
  }
  fuzz::Check(Settle(*session));
  fuzz::Check(client.markedText() == session->inlinePreedit() || !session->active());
  frontend::fuzz::CheckCommitsPrintable(client);
  // Deactivating keeps the composition; retiring the session takes it out of the document.
  if (session->retireDiscardingComposition(client))
    fuzz::Check(client.markedText().empty());
  session->closeDocument();
  return 0;
}

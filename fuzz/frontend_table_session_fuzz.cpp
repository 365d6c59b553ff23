// A key stream from outside bytes typed into the table session over a small table, writing
// into a fake document. Each byte is one key of a US keyboard (the low six bits pick it, bit 6
// is Shift, bit 7 selects a candidate of the page with the mouse instead). No event may throw,
// the document's marked text is always the session's code, and no commit carries an action
// macro or the display-and-commit separator of an entry, and retiring the session leaves no
// marked text behind.

#include <cstdint>
#include <memory>

#include "catalog/settings/input_option_definitions.h"
#include "frontend/session/document_session.h"
#include "fuzz/fuzz_input.h"
#include "fuzz/session_keys.h"
#include "session_fixture.h"

namespace {

using namespace tolvane;
using frontend::testing::FakeTextClient;
namespace fuzz = tolvane::core::fuzz;

// Characters typed with CharacterKey; the last eight entries are key codes without one.
constexpr std::u16string_view kCharacters = u"abcdefgzxy0123456789;',./[]-=`\\ ";
constexpr std::uint16_t kCodes[] = {36, 48, 51, 53, 116, 121, 123, 124, 125, 126, 117, 115, 119};

platform::KeyEvent Key(std::uint8_t byte) {
  return frontend::fuzz::SessionKey(byte, kCharacters, kCodes);
}

std::shared_ptr<const core::SchemaLexicon> Table() {
  static const auto table = frontend::testing::MakeSchema({
      {u"a", {u"工", u"式", u"戈", u"匠", u"节", u"东", u"世"}},
      {u"ab", {u"工人", u"式样"}},
      {u"c", {u"以", u"{加词}", u"比"}},
      {u"d", {u"{添加}", u"显示\u001E提交"}},
      {u"dd", {u"{重复上屏}", u"{date}"}},
      {u"e", {u"了"}},
  });
  return table;
}

void CheckDocument(const FakeTextClient& client, const frontend::TolvaneDocumentSession& session) {
  fuzz::Check(client.markedText() == session.raw() || !session.active());
  for (const FakeTextClient::Call& call : client.calls()) {
    if (call.kind != FakeTextClient::Call::kInsert)
      continue;
    for (std::u16string_view macro : {u"{加词}", u"{添加}", u"{重复上屏}", u"\u001E"})
      fuzz::Check(call.text.find(macro) == std::u16string::npos);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FakeTextClient client;
  auto session = std::make_shared<frontend::TolvaneDocumentSession>(
      Table(), client, catalog::TLDefaultInputOptions());
  session->activate(client);
  for (std::size_t i = 0; i < size; ++i) {
    const std::uint8_t byte = data[i];
    if (byte & 128)
      session->selectCandidate(byte & 7, session->revision(), client);
    else
      session->handleEvent(Key(byte), client);
    CheckDocument(client, *session);
  }
  // Deactivating keeps the composition; retiring the session takes it out of the document.
  if (session->retireDiscardingComposition(client))
    fuzz::Check(client.markedText().empty());
  return 0;
}

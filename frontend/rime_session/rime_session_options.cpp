// The Rime session's option switches: the entries of its schema and the change of one.

#include <algorithm>

#include "frontend/rime_session/rime_session.h"
#include "platform/text/utf8.h"
#include "rime/rime_bridge.h"

namespace tolvane::frontend {

std::vector<rime::RimeOptionEntry> TolvaneRimeSession::optionChoices() {
  if (!ensureRimeSession())
    return {};
  return rime::ReadOptionEntries(rime::TLRimeApi(), rime_, schemaName_);
}

bool TolvaneRimeSession::chooseOption(const rime::RimeOptionEntry& entry, std::uint64_t revision,
                                      platform::TextClient& client) {
  optionError_.clear();
  if (!ensureRimeSession() || !active_ || delivering_ || !ownsClient(client) ||
      revision != revision_ || switcherActive_ || !rime::TLRimeReady())
    return false;
  const std::vector<rime::RimeOptionEntry> entries = optionChoices();
  const auto current = std::find_if(entries.begin(), entries.end(), [&](const auto& candidate) {
    return candidate.option == entry.option && candidate.value == entry.value &&
           candidate.group == entry.group;
  });
  if (current == entries.end())
    return false;
  const rime::RimeOptionChange change = rime::ApplyOptionEntry(rime::TLRimeApi(), rime_, *current);
  optionError_ = change.error;
  if (!change.changed)
    return false;
  // Switching to ASCII mode commits the code typed so far as text.
  return publishWithLiteral(platform::DecodeStrictUtf8(change.literal).value_or(std::u16string()));
}

}  // namespace tolvane::frontend

// The receiving half of the sentence session: an update of the host written into the client
// document and into the presentation the candidate panel reads.

#include "catalog/schema_catalog/schema_catalog.h"
#include "core/table/composition/candidate_output.h"
#include "frontend/sentence_session/document_text.h"
#include "frontend/sentence_session/sentence_session.h"
#include "platform/system_beep.h"
#include "platform/text/utf8.h"

namespace tolvane::frontend {
namespace {

// A zero-length mark counts as no mark, just like a missing location.
bool Present(const platform::TextRange& range) {
  return range.location != platform::kTextNotFound && range.length > 0;
}

// A write stopped because the update can no longer be delivered.
struct DeliveryEnded {};

}  // namespace

// What the write of one update did so far.
struct TolvaneSentenceSession::DocumentWrite {
  bool wrote = false;      // the document was touched
  bool committed = false;  // commit text was inserted
};

void TolvaneSentenceSession::receive() {
  if (firstMark_ && writingDocument_)
    return;  // the first-mark write runs receive itself once it is done
  consumeTermination();
  // This copy keeps the host alive through client calls that may replace host_. Later steps
  // compare it with host_ to notice such a change.
  const std::shared_ptr<sentence_host::SentenceHost> host = host_;
  if (!host || retired_)
    return;
  const std::optional<sentence_host::SentenceUpdate> taken = host->Take();
  if (!taken) {
    consumeTermination();
    return;
  }
  const sentence_host::SentenceUpdate& update = *taken;
  if (update.learningError)
    learningWriteError_ = update.learningError;
  // With no code on either side and no completion to count, a refresh has no text to write, so it
  // bypasses the client.
  if (update.refresh && !update.completion && update.raw.empty() && raw_.empty()) {
    applyRefreshOnly(*host, update);
    return;
  }
  // A display that is present but empty stays empty; only an absent one falls back to the raw
  // code.
  const std::u16string displayed = update.display.value_or(update.raw);
  DocumentWrite write;
  writingDocument_ = true;
  try {
    TLSettingsInputScope scope;
    writeUpdate(host, update, displayed, write);
  } catch (const TextClientFailure&) {
    // Untouched, the document may take the same update again; half written, it cannot.
    if (write.wrote)
      host->Acknowledge(update.sequence, false);
    else
      host->RetryDelivery(update.sequence);
    consumeTermination();
    writingDocument_ = false;
    return;
  } catch (...) {
    // Other exceptions pass through, but the flag must drop first, or the session would go on
    // looking as if it were inside a write.
    writingDocument_ = false;
    throw;
  }
  writingDocument_ = false;
  // Also reached when writeUpdate returned early because delivery ended or the update was dropped,
  // so the panel rereads the state in those cases too.
  ++revision_;
  notifyUpdate();
}

bool TolvaneSentenceSession::applyRefreshOnly(sentence_host::SentenceHost& host,
                                              const sentence_host::SentenceUpdate& update) {
  if (!host.Acknowledge(update.sequence, true)) {
    consumeTermination();
    return false;
  }
  // A negative value says nothing about the mode: -1 keeps the current one, 0 sets false and 1
  // sets true.
  if (update.confirmedChinese >= 0)
    confirmedChinese_ = update.confirmedChinese == 1;
  ++revision_;
  notifyUpdate();
  return true;
}

// The client lost its marked text while a commit it asked for was on its way: writing the
// update now would put the text in twice.
void TolvaneSentenceSession::dropUnplacedUpdate(sentence_host::SentenceHost& host,
                                                const sentence_host::SentenceUpdate& update) {
  // Acknowledged as delivered although nothing is written, and the local code and candidates are
  // cleared to match the empty document.
  if (!host.Acknowledge(update.sequence, true)) {
    consumeTermination();
    return;
  }
  if (update.confirmedChinese >= 0)
    confirmedChinese_ = update.confirmedChinese == 1;
  if (update.completion && pendingHostCompletions_ > 0)
    --pendingHostCompletions_;
  firstMark_.reset();
  raw_.clear();
  displayCode_.clear();
  clearCandidates();
  sentencePage_ = false;
}

// Asked again before each client write, because an earlier client call may have switched the host,
// retired the session or ended the sequence.
bool TolvaneSentenceSession::stillDelivering(
    const std::shared_ptr<sentence_host::SentenceHost>& host, std::uint64_t sequence) {
  return host_ == host && !retired_ && host->CanDeliver(sequence);
}

void TolvaneSentenceSession::writeUpdate(const std::shared_ptr<sentence_host::SentenceHost>& host,
                                         const sentence_host::SentenceUpdate& update,
                                         const std::u16string& displayed, DocumentWrite& write) {
  std::optional<std::u16string> action;
  std::u16string commit = update.commitText.value_or(std::u16string());
  // An action macro is a command and not text. Moving it out leaves commit empty, so nothing is
  // inserted, and finishCommit runs it after the acknowledgement.
  if (core::IsOutputActionMacro(commit)) {
    action = std::move(commit);
    commit.clear();
  }
  platform::TextClient& client = *client_;
  const platform::TextRange marked = client.markedRange();
  if (pendingHostCompletions_ > 0 && !Present(marked) && !raw().empty()) {
    dropUnplacedUpdate(*host, update);
    return;
  }
  platform::TextRange replacement{};
  // The kept mark must not be overwritten, so new text goes to an empty range right behind it: a
  // mark at 5 with length 3 gives {8, 0}.
  if (preserveRemainingMark_ && Present(marked))
    replacement = {marked.location + marked.length, 0};

  const auto requireDelivery = [&] {
    if (!stillDelivering(host, update.sequence))
      throw DeliveryEnded{};
  };
  try {
    if (update.deleteBefore) {
      requireDelivery();
      deleteBeforeCaret(client, write);
      // The deletion may have shifted the text, so a position computed from the earlier mark no
      // longer holds.
      replacement = {};
    }
    bool writeMark = true;
    if (!commit.empty()) {
      requireDelivery();
      // Both flags are set before the call. If insertText throws, the document counts as touched,
      // and receive refuses the update instead of retrying it, which could insert the text twice.
      write.wrote = write.committed = true;
      client.insertText(commit, replacement);
      // With nothing left to display, the insertion completes the update. Otherwise the
      // replacement range is used up, and the new mark is written with the default range.
      if (displayed.empty())
        writeMark = false;
      else
        replacement = {};
    } else if (displayed == inlinePreedit()) {
      // The document already shows this text, so no mark is written and write.wrote is left as it
      // was.
      writeMark = false;
    }
    if (writeMark) {
      requireDelivery();
      write.wrote = true;
      // The empty selection sits at the end of the marked text: a display of three units gives {3,
      // 0}.
      client.setMarkedText(displayed, {displayed.size(), 0}, replacement);
    }
  } catch (const DeliveryEnded&) {
    // No acknowledgement and no adoptPresentation on this path, so the session keeps its previous
    // code and candidates.
    consumeTermination();
    return;
  }
  acknowledgeWrite(host, update, displayed, action, write.committed ? &commit : nullptr, write);
}

void TolvaneSentenceSession::acknowledgeWrite(
    const std::shared_ptr<sentence_host::SentenceHost>& host,
    const sentence_host::SentenceUpdate& update, const std::u16string& displayed,
    const std::optional<std::u16string>& action, const std::u16string* committed,
    const DocumentWrite& write) {
  // The writes themselves may have changed the host or retired the session, and then the result no
  // longer belongs here.
  if (host_ != host || retired_)
    return;
  if (!host->Acknowledge(update.sequence, true)) {
    consumeTermination();
    return;
  }
  if (update.completion && pendingHostCompletions_ > 0)
    --pendingHostCompletions_;
  // An update that wrote nothing leaves the remaining mark protected for the next one that does.
  if (write.wrote)
    preserveRemainingMark_ = false;
  // True only if text was inserted and no code remains: a commit that leaves "ab" in raw gives
  // false. A refresh keeps the earlier value.
  if (!update.refresh)
    afterTextCommit_ = write.committed && update.raw.empty();
  adoptPresentation(update, displayed);
  finishCommit(update, action, committed);
}

void TolvaneSentenceSession::deleteBeforeCaret(platform::TextClient& client, DocumentWrite& write) {
  // Without surrounding text the element before the caret cannot be read; one forwarded
  // BackSpace lets the application delete it.
  if (!client.surroundingText()) {
    write.wrote = true;
    client.deleteBackward(u"\uFFFC");
    return;
  }
  platform::TextRange range = client.selectedRange();
  // This failure and the one below are thrown before write.wrote is set here, so receive can ask
  // for another delivery.
  if (range.location == platform::kTextNotFound)
    throw TextClientFailure("UnavailableSelection");
  // A selection is deleted as it stands. A bare caret is widened to the whole grapheme before it,
  // so a surrogate pair is not cut in half, and at position 0 nothing happens.
  if (range.length == 0) {
    if (range.location == 0)
      return;
    range = TLPreviousGrapheme(client, range.location);
    if (range.location == platform::kTextNotFound)
      throw TextClientFailure("UnavailableGrapheme");
  }
  if (range.length > 0) {
    write.wrote = true;
    client.insertText(u"", range);
  }
}

void TolvaneSentenceSession::adoptPresentation(const sentence_host::SentenceUpdate& update,
                                               const std::u16string& displayed) {
  firstMark_.reset();
  raw_ = update.raw;
  displayCode_ = displayed;
  candidates_ = update.candidates;
  decodePending_ = update.decodePending && !update.failed;
  // Needs both a display and candidates; a display alone does not make a sentence page.
  sentencePage_ = update.display.has_value() && !update.candidates.empty();
  highlightedCandidateIndex_ = update.highlightedIndex;
  candidateIdentities_ = update.identities;
  annotations_ = update.annotations;
  immediateAnnotations_.clear();
  // Turns the flag list into a set of positions: {false, true, true} becomes {1, 2}.
  for (std::size_t i = 0; i < update.immediateAnnotations.size(); ++i) {
    if (update.immediateAnnotations[i])
      immediateAnnotations_.insert(i);
  }
  splitAnnotations_ = update.splitAnnotations;
  combinedAnnotations_ = update.combinedAnnotations;
  pageIndex_ = update.pageIndex;
  hasNextPage_ = update.hasNextPage;
  if (update.confirmedChinese >= 0)
    confirmedChinese_ = update.confirmedChinese == 1;
  runtimeStatus_ = platform::Utf8String(update.runtimeStatus);
}

void TolvaneSentenceSession::finishCommit(const sentence_host::SentenceUpdate& update,
                                          const std::optional<std::u16string>& action,
                                          const std::u16string* committed) {
  // An action ends the work here, so it reaches neither the committed-text record nor the learning
  // hand-off.
  if (action) {
    if (update.failed)
      platform::SystemBeep();
    else if (actionHandler())
      actionHandler()(*action);
    return;
  }
  if (!update.failed && committed != nullptr)
    recordCommittedText(*committed);
  // A refused hand-off takes nothing back: the text stays committed, only the learning is lost.
  if (update.learningHandOff)
    learningQueueFull_ = !update.learningHandOff();
  if (update.failed)
    platform::SystemBeep();
}

// Presentation ----------------------------------------------------------------------------------

std::u16string TolvaneSentenceSession::raw() const {
  // A non-empty first mark stands in for the code until adoptPresentation or dropUnplacedUpdate
  // resets it.
  return firstMark_ && !firstMark_->empty() ? *firstMark_ : raw_;
}

std::u16string TolvaneSentenceSession::displayCode() const {
  if (firstMark_ && !firstMark_->empty())
    return *firstMark_;
  return displayCode_.empty() ? raw_ : displayCode_;
}

std::vector<std::u16string> TolvaneSentenceSession::candidateAnnotations() const {
  const catalog::TolvaneSchemaCatalog* catalog = catalog::TLCatalog.get();
  if (catalog != nullptr) {
    const auto splits = catalog->inputOptions().find("showSplits");
    // With splits on, the choice is between combined and split annotations, and the immediate ones
    // are not consulted.
    if (splits != catalog->inputOptions().end() && splits->is_boolean() && splits->get<bool>())
      return catalog->showAnnotations() ? combinedAnnotations_ : splitAnnotations_;
    if (!catalog->showAnnotations()) {
      // Hidden annotations stay as empty strings to keep positions aligned with the candidates:
      // {a, b, c} with immediate index 1 gives {"", b, ""}.
      std::vector<std::u16string> shown(annotations_.size());
      for (std::size_t i = 0; i < annotations_.size(); ++i) {
        if (immediateAnnotations_.contains(i))
          shown[i] = annotations_[i];
      }
      return shown;
    }
  }
  return annotations_;
}

std::optional<std::vector<std::u16string>> TolvaneSentenceSession::candidateCommitIdentities()
    const {
  // Missing identities are reported as no value, so a caller can tell them from a list.
  if (candidates_.empty() || candidateIdentities_.empty())
    return std::nullopt;
  return candidateIdentities_;
}

std::size_t TolvaneSentenceSession::highlightedCandidateIndex() const {
  return candidates_.empty() ? 0 : highlightedCandidateIndex_;
}

bool TolvaneSentenceSession::candidateDecodePending() const {
  // A non-empty first mark counts as pending too, since no update has yet replaced it.
  return (firstMark_ && !firstMark_->empty()) || decodePending_;
}

}  // namespace tolvane::frontend

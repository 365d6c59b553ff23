/*
 * Builds a file-name comparison from an ICU collator for the given locale.
 */
#include "catalog/library/lexicon_collation.h"

#include <unicode/coll.h>
#include <unicode/locid.h>

#include <memory>
#include <stdexcept>
#include <string>

namespace tolvane::catalog {

core::FileNameCollation TLLexiconCollation(std::string_view locale) {
  UErrorCode status = U_ZERO_ERROR;
  // The copy supplies the terminating NUL that a string_view does not promise.
  icu::Locale icuLocale(std::string(locale).c_str());
  if (icuLocale.isBogus())
    throw std::invalid_argument("Invalid lexicon locale");
  std::shared_ptr<icu::Collator> collator(icu::Collator::createInstance(icuLocale, status));
  if (U_FAILURE(status) || !collator)
    throw std::invalid_argument("Invalid lexicon locale");
  // Capturing the shared pointer keeps the collator alive as long as any copy of the returned
  // function.
  return [collator](std::u16string_view a, std::u16string_view b) {
    UErrorCode compareStatus = U_ZERO_ERROR;
    UCollationResult result = collator->compare(a.data(), static_cast<int32_t>(a.size()), b.data(),
                                                static_cast<int32_t>(b.size()), compareStatus);
    // A comparison has no way to report an error, so a failed one falls back to code point order.
    if (U_FAILURE(compareStatus))
      return core::CodePointCollation(a, b);
    return result == UCOL_LESS ? -1 : result == UCOL_GREATER ? 1 : 0;
  };
}

}  // namespace tolvane::catalog

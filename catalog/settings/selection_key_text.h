#pragma once

// The selection-key text, the value of "ordinarySelectionKeys": ten groups, one per candidate,
// either ten single characters ("1234567890") or pieces separated by white space. A group is
// "None" or key tokens joined by "|" ("1|N1"); no key occurs twice. Also its conversion to and
// from the Windows selection-key file and the three-way merge of concurrent edits.

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "platform/error.h"

namespace tolvane::catalog {

inline constexpr std::string_view kSelectionErrorDomain = "TolvaneSelection";
inline constexpr std::size_t kSelectionTextLimit = 65536;  // UTF-16 units

using SelectionKeyGroups = std::array<std::string, 10>;

// The ten groups of a valid selection-key text, nothing otherwise.
std::optional<SelectionKeyGroups> TLSelectionKeyGroups(std::string_view text);

// The Windows virtual key a token stands for ("a" 65, "N1" 97, "LCmd" 91); 0 for none. Named
// tokens and letters are case-sensitive.
int TLSelectionToken(std::string_view token);

// The first token that stands for a virtual key, or nothing when none does.
std::optional<std::string> TLSelectionTokenForKey(int virtualKey);

// The selection-key text of a Windows selection-key file. A key bound twice stays with the
// first candidate; a left Command without the right one gains "RCmd" as well.
std::optional<std::string> TLImportSelectionText(std::u16string_view fileText,
                                                 platform::Error* error);

// The Windows selection-key file of a valid selection-key text. Refuses a left Command bound
// without the right one, which the Windows edition cannot keep apart.
std::optional<std::u16string> TLExportSelectionText(std::string_view text, platform::Error* error);

// `latest` with each candidate whose draft group differs from its baseline group taken from
// the draft; fails when an input is invalid or the result binds a key twice.
std::optional<std::string> TLMergeSelectionKeyChanges(std::string_view baseline,
                                                      std::string_view draft,
                                                      std::string_view latest,
                                                      platform::Error* error);

}  // namespace tolvane::catalog

#pragma once

// A native schema's whole table as one text file: a byte-order mark, then one line per code
// with candidates, in the lexicon's stored code order: the code, and for every candidate a space
// and the candidate item ("display=>commit" when the two differ), escaped so that the table
// reader loads the same lexicon back (a last candidate that reads as an integer is written
// "item=>item", which is not taken for a weight). The target is replaced only by a final rename.

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/table/lexicon/compact_lexicon.h"
#include "platform/error.h"

namespace tolvane::user_words {

inline constexpr std::string_view kTableExportErrorDomain = "TolvaneTableExport";
inline constexpr int kTableExportRefused = 1;
inline constexpr int kTableExportFailed = 2;

// The candidate item of one entry, escaped.
std::u16string TableExportItem(std::u16string_view entry);

// True when `target` (links resolved) is, or lies below, `folder` (links resolved).
bool PathIsInside(const std::filesystem::path& target, const std::filesystem::path& folder);

// Writes `lexicon` to `target` through a private temporary file beside it ("target.tolvane-
// XXXXXX", mode 0600) that is flushed to disk and renamed over the target. Nothing on success,
// else the error (code 2); no temporary file remains.
std::optional<platform::Error> WriteTableExport(const core::CompactLexicon& lexicon,
                                                const std::filesystem::path& target);

// The request as the catalog makes it. `lexicon` is the schema's current one (null while not
// ready; the catalog passes its schema lexicon's image through an aliasing pointer). Refusals (code
// 1) complete at once on the calling thread; otherwise the file is written on a utility queue
// holding the lexicon, and `completion` runs on the main queue.
void ExportTable(std::string_view schema, std::shared_ptr<const core::CompactLexicon> lexicon,
                 bool isRime, const std::filesystem::path& target,
                 const std::filesystem::path& dataRoot, const std::filesystem::path& tables,
                 std::function<void(std::optional<platform::Error>)> completion);

}  // namespace tolvane::user_words

#include "core/table/lexicon/user_adjustment.h"

#include <algorithm>
#include <array>
#include <stdexcept>
#include <string_view>
#include <system_error>
#include <unordered_map>

#include "core/table/lexicon/lexicon_text_format.h"
#include "core/table/text/text_primitives.h"

namespace tolvane::core {
namespace {

enum class EditKind { kAdd, kTop, kDelete, kForward, kCustom };

struct Directive {
  std::u16string_view text;
  EditKind kind;
};

constexpr std::array<Directive, 4> kDirectives = {{
    {u"{添加}", EditKind::kAdd},
    {u"{置顶}", EditKind::kTop},
    {u"{删除}", EditKind::kDelete},
    {u"{前移}", EditKind::kForward},
}};

struct Edit {
  EditKind kind{};
  std::u16string code;
  std::u16string entry;
};

// The kind and body of a line, or false when it is no record.
bool Classify(std::u16string_view line, bool custom, EditKind& kind, std::u16string_view& body) {
  const std::u16string_view trimmed = TrimText(line);
  if (custom) {
    if (trimmed.empty() || trimmed.front() == u'#') {
      return false;
    }
    kind = EditKind::kCustom;
    body = trimmed;
    return true;
  }
  for (const Directive& directive : kDirectives) {
    if (trimmed.starts_with(directive.text)) {
      kind = directive.kind;
      body = trimmed.substr(directive.text.size());
      return true;
    }
  }
  return false;
}

// "code TAB word": the first two non-empty pieces between TABs.
bool ParseEdit(std::u16string_view line, bool custom, Edit& edit) {
  std::u16string_view body;
  if (!Classify(line, custom, edit.kind, body)) {
    return false;
  }
  std::array<std::u16string_view, 2> pieces;
  std::size_t count = 0;
  while (count < pieces.size() && !body.empty()) {
    const std::size_t tab = body.find(u'\t');
    const std::u16string_view piece = body.substr(0, tab);
    if (!piece.empty()) {
      pieces[count++] = piece;
    }
    body = tab == std::u16string_view::npos ? std::u16string_view() : body.substr(tab + 1);
  }
  if (count < 2) {
    return false;
  }
  edit.code = NormalizeCode(pieces[0]);
  edit.entry = ParseLexiconEntryToken(pieces[1]);
  return !edit.code.empty() && !edit.entry.empty();
}

// Applies records to rows indexed by folded code.
class RowEditor {
 public:
  explicit RowEditor(std::vector<AssembledRow>& rows) : rows_(rows) {
    index_.reserve(rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
      if (!index_.emplace(FoldOrdinalCode(rows[i].code), i).second) {
        throw std::invalid_argument("Duplicate adjustment code");
      }
    }
  }

  void Apply(std::u16string_view line, bool custom) {
    Edit edit;
    if (!ParseEdit(line, custom, edit)) {
      return;
    }
    std::vector<std::u16string>* candidates = Candidates(edit);
    if (candidates != nullptr) {
      Act(edit, *candidates);
    }
  }

 private:
  // The row of the edit's code; a new empty row for edits that insert, else null.
  std::vector<std::u16string>* Candidates(const Edit& edit) {
    std::u16string folded = FoldOrdinalCode(edit.code);
    if (auto found = index_.find(folded); found != index_.end()) {
      return &rows_[found->second].candidates;
    }
    if (edit.kind == EditKind::kDelete || edit.kind == EditKind::kForward) {
      return nullptr;
    }
    index_.emplace(std::move(folded), rows_.size());
    rows_.push_back(AssembledRow{edit.code, {}});
    return &rows_.back().candidates;
  }

  static void Act(const Edit& edit, std::vector<std::u16string>& candidates) {
    const std::u16string_view commit = CandidateCommitText(edit.entry);
    const auto matches = [commit](const std::u16string& candidate) {
      return CandidateCommitText(candidate) == commit;
    };
    const auto first = std::find_if(candidates.begin(), candidates.end(), matches);
    switch (edit.kind) {
      case EditKind::kDelete:
        std::erase_if(candidates, matches);
        break;
      case EditKind::kForward:
        if (first != candidates.end() && first != candidates.begin()) {
          std::iter_swap(first, first - 1);
        }
        break;
      case EditKind::kTop:
        if (first != candidates.end()) {
          std::rotate(candidates.begin(), first, first + 1);
        } else {
          candidates.insert(candidates.begin(), edit.entry);
        }
        break;
      case EditKind::kAdd:
        if (first != candidates.end()) {
          std::rotate(first, first + 1, candidates.end());
        } else {
          candidates.push_back(edit.entry);
        }
        break;
      case EditKind::kCustom:
        std::erase_if(candidates, matches);
        candidates.insert(candidates.begin(), edit.entry);
        break;
    }
  }

  std::vector<AssembledRow>& rows_;
  std::unordered_map<std::u16string, std::size_t> index_;
};

void ApplyEditRows(std::vector<AssembledRow>& rows, std::span<const std::u16string> lines,
                   bool custom) {
  RowEditor editor(rows);
  for (const std::u16string& line : lines) {
    editor.Apply(line, custom);
  }
}

}  // namespace

void LoadAdjustmentFile(std::vector<AssembledRow>& rows, const std::filesystem::path& path,
                        bool custom) {
  std::error_code error;
  if (!std::filesystem::is_regular_file(path, error)) {
    return;
  }
  RowEditor editor(rows);
  ReadLexiconLines(
      path, [&](std::u16string_view line) { editor.Apply(line, custom); }, TextBomPolicy::Standard);
}

bool IsAdjustmentRecord(std::u16string_view line) {
  Edit edit;
  return ParseEdit(line, false, edit);
}

void ApplyAdjustments(std::vector<AssembledRow>& rows, std::span<const std::u16string> lines) {
  ApplyEditRows(rows, lines, false);
}

void ApplyCustomRows(std::vector<AssembledRow>& rows, std::span<const std::u16string> lines) {
  ApplyEditRows(rows, lines, true);
}

}  // namespace tolvane::core

#include "maintenance/tool/marked_block.h"

namespace tolvane::maintenance {
namespace {

struct Span {
  std::size_t begin = std::string_view::npos;
  std::size_t end = std::string_view::npos;  // after the end mark's line break
};

// The first line and the last line of `block`, each with its line break.
std::string_view firstLine(std::string_view block) {
  return block.substr(0, block.find('\n') + 1);
}
std::string_view lastLine(std::string_view block) {
  const std::string_view body = block.substr(0, block.size() - 1);
  return block.substr(body.rfind('\n') + 1);
}

// Where `mark` stands as a whole line in `text`, from `from` on.
std::size_t findLine(std::string_view text, std::string_view mark, std::size_t from) {
  for (std::size_t at = text.find(mark, from); at != std::string_view::npos;
       at = text.find(mark, at + 1)) {
    if (at == 0 || text[at - 1] == '\n')
      return at;
  }
  return std::string_view::npos;
}

// A final line without its line break counts as a line.
Span findBlock(std::string_view text, std::string_view block) {
  const std::string_view first = firstLine(block), last = lastLine(block);
  const std::string_view openEnded = last.substr(0, last.size() - 1);
  Span span;
  span.begin = findLine(text, first, 0);
  if (span.begin == std::string_view::npos)
    return span;
  const std::size_t end = findLine(text, last, span.begin + first.size());
  if (end != std::string_view::npos) {
    span.end = end + last.size();
  } else if (text.ends_with("\n" + std::string(openEnded))) {
    span.end = text.size();
  } else {
    span.begin = std::string_view::npos;
  }
  return span;
}

}  // namespace

std::string WithMarkedBlock(std::string_view text, std::string_view block) {
  const Span span = findBlock(text, block);
  std::string result(text);
  if (span.begin != std::string_view::npos)
    return result.replace(span.begin, span.end - span.begin, block);
  if (!result.empty() && !result.ends_with('\n'))
    result += '\n';
  return result += block;
}

std::string WithoutMarkedBlock(std::string_view text, std::string_view block) {
  std::string result(text);
  for (Span span = findBlock(result, block); span.begin != std::string_view::npos;
       span = findBlock(result, block))
    result.erase(span.begin, span.end - span.begin);
  return result;
}

}  // namespace tolvane::maintenance

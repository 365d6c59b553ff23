#pragma once

// The text of a beam state: its UTF-16 units in storage the text shares, either a decode's
// arena or a string of its own, so that copying a state copies no units and making one in the
// arena allocates nothing on its own. Read through std::u16string_view.

#include <compare>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

namespace tolvane::core {

class SentenceText {
 public:
  SentenceText() = default;
  // A copy of `units` in storage of its own.
  SentenceText(std::u16string_view units) { Assign(units); }    // NOLINT: converts
  SentenceText(const char16_t* units) { Assign(units); }        // NOLINT: converts
  SentenceText(const std::u16string& units) { Assign(units); }  // NOLINT: converts
  // Units that stay valid as long as `keeper` is held.
  SentenceText(std::u16string_view units, std::shared_ptr<const void> keeper)
      : units_(units), keeper_(std::move(keeper)) {}

  operator std::u16string_view() const { return units_; }  // NOLINT: reads as a view
  std::u16string_view View() const { return units_; }
  std::u16string String() const { return std::u16string(units_); }

  const char16_t* data() const { return units_.data(); }
  std::size_t size() const { return units_.size(); }
  bool empty() const { return units_.empty(); }
  auto begin() const { return units_.begin(); }
  auto end() const { return units_.end(); }
  char16_t operator[](std::size_t at) const { return units_[at]; }
  char16_t back() const { return units_.back(); }
  std::u16string_view substr(std::size_t at, std::size_t count = std::u16string_view::npos) const {
    return units_.substr(at, count);
  }
  bool starts_with(std::u16string_view prefix) const { return units_.starts_with(prefix); }
  bool ends_with(std::u16string_view suffix) const { return units_.ends_with(suffix); }
  std::size_t find(char16_t unit, std::size_t from = 0) const { return units_.find(unit, from); }
  std::size_t find(std::u16string_view units, std::size_t from = 0) const {
    return units_.find(units, from);
  }

  // Comparisons with every kind of text, each an exact match so that none is ambiguous.
  friend bool operator==(const SentenceText& a, const SentenceText& b) {
    return a.units_ == b.units_;
  }
  friend bool operator==(const SentenceText& a, std::u16string_view b) { return a.units_ == b; }
  friend bool operator==(const SentenceText& a, const std::u16string& b) { return a.units_ == b; }
  friend bool operator==(const SentenceText& a, const char16_t* b) {
    return a.units_ == std::u16string_view(b);
  }
  friend std::strong_ordering operator<=>(const SentenceText& a, const SentenceText& b) {
    return a.units_ <=> b.units_;
  }
  friend std::strong_ordering operator<=>(const SentenceText& a, std::u16string_view b) {
    return a.units_ <=> b;
  }

 private:
  void Assign(std::u16string_view units) {
    if (units.empty())
      return;
    auto own = std::make_shared<const std::u16string>(units);
    units_ = *own;
    keeper_ = std::move(own);
  }

  std::u16string_view units_;
  std::shared_ptr<const void> keeper_;
};

}  // namespace tolvane::core

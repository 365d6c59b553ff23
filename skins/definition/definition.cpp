/*
 * Turns the files of an unpacked archive into a Definition. parseDefinition parses the skin.ini
 * text into sections, fills names, fonts, spacings and colours, then runs a LayoutReader once for
 * each row of kVariantSources whose section exists. The readers append to one shared list of
 * warnings, and a picture missing from the file map costs only the layout, decoration or button
 * that names it. The preview path is resolved and images are gathered last, because the gathering
 * relies on paths already checked against the file map. Definition::choose later picks among the
 * stored layouts.
 */
#include "skins/definition/definition.h"

#include <optional>
#include <stdexcept>

#include "skins/archive/archive_path.h"
#include "skins/archive/skin_text.h"
#include "skins/definition/ini_values.h"
#include "skins/definition/skin_ini.h"

namespace tolvane::skin {
namespace {

// Counted in UTF-16 code units, the measure cutText uses, not in characters.
constexpr std::size_t kMaxNameUnits = 256;
constexpr std::size_t kMaxFontUnits = 128;
constexpr int kMaxPixels = 8192;
// A count above this fails to parse, so the variant then gets no decorations at all rather than
// the first 64.
constexpr int kMaxDecorations = 64;

// One row tells LayoutReader which section to read and how to build its keys. For horizontalCode
// the picture is "pinyin_pic", the decoration count "comp_custom_cnt" and the button
// "comp_pageup".
struct VariantSource {
  Variant variant;
  std::u16string_view section;
  std::u16string_view prefix;
  std::u16string_view decoration;
  std::u16string_view pagePrefix;
};

// Two rows may share a section, as the code and candidate panels of scheme_h2 do, and differ only
// in their key prefixes. Row order decides the order of warnings but not of layouts, which the map
// sorts by Variant.
constexpr VariantSource kVariantSources[] = {
    {Variant::horizontal, u"scheme_h1", u"", u"custom", u""},
    {Variant::vertical, u"scheme_v1", u"", u"custom", u""},
    {Variant::horizontalCode, u"scheme_h2", u"pinyin_", u"comp_custom", u"comp_"},
    {Variant::horizontalCandidate, u"scheme_h2", u"zhongwen_", u"cand_custom", u"cand_"},
    {Variant::verticalCode, u"scheme_v2", u"pinyin_", u"comp_custom", u"comp_"},
    {Variant::verticalCandidate, u"scheme_v2", u"zhongwen_", u"cand_custom", u"cand_"},
};

// An absent key and an empty value look the same to callers. The view points into the section's
// own string, so it must not outlive the section. Keys have to be given in lower case, since
// readSkinIni stores them lowered.
std::u16string_view field(const IniSection& section, std::u16string_view key) {
  const auto found = section.find(std::u16string(key));
  return found == section.end() ? std::u16string_view() : std::u16string_view(found->second);
}

std::u16string join(std::u16string_view a, std::u16string_view b) {
  std::u16string out(a);
  out += b;
  return out;
}

// Reads one variant's layout from its section, adding warnings for skipped entries.
class LayoutReader {
 public:
  // Only references are kept, so the section, file map and warning list must outlive the reader.
  // The const methods can still append warnings through the reference.
  LayoutReader(const IniSection& section, const FileMap& files,
               std::vector<std::u16string>& warnings)
      : section_(section), files_(files), warnings_(warnings) {}

  // An absent picture means the variant is not offered and passes silently; a picture that is
  // named but not in the archive leaves a warning. Either way the caller stores no layout, and the
  // other keys are not looked at.
  std::optional<Layout> read(const VariantSource& source) const {
    const std::u16string_view picture = field(section_, join(source.prefix, u"pic"));
    if (picture.empty()) {
      return std::nullopt;
    }
    Layout layout;
    // Nothing here catches an exception from archivePath, so one raised for a background ends the
    // whole parse, while pageButton gives up only its button.
    layout.background = archivePath(picture);
    if (!files_.contains(layout.background)) {
      warn(u"缺少背景图片：", picture);
      return std::nullopt;
    }
    layout.horizontal = stretch(join(source.prefix, u"layout_horizontal"));
    layout.vertical = stretch(join(source.prefix, u"layout_vertical"));
    // The margin keys take no prefix, so both panels of a two-panel section receive the same
    // margins.
    layout.codeMargins = margins(u"pinyin_marge");
    layout.candidateMargins = margins(u"zhongwen_marge");
    layout.minimumWidth = minimum(join(source.prefix, u"min_width"), u"已忽略无效最小宽度：");
    layout.minimumHeight = minimum(join(source.prefix, u"min_height"), u"已忽略无效最小高度：");
    layout.decorations = decorations(source.decoration);
    layout.pageUp = pageButton(join(source.pagePrefix, u"pageup"));
    layout.pageDown = pageButton(join(source.pagePrefix, u"pagedown"));
    return layout;
  }

 private:
  void warn(std::u16string_view message, std::u16string_view subject) const {
    warnings_.push_back(join(message, subject));
  }

  // Reads "tile,head,tail": "1,20,30" tiles the middle between 20 fixed pixels at the head and 30
  // at the tail. Any first number other than 1 stretches. The lower bound of 0 is what makes the
  // unsigned casts below lossless.
  Stretch stretch(const std::u16string& key) const {
    const std::u16string_view value = field(section_, key);
    if (value.empty()) {
      return {};
    }
    const auto numbers = parseIntegers(value, 3, 0, kMaxPixels);
    if (!numbers) {
      warn(u"已忽略无效伸缩参数：", key);
      return {};
    }
    return {(*numbers)[0] == 1, static_cast<std::uint32_t>((*numbers)[1]),
            static_cast<std::uint32_t>((*numbers)[2])};
  }

  // A missing or invalid list gives four zeros without a warning. The count passed to
  // parseIntegers must stay equal to the array size, because the copy does not check bounds.
  Margins margins(std::u16string_view key) const {
    Margins out{};
    if (const auto numbers = parseIntegers(field(section_, key), 4, 0, kMaxPixels)) {
      std::copy(numbers->begin(), numbers->end(), out.begin());
    }
    return out;
  }

  // Returns 0 for "no minimum". A written 0 lies below the accepted range, so it warns like any
  // other bad value, while an absent key does not.
  int minimum(const std::u16string& key, std::u16string_view warning) const {
    const std::u16string_view value = field(section_, key);
    if (value.empty()) {
      return 0;
    }
    const auto numbers = parseIntegers(value, 1, 1, kMaxPixels);
    if (!numbers) {
      warn(warning, key);
      return 0;
    }
    return numbers->front();
  }

  // The ten alignment integers of `key` + "_align", and whether all ten were valid.
  bool alignment(const std::u16string& key, Alignment& out) const {
    // Negative offsets are allowed here, unlike in margins. On failure `out` is left untouched and
    // no warning is added; the caller records the result in hasAlignment.
    const auto numbers =
        parseIntegers(field(section_, key + u"_align"), 10, -kMaxPixels, kMaxPixels);
    if (!numbers) {
      return false;
    }
    std::copy(numbers->begin(), numbers->end(), out.begin());
    return true;
  }

  // Entries are numbered from 0, so a count of 3 tries 0, 1 and 2. A bad entry is skipped with a
  // warning and the loop goes on, which means a position in the result need not match the entry's
  // number.
  std::vector<Decoration> decorations(std::u16string_view base) const {
    std::vector<Decoration> out;
    const auto count = parseIntegers(field(section_, join(base, u"_cnt")), 1, 0, kMaxDecorations);
    for (int n = 0; count && n < count->front(); ++n) {
      const std::u16string key = join(base, std::u16string(u"") + toDecimal(n));
      const std::u16string_view value = field(section_, key);
      if (value.empty()) {
        warn(u"已跳过未定义装饰：", key);
        continue;
      }
      Decoration decoration;
      decoration.image = archivePath(value);
      if (!files_.contains(decoration.image)) {
        warn(u"缺少装饰图片：", value);
        continue;
      }
      decoration.hasAlignment = alignment(key, decoration.alignment);
      out.push_back(std::move(decoration));
    }
    return out;
  }

  // The value is "enabled,disabled", or one path that serves both states. `valid` is set only
  // after both images are found, and each failure returns a fresh button, so a half-filled one
  // never gets out.
  PageButton pageButton(const std::u16string& key) const {
    PageButton button;
    const std::u16string_view value = field(section_, key);
    // Only the exact text "0" hides the button; an absent display key leaves it shown.
    if (value.empty() || field(section_, key + u"_display") == u"0") {
      return button;
    }
    const std::size_t comma = value.find(u',');
    try {
      // Without a comma, substr(0, npos) takes the whole value.
      button.enabledImage = archivePath(trimIni(value.substr(0, comma)));
      button.disabledImage = comma == std::u16string_view::npos
                                 ? button.enabledImage
                                 : archivePath(trimIni(value.substr(comma + 1)));
    } catch (const std::runtime_error&) {
      warn(u"已忽略无效翻页图片：", key);
      return PageButton{};
    }
    if (!files_.contains(button.enabledImage) || !files_.contains(button.disabledImage)) {
      warn(u"缺少翻页图片：", key);
      return PageButton{};
    }
    button.hasAlignment = alignment(key, button.alignment);
    button.valid = true;
    return button;
  }

  // The digits of a non-negative int are ASCII, so widening each char gives the right UTF-16 unit.
  static std::u16string toDecimal(int n) {
    std::u16string out;
    for (const char c : std::to_string(n)) {
      out.push_back(static_cast<char16_t>(c));
    }
    return out;
  }

  const IniSection& section_;
  const FileMap& files_;
  std::vector<std::u16string>& warnings_;
};

// Accepts one integer from 0 to 200. Anything else, an absent key included, gives the fallback
// without a warning.
float spacing(const IniSection& display, std::u16string_view key, float fallback) {
  const auto numbers = parseIntegers(field(display, key), 1, 0, 200);
  return numbers ? static_cast<float>(numbers->front()) : fallback;
}

std::uint32_t color(const IniSection& display, std::u16string_view key, std::uint32_t fallback) {
  return parseColor(field(display, key)).value_or(fallback);
}

void readGeneralAndDisplay(const IniSections& sections, Definition& definition) {
  // Static, so that the references g and d stay valid when a section is absent and each key simply
  // reads as empty.
  static const IniSection kEmpty;
  const auto general = sections.find(u"general");
  const auto display = sections.find(u"display");
  const IniSection& g = general == sections.end() ? kEmpty : general->second;
  const IniSection& d = display == sections.end() ? kEmpty : display->second;
  // An empty name keeps the default from Definition, whereas an empty author or font is stored as
  // empty.
  if (const std::u16string_view name = field(g, u"skin_name"); !name.empty()) {
    definition.name = cutText(name, kMaxNameUnits);
  }
  definition.author = cutText(field(g, u"skin_author"), kMaxNameUnits);
  definition.chineseFont = cutText(field(d, u"font_ch"), kMaxFontUnits);
  // Still the raw value at this point; parseDefinition replaces it with a checked archive path
  // before the images are copied.
  definition.previewImage = std::u16string(field(d, u"preview_comp"));
  if (const auto size = parseIntegers(field(d, u"font_size"), 1, 3, 200)) {
    definition.fontSize = static_cast<float>(size->front());
  }
  definition.latinFont = cutText(field(d, u"font_en"), kMaxFontUnits);
  // Depends on fontSize being read above: a font_size of 20 gives a default spacing of 10, and the
  // default 17 gives 8.5.
  definition.candidateSpacing = spacing(d, u"candidate_spacing", definition.fontSize / 2);
  definition.lineSpacing = spacing(d, u"line_spacing", 0);
  definition.characterSpacing = spacing(d, u"character_spacing", 0);
  definition.annotationSpacing = spacing(d, u"annotation_spacing", 0);
  // Passing the member's current value as the fallback keeps its default when the colour is absent
  // or malformed.
  definition.codeColor = color(d, u"pinyin_color", definition.codeColor);
  definition.firstCandidateColor =
      color(d, u"zhongwen_first_color", definition.firstCandidateColor);
  definition.candidateColor = color(d, u"zhongwen_color", definition.candidateColor);
  definition.hintColor = color(d, u"comphint_color", definition.hintColor);
}

// A preview that names no file of the archive is dropped silently.
std::u16string previewPath(std::u16string_view value, const FileMap& files) {
  if (value.empty()) {
    return {};
  }
  try {
    std::u16string path = archivePath(value);
    return files.contains(path) ? path : std::u16string();
  } catch (const std::runtime_error&) {
    return {};
  }
}

// files.at throws for an unknown path, so every path reaching it must have been found in `files`
// before: read, decorations, pageButton and previewPath do that. An image shared by several
// layouts is stored once.
void copyImages(const FileMap& files, Definition& definition) {
  auto copy = [&](const std::u16string& path) {
    if (!path.empty() && !definition.images.contains(path)) {
      definition.images.emplace(path, files.at(path));
    }
  };
  copy(definition.previewImage);
  for (const auto& [variant, layout] : definition.layouts) {
    copy(layout.background);
    for (const Decoration& decoration : layout.decorations) {
      copy(decoration.image);
    }
    for (const PageButton* button : {&layout.pageUp, &layout.pageDown}) {
      if (button->valid) {
        copy(button->enabledImage);
        copy(button->disabledImage);
      }
    }
  }
}

}  // namespace

// Fails only when the skin as a whole is unusable; lesser faults end as warnings or defaults. The
// layouts must be complete before the images are copied.
Definition parseDefinition(FileMap files) {
  const auto ini = files.find(u"skin.ini");
  if (ini == files.end()) {
    throw std::runtime_error("Missing skin.ini");
  }
  const IniSections sections = readSkinIni(decodeText(ini->second));
  Definition definition;
  readGeneralAndDisplay(sections, definition);
  for (const VariantSource& source : kVariantSources) {
    const auto section = sections.find(std::u16string(source.section));
    if (section == sections.end()) {
      continue;
    }
    LayoutReader reader(section->second, files, definition.warnings);
    if (std::optional<Layout> layout = reader.read(source)) {
      definition.layouts.emplace(source.variant, std::move(*layout));
    }
  }
  if (definition.layouts.empty()) {
    throw std::runtime_error("SSF has no supported candidate background");
  }
  // Must run before copyImages, which would throw on a raw or unknown preview path.
  definition.previewImage = previewPath(definition.previewImage, files);
  copyImages(files, definition);
  return definition;
}

// The pointer refers into `layouts` and lasts only as long as that entry does.
const Layout* Definition::choose(bool vertical, bool showsCode, bool showsCandidates) const {
  const Variant single = vertical ? Variant::vertical : Variant::horizontal;
  const Variant candidatePanel =
      vertical ? Variant::verticalCandidate : Variant::horizontalCandidate;
  const Variant codePanel = vertical ? Variant::verticalCode : Variant::horizontalCode;
  // Without candidates the code panel is wanted, whatever showsCode says. With candidates,
  // showsCode decides between the single panel and the candidate panel.
  const Variant wanted = !showsCandidates ? codePanel : showsCode ? single : candidatePanel;
  const Variant other = vertical ? Variant::horizontal : Variant::vertical;
  // `wanted` may repeat a later entry, which only costs a second lookup.
  for (const Variant variant : {wanted, single, candidatePanel, other}) {
    if (const auto found = layouts.find(variant); found != layouts.end()) {
      return &found->second;
    }
  }
  // Reachable even for a parsed skin: if horizontalCode is the only layout, a window that shows
  // candidates finds none of the four.
  return nullptr;
}

}  // namespace tolvane::skin

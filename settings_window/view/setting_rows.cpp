// The rows of the settings pages: one control per key, each writing straight into the draft.

#include <algorithm>
#include <utility>

#include "catalog/schema_catalog/schema_catalog.h"
#include "catalog/settings/builtin_theme_names.h"
#include "catalog/settings/input_option_definitions.h"
#include "catalog/settings/shortcut_rules.h"
#include "fonts/library/font_library.h"
#include "fonts/resolution/font_resolution.h"
#include "frontend/menus/candidate_layout_number.h"
#include "frontend/urls/management_urls.h"
#include "rime/rime_schema_catalog.h"
#include "settings_window/model/shortcut_recording.h"
#include "settings_window/view/font_editor.h"
#include "settings_window/view/preferences_window.h"
#include "settings_window/view/selection_key_dialog.h"
#include "settings_window/view/shortcut_recorder.h"
#include "skins/library/skin_library.h"

namespace tolvane::settings_window {
namespace {

// These titles are also the stored values: pageKeysControl compares the draft's text with them and
// writes the chosen title back. Rewording one therefore changes what gets saved, and an already
// saved old wording matches no button.
constexpr char kPageKeys[][20] = {"[ ]", "- =", "Shift Tab/Tab", "PageUp/PageDown"};

// Searches by key and returns a copy, so the result does not depend on the table's lifetime. Keys
// without a definition give nullopt, which drawRow and controlFor treat as a normal case.
std::optional<catalog::InputOptionDefinition> Definition(const std::string& key) {
  for (auto& definition : catalog::TLInputOptionDefinitions()) {
    if (definition.key == key)
      return definition;
  }
  return std::nullopt;
}

// Turns a JSON value into text for an entry, a title or a comparison. Strings must leave before
// dump(), which would put quotes around them.
std::string TextForm(const Settings& value) {
  if (value.is_string())
    return value.get<std::string>();
  // A null shows as an empty field instead of the word "null".
  if (value.is_null())
    return {};
  // A whole font size reads "20", not "20.0".
  if (value.is_number_float() &&
      value.get<double>() == static_cast<double>(static_cast<std::int64_t>(value.get<double>())))
    return std::to_string(static_cast<std::int64_t>(value.get<double>()));
  // Integers, booleans and fractional numbers end here: 20.5 cast to an integer is 20, which
  // differs, so it stays "20.5".
  return value.dump();
}

// A pop-up of (title, value) items with the current value selected; a value not among the items
// is added last as `missing`, when given.
Gtk::ComboBoxText* Choice(const std::vector<std::pair<std::string, std::string>>& items,
                          const std::string& current, const std::string& missingPrefix = {}) {
  // The value becomes the item's id and the title its visible text. The selection is made before
  // the caller connects signal_changed, so building the list never reaches the caller's handler.
  auto* combo = Gtk::make_managed<Gtk::ComboBoxText>();
  for (const auto& [title, value] : items)
    combo->append(value, title);
  // set_active_id returns false when no item has that id. Without a prefix the combo is then left
  // with no active row, which skinControl tests for.
  if (!combo->set_active_id(current) && !missingPrefix.empty()) {
    combo->append(current, missingPrefix + current);
    combo->set_active_id(current);
  }
  return combo;
}

// Makes a readable title from a skin path: "@user/blue/night.ssf" loses its prefix, then its
// extension, and becomes "blue / night".
std::string SkinTitle(std::string name) {
  if (name.starts_with("@user/"))
    name.erase(0, 6);
  // Only a dot inside the last path part, and not at its start, begins an extension. In "a.b/c"
  // the dot is at 1 and the slash at 3, so nothing is cut. Without any slash, npos + 1 wraps to 0,
  // so ".name" also stays whole.
  if (const auto dot = name.rfind('.'); dot != std::string::npos && dot > name.rfind('/') + 1)
    name.erase(dot);
  std::string title;
  for (char c : name)
    title += c == '/' ? std::string(" / ") : std::string(1, c);
  return title;
}

}  // namespace

// Adds one row and a separator to page_, with the title and description on the left and the widget
// from controlFor on the right. The model decides whether the row is enabled in the current
// section.
void PreferencesWindow::drawRow(const SettingsRow& row) {
  const bool enabled = model_.rowEnabled(model_.section(), row.key);
  auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 16);
  box->set_margin_top(10);
  box->set_margin_bottom(10);
  box->set_margin_start(10);
  box->set_margin_end(10);
  auto* texts = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 3);
  auto* title = Gtk::make_managed<Gtk::Label>();
  // The title is put inside markup, so it must be escaped; a bare "&" or "<" would make the markup
  // invalid. The description is set as plain text and needs no escaping.
  title->set_markup("<span weight='500'>" + Glib::Markup::escape_text(row.title) + "</span>");
  title->set_xalign(0);
  title->set_line_wrap(true);
  texts->pack_start(*title, Gtk::PACK_SHRINK);
  auto* description = Gtk::make_managed<Gtk::Label>(row.description);
  description->set_xalign(0);
  description->set_line_wrap(true);
  description->get_style_context()->add_class("dim-label");
  Pango::AttrList small;
  auto scale = Pango::Attribute::create_attr_scale(0.85);
  small.insert(scale);
  description->set_attributes(small);
  texts->pack_start(*description, Gtk::PACK_SHRINK);
  texts->set_valign(Gtk::ALIGN_CENTER);

  Gtk::Widget* control = controlFor(row, enabled);
  const auto definition = Definition(row.key);
  // Small controls (integers, the font size, options whose default is a boolean) sit at the right
  // edge and leave the spare width to the texts. Other rows give it to the control.
  const bool compact = (definition && definition->kind == catalog::InputOptionKind::Integer) ||
                       row.key == "fontSize" ||
                       (definition && definition->defaultValue.is_boolean());
  if (compact) {
    texts->set_hexpand(true);
    box->pack_start(*texts, Gtk::PACK_EXPAND_WIDGET);
    box->pack_end(*control, Gtk::PACK_SHRINK);
  } else {
    // One column for the titles of every row with a wide control, so the controls line up.
    texts->set_size_request(170, -1);
    texts->set_hexpand(false);
    // The limits make long texts wrap instead of widening the column that the wide rows share.
    title->set_max_width_chars(14);
    description->set_max_width_chars(16);
    textColumn_->add_widget(*texts);
    box->pack_start(*texts, Gtk::PACK_SHRINK);
    control->set_hexpand(true);
    box->pack_start(*control, Gtk::PACK_EXPAND_WIDGET);
  }
  control->set_valign(Gtk::ALIGN_CENTER);
  // The title label is not tied to the control, so assistive tools get the name from here.
  control->get_accessible()->set_name(row.title);
  page_.pack_start(*box, Gtk::PACK_SHRINK);
  page_.pack_start(*Gtk::make_managed<Gtk::Separator>(), Gtk::PACK_SHRINK);
}

// Picks the widget for a row. Keys with a control of their own are tested first, then options with
// a fixed list of values, and the definition's kind decides the rest. The order matters: a key
// that also has a definition would otherwise get a generic control.
Gtk::Widget* PreferencesWindow::controlFor(const SettingsRow& row, bool enabled) {
  const std::string& key = row.key;
  const auto definition = Definition(key);
  Gtk::Widget* control = nullptr;
  if (key == "schema")
    control = schemaControl(enabled);
  else if (key == "fontSequence")
    control = fontControl(enabled);
  else if (key == "skin")
    control = skinControl(enabled);
  else if (key == "layout")
    control = layoutControl(enabled);
  else if (key == "charset")
    control = charsetControl(enabled);
  else if (definition && !definition->values.empty() && key != "pageKeys")
    control = valueControl(key, enabled);
  else if (key == "pageKeys")
    control = pageKeysControl(enabled);
  else if (key == "ordinarySelectionKeys") {
    auto* button = Gtk::make_managed<Gtk::Button>("编辑选重键…");
    button->signal_clicked().connect([this] { editSelection(); });
    control = button;
  } else if (key.starts_with("shortcut."))
    control = shortcutControl(key.substr(9), enabled);
  else if (key == "sentenceFullCodeWhitelist")
    control = whitelistControl(enabled);
  else if (!definition || (definition->kind == catalog::InputOptionKind::Boolean))
    control = key == "fontSize" ? textControl(key, enabled, false) : switchControl(key, enabled);
  else
    control = textControl(key, enabled, definition->kind == catalog::InputOptionKind::Integer);
  // Applies the row rule to the returned widget, whichever builder made it, which is why several
  // builders ignore their enabled argument.
  control->set_sensitive(enabled);
  return control;
}

// Refills the list and selects the draft's schema again. It runs both when the row is built and
// each time the list opens.
void PreferencesWindow::populateSchemas(Gtk::ComboBoxText& combo) {
  // remove_all and set_active_id emit signal_changed; with building_ set, the handler in
  // schemaControl returns before it can write to the draft.
  const bool building = std::exchange(building_, true);  // the refill is no choice
  combo.remove_all();
  if (auto* catalog = model_.catalog()) {
    // The id is the catalog name, which is what gets picked and compared; a Rime schema differs
    // only in the title shown.
    for (const auto& name : catalog->names())
      combo.append(name, catalog->isRime(name) ? rime::TLRimeSchemaDisplayName(name) : name);
  }
  // A saved schema that is not in the list leaves the combo without a selection and the draft
  // unchanged; the tooltip then names it.
  const std::string current = TextForm(model_.draft().value("schema"));
  if (!combo.set_active_id(current) && !current.empty())
    combo.set_tooltip_text("已保存的方案“" + current + "”当前不可用，可选择其他方案。");
  else
    combo.set_has_tooltip(false);
  // Puts back the earlier value instead of false, so a refill inside a larger build does not end
  // that build's protection.
  building_ = building;
}

Gtk::Widget* PreferencesWindow::schemaControl(bool enabled) {
  auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
  auto* combo = Gtk::make_managed<Gtk::ComboBoxText>();
  populateSchemas(*combo);
  // Opening the list first looks for tables and Rime schemas added meanwhile.
  combo->property_popup_shown().signal_changed().connect([this, combo] {
    // The property changes on closing too; only opening should rescan. Both refreshes must come
    // before the refill, or the list would show the old names.
    if (!combo->property_popup_shown().get_value())
      return;
    if (auto* catalog = model_.catalog())
      catalog->refreshNativeSchemas();
    rime::TLRefreshRimeSourceCatalog();
    populateSchemas(*combo);
  });
  combo->signal_changed().connect([this, combo] {
    // Ignores refills, and the state in which no row is selected.
    if (building_ || combo->get_active_id().empty())
      return;
    if (!model_.pickSchema(combo->get_active_id()))
      redrawSoon();  // shows the draft's schema again
  });
  combo->set_sensitive(enabled);
  box->pack_start(*combo, Gtk::PACK_EXPAND_WIDGET);
  auto* tables = Gtk::make_managed<Gtk::Button>("所有码表目录");
  tables->signal_clicked().connect([] { frontend::TLShowDesktopFolder("tables-folder"); });
  box->pack_start(*tables, Gtk::PACK_SHRINK);
  return box;
}

const std::vector<std::string>& PreferencesWindow::fontFamilies() {
  // The installed families are read once and kept for later redraws, so a font installed
  // afterwards is not listed while fontFamilies_ holds a value. The returned reference points into
  // that member.
  if (!fontFamilies_)
    fontFamilies_ = InstalledFontFamilies();
  return *fontFamilies_;
}

// Shows the first font of the sequence in a combo, with the remaining ones as a note below. The
// combo changes the font through pickFont; the button opens the editor for the whole sequence.
Gtk::Widget* PreferencesWindow::fontControl(bool enabled) {
  auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 4);
  auto* line = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
  const std::vector<std::string> sequence = model_.draft().fontSequence();
  // The draft's own fonts go first, so they stay selectable even if they are neither installed nor
  // imported. The default name, the installed families and the imported fonts follow.
  std::vector<std::string> names = sequence;
  names.push_back(kDefaultFontName);
  for (const auto& family : fontFamilies())
    names.push_back(family);
  for (const auto& imported : fonts::TLImportedFontNames())
    names.push_back(imported);
  std::vector<std::pair<std::string, std::string>> items;
  // Keeps the first occurrence of each name. The comparison uses the stored name, not the title,
  // so two fonts with the same display name both remain.
  for (const auto& name : names) {
    if (std::none_of(items.begin(), items.end(),
                     [&](const auto& item) { return item.second == name; }))
      items.emplace_back(fonts::TLFontDisplayName(name), name);
  }
  auto* combo = Choice(items, sequence.empty() ? std::string() : sequence.front());
  combo->signal_changed().connect([this, combo] {
    if (building_ || combo->get_active_id().empty())
      return;
    model_.draft().pickFont(combo->get_active_id());
    // The note is computed only while the row is built, so a new pick needs a redraw to show the
    // resulting chain.
    redrawSoon();
  });
  line->pack_start(*combo, Gtk::PACK_EXPAND_WIDGET);
  auto* fallback = Gtk::make_managed<Gtk::Button>("字体回退…");
  fallback->signal_clicked().connect([this] { editFonts(); });
  line->pack_start(*fallback, Gtk::PACK_SHRINK);
  column->pack_start(*line, Gtk::PACK_SHRINK);
  std::string chain;
  // Starts at 1 because the combo already shows entry 0. For A, B, C the note reads "B → C"; with
  // one font or none it stays empty and the system fallback text is used.
  for (std::size_t i = 1; i < sequence.size(); ++i)
    chain += (chain.empty() ? "" : " → ") + fonts::TLFontDisplayName(sequence[i]);
  auto* note = Gtk::make_managed<Gtk::Label>(chain.empty() ? "使用系统回退字体" : chain);
  note->set_xalign(0);
  note->set_line_wrap(true);
  // The line limit takes effect only together with wrapping and ellipsizing, so these three
  // settings belong together.
  note->set_lines(2);
  note->set_ellipsize(Pango::ELLIPSIZE_END);
  note->get_style_context()->add_class("dim-label");
  column->pack_start(*note, Gtk::PACK_SHRINK);
  column->set_sensitive(enabled);
  return column;
}

// Offers built-in themes and skin files in one list. Each id holds the kind and the name joined by
// a newline, since both are needed to pick a skin.
Gtk::Widget* PreferencesWindow::skinControl(bool) {
  const auto [kind, name] = model_.draft().skinChoice();
  std::vector<std::pair<std::string, std::string>> items;
  for (const auto& theme : catalog::TLBuiltinCandidateThemeNames())
    items.emplace_back("内置主题 / " + theme, "builtin\n" + theme);
  for (const auto& skin : skin::TLSkinFilesInResources(resources_))
    items.emplace_back(SkinTitle(skin), "ssf\n" + skin);
  auto* combo = Choice(items, kind + "\n" + name);
  // No active row means the saved skin is not in the list. It is added here instead of through
  // Choice's prefix, which would build the title from the whole id, kind and newline included.
  if (combo->get_active_row_number() < 0) {
    combo->append(kind + "\n" + name, "未找到 / " + name);
    combo->set_active_id(kind + "\n" + name);
  }
  combo->signal_changed().connect([this, combo] {
    const std::string id = combo->get_active_id();
    // Splits at the first newline: "ssf\nblue.ssf" has it at 3, giving "ssf" and "blue.ssf". An id
    // without one, such as that of an empty selection, is ignored.
    const auto split = id.find('\n');
    if (split == std::string::npos)
      return;
    edit([&] { model_.draft().pickSkin(id.substr(0, split), id.substr(split + 1)); });
  });
  return combo;
}

// The ids are the preset numbers in decimal, from 1 up to the preset count, so the handler can
// turn the active id back with stol.
Gtk::Widget* PreferencesWindow::layoutControl(bool) {
  std::vector<std::pair<std::string, std::string>> items;
  for (long preset = 1; preset <= frontend::kLayoutPresetCount; ++preset)
    items.emplace_back(frontend::TLCandidateLayoutTitle(preset), std::to_string(preset));
  // 0 stands for a layout that is no preset. Its item is added only when the draft is in that
  // state, so a row built on a preset does not offer it.
  const unsigned current = model_.draft().layoutPreset();
  if (current == 0)
    items.emplace_back("自定义", "0");
  auto* combo = Choice(items, std::to_string(current));
  combo->signal_changed().connect([this, combo] {
    edit([&] { model_.draft().pickLayout(std::stol(combo->get_active_id())); });
  });
  return combo;
}

Gtk::Widget* PreferencesWindow::charsetControl(bool) {
  const Settings& schema = model_.draft().value("schema");
  // The shown set depends on whether the schema is a sentence one. Without a catalog, or with a
  // schema value that is not a string, it counts as not; the type test must precede get, which
  // throws on other types.
  const bool sentence = model_.catalog() && schema.is_string() &&
                        model_.catalog()->isSentence(schema.get<std::string>());
  auto* combo = Choice({{"常用字集", "常用字集"}, {"全字集", "全字集"}},
                       model_.draft().characterSet(sentence));
  combo->signal_changed().connect(
      [this, combo] { edit([&] { model_.draft().pickCharacterSet(combo->get_active_id()); }); });
  return combo;
}

// Each id is the value's JSON text, so its type survives the trip through the combo: the number 5
// has the id 5, the string "5" has the id with quotes, and parse restores either one. The
// definition is used unchecked; controlFor calls this only for keys that have one with values.
Gtk::Widget* PreferencesWindow::valueControl(const std::string& key, bool) {
  const auto definition = Definition(key);
  std::vector<std::pair<std::string, std::string>> items;
  for (const auto& value : definition->values)
    items.emplace_back(TextForm(value), value.dump());
  auto* combo = Choice(items, model_.draft().value(key).dump());
  combo->signal_changed().connect([this, combo, key] {
    edit([&] { model_.draft().set(key, Settings::parse(std::string(combo->get_active_id()))); });
  });
  return combo;
}

Gtk::Widget* PreferencesWindow::pageKeysControl(bool) {
  auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
  Gtk::RadioButton::Group group;
  const std::string current = TextForm(model_.draft().value("pageKeys"));
  for (const char* title : kPageKeys) {
    auto* radio = Gtk::make_managed<Gtk::RadioButton>(group, title);
    // Set before the handler is connected, so showing the saved choice does not count as an edit.
    radio->set_active(current == title);
    radio->get_accessible()->set_name(title);
    radio->signal_toggled().connect([this, radio, title = std::string(title)] {
      // One click toggles two buttons, the old one off and the new one on; only the one now active
      // writes its title.
      if (radio->get_active())
        edit([&] { model_.draft().set("pageKeys", title); });
    });
    column->pack_start(*radio, Gtk::PACK_SHRINK);
  }
  return column;
}

// Builds the check box, recorder and reset button of one shortcut. The action is the row's key
// without its nine-character "shortcut." prefix.
Gtk::Widget* PreferencesWindow::shortcutControl(const std::string& action, bool enabled) {
  auto* line = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
  const Settings binding = model_.draft().binding(action);
  const bool on = catalog::TLShortcutEnabled(binding);
  auto* check = Gtk::make_managed<Gtk::CheckButton>("启用");
  check->set_active(on);
  auto* recorder =
      Gtk::make_managed<ShortcutRecorder>(binding, [this, action](const Settings& recorded) {
        edit([&] { model_.draft().updateBinding(action, recorded); });
      });
  recorder->set_size_request(130, -1);
  recorder->set_sensitive(enabled && on);
  // The list holds plain pointers to managed widgets, so an entry is valid only as long as its row
  // exists.
  recorders_.push_back(recorder);
  check->signal_toggled().connect([this, check, recorder, action] {
    edit([&] {
      // The draft changes first and the binding is read back from it, so the recorder shows what
      // the draft now holds and not the binding captured when the row was built.
      model_.draft().enableShortcut(action, check->get_active());
      recorder->setBinding(model_.draft().binding(action));
      recorder->set_sensitive(check->get_active());
    });
  });
  auto* restore = Gtk::make_managed<Gtk::Button>("恢复默认");
  restore->signal_clicked().connect([this, action] {
    edit([&] { model_.draft().restoreShortcut(action); });
    // Neither the check box nor the recorder is updated here; the redraw takes both from the
    // restored binding.
    redrawSoon();
  });
  line->pack_start(*check, Gtk::PACK_SHRINK);
  line->pack_start(*recorder, Gtk::PACK_SHRINK);
  line->pack_start(*restore, Gtk::PACK_SHRINK);
  // The row rule disables the whole line; the recorder also follows its check box.
  line->set_sensitive(enabled);
  return line;
}

Gtk::Widget* PreferencesWindow::whitelistControl(bool enabled) {
  auto* frame = Gtk::make_managed<Gtk::ScrolledWindow>();
  frame->set_shadow_type(Gtk::SHADOW_IN);
  frame->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  frame->set_size_request(-1, 90);
  auto* view = Gtk::make_managed<Gtk::TextView>();
  view->set_wrap_mode(Gtk::WRAP_CHAR);
  view->set_editable(enabled);
  // The text is filled in before the handler is connected, so loading it is not taken for an edit.
  // Afterwards every buffer change writes the whole text to the draft.
  view->get_buffer()->set_text(TextForm(model_.draft().value("sentenceFullCodeWhitelist")));
  view->get_buffer()->signal_changed().connect([this, view] {
    edit([&] { model_.draft().set("sentenceFullCodeWhitelist", view->get_buffer()->get_text()); });
  });
  frame->add(*view);
  return frame;
}

Gtk::Widget* PreferencesWindow::switchControl(const std::string& key, bool) {
  auto* toggle = Gtk::make_managed<Gtk::Switch>();
  const Settings& value = model_.draft().value(key);
  // A value that is not a boolean, null included, shows as off; the type test comes first because
  // get<bool> would throw.
  toggle->set_active(value.is_boolean() && value.get<bool>());
  toggle->property_active().signal_changed().connect(
      [this, toggle, key] { edit([&] { model_.draft().set(key, toggle->get_active()); }); });
  toggle->set_halign(Gtk::ALIGN_END);
  return toggle;
}

// Every keystroke reaches setText, so the draft also sees half-typed input. The integer flag is
// passed along for reading the text; fontSize shares the narrow width but comes with the flag
// false.
Gtk::Widget* PreferencesWindow::textControl(const std::string& key, bool, bool integer) {
  auto* field = Gtk::make_managed<Gtk::Entry>();
  field->set_text(TextForm(model_.draft().value(key)));
  field->set_alignment(Gtk::ALIGN_CENTER);
  const bool compact = integer || key == "fontSize";
  if (compact)
    field->set_width_chars(8);
  field->signal_changed().connect([this, field, key, integer] {
    edit([&] { model_.draft().setText(key, std::string(field->get_text()), integer); });
  });
  // Return in the field activates the window's default widget, if there is one.
  field->set_activates_default(true);
  return field;
}

// Edits the keys saved in the catalog, not the draft's copy. If they cannot be read, the error
// goes to the status line and no dialog opens.
void PreferencesWindow::editSelection() {
  auto* catalog = model_.catalog();
  if (!catalog)
    return;
  platform::Error error;
  const std::optional<std::string> saved = catalog->readSelectionKeys(&error);
  if (!saved) {
    showStatus(error.message);
    return;
  }
  sheetOpen_ = true;
  // The saved text is passed both as the starting text and as the baseline, so the editor begins
  // with no difference between them.
  TLEditSelectionKeys(*this, catalog, *saved, *saved, [this](const std::string& text) {
    // The draft takes over the text the editor reports before dirtyChanged runs, so that call
    // already works with the new value.
    model_.draft().settle("ordinarySelectionKeys", text);
    showStatus("选重键已保存");
    dirtyChanged();
  });
  sheetOpen_ = false;
}

void PreferencesWindow::editFonts() {
  sheetOpen_ = true;
  const auto edited = TLEditFontSequence(*this, model_.draft().value("fontSequence"),
                                         model_.draft().value("fontSize"));
  // The editor has returned by now, so the flag covers exactly the time it was open. An empty
  // result leaves the draft as it was.
  sheetOpen_ = false;
  if (edited) {
    model_.draft().set("fontSequence", *edited);
    redrawSoon();
  }
}

void PreferencesWindow::drawSupport() {
  auto* text = Gtk::make_managed<Gtk::Label>(
      "栖桐输入法由使用者的反馈一点点打磨而成。觉得好用，欢迎把它介绍给身边打字多的朋友；"
      "做了好看的皮肤或整理了好用的码表，也欢迎分享出来。\n\n"
      "皮肤（SSF）放进皮肤目录即可在“候选窗”页选用；字体放进字体目录后会出现在字体列表里。");
  text->set_xalign(0);
  text->set_line_wrap(true);
  text->set_max_width_chars(60);
  page_.pack_start(*text, Gtk::PACK_SHRINK, 4);
  auto* grid = Gtk::make_managed<Gtk::FlowBox>();
  grid->set_selection_mode(Gtk::SELECTION_NONE);
  grid->set_max_children_per_line(3);
  grid->set_column_spacing(10);
  grid->set_row_spacing(10);
  grid->set_margin_top(16);
  const std::pair<const char*, const char*> tiles[] = {
      {"preferences-desktop-theme", "打开皮肤目录"},
      {"accessories-dictionary", "打开码表目录"},
      {"folder", "打开数据目录"},
  };
  // Runs parallel to tiles: entry i is the action of tile i, so both lists must keep the same
  // order and length.
  const char* actions[] = {"skin-folder", "tables-folder", "folder"};
  for (std::size_t i = 0; i < std::size(tiles); ++i) {
    auto* button = Gtk::make_managed<Gtk::Button>();
    auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 6);
    auto* icon = Gtk::make_managed<Gtk::Image>();
    icon->set_from_icon_name(tiles[i].first, Gtk::ICON_SIZE_DIALOG);
    icon->set_pixel_size(48);
    box->pack_start(*icon, Gtk::PACK_SHRINK);
    box->pack_start(*Gtk::make_managed<Gtk::Label>(tiles[i].second), Gtk::PACK_SHRINK);
    box->set_margin_top(10);
    box->set_margin_bottom(10);
    box->set_margin_start(18);
    box->set_margin_end(18);
    button->add(*box);
    // Copies the pointer to the string literal, which outlives this function; a reference into the
    // local array would dangle by the time of a click.
    button->signal_clicked().connect(
        [action = actions[i]] { frontend::TLShowDesktopFolder(action); });
    grid->add(*button);
  }
  page_.pack_start(*grid, Gtk::PACK_SHRINK);
}

}  // namespace tolvane::settings_window

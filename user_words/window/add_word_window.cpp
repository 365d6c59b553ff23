/*
 * Shows the add-word form in a gtkmm window and connects it to a TLAddWordDraft, which holds the
 * state and makes the decisions. A widget signal calls the draft, then showDraft copies the draft
 * back into the widgets; changes arriving later come through the draft's callback or the
 * notification centre and end in showDraft as well. The showing_ flag breaks the loop that setting
 * a widget's text would otherwise start. The free functions at the end keep one shared controller,
 * created at first use from the installed services, which must therefore be installed beforehand.
 */
#include "user_words/window/add_word_window.h"

#include <stdexcept>

#include "catalog/schema_catalog/schema_catalog.h"
#include "platform/text/utf8.h"
#include "user_words/live/catalog_user_words.h"

namespace tolvane::user_words {
namespace {

constexpr int kWidth = 540;
constexpr int kHeight = 430;
constexpr char kTitle[] = "栖桐 · 手动加词";
constexpr char kMore[] = "多取一字";
constexpr char kFewer[] = "少取一字";
constexpr char kGenerate[] = "生成编码";
constexpr char kContinue[] = "保存并继续添加";
constexpr char kSaveClose[] = "保存并关闭";
constexpr char kStyle[] =
    "window.tolvane-add-word textview { font-size: 17pt; }"
    "window.tolvane-add-word button.tolvane-range { padding: 0 6px; min-height: 0; }";
// The light paper look, only where the desktop theme is light: a dark theme keeps its own
// colours, so that every control reads against its background.
constexpr char kPaper[] = "window.tolvane-add-word { background-color: rgb(245, 242, 236); }";

// Whether the theme draws dark text, as light themes do.
bool LightTheme(Gtk::Widget& widget) {
  const Gdk::RGBA text = widget.get_style_context()->get_color(Gtk::STATE_FLAG_NORMAL);
  // Weighted brightness of the text colour, with weights that add up to 1: a dark grey of 0.2 in
  // each channel gives 0.2 and means a light theme, white gives 1.0 and means a dark one.
  return 0.2126 * text.get_red() + 0.7152 * text.get_green() + 0.0722 * text.get_blue() < 0.5;
}

std::u16string Utf16(const Glib::ustring& text) {
  // Text that does not decode becomes an empty string instead of an error.
  return platform::DecodeStrictUtf8(std::string_view(text.raw())).value_or(u"");
}

Glib::ustring Utf8(std::u16string_view text) {
  return platform::Utf8String(text);
}

std::optional<std::string> StringOf(const nlohmann::json& info, const char* key) {
  const auto found = info.find(key);
  // The type is tested first because get<std::string>() throws on any other JSON type; an absent
  // key and a wrong type look the same to the caller.
  if (found == info.end() || !found->is_string()) {
    return std::nullopt;
  }
  return found->get<std::string>();
}

}  // namespace

TLAddWordController::GtkmmReady::GtkmmReady() {
  // Registers gtkmm's wrappers, which has to happen before the first gtkmm widget is constructed.
  Gtk::Main::init_gtkmm_internals();
}

TLAddWordController::TLAddWordController(AddWordServices services)
    : draft_(std::make_unique<TLAddWordDraft>(std::move(services), [this] { showDraft(); })) {
  // The draft must exist by now, since the handlers connected in build() use it without a null
  // check.
  build();
  auto& centre = platform::NotificationCenter::Default();
  observers_.push_back(centre.AddObserver(
      catalog::kLexiconReloadedNotification, nullptr, [this](const platform::Notification& note) {
        // A notification without a schema is read as an empty name, so it reaches the message only
        // while the draft has no schema either.
        draft_->reloaded(StringOf(note.userInfo, "schema").value_or(""),
                         StringOf(note.userInfo, "error"));
        showDraft();
      }));
  observers_.push_back(centre.AddObserver(catalog::kNativeSchemasChangedNotification, nullptr,
                                          [this](const platform::Notification&) {
                                            draft_->refreshSchemas();
                                            showDraft();
                                          }));
  showDraft();
}

TLAddWordController::~TLAddWordController() {
  // Observers go first, so that no notification can reach a controller that is being taken apart.
  // The style provider was added to the screen, not to the window, and would stay active after it
  // unless removed. showDraft tolerates the draft being gone.
  observers_.clear();
  Gtk::StyleContext::remove_provider_for_screen(window_.get_screen(), style_);
  draft_.reset();
}

void TLAddWordController::place(Gtk::Widget& widget, int x, int y, int width, int height) {
  // Positions and sizes are fixed pixels, which fits the window's fixed size; a longer label or a
  // larger control needs its neighbours moved by hand.
  widget.set_size_request(width, height);
  layout_.put(widget, x, y);
}

void TLAddWordController::addLabel(const char* text, int y) {
  auto widget = std::make_unique<Gtk::Label>(text);
  widget->set_xalign(0);
  place(*widget, 22, y, 85, 26);
  // owned_ keeps the widget alive for as long as the controller needs it. Moving the unique_ptr
  // leaves the widget's address unchanged, so the layout's reference stays valid.
  owned_.push_back(std::move(widget));
}

void TLAddWordController::addButton(const char* text, int x, int y, int width, int height,
                                    const std::function<void()>& clicked) {
  auto widget = std::make_unique<Gtk::Button>(text);
  widget->signal_clicked().connect(clicked);
  place(*widget, x, y, width, height);
  // The label doubles as the lookup key for button(), so two buttons in this window must not have
  // the same text.
  buttons_[text] = widget.get();
  owned_.push_back(std::move(widget));
}

void TLAddWordController::build() {
  buildWindow();
  addLabel("输入方案", 28);
  schema_.set_xalign(0);
  place(schema_, 112, 28, 400, 26);
  buildWordEditor();
  buildRangeButtons();
  buildCodeField();
  message_.set_line_wrap(true);
  message_.set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
  message_.set_xalign(0);
  message_.set_yalign(0);
  message_.set_selectable(true);
  // The message can be selected with the mouse for copying but takes no place in the keyboard
  // focus order.
  message_.set_can_focus(false);
  place(message_, 22, 258, 490, 108);
  addButton(kContinue, 180, 382, 160, 30, [this] { saveAndThen(false); });
  addButton(kSaveClose, 382, 382, 130, 30, [this] { saveAndThen(true); });
  buttons_[kSaveClose]->set_tooltip_text("Ctrl+Return");
  connectWindowSignals();
  // Shows the contents but not the window itself, which stays hidden until present();
  // prepareForSchema relies on that visibility.
  layout_.show_all();
}

void TLAddWordController::buildWindow() {
  window_.set_title(kTitle);
  window_.set_default_size(kWidth, kHeight);
  window_.set_resizable(false);
  window_.set_position(Gtk::WIN_POS_CENTER);
  window_.get_style_context()->add_class("tolvane-add-word");
  style_ = Gtk::CssProvider::create();
  // The theme is examined once, while the window is built; a later theme change does not add or
  // remove the paper background.
  style_->load_from_data(std::string(kStyle) + (LightTheme(window_) ? kPaper : ""));
  // The provider applies to the whole screen, so each selector is tied to the window's own class
  // to keep the style away from other windows.
  Gtk::StyleContext::add_provider_for_screen(window_.get_screen(), style_,
                                             GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  window_.add(layout_);
}

void TLAddWordController::buildWordEditor() {
  addLabel("词条", 76);
  wordScroll_.set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  wordScroll_.set_shadow_type(Gtk::SHADOW_IN);
  wordView_.set_wrap_mode(Gtk::WRAP_WORD_CHAR);
  wordView_.set_accepts_tab(true);
  wordView_.set_left_margin(4);
  wordView_.set_right_margin(4);
  wordView_.set_top_margin(4);
  wordView_.set_bottom_margin(4);
  wordView_.get_accessible()->set_name("词条，可输入换行和 Tab");
  wordScroll_.add(wordView_);
  place(wordScroll_, 112, 74, 400, 98);
  // The false argument connects the handler ahead of the text view's own, so the undo keys are
  // seen before the view handles them.
  wordView_.signal_key_press_event().connect(
      [this](GdkEventKey* key) { return undoKeyPressed(key); }, false);
  wordView_.get_buffer()->signal_changed().connect([this] {
    // Replacing a buffer's text emits the signal too. Without this test, showDraft's own update
    // would be recorded as a user edit and add undo steps.
    if (!showing_) {
      draft_->wordEdited(Utf16(wordView_.get_buffer()->get_text()));
      showDraft();
    }
  });
}

// GTK's text view keeps no undo of its own: the draft does.
bool TLAddWordController::undoKeyPressed(GdkEventKey* key) {
  // The mask removes Caps Lock and similar state bits, and lowering the key value makes Shift+Z
  // compare equal to z. The modifiers must match exactly, so Ctrl+Alt+Z is passed on.
  const guint modifiers = key->state & gtk_accelerator_get_default_mod_mask();
  const guint letter = gdk_keyval_to_lower(key->keyval);
  const bool undo = modifiers == GDK_CONTROL_MASK && letter == GDK_KEY_z;
  const bool redo = (modifiers == (GDK_CONTROL_MASK | GDK_SHIFT_MASK) && letter == GDK_KEY_z) ||
                    (modifiers == GDK_CONTROL_MASK && letter == GDK_KEY_y);
  if (!undo && !redo) {
    return false;
  }
  if (undo ? draft_->undoWord() : draft_->redoWord()) {
    showDraft();
  }
  // The shortcut counts as handled even when there is no step left, so it does not travel on to
  // other handlers.
  return true;
}

void TLAddWordController::buildRangeButtons() {
  addButton(kMore, 112, 178, 84, 26, [this] {
    draft_->adjustRange(true);
    showDraft();
  });
  addButton(kFewer, 202, 178, 84, 26, [this] {
    draft_->adjustRange(false);
    showDraft();
  });
  for (const char* name : {kMore, kFewer}) {
    buttons_[name]->set_tooltip_text("从本次上屏历史末尾取词");
    buttons_[name]->get_style_context()->add_class("tolvane-range");
  }
}

void TLAddWordController::buildCodeField() {
  addLabel("编码", 214);
  code_.set_placeholder_text("可手动修改建议编码");
  // Enter in the code field must not trigger a default button; saving takes a button or
  // Ctrl+Return.
  code_.set_activates_default(false);
  place(code_, 112, 212, 260, 30);
  code_.signal_changed().connect([this] {
    if (!showing_) {
      draft_->codeEdited(Utf16(code_.get_text()));
      showDraft();
    }
  });
  addButton(kGenerate, 382, 212, 130, 30, [this] {
    draft_->generateCode();
    showDraft();
  });
}

// Ctrl+Return saves and closes, Escape and the close box hide, focus re-reads the draft.
void TLAddWordController::connectWindowSignals() {
  // Connected before the window's default handler, which hands keys to the focused widget.
  // Ctrl+Return therefore saves instead of reaching the word editor.
  window_.signal_key_press_event().connect(
      [this](GdkEventKey* key) {
        const bool control = (key->state & GDK_CONTROL_MASK) != 0;
        if (control && (key->keyval == GDK_KEY_Return || key->keyval == GDK_KEY_KP_Enter)) {
          saveAndThen(true);
          return true;
        }
        if (key->keyval == GDK_KEY_Escape) {
          window_.hide();
          return true;
        }
        return false;
      },
      false);
  window_.signal_delete_event().connect([this](GdkEventAny*) {
    window_.hide();
    // Returning true stops GTK from destroying the window. Hiding it keeps the widgets and any
    // unsaved draft for the next time it is shown.
    return true;
  });
  window_.signal_focus_in_event().connect([this](GdkEventFocus*) {
    draft_->becameKey();
    showDraft();
    // Returning false lets GTK carry on with its own focus handling.
    return false;
  });
}

Gtk::Button& TLAddWordController::button(const std::string& label) {
  const auto found = buttons_.find(label);
  // Using find avoids operator[], which would insert a null pointer for an unknown label.
  if (found == buttons_.end()) {
    throw std::out_of_range("No such button");
  }
  return *found->second;
}

void TLAddWordController::showDraft() {
  if (!draft_) {
    return;
  }
  showing_ = true;
  schema_.set_text(draft_->schema());
  const Glib::ustring word = Utf8(draft_->word());
  auto buffer = wordView_.get_buffer();
  // The text is set only when it differs. After a keystroke both sides are already equal, so the
  // cursor stays where the user is typing; after undo, a range change or a save it moves to the
  // end.
  if (buffer->get_text() != word) {
    buffer->set_text(word);
    buffer->place_cursor(buffer->end());
  }
  const Glib::ustring code = Utf8(draft_->code());
  if (code_.get_text() != code) {
    code_.set_text(code);
  }
  message_.set_text(draft_->message());
  button(kMore).set_sensitive(draft_->canTakeMore());
  button(kFewer).set_sensitive(draft_->canTakeFewer());
  // Both save buttons are disabled during a write; the shortcut is not, and there the draft itself
  // refuses a second save.
  for (const char* name : {kContinue, kSaveClose}) {
    button(name).set_sensitive(!draft_->saving());
  }
  showing_ = false;
}

void TLAddWordController::saveAndThen(bool close) {
  // The draft outlives no window: it is destroyed with this controller.
  draft_->save([this, close] {
    // Runs only after the word has reached the file. If the save fails, the window remains open
    // with the fields and the reason.
    if (close) {
      window_.hide();
    } else {
      wordView_.grab_focus();
    }
  });
  // Shows at once either that saving has begun or why it was refused.
  showDraft();
}

void TLAddWordController::prepareForSchema(const std::string& schema,
                                           const std::optional<std::u16string>& word,
                                           const std::optional<std::u16string>& history) {
  // Visibility has to be read before the window is shown, because the draft refuses to replace the
  // contents of a visible one. Callers must therefore run this ahead of present().
  draft_->prepare(schema, word, history, window_.get_visible());
  showDraft();
  // A window already on screen keeps its focus where the user left it.
  if (!window_.get_visible()) {
    wordView_.grab_focus();
  }
}

void TLAddWordController::present() {
  window_.show();
  window_.present();
}

AddWordServices CatalogAddWordServices(catalog::TolvaneSchemaCatalog& catalog,
                                       TLCatalogUserWords& userWords) {
  // The functions below capture the catalog and the user words by reference, so both must outlive
  // these services and every copy of them, including the one inside a controller's draft.
  AddWordServices services;
  services.nativeSchema = [&catalog](const std::string& schema) {
    // The names are fetched on every call, so a schema added or removed meanwhile is noticed at
    // the next check.
    const std::vector<std::string> names = catalog.names();
    return !catalog.isRime(schema) && std::find(names.begin(), names.end(), schema) != names.end();
  };
  services.suggestCode = [&userWords](std::u16string_view word, const std::string& schema,
                                      AddWordServices::SuggestCompletion completion) {
    userWords.suggestCodeForWord(word, schema, std::move(completion));
  };
  services.addWord = [&userWords](std::u16string_view word, std::u16string_view code,
                                  const std::string& schema, platform::Error* error,
                                  AddWordServices::SaveCompletion saved) {
    return userWords.addWord(word, code, schema, error, std::move(saved));
  };
  services.refreshNativeSchemas = [&catalog] { catalog.refreshNativeSchemas(); };
  return services;
}

namespace {

AddWordServices& InstalledServices() {
  // Until services are installed these functions are empty: the draft then offers no suggestions
  // and refuses to save.
  static AddWordServices services;
  return services;
}

std::unique_ptr<TLAddWordController>& SharedController() {
  // The controller survives the window being hidden, which is how a draft is still there when the
  // form is opened again.
  static std::unique_ptr<TLAddWordController> controller;
  return controller;
}

}  // namespace

void TLInstallAddWordServices(AddWordServices services) {
  // A controller copies the services when it is created, so installing new ones does not change a
  // controller that already exists.
  InstalledServices() = std::move(services);
}

void TLShowAddWordWithText(const std::string& schema, const std::optional<std::u16string>& word,
                           const std::optional<std::u16string>& history) {
  auto& controller = SharedController();
  if (!controller) {
    controller = std::make_unique<TLAddWordController>(InstalledServices());
  }
  controller->prepareForSchema(schema, word, history);
  controller->present();
}

void TLShowAddWordForSchema(const std::string& schema) {
  // With neither word nor history there is nothing to propose, and a form without a draft opens
  // with an empty word.
  TLShowAddWordWithText(schema, std::nullopt, std::nullopt);
}

void TLShowAddWord() {
  // With no catalog the schema is an empty name, which refreshSchemas does not report as removed.
  TLShowAddWordForSchema(catalog::TLCatalog ? catalog::TLCatalog->selectedName() : std::string());
}

std::unique_ptr<TLAddWordController> TLAddWordPreview() {
  // A separate controller with its own draft, owned by the caller; the shared one is not affected.
  // Its window is still hidden.
  return std::make_unique<TLAddWordController>(InstalledServices());
}

}  // namespace tolvane::user_words

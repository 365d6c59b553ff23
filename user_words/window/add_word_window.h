#pragma once

// The add-word window "栖桐 · 手动加词": schema, word (a multi-line field that takes Return and
// Tab as text), "多取一字" / "少取一字", code with "生成编码", a message line and the two save
// buttons (Control+Return saves and closes). One window serves the whole process; closing only
// hides it, and a draft that was not saved is never overwritten by a new request.

#include <gtkmm.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "platform/notification_center.h"
#include "user_words/window/add_word_draft.h"

namespace tolvane::catalog {
class TolvaneSchemaCatalog;
}

namespace tolvane::user_words {

class TLCatalogUserWords;

class TLAddWordController {
 public:
  explicit TLAddWordController(AddWordServices services);
  ~TLAddWordController();
  TLAddWordController(const TLAddWordController&) = delete;
  TLAddWordController& operator=(const TLAddWordController&) = delete;

  void prepareForSchema(const std::string& schema, const std::optional<std::u16string>& word,
                        const std::optional<std::u16string>& history);
  // Shows the window in front.
  void present();

  Gtk::Window& window() { return window_; }
  TLAddWordDraft& draft() { return *draft_; }
  Gtk::TextView& wordEditor() { return wordView_; }
  Gtk::Entry& codeField() { return code_; }
  Gtk::Button& button(const std::string& label);

 private:
  void build();
  void buildWindow();
  void buildWordEditor();
  void buildRangeButtons();
  void buildCodeField();
  void connectWindowSignals();
  bool undoKeyPressed(GdkEventKey* key);
  void addLabel(const char* text, int y);
  void addButton(const char* text, int x, int y, int width, int height,
                 const std::function<void()>& clicked);
  // Puts the widget at (x, y) from the top left, at a fixed size.
  void place(Gtk::Widget& widget, int x, int y, int width, int height);
  // Copies the draft into the widgets without reporting those changes back as edits.
  void showDraft();
  void saveAndThen(bool close);

  // Readies gtkmm before the widgets below are made.
  struct GtkmmReady {
    GtkmmReady();
  } ready_;
  std::unique_ptr<TLAddWordDraft> draft_;
  Gtk::Window window_;
  Gtk::Fixed layout_;
  Gtk::Label schema_;
  Gtk::ScrolledWindow wordScroll_;
  Gtk::TextView wordView_;
  Gtk::Entry code_;
  Gtk::Label message_;
  std::vector<std::unique_ptr<Gtk::Widget>> owned_;
  std::map<std::string, Gtk::Button*> buttons_;
  Glib::RefPtr<Gtk::CssProvider> style_;
  std::vector<platform::ObserverToken> observers_;
  bool showing_ = false;
};

// The catalog's services for the window.
AddWordServices CatalogAddWordServices(catalog::TolvaneSchemaCatalog& catalog,
                                       TLCatalogUserWords& userWords);

// Set once by the program before the first window is asked for.
void TLInstallAddWordServices(AddWordServices services);
// Creates the one window on first use, hands it the request and shows it.
void TLShowAddWordWithText(const std::string& schema, const std::optional<std::u16string>& word,
                           const std::optional<std::u16string>& history);
void TLShowAddWordForSchema(const std::string& schema);
// The same for the catalog's selected schema.
void TLShowAddWord();
// A separate window for previews, built but not shown.
std::unique_ptr<TLAddWordController> TLAddWordPreview();

}  // namespace tolvane::user_words

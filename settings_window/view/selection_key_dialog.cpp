/*
 * Runs a modal editor for the keys that select candidates, one text row per candidate, and can
 * save or reload that text through the catalog while the window stays open. The entry fields hold
 * what the user sees and rows_ holds the draft, so an action that edits part of the draft first
 * reads the fields into rows_, changes it and then writes it back. A recorder button in each row
 * turns the next usable press into a token and offers it to the dialog, which may refuse it.
 * Saving and reloading are answered through a callback, and a text that comes back becomes the one
 * later saves are compared with. The caller hears of such a text through the completion function.
 */
#include "settings_window/view/selection_key_dialog.h"

#include <array>
#include <chrono>
#include <memory>

#include "catalog/schema_catalog/schema_catalog.h"
#include "catalog/settings/selection_key_text.h"
#include "core/table/settings/atomic_file_write.h"
#include "core/table/text/regular_file.h"
#include "frontend/session/selection_modifiers.h"
#include "platform/key_codes.h"
#include "platform/main_loop.h"
#include "platform/system_beep.h"
#include "platform/text/utf8.h"
#include "settings_window/model/selection_key_rows.h"
#include "settings_window/view/desktop_key.h"

namespace tolvane::settings_window {
namespace {

// Shown in info_ when the dialog opens. The first status message replaces it, and it is not put
// back.
constexpr char kHelp[] =
    "每行对应一个候选，None 表示不绑定。用 | 分隔多个键，如 1|F1|N1。支持小写字母、数字、常用符号、"
    "F1–F24 和小键盘 N0–N9；小键盘运算键为 NMultiply/NAdd/NSubtract/NDecimal/NDivide。导航键可用 "
    "Home/End/PageUp/PageDown/Left/Right/Up/Down/ForwardDelete，绑定后组字时优先选词。修饰键可用 "
    "LShift/RShift、LCtrl/RCtrl、LAlt/RAlt、LCmd/RCmd（Alt 为 "
    "Option）。组字时按下即选词，优先于组合快捷"
    "键；CapsLock 也可绑定。鼠标支持 "
    "LButton/RButton/MButton/XButton1/XButton2，绑定后组字时点击会选词；"
    "左键请手填，右键/中键/侧键可在录入按钮上点击添加。整句仍仅数字。点击“按键添加”录入单键（含 "
    "Esc）；"
    "再次点击或移开焦点取消。";
// Shown when the first button is pressed while the rows do not pass valid(); the dialog then stays
// open.
constexpr char kInvalid[] =
    "每行最多 8 个有效键，用 | 分隔；None 或空行表示不绑定键。请修正重复键或未支持的键名。";
// 128 * 1024 bytes, the 128 KiB named in the import chooser's title.
constexpr std::uintmax_t kLargestImport = 131072;
// The first button waits this long for its save (the write lock is waited for 2 s at most).
constexpr std::chrono::seconds kSaveWait{5};

// A button that turns one key press, modifier press or non-left click into a token.
class SelectionRecorder : public Gtk::Button {
 public:
  // Offers a token to the owner. A false result means it was refused, and recording then goes on;
  // with no function set, each token is accepted.
  std::function<bool(const std::string&)> recorded;

  SelectionRecorder() : Gtk::Button("按键添加") {}
  bool recording() const { return recording_; }
  // Ends recording from any cause: an accepted token, a second click or lost focus. Modifier and
  // translator state are dropped so that keys seen now do not affect the next recording.
  void stopRecording() {
    recording_ = false;
    modifiers_.Clear();
    translator_.reset();
    set_label("按键添加");
  }

 protected:
  void on_clicked() override {
    if (recording_) {
      stopRecording();
      return;
    }
    // Key events go to the focused widget, and losing the focus ends recording, so the button must
    // hold the focus before recording starts.
    grab_focus();
    modifiers_.Clear();
    recording_ = true;
    set_label("按键…再点取消");
  }
  bool on_key_press_event(GdkEventKey* event) override { return key(*event); }
  bool on_key_release_event(GdkEventKey* event) override { return key(*event); }
  bool on_button_press_event(GdkEventButton* event) override {
    // The left button keeps its normal meaning because it is the click that starts and cancels
    // recording. The type test leaves out the extra double-click and triple-click events GTK
    // sends, so one physical press is not offered twice.
    if (!recording_ || event->button == 1 || event->type != GDK_BUTTON_PRESS)
      return Gtk::Button::on_button_press_event(event);
    receive(TLSelectionButtonToken(event->button));
    return true;
  }
  bool on_focus_out_event(GdkEventFocus* event) override {
    if (recording_)
      stopRecording();
    return Gtk::Button::on_focus_out_event(event);
  }

 private:
  // Handles presses and releases alike. While recording, every path returns true, which keeps
  // Space and Enter from activating the button and Esc from closing the dialog, so these keys can
  // be recorded themselves.
  bool key(const GdkEventKey& event) {
    if (!recording_)
      return event.type == GDK_KEY_PRESS
                 ? Gtk::Button::on_key_press_event(const_cast<GdkEventKey*>(&event))
                 : false;
    const auto translated = TranslateDesktopKey(translator_, event);
    if (!translated)
      return true;
    if (translated->type == platform::KeyEventType::kFlagsChanged) {
      // Caps Lock is taken before the modifier tracker sees it, since it is recorded by name and
      // not as the left or right side of a modifier.
      if (translated->keyCode == platform::kKeyCodeCapsLock) {
        receive(std::string("CapsLock"));
        return true;
      }
      // Modifiers arrive as flag changes for both press and release. Only a change to pressed
      // gives a token, so letting go of Shift after a refused token does not offer it again.
      const frontend::ModifierEvent side = modifiers_.Observe(*translated);
      if (side.pressed && side.changed)
        receive(catalog::TLSelectionTokenForKey(side.code));
      return true;
    }
    // Key releases fall through to the return: they are swallowed but record nothing.
    if (translated->type == platform::KeyEventType::kKeyDown)
      receive(TLSelectionRecordingToken(*translated));
    return true;
  }
  void receive(const std::optional<std::string>& token) {
    // A key without a token and a token the owner refuses are treated alike: a beep, and recording
    // stays on so that another key can be tried at once.
    if (!token || (recorded && !recorded(*token))) {
      platform::SystemBeep();
      return;
    }
    stopRecording();
  }

  bool recording_ = false;
  frontend::TLSelectionModifiers modifiers_;
  platform::KeyTranslator translator_;
};

// Holds the draft, the snapshot for undoing and the text last saved or loaded. Closing with Cancel
// drops the draft, but a save or reload already done with the tool buttons stays.
class SelectionKeyDialog : public Gtk::Dialog {
 public:
  SelectionKeyDialog(Gtk::Window& parent, catalog::TolvaneSchemaCatalog* catalog,
                     const std::string& text, std::string baseline,
                     std::function<void(const std::string&)> completion)
      : Gtk::Dialog("普通方案选重键", parent, true),
        catalog_(catalog),
        rows_(text),
        loaded_(rows_),
        baseline_(std::move(baseline)),
        completion_(std::move(completion)) {
    set_default_size(780, -1);
    auto* area = get_content_area();
    area->set_spacing(8);
    area->set_border_width(12);
    auto* heading = Gtk::make_managed<Gtk::Label>();
    heading->set_markup("<b>普通方案选重键</b>");
    heading->set_xalign(0);
    area->pack_start(*heading, Gtk::PACK_SHRINK);
    info_.set_line_wrap(true);
    info_.set_max_width_chars(90);
    info_.set_xalign(0);
    info_.set_text(kHelp);
    area->pack_start(info_, Gtk::PACK_SHRINK);
    auto* grid = Gtk::make_managed<Gtk::Grid>();
    grid->set_row_spacing(6);
    grid->set_column_spacing(8);
    for (std::size_t i = 0; i < kSelectionRowCount; ++i)
      addRow(*grid, i);
    area->pack_start(*grid, Gtk::PACK_SHRINK);
    auto* tools = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
    addTool(*tools, "全部恢复默认", [this] { whole([](auto& r) { r.restoreAllDefaults(); }, 0); });
    addTool(*tools, "清空全部绑定", [this] { whole([](auto& r) { r.clearAll(); }, 0); });
    addTool(*tools, "还原最近载入", [this] { whole([this](auto& r) { r = loaded_; }, 1); });
    // Saving and reloading need the catalog, so both buttons start disabled without one.
    // setControlsSensitive keeps them disabled when it enables the other controls again.
    addTool(*tools, "保存选重设置", [this] { transfer(true); })->set_sensitive(catalog_);
    addTool(*tools, "重载已保存", [this] { transfer(false); })->set_sensitive(catalog_);
    area->pack_start(*tools, Gtk::PACK_SHRINK);
    add_button("保存并关闭", Gtk::RESPONSE_OK);
    add_button("取消", Gtk::RESPONSE_CANCEL);
    add_button("导入文件…", kImport);
    add_button("导出文件…", kExport);
    show_all_children();
  }

  // The modal loop; false when the window went away meanwhile.
  void runLoop() {
    // run() returns for each response, so import, export, an invalid draft and a refused save all
    // come round to the same open dialog. Cancel and closing the window take the last branch and
    // leave.
    while (true) {
      const int response = run();
      if (response == kImport) {
        importFile();
      } else if (response == kExport) {
        exportFile();
      } else if (response == Gtk::RESPONSE_OK) {
        // The fields may have been typed in since the last button action, so they are read before
        // the check.
        readRows();
        if (!rows_.valid()) {
          info_.set_text(kInvalid);
          platform::SystemBeep();
          continue;
        }
        if (saveAndClose())
          return;
      } else {
        return;
      }
    }
  }

 private:
  // GTK's predefined responses are negative, so positive numbers cannot clash with them.
  static constexpr int kImport = 1;
  static constexpr int kExport = 2;

  Gtk::Button* addTool(Gtk::Box& box, const char* title, const std::function<void()>& action) {
    auto* button = Gtk::make_managed<Gtk::Button>(title);
    button->signal_clicked().connect(action);
    box.pack_start(*button, Gtk::PACK_EXPAND_WIDGET);
    // The position in controls_ matters: remembered_ is matched to it by index.
    controls_.push_back(button);
    return button;
  }

  void addRow(Gtk::Grid& grid, std::size_t i) {
    const int row = static_cast<int>(i);
    const std::string number = std::to_string(i + 1);
    auto* label = Gtk::make_managed<Gtk::Label>("候选 " + number);
    label->set_xalign(0);
    grid.attach(*label, 0, row);
    fields_[i].set_text(rows_.row(i));
    fields_[i].set_hexpand(true);
    fields_[i].set_width_chars(32);
    fields_[i].get_accessible()->set_name("候选 " + number + " 的选重键");
    grid.attach(fields_[i], 1, row);
    auto* recorder = Gtk::make_managed<SelectionRecorder>();
    recorder->get_accessible()->set_name("为候选 " + number + " 录入选重键");
    // Rows count from 0 in the code and from 1 on screen: i = 0 is labelled 候选 1. The index is
    // captured by value because the handler outlives this call.
    recorder->recorded = [this, i](const std::string& token) { return addToken(i, token); };
    grid.attach(*recorder, 2, row);
    auto* remove = Gtk::make_managed<Gtk::Button>("删除键…");
    remove->get_accessible()->set_name("删除候选 " + number + " 的选重键");
    remove->signal_clicked().connect([this, i, remove] { offerDelete(i, *remove); });
    grid.attach(*remove, 3, row);
    auto* restore = Gtk::make_managed<Gtk::Button>("默认");
    restore->get_accessible()->set_name("恢复候选 " + number + " 的默认选重键");
    restore->signal_clicked().connect([this, i] {
      // Reading first keeps what was typed in the other rows, which showRows would otherwise
      // overwrite with older text. The default may repeat a key of another row; that is not
      // checked here but when the dialog is confirmed.
      readRows();
      rows_.restoreDefault(i);
      showRows();
      info_.set_text("本行已恢复默认；如与其他行重复，请先调整冲突。尚未应用或保存。");
    });
    grid.attach(*restore, 4, row);
    controls_.insert(controls_.end(), {&fields_[i], recorder, remove, restore});
  }

  void readRows() {
    for (std::size_t i = 0; i < kSelectionRowCount; ++i)
      rows_.setRow(i, fields_[i].get_text());
  }
  void showRows() {
    for (std::size_t i = 0; i < kSelectionRowCount; ++i)
      fields_[i].set_text(rows_.row(i));
  }

  // Called by a row's recorder. On refusal the fields are left as typed, and false makes the
  // recorder beep and go on listening.
  bool addToken(std::size_t i, const std::string& token) {
    readRows();
    if (!rows_.add(i, token)) {
      info_.set_text("此键已绑定，或其他行格式无效。草稿未改变，请修正后重试。");
      return false;
    }
    showRows();
    info_.set_text("已为候选 " + std::to_string(i + 1) + " 加入 " + token +
                   "。仍需应用到草稿并在主窗口保存。");
    return true;
  }

  void offerDelete(std::size_t i, Gtk::Widget& anchor) {
    readRows();
    const auto keys = rows_.keys(i);
    if (keys.empty()) {
      info_.set_text("这一行没有选重键。");
      return;
    }
    // popup_at_widget returns while the menu is still open, so the dialog owns the menu. It lives
    // until the next one replaces it or the dialog ends.
    menu_ = std::make_unique<Gtk::Menu>();
    for (std::size_t position = 0; position < keys.size(); ++position) {
      auto* item = Gtk::make_managed<Gtk::MenuItem>(keys[position]);
      // The item carries the key's position in the row, not its name, so it relies on the row
      // still having the keys listed when the menu opened.
      item->signal_activate().connect([this, i, position] {
        readRows();
        rows_.remove(i, position);
        showRows();
        info_.set_text("已从编辑草稿删除所选键，尚未应用或保存。");
      });
      menu_->append(*item);
    }
    menu_->show_all();
    menu_->popup_at_widget(&anchor, Gdk::GRAVITY_SOUTH_WEST, Gdk::GRAVITY_NORTH_WEST, nullptr);
  }

  // Applies one change to the whole draft. The message number picks the text: 0 for an edit of the
  // draft, anything else for going back to loaded_.
  template <typename Change>
  void whole(Change change, int message) {
    readRows();
    change(rows_);
    showRows();
    info_.set_text(message == 0 ? "仅修改当前编辑草稿。点击应用，再在主窗口保存后生效。"
                                : "已还原最近载入或独立保存后的内容；其他窗口设置不受影响。");
  }

  // Disabling remembers each control's state; enabling puts it back.
  void setControlsSensitive(bool sensitive) {
    if (!sensitive) {
      // Calls must alternate between false and true: a second disabling in a row would remember
      // every control as disabled, and enabling would then bring none back.
      remembered_.clear();
      for (auto* control : controls_) {
        remembered_.push_back(control->get_sensitive());
        control->set_sensitive(false);
      }
    } else {
      for (std::size_t i = 0; i < controls_.size() && i < remembered_.size(); ++i)
        controls_[i]->set_sensitive(remembered_[i]);
    }
    for (int response : {int(Gtk::RESPONSE_OK), int(Gtk::RESPONSE_CANCEL), kImport, kExport})
      set_response_sensitive(response, sensitive);
  }

  // Saves the draft, or with false reloads the stored text, without closing the dialog. The answer
  // arrives in the callback, and transferring_ stops a second transfer from starting before it.
  void transfer(bool save) {
    if (transferring_ || !catalog_)
      return;
    // Only a reload discards what is being edited, so only a reload asks first.
    if (!save) {
      Gtk::MessageDialog ask(*this, "重载已保存的选重设置？", false, Gtk::MESSAGE_QUESTION,
                             Gtk::BUTTONS_NONE, true);
      ask.set_secondary_text("将替换当前选重编辑内容及父窗口中的选重草稿；其他设置草稿保留。");
      ask.add_button("重载", Gtk::RESPONSE_OK);
      ask.add_button("取消", Gtk::RESPONSE_CANCEL);
      if (ask.run() != Gtk::RESPONSE_OK)
        return;
    }
    readRows();
    // Set before the call so that the callback, whenever it runs, is what clears the flag and
    // enables the controls.
    transferring_ = true;
    setControlsSensitive(false);
    info_.set_text(save ? "正在后台保存选重设置；写锁忙碌时最多等待2秒…" : "正在后台重载选重设置…");
    // The window can still be closed while the transfer runs. alive_ goes away with the dialog, so
    // the callback finds the weak pointer expired and returns before touching any member.
    std::weak_ptr<bool> alive = alive_;
    catalog_->transferSelectionKeys(
        save ? std::optional<std::string>(rows_.text()) : std::nullopt, baseline_,
        [this, alive, save](std::optional<std::string> text, std::optional<platform::Error> error) {
          if (!alive.lock())
            return;
          transferring_ = false;
          setControlsSensitive(true);
          // No text means failure: rows_, loaded_ and baseline_ stay as they were, so the user can
          // try again.
          if (!text) {
            info_.set_text(error && !error->message.empty() ? error->message
                                                            : "选重操作失败，草稿保持。");
            return;
          }
          // The returned text becomes the draft, the snapshot and the baseline together.
          // Confirming afterwards without further edits then finds the draft text equal to the
          // baseline and closes with no second save.
          rows_.load(*text);
          loaded_ = rows_;
          baseline_ = *text;
          showRows();
          if (completion_)
            completion_(*text);
          info_.set_text(
              save ? "选重设置已独立保存并生效；其他设置草稿未保存。后续取消不撤销这次保存。"
                   : "已重载选重设置，其他草稿保留。");
        });
  }

  // The first button: saves a changed text and closes; a refused save keeps the editor open.
  bool saveAndClose() {
    // An unchanged text closes at once, with neither a save nor a call of completion_.
    const std::string text = rows_.text();
    if (text == baseline_ || !catalog_)
      return true;
    // The answer may come after the wait gave up, so it owns what it writes.
    const auto answer = std::make_shared<SaveAnswer>();
    // Unlike the callback in transfer, this one touches only the shared answer and no member, so
    // it needs no check that the dialog still exists.
    catalog_->transferSelectionKeys(
        text, baseline_,
        [answer](std::optional<std::string> result, std::optional<platform::Error> error) {
          answer->saved = std::move(result);
          answer->failure = std::move(error);
          answer->answered = true;
        });
    // The wait below keeps the main loop running, so the controls are disabled to keep clicks from
    // starting another action meanwhile.
    setControlsSensitive(false);
    platform::RunMainLoopUntil([&answer] { return answer->answered; }, kSaveWait);
    setControlsSensitive(true);
    // When the wait ends without an answer, saved and failure are both empty and the alert shows
    // the general text.
    if (answer->saved) {
      if (completion_)
        completion_(*answer->saved);
      return true;
    }
    Gtk::MessageDialog alert(*this, "选重键未保存", false, Gtk::MESSAGE_WARNING, Gtk::BUTTONS_NONE,
                             true);
    alert.add_button("好", Gtk::RESPONSE_OK);
    alert.set_secondary_text(answer->failure && !answer->failure->message.empty()
                                 ? answer->failure->message
                                 : std::string("选重操作失败，草稿保持。"));
    alert.run();
    return false;
  }

  // Shared by the waiting function and the callback. answered is set last and is what ends the
  // wait, for success and failure alike.
  struct SaveAnswer {
    std::optional<std::string> saved;
    std::optional<platform::Error> failure;
    bool answered = false;
  };

  void importFile() {
    Gtk::FileChooserDialog chooser(*this, "导入文件…", Gtk::FILE_CHOOSER_ACTION_OPEN);
    chooser.set_title("选择 Windows 栖桐选重键配置（UTF-8 或带 BOM 的 UTF-16，最大 128 KiB）。");
    chooser.add_button("取消", Gtk::RESPONSE_CANCEL);
    chooser.add_button("打开", Gtk::RESPONSE_OK);
    if (chooser.run() != Gtk::RESPONSE_OK)
      return;
    chooser.hide();
    // UTF-16 text handed to the importer. It stays empty when the file could not be read or
    // decoded.
    std::u16string decoded;
    const std::filesystem::path file = chooser.get_filename();
    if (const core::RegularFileRead read = core::TryReadRegularFile(file, kLargestImport)) {
      const std::string& bytes = read.bytes;
      // Strict UTF-8 is tried first. A UTF-16 file with a byte order mark cannot pass as UTF-8,
      // because the bytes FF and FE never occur there.
      if (auto utf8 = platform::DecodeStrictUtf8(bytes)) {
        decoded = *utf8;
      } else if (bytes.size() >= 2 && (bytes.size() % 2) == 0) {
        const bool little = static_cast<unsigned char>(bytes[0]) == 0xFF &&
                            static_cast<unsigned char>(bytes[1]) == 0xFE;
        const bool big = static_cast<unsigned char>(bytes[0]) == 0xFE &&
                         static_cast<unsigned char>(bytes[1]) == 0xFF;
        // Starts after the two mark bytes and joins each pair into one unit. With the mark FF FE,
        // the bytes 31 00 give 0x00 << 8 | 0x31 = 0x0031, the digit 1; with FE FF the same digit
        // is stored as 00 31. Without a mark the loop does not run.
        for (std::size_t at = 2; (little || big) && at + 1 < bytes.size(); at += 2) {
          const auto a = static_cast<unsigned char>(bytes[at]);
          const auto b = static_cast<unsigned char>(bytes[at + 1]);
          decoded += static_cast<char16_t>(little ? (b << 8 | a) : (a << 8 | b));
        }
      }
    }
    platform::Error failure;
    if (auto text = catalog::TLImportSelectionText(decoded, &failure)) {
      // Replaces every row, so the fields are not read first. baseline_ stays, and the first
      // button therefore saves the import if it differs.
      rows_.load(*text);
      showRows();
      info_.set_text(
          "已导入到编辑草稿，尚未保存。重复键沿用 Windows 的靠前候选优先规则；Win 键映射为 "
          "Command。");
    } else {
      info_.set_text(failure.message);
      platform::SystemBeep();
    }
  }

  void exportFile() {
    // Exports what the fields show now, saved or not. The conversion comes before the chooser, so
    // a draft that cannot be exported is reported without asking for a file name.
    readRows();
    platform::Error failure;
    const auto exported = catalog::TLExportSelectionText(rows_.text(), &failure);
    if (!exported) {
      info_.set_text(failure.message);
      platform::SystemBeep();
      return;
    }
    Gtk::FileChooserDialog chooser(*this, "导出文件…", Gtk::FILE_CHOOSER_ACTION_SAVE);
    chooser.set_current_name("选重键-栖桐输入法.txt");
    chooser.set_do_overwrite_confirmation(true);
    chooser.add_button("取消", Gtk::RESPONSE_CANCEL);
    chooser.add_button("保存", Gtk::RESPONSE_OK);
    if (chooser.run() != Gtk::RESPONSE_OK)
      return;
    if (!core::WriteFileAtomically(chooser.get_filename(), platform::Utf8String(*exported))) {
      info_.set_text("无法写入所选文件。");
      platform::SystemBeep();
    }
  }

  catalog::TolvaneSchemaCatalog* catalog_;
  // Must stay declared before loaded_, which the constructor copies from it; members are
  // initialized in the order of declaration.
  SelectionKeyRows rows_;
  SelectionKeyRows loaded_;
  std::string baseline_;
  std::function<void(const std::string&)> completion_;
  std::array<Gtk::Entry, kSelectionRowCount> fields_;
  std::vector<Gtk::Widget*> controls_;
  std::vector<bool> remembered_;
  Gtk::Label info_;
  std::unique_ptr<Gtk::Menu> menu_;
  bool transferring_ = false;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace

// Returns once the dialog is closed. completion may have run several times by then, once for each
// successful save or reload, or not at all.
void TLEditSelectionKeys(Gtk::Window& parent, catalog::TolvaneSchemaCatalog* catalog,
                         const std::string& text, std::string baseline,
                         std::function<void(const std::string&)> completion) {
  SelectionKeyDialog dialog(parent, catalog, text, std::move(baseline), std::move(completion));
  dialog.runLoop();
}

}  // namespace tolvane::settings_window

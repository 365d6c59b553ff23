// The font editor on a private X server, with real Debian fonts in the font folder of a data
// root of its own: a TrueType font, a collection and a variable font.

#include <cairo.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>

#include "display_fixture.h"
#include "fonts/files/font_files.h"
#include "fonts/library/font_library.h"
#include "fonts/resolution/font_resolution.h"
#include "platform/main_loop.h"
#include "settings_window/view/font_editor.h"
#include "settings_window_fixture.h"
#include "settings_window_view.h"

namespace tolvane::settings_window::testing {
namespace {

namespace fs = std::filesystem;

// The fonts must be installed at these paths: copy_file throws when a source is missing, which
// fails the test.
const fs::path kDejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const fs::path kWenKai = "/usr/share/fonts/truetype/lxgw-wenkai/LXGWWenKai-Regular.ttf";
const fs::path kMicroHei = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc";
const fs::path kInter = "/usr/share/fonts/truetype/inter-vf/Inter-roman.var.ttf";
// Subfolders of the font folder. They come back as the middle part of names such as
// "@font/<folder>/Inter.ttf".
const std::string kCollectionFolder = "6F9619FF-8B86-D011-B42D-00C04FC964FF";
const std::string kVariableFolder = "0E984725-C51C-4BF4-9960-E1C80E27ABA0";
// Mixes Chinese and Latin text, so that a change of either the first font or a fallback shows in
// the pixels.
constexpr char kSample[] = "栖桐 你好 Abc 123";

// The pixels a widget draws, read back from an image of its allocated size.
std::vector<unsigned char> Drawn(Gtk::Widget& widget) {
  const int width = widget.get_allocated_width();
  const int height = widget.get_allocated_height();
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
  cairo_t* cr = cairo_create(surface);
  gtk_widget_draw(widget.gobj(), cr);
  cairo_destroy(cr);
  // Finishes pending drawing, which cairo requires before the pixels are read directly.
  cairo_surface_flush(surface);
  const unsigned char* data = cairo_image_surface_get_data(surface);
  // Copies whole rows by stride before the surface is destroyed, since the data belongs to it.
  std::vector<unsigned char> pixels(data, data + cairo_image_surface_get_stride(surface) * height);
  cairo_surface_destroy(surface);
  return pixels;
}

// One private display serves the suite, while each test gets its own data root and parent window.
// The display must exist before any widget, and so is made in SetUpTestSuite, ahead of the parent_
// member.
class FontEditorE2E : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    display_ = new frontend::testing::PrivateDisplay();
    Gtk::Main::init_gtkmm_internals();
  }
  static void TearDownTestSuite() { delete display_; }

  FontEditorE2E() {
    ::setenv("TOLVANE_TEST_CONFIG", root_.config().c_str(), 1);
    fs::create_directories(fonts());
    // Comes last, once the variable and the folder are in place, so that what the library reads
    // next belongs to this test's root.
    fonts::TLInvalidateFontLibrary();
  }
  ~FontEditorE2E() override { ::unsetenv("TOLVANE_TEST_CONFIG"); }

  // The folder name is not ASCII, so every font path here also exercises UTF-8 names.
  fs::path fonts() const { return root_.path() / "字体"; }
  // `relative` may hold a subfolder, which is created first. The target name is free: Inter is
  // stored under a shorter name than its source.
  void put(const fs::path& source, const fs::path& relative) const {
    fs::create_directories((fonts() / relative).parent_path());
    fs::copy_file(source, fonts() / relative, fs::copy_options::overwrite_existing);
  }
  // Opens an editor on `sequence` with the short sample, drawn and settled.
  std::unique_ptr<FontEditor> open(const std::vector<std::string>& sequence) {
    auto editor = std::make_unique<FontEditor>(parent_, Settings(sequence), Settings(24));
    editor->preview().get_buffer()->set_text(kSample);
    editor->preview().set_cursor_visible(false);  // a blinking caret is no part of the font
    editor->update();
    editor->show();
    Settle();
    return editor;
  }
  // The preview once the editor has followed the model.
  static std::vector<unsigned char> Preview(FontEditor& editor) {
    Settle();
    gtk_container_check_resize(GTK_CONTAINER(editor.gobj()));  // lays out what changed
    return Drawn(editor.preview());
  }
  // Types into the editor's search field, as the user would.
  static void Search(FontEditor& editor, const std::string& text) {
    // Replaces the whole text, so a new search does not build on the last one.
    FindWidget<Gtk::SearchEntry>(editor, "搜索字体")->set_text(text);
  }
  static bool Lists(FontEditor& editor, const std::string& name) {
    // Looks at the full list rather than filtered(), so the current search text does not affect
    // the answer.
    const auto& names = editor.model().available();
    return std::find(names.begin(), names.end(), name) != names.end();
  }
  // Waits until the library watch has told the editor what `condition` looks for.
  static bool Follows(const std::function<bool()>& condition) {
    // The main loop has to run for the notification to arrive; a plain sleep would never see it.
    // Gives up after ten seconds.
    return platform::RunMainLoopUntil(condition, std::chrono::seconds(10));
  }

  static frontend::testing::PrivateDisplay* display_;
  DataRoot root_;
  Gtk::Window parent_;
};
frontend::testing::PrivateDisplay* FontEditorE2E::display_ = nullptr;

// Compares three drawings of the same text: DejaVu before WenKai, WenKai before DejaVu, and DejaVu
// alone. The last one is also the reference for the sequence whose second font has gone missing.
TEST_F(FontEditorE2E, ADroppedFontAppearsDrawsInFallbackOrderAndOnceRemovedIsMissingAndSkipped) {
  put(kDejaVu, "DejaVuSans.ttf");
  auto editor = open({"#DejaVu Sans"});
  EXPECT_TRUE(Lists(*editor, "#DejaVu Sans"));
  EXPECT_FALSE(Lists(*editor, "#LXGW WenKai"));

  put(kWenKai, "LXGWWenKai-Regular.ttf");
  ASSERT_TRUE(Follows([&] { return Lists(*editor, "#LXGW WenKai"); }))
      << "the folder watch announces the dropped file";
  Search(*editor, "#LXGW");
  // Row 0 of the filtered list, which the search has narrowed to WenKai.
  editor->selectSources({0});
  FindWidget<Gtk::Button>(*editor, "添加 →")->clicked();
  ASSERT_EQ(editor->sequence(), (std::vector<std::string>{"#DejaVu Sans", "#LXGW WenKai"}));
  const auto latinFirst = Preview(*editor);

  FindWidget<Gtk::Button>(*editor, "上移")->clicked();
  ASSERT_EQ(editor->sequence(), (std::vector<std::string>{"#LXGW WenKai", "#DejaVu Sans"}));
  const auto wenKaiFirst = Preview(*editor);
  // WenKai has Latin letters too, so moving it to the front changes them, while the Chinese
  // characters come from it in either order.
  EXPECT_NE(latinFirst, wenKaiFirst) << "the Latin letters come from the first font that has them";

  FindWidget<Gtk::Button>(*editor, "移除")->clicked();  // row 0 selected after the move
  EXPECT_EQ(editor->sequence(), std::vector<std::string>{"#DejaVu Sans"});
  const auto dejaVuAlone = Preview(*editor);
  EXPECT_NE(dejaVuAlone, latinFirst) << "the Chinese characters came from the fallback";

  // Puts WenKai back, so that its file disappears while the sequence still names it.
  Search(*editor, "#LXGW");
  editor->selectSources({0});
  FindWidget<Gtk::Button>(*editor, "添加 →")->clicked();
  fs::remove(fonts() / "LXGWWenKai-Regular.ttf");
  ASSERT_TRUE(Follows([&] { return !Lists(*editor, "#LXGW WenKai"); }));
  Settle();
  EXPECT_EQ(editor->orderTitles(),
            (std::vector<std::string>{"1. #DejaVu Sans", "2. #LXGW WenKai（缺失）"}));
  EXPECT_EQ(editor->sequence(), (std::vector<std::string>{"#DejaVu Sans", "#LXGW WenKai"}))
      << "a missing font stays in the sequence";
  EXPECT_EQ(Preview(*editor), dejaVuAlone) << "and the preview skips it";
}

// Uses fonts named by folder and file. A collection adds the face's index at the end, "/0" or
// "/1"; a single font has none.
TEST_F(FontEditorE2E, CollectionFacesAndVariationAxesChangeTheDrawing) {
  put(kMicroHei, kCollectionFolder + "/wqy-microhei.ttc");
  put(kInter, kVariableFolder + "/Inter.ttf");
  const std::string face0 = "@font/" + kCollectionFolder + "/wqy-microhei.ttc/0";
  const std::string face1 = "@font/" + kCollectionFolder + "/wqy-microhei.ttc/1";
  const std::string inter = "@font/" + kVariableFolder + "/Inter.ttf";

  auto editor = open({face0});
  EXPECT_TRUE(Lists(*editor, face0));
  EXPECT_TRUE(Lists(*editor, face1));
  const auto proportional = Preview(*editor);
  // selectSources takes positions in filtered(), so the row of face 1 is looked up there. This
  // reference belongs to the current editor and must not be used once `editor` is replaced below.
  const auto& names = editor->model().filtered();
  editor->selectSources(
      {static_cast<std::size_t>(std::find(names.begin(), names.end(), face1) - names.begin())});
  FindWidget<Gtk::Button>(*editor, "替换 →")->clicked();
  ASSERT_EQ(editor->sequence(), std::vector<std::string>{face1});
  EXPECT_NE(Preview(*editor), proportional) << "face 1 is the monospaced face";

  editor = open({inter, face0});
  const auto regular = Preview(*editor);
  auto* axes = FindWidget<Gtk::Button>(*editor, "可变字体轴…");
  ASSERT_TRUE(axes->get_sensitive());
  bool refusedComma = false;
  bool acceptedWeight = false;
  // Queued before the click because the sheet runs its own main loop inside clicked(), and this
  // handler drives it from there. The click returns only after the sheet has closed, so the locals
  // captured by reference are still alive and both flags are set when they are checked.
  Glib::signal_idle().connect_once([&] {
    for (Gtk::Window* top : Gtk::Window::list_toplevels()) {
      auto* sheet = dynamic_cast<Gtk::Dialog*>(top);
      // The editor is a toplevel window as well, so it is skipped along with hidden ones.
      if (!sheet || sheet == editor.get() || !sheet->get_visible())
        continue;
      auto* weight = FindWidget<Gtk::Entry>(*sheet, "Weight数值");
      auto* add = FindWidget<Gtk::Button>(*sheet, "加入草稿");
      // Closes the sheet when a widget is not found: the flags then stay false and the test fails
      // instead of waiting in the sheet's loop.
      if (!weight || !add) {
        sheet->response(Gtk::RESPONSE_CANCEL);
        return;
      }
      weight->set_text("1,5");
      // Read straight after set_text, so the field and the button must react at once, not on a
      // later turn of the loop.
      refusedComma = weight->get_style_context()->has_class("error") && !add->get_sensitive();
      weight->set_text("900");
      acceptedWeight = !weight->get_style_context()->has_class("error") && add->get_sensitive();
      add->clicked();
      return;
    }
  });
  // The sheet edits the selected row, so Inter in row 0 has to be selected before the click.
  editor->selectOrder(0);
  axes->clicked();
  EXPECT_TRUE(refusedComma) << "1,5 is no number: the field turns red and the sheet cannot add";
  EXPECT_TRUE(acceptedWeight);
  ASSERT_EQ(editor->sequence().size(), 2u);
  // The name now carries the weight, keyed by the axis tag as a decimal number, and taking the
  // variations off gives back the original name.
  EXPECT_EQ(catalog::TLFontVariations(editor->sequence()[0]),
            (catalog::FontAxisValues{{"2003265652", 900}}));
  EXPECT_EQ(catalog::TLFontBaseName(editor->sequence()[0]), inter);
  EXPECT_NE(Preview(*editor), regular) << "the weight axis draws heavier letters";
}

// Covers two ways in: Broken.ttf is put straight into the font folder, while Corrupt.ttf lies
// outside it and goes through the import.
TEST_F(FontEditorE2E, ACorruptFontFileIsRefusedAndNeverDrawn) {
  put(kDejaVu, "DejaVuSans.ttf");
  std::ofstream(fonts() / "Broken.ttf") << "this is not a font";
  const fs::path corrupt = root_.path() / "Corrupt.ttf";
  {
    std::ifstream in(kDejaVu, std::ios::binary);
    std::string head(4096, '\0');
    in.read(head.data(), static_cast<std::streamsize>(head.size()));
    std::ofstream(corrupt, std::ios::binary) << head;  // a real header, cut short
  }
  platform::Error error;
  EXPECT_FALSE(fonts::TLImportFont(corrupt, &error));
  EXPECT_EQ(error.message, "字体文件无法解析，未导入。");
  std::vector<std::string> folder;
  for (const auto& entry : fs::directory_iterator(fonts()))
    folder.push_back(entry.path().filename().string());
  // directory_iterator gives no fixed order, so the names are sorted before comparing.
  std::sort(folder.begin(), folder.end());
  EXPECT_EQ(folder, (std::vector<std::string>{"Broken.ttf", "DejaVuSans.ttf"}))
      << "nothing imported";

  auto editor = open({"#DejaVu Sans"});
  for (const std::string& name : editor->model().available())
    EXPECT_EQ(name.find("Broken"), std::string::npos) << name;
  const auto alone = Preview(*editor);
  Search(*editor, "#Broken");
  // Nothing matches the search, so the typed name itself is added. It becomes a second row marked
  // as missing, and the drawing stays as it was.
  FindWidget<Gtk::Button>(*editor, "添加 →")->clicked();
  Settle();
  EXPECT_EQ(editor->orderTitles().back(), "2. #Broken（缺失）");
  EXPECT_EQ(Preview(*editor), alone);
}

}  // namespace
}  // namespace tolvane::settings_window::testing

// The watermark page as a user meets it in "Printing Preferences": a
// watermark chosen from the list shows in the preview, is kept with OK and
// printed on every page of the next job.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "watermark_fixture.h"
#include "sheet_steps.h"
#include "vplat/driver_ui.h"
#include "vplat/gdi_services.h"
#include "vplat/user.h"
#include "vplat/user/driver.h"
#include "vplat/machine.h"
#include "vplat/common_dialog_services.h"
#include "vplat/message_box_services.h"
#include "pclcommon/stamps/stamps_store.h"
#include "vplat/spooler.h"
#include "stream_read.h"
#include "vorldata/setting_values.h"
#include "xl_decoder.h"

namespace vorlui_test {
namespace {

namespace ui = vplat::ui;
using vplat::testing::choose_tab;
using vplat::testing::click_button;
using vplat::testing::current_page;
using vplat::testing::SheetSteps;

constexpr int kPaperSize = 1006;
constexpr int kNameList = 1361;
constexpr int kFirstPageOnly = 1362;
constexpr int kPreview = 1451;

// The built-in stamps' colour, RGB(255, 51, 0), and what is near it.
bool IsStampColour(const std::uint8_t* bgra) { return bgra[2] > 200 && bgra[1] < 140 && bgra[0] < 100; }

int CountStampPixels(const vplat::DibPicture& picture) {
  int n = 0;
  for (std::size_t i = 0; i + 3 < picture.bits.size(); i += 4) n += IsStampColour(&picture.bits[i]);
  return n;
}


// The names the page's list shows.
std::vector<std::u16string> ListNames(HWND list) {
  std::vector<std::u16string> out;
  const auto n = SendMessageW(list, LB_GETCOUNT, 0, 0);
  for (WPARAM i = 0; i < static_cast<WPARAM>(std::max<LRESULT>(n, 0)); ++i) {
    char16_t text[80] = {};
    SendMessageW(list, LB_GETTEXT, i, reinterpret_cast<LPARAM>(text));
    out.push_back(text);
  }
  return out;
}

bool Listed(HWND list, std::u16string_view name) {
  const auto names = ListNames(list);
  return std::find(names.begin(), names.end(), name) != names.end();
}

constexpr int kNewButton = 1358;
constexpr int kEditButton = 1359;
constexpr int kDeleteButton = 1360;
constexpr int kEditorTemplate = 525;
constexpr int kText = 1388;
constexpr int kNameEdit = 1369;
constexpr int kCustomColour = 1424;
constexpr int kCircle = 1392;
constexpr int kEditorPreview = 1453;
constexpr int kFaceBox = 1371;
constexpr int kSizeBox = 1390;
constexpr int kEditorOk = 1408;
constexpr int kEditorCancel = 1091;
constexpr int kColourBox = 1372;
constexpr COLORREF kChosenBlue = RGB(0, 64, 200);

// The chosen blue, or its lightened form the preview shows.
bool IsChosenBlue(const std::uint8_t* bgra) { return bgra[0] > 150 && bgra[0] > bgra[2] + 40 && bgra[0] > bgra[1] + 20; }
int CountBluePixels(const vplat::DibPicture& picture) {
  int n = 0;
  for (std::size_t i = 0; i + 3 < picture.bits.size(); i += 4) n += IsChosenBlue(&picture.bits[i]);
  return n;
}

// Acts once on the dialog of a template (the editor's by default), leaving
// other dialogs alone.
class EditorScript {
 public:
  explicit EditorScript(std::function<void(HWND)> act, int template_id = kEditorTemplate)
      : script_([this, act, template_id](HWND dialog) {
          if (vplat::ui::dialog_template_id(dialog) != template_id || done_) return false;
          done_ = true;
          act(dialog);
          return true;
        }) {}
  bool done() const { return done_; }

 private:
  bool done_ = false;
  vplat::ui::ScopedModalScript script_;
};

class WatermarkPageTest : public WatermarkFixture {
 protected:
  // The preview control as it shows, saved and read back.
  static vplat::DibPicture PreviewPicture(HWND page, const std::string& name) {
    vplat::DibPicture picture;
    const auto file = Picture(name);
    EXPECT_TRUE(ui::save_png(GetDlgItem(page, kPreview), file));
    EXPECT_TRUE(vplat::read_png(file, picture));
    return picture;
  }
  // Three pages, each with a frame drawn, printed with the DEVMODE: the
  // job's stream, empty when a step failed.
  Bytes PrintFramedPages(const Bytes& devmode) const {
    HDC dc = CreateDCW(nullptr, printer_.c_str(), nullptr, reinterpret_cast<const DEVMODEW*>(devmode.data()));
    if (!dc) return {};
    DOCINFOW di{sizeof(DOCINFOW), u"Watermarked", nullptr, nullptr, 0};
    const int job = StartDocW(dc, &di);
    bool ok = job > 0;
    for (int page = 1; ok && page <= 3; ++page)
      ok = StartPage(dc) > 0 && Rectangle(dc, 100, 100 * page, 900, 100 * page + 400) && EndPage(dc) > 0;
    ok = ok && EndDoc(dc) > 0;
    DeleteDC(dc);
    const auto file = ok ? vplat::spool_file_of_job(static_cast<DWORD>(job)) : std::nullopt;
    if (!file) return {};
    std::ifstream in(*file, std::ios::binary);
    return vtest::ReadAllBytes(in);
  }
  // The three pages rendered by the interpreter, each with more than
  // `minimum` pixels `count` looks for, kept as pictures.
  void RenderAndCount(const Bytes& stream, const std::string& prefix, int (*count)(const vplat::DibPicture&),
                      int minimum) const {
    std::filesystem::path out;
    const std::string failure = Render(stream, 50, 3, out);
    ASSERT_TRUE(failure.empty()) << failure;
    for (const char* name : {"page-1.png", "page-2.png", "page-3.png"}) {
      SCOPED_TRACE(name);
      vplat::DibPicture page;
      ASSERT_TRUE(vplat::read_png(out / name, page));
      EXPECT_GT(count(page), minimum);
      std::filesystem::copy_file(out / name, Picture(prefix + name), std::filesystem::copy_options::overwrite_existing);
    }
  }
};

TEST_F(WatermarkPageTest, AWatermarkChosenInTheListShowsInThePreviewAndIsPrintedOnEveryPage) {
  int before = -1, after = -1;
  SheetSteps steps({
      [&](HWND frame) {
        choose_tab(u"Watermarks")(frame);
        HWND page = current_page(frame);
        SavePicture(frame, "watermark_page_before.png");
        before = CountStampPixels(PreviewPicture(page, "watermark_preview_before.png"));
        EXPECT_TRUE(ui::choose(GetDlgItem(page, kNameList), u"Draft"));
        // On every page, not the first alone.
        if (Checked(page, kFirstPageOnly)) EXPECT_TRUE(ui::click(GetDlgItem(page, kFirstPageOnly)));
        SavePicture(frame, "watermark_page_after.png");
        after = CountStampPixels(PreviewPicture(page, "watermark_preview_after.png"));
        // The annotation dialog opens from the page and leaves it as it was.
        EditorScript annotation(
            [&](HWND dialog) {
              EXPECT_TRUE(ui::save_png(dialog, Picture("annotation_dialog.png")));
              EXPECT_TRUE(ui::click(GetDlgItem(dialog, 1091)));
            },
            536);
        EXPECT_TRUE(ui::click(GetDlgItem(page, 1091)));
        EXPECT_TRUE(annotation.done());
      },
      click_button(u"OK"),
  });
  EXPECT_EQ(vplat::open_printing_preferences(nullptr, printer_), CPSUI_OK);
  EXPECT_EQ(steps.done(), 2u);
  // Paper alone before; the red "DRAFT" in its box after.
  EXPECT_EQ(before, 0);
  EXPECT_GT(after, 50);

  Bytes devmode = StoredDevmode();
  ASSERT_GE(devmode.size(), sizeof(DEVMODEW));
  const SettingsView view(devmode, {});
  EXPECT_EQ(view.Text(vorl::DDMID::WatermarkName).value_or(u""), u"Draft");
  EXPECT_EQ(view.Text(vorl::DDMID::WatermarkText).value_or(u""), u"DRAFT");
  EXPECT_EQ(view.Int(vorl::DDMID::WatermarkFirstPageOnly).value_or(-1), 0);

  const Bytes stream = PrintFramedPages(devmode);
  ASSERT_FALSE(stream.empty());
  if (!std::filesystem::exists(RenderTool())) GTEST_SKIP() << "render-pclxl not found at " << RenderTool();
  RenderAndCount(stream, "watermark_job_", &CountStampPixels, 20);
}


// Where the pixels a test looks for lie in a picture, in millimetres of
// the page's printable area: the box around them.
struct StampBox {
  double left, top, right, bottom;
};

// The stamp's colour or its blend with the paper at a thin stroke's edge.
bool IsStampTint(const std::uint8_t* bgra) { return bgra[2] > 150 && bgra[2] > bgra[1] + 50 && bgra[2] > bgra[0] + 70; }

// The box around the stamp's pixels; `mm_per_pixel` and the area's origin
// (in pixels) turn the picture's pixels into millimetres. False when the
// picture shows no stamp.
bool FindStampBox(const vplat::DibPicture& picture, double mm_per_pixel, double origin_x, double origin_y,
                  StampBox& out) {
  int left = picture.width(), top = picture.height(), right = -1, bottom = -1;
  for (int y = 0; y < picture.height(); ++y)
    for (int x = 0; x < picture.width(); ++x) {
      if (!IsStampTint(&picture.bits[(static_cast<std::size_t>(y) * picture.width() + x) * 4])) continue;
      left = std::min(left, x);
      top = std::min(top, y);
      right = std::max(right, x + 1);
      bottom = std::max(bottom, y + 1);
    }
  if (right < 0) return false;
  out = {(left - origin_x) * mm_per_pixel, (top - origin_y) * mm_per_pixel, (right - origin_x) * mm_per_pixel,
         (bottom - origin_y) * mm_per_pixel};
  return true;
}

std::string Describe(const StampBox& b) {
  char text[96];
  std::snprintf(text, sizeof text, "(%.1f, %.1f)-(%.1f, %.1f) mm, %.1f x %.1f mm", b.left, b.top, b.right, b.bottom,
                b.right - b.left, b.bottom - b.top);
  return text;
}

TEST_F(WatermarkPageTest, ThePreviewShowsTheStampWhereAndAsLargeAsItIsPrinted) {
  // The preview's paper: 202 mm of the page are 106 pixels, the printable
  // area's corner at (42, 7) of a portrait page. Its letters are whole
  // pixels high and their advances whole pixels wide, so the stamp's middle
  // may be off by a pixel and a half (2.9 mm), and its size by half a pixel
  // for each letter and a pixel more.
  constexpr double kPreviewMm = 202.0 / 106.0;
  constexpr double kPlaceTolerance = 1.5 * kPreviewMm;
  constexpr int kDpi = 100;
  struct Case {
    const char16_t* stamp;
    const char* file;
  } cases[] = {
      {u"Draft", "draft"},        // 40 points, a box, top right
      {u"Approved", "approved"},  // 48 points, no frame, in the middle, turned by 45 degrees
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    vplat::DibPicture preview;
    SheetSteps steps({
        [&](HWND frame) {
          // The preview's sizes above are those of an A4 page.
          EXPECT_TRUE(ui::choose(GetDlgItem(current_page(frame), kPaperSize), u"A4"));
          choose_tab(u"Watermarks")(frame);
          HWND page = current_page(frame);
          EXPECT_TRUE(ui::choose(GetDlgItem(page, kNameList), c.stamp));
          if (Checked(page, kFirstPageOnly)) EXPECT_TRUE(ui::click(GetDlgItem(page, kFirstPageOnly)));
          preview = PreviewPicture(page, std::string("watermark_preview_") + c.file + ".png");
        },
        click_button(u"OK"),
    });
    EXPECT_EQ(vplat::open_printing_preferences(nullptr, printer_), CPSUI_OK);
    ASSERT_EQ(steps.done(), 2u);
    StampBox shown{};
    ASSERT_TRUE(FindStampBox(preview, kPreviewMm, 42, 7, shown));

    const Bytes devmode = StoredDevmode();
    ASSERT_GE(devmode.size(), sizeof(DEVMODEW));
    // Where the printable area lies on the sheet.
    HDC dc = CreateDCW(nullptr, printer_.c_str(), nullptr, reinterpret_cast<const DEVMODEW*>(devmode.data()));
    ASSERT_NE(dc, nullptr);
    const double device_mm = 25.4 / GetDeviceCaps(dc, LOGPIXELSX);
    const double offset_x = GetDeviceCaps(dc, PHYSICALOFFSETX) * device_mm;
    const double offset_y = GetDeviceCaps(dc, PHYSICALOFFSETY) * device_mm;
    DeleteDC(dc);
    const Bytes stream = PrintFramedPages(devmode);
    ASSERT_FALSE(stream.empty());
    if (!std::filesystem::exists(RenderTool())) GTEST_SKIP() << "render-pclxl not found at " << RenderTool();
    std::filesystem::path out;
    const std::string failure = Render(stream, kDpi, 3, out);
    ASSERT_TRUE(failure.empty()) << failure;
    vplat::DibPicture printed_page;
    ASSERT_TRUE(vplat::read_png(out / "page-1.png", printed_page));
    std::filesystem::copy_file(out / "page-1.png", Picture(std::string("watermark_printed_") + c.file + ".png"),
                               std::filesystem::copy_options::overwrite_existing);
    constexpr double kPrintMm = 25.4 / kDpi;
    StampBox printed{};
    ASSERT_TRUE(FindStampBox(printed_page, kPrintMm, offset_x / kPrintMm, offset_y / kPrintMm, printed));

    SCOPED_TRACE("preview " + Describe(shown) + ", printed " + Describe(printed));
    EXPECT_NEAR((shown.left + shown.right) / 2, (printed.left + printed.right) / 2, kPlaceTolerance);
    EXPECT_NEAR((shown.top + shown.bottom) / 2, (printed.top + printed.bottom) / 2, kPlaceTolerance);
    const double size_tolerance = (std::char_traits<char16_t>::length(c.stamp) / 2.0 + 1) * kPreviewMm;
    EXPECT_NEAR(shown.right - shown.left, printed.right - printed.left, size_tolerance);
    EXPECT_NEAR(shown.bottom - shown.top, printed.bottom - printed.top, size_tolerance);
  }
}

TEST_F(WatermarkPageTest, AWatermarkMadeInTheEditorIsStoredShownAndPrintedThenEditedAndDeleted) {
  vplat::clear_common_dialogs();
  vplat::answer_common_dialogs({vplat::CommonDialogAnswer::choose_colour(kChosenBlue)});
  int editor_blue = 0, page_blue = 0;
  std::u16string editor_title, editor_face, editor_size;
  bool listed_after_new = false;
  SheetSteps steps({
      [&](HWND frame) {
        choose_tab(u"Watermarks")(frame);
        HWND page = current_page(frame);
        EditorScript editor([&](HWND dialog) {
          editor_title = window_text(dialog);
          // The new watermark's font by its face and its size in points.
          editor_face = window_text(GetDlgItem(dialog, kFaceBox));
          editor_size = window_text(GetDlgItem(dialog, kSizeBox));
          // The name follows the text while the user leaves it alone.
          EXPECT_TRUE(ui::type(GetDlgItem(dialog, kText), u"PLANS OF THE NEW FACTORY HALL, SECOND FLOOR"));
          EXPECT_TRUE(ui::click(GetDlgItem(dialog, kCustomColour)));
          EXPECT_TRUE(ui::click(GetDlgItem(dialog, kCircle)));
          EXPECT_TRUE(ui::save_png(dialog, Picture("watermark_editor_typed.png")));
          EXPECT_TRUE(ui::click(GetDlgItem(dialog, kText)));
          EXPECT_EQ(window_text(GetDlgItem(dialog, kNameEdit)), u"PLANS OF THE NEW FACTORY HALL, S");
          vplat::DibPicture preview;
          const auto file = Picture("watermark_editor_preview.png");
          EXPECT_TRUE(ui::save_png(GetDlgItem(dialog, kEditorPreview), file));
          EXPECT_TRUE(vplat::read_png(file, preview));
          editor_blue = CountBluePixels(preview);
          EXPECT_TRUE(ui::save_png(dialog, Picture("watermark_editor.png")));
          EXPECT_TRUE(ui::click(GetDlgItem(dialog, kEditorOk)));
        });
        EXPECT_TRUE(ui::click(GetDlgItem(page, kNewButton)));
        EXPECT_TRUE(editor.done());
        listed_after_new = Listed(GetDlgItem(page, kNameList), u"PLANS OF THE NEW FACTORY HALL, S");
        if (Checked(page, kFirstPageOnly)) EXPECT_TRUE(ui::click(GetDlgItem(page, kFirstPageOnly)));
        SavePicture(frame, "watermark_page_new.png");
        page_blue = CountBluePixels(PreviewPicture(page, "watermark_preview_new.png"));
      },
      click_button(u"OK"),
  });
  EXPECT_EQ(vplat::open_printing_preferences(nullptr, printer_), CPSUI_OK);
  EXPECT_EQ(steps.done(), 2u);
  EXPECT_EQ(editor_title, u"New Watermark");
  EXPECT_EQ(editor_face, u"Arial");
  EXPECT_EQ(editor_size, u"60");
  EXPECT_TRUE(listed_after_new);
  EXPECT_GT(editor_blue, 20);
  EXPECT_GT(page_blue, 20);
  const auto colours = vplat::common_dialogs();
  ASSERT_EQ(colours.size(), 1u);
  EXPECT_EQ(colours[0].flags, CC_RGBINIT | CC_FULLOPEN);

  // The user's store holds it as made.
  StampRecord stored{};
  ASSERT_EQ(ReadStamp(printer_handle_, u"PLANS OF THE NEW FACTORY HALL, S", &stored, 0, data_->sheet->model), kStampOk);
  EXPECT_EQ(std::u16string(stored.text), u"PLANS OF THE NEW FACTORY HALL, SECOND FLOOR");
  EXPECT_EQ(static_cast<COLORREF>(stored.colour), kChosenBlue);
  EXPECT_EQ(stored.frame, 2);
  EXPECT_EQ(stored.font.lfEscapement, 450);  // the new watermark's angle, 45 degrees

  const Bytes devmode = StoredDevmode();
  ASSERT_GE(devmode.size(), sizeof(DEVMODEW));
  const Bytes stream = PrintFramedPages(devmode);
  ASSERT_FALSE(stream.empty());
  if (std::filesystem::exists(RenderTool())) RenderAndCount(stream, "watermark_new_job_", &CountBluePixels, 100);

  // Edited under its own name it is stored without a question; deleted
  // after the question it leaves the list and the document.
  vplat::clear_message_boxes();
  vplat::answer_message_boxes({IDOK});
  bool gone = false;
  SheetSteps again({
      [&](HWND frame) {
        choose_tab(u"Watermarks")(frame);
        HWND page = current_page(frame);
        EXPECT_TRUE(ui::choose(GetDlgItem(page, kNameList), u"PLANS OF THE NEW FACTORY HALL, S"));
        EditorScript editor([&](HWND dialog) {
          EXPECT_TRUE(ui::click(GetDlgItem(dialog, 1398)));  // no frame
          EXPECT_TRUE(ui::click(GetDlgItem(dialog, kEditorOk)));
        });
        EXPECT_TRUE(ui::click(GetDlgItem(page, kEditButton)));
        EXPECT_TRUE(editor.done());
        StampRecord edited{};
        EXPECT_EQ(ReadStamp(printer_handle_, u"PLANS OF THE NEW FACTORY HALL, S", &edited, 0, data_->sheet->model),
                  kStampOk);
        EXPECT_EQ(edited.frame, 0);
        EXPECT_TRUE(ui::click(GetDlgItem(page, kDeleteButton)));
        gone = !Listed(GetDlgItem(page, kNameList), u"PLANS OF THE NEW FACTORY HALL, S");
      },
      click_button(u"OK"),
  });
  EXPECT_EQ(vplat::open_printing_preferences(nullptr, printer_), CPSUI_OK);
  EXPECT_TRUE(gone);
  const auto boxes = vplat::message_boxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, u"Delete PLANS OF THE NEW FACTORY HALL, S?");
  EXPECT_EQ(StampExists(printer_handle_, u"PLANS OF THE NEW FACTORY HALL, S", data_->sheet->model), kStampMissing);
  const Bytes kept = StoredDevmode();
  const SettingsView view(const_cast<Bytes&>(kept), {});
  EXPECT_EQ(view.Text(vorl::DDMID::WatermarkName).value_or(u"?"), u"");
}

// A watermark made in the editor in one of the printer's own faces, which
// the editor lists beside the machine's TrueType faces, prints in that
// resident face with the printer's default font options, which download
// the document's TrueType fonts: no face is downloaded for the stamp.
TEST_F(WatermarkPageTest, AWatermarkInAPrintersOwnFaceMadeInTheEditorPrintsInThatFace) {
#ifdef VORL_SANITIZED_BUILD
  GTEST_SKIP() << "run by the default build; the sanitizer build offers the printer's fonts in DeviceTest and "
                  "prints a stamp in one through the runner";
#endif
  SheetSteps steps({
      [&](HWND frame) {
        choose_tab(u"Watermarks")(frame);
        HWND page = current_page(frame);
        EditorScript editor([&](HWND dialog) {
          EXPECT_TRUE(ui::type(GetDlgItem(dialog, kText), u"SERIF STAMP"));
          EXPECT_TRUE(ui::choose(GetDlgItem(dialog, kFaceBox), u"CG Times"));
          EXPECT_TRUE(ui::save_png(dialog, Picture("watermark_editor_cg_times.png")));
          EXPECT_TRUE(ui::click(GetDlgItem(dialog, kEditorOk)));
        });
        EXPECT_TRUE(ui::click(GetDlgItem(page, kNewButton)));
        EXPECT_TRUE(editor.done());
      },
      click_button(u"OK"),
  });
  EXPECT_EQ(vplat::open_printing_preferences(nullptr, printer_), CPSUI_OK);
  EXPECT_EQ(steps.done(), 2u);
  const Bytes devmode = StoredDevmode();
  ASSERT_GE(devmode.size(), sizeof(DEVMODEW));
  const SettingsView view(const_cast<Bytes&>(devmode), {});
  EXPECT_EQ(view.Int(vorl::DDMID::FontSubstitution).value_or(-1),
            vorl::setting_value::font_substitution::kDownload);
  EXPECT_EQ(std::u16string(view.Font(vorl::DDMID::WatermarkFont).value_or(LOGFONTW{}).lfFaceName), u"CG Times");

  const Bytes stream = PrintFramedPages(devmode);
  const auto decoded = vtest::xl::DecodeJob(stream);
  ASSERT_TRUE(decoded.ok) << decoded.error;
  std::set<std::string> fonts;
  for (const auto& op : decoded.job.ops) {
    if (op.name() == "BeginFontHeader") fonts.insert("(downloaded)");
    if (const auto* name = op.name() == "SetFont" ? op.get(vorlgfx::XLAttribute::FontName) : nullptr)
      fonts.insert(name->text());
  }
  EXPECT_EQ(fonts, (std::set<std::string>{"CG Times        "}));

  if (!std::filesystem::exists(RenderTool())) GTEST_SKIP() << "render-pclxl not found at " << RenderTool();
  std::filesystem::path out;
  ASSERT_EQ(Render(stream, 50, 3, out), "");
  vplat::DibPicture page;
  ASSERT_TRUE(vplat::read_png(out / "page-1.png", page));
  std::filesystem::copy_file(out / "page-1.png", Picture("watermark_cg_times_page-1.png"),
                             std::filesystem::copy_options::overwrite_existing);
  // The stamp's ink, right of the page's own frames.
  int ink = 0;
  for (int y = 0; y < page.height(); ++y)
    for (int x = page.width() / 4; x < page.width(); ++x) {
      const std::uint8_t* p = &page.bits[(static_cast<std::size_t>(y) * page.width() + x) * 4];
      ink += p[0] < 200 || p[1] < 200 || p[2] < 200;
    }
  EXPECT_GT(ink, 200);
}

// Dark pixels of the annotation's black text within a part of a picture
// (fractions of its width and height).
int CountDarkPixels(const vplat::DibPicture& picture, double x0, double y0, double x1, double y1) {
  int n = 0;
  for (int y = static_cast<int>(y0 * picture.height()); y < static_cast<int>(y1 * picture.height()); ++y)
    for (int x = static_cast<int>(x0 * picture.width()); x < static_cast<int>(x1 * picture.width()); ++x) {
      const std::uint8_t* p = &picture.bits[(static_cast<std::size_t>(y) * picture.width() + x) * 4];
      n += p[0] < 100 && p[1] < 100 && p[2] < 100;
    }
  return n;
}

// The row of the annotation list that names the item.
std::u16string ItemRow(HWND list, std::u16string_view item) {
  for (const std::u16string& row : ListNames(list))
    if (row.starts_with(item) && row.size() > item.size() && row[item.size()] == u'\t') return row;
  return {};
}

TEST_F(WatermarkPageTest, AnAnnotationChosenInTheDialogIsListedWithItsPlaceAndPrintedThere) {
  constexpr int kAnnotationButton = 1091;
  constexpr int kItems = 1578;
  constexpr int kPrintItem = 1369;
  constexpr int kBottomCentre = 1607;
  std::u16string before, after;
  bool annotation_done = false;
  SheetSteps steps({
      [&](HWND frame) {
        choose_tab(u"Watermarks")(frame);
        HWND page = current_page(frame);
        EditorScript annotation(
            [&](HWND dialog) {
              HWND list = GetDlgItem(dialog, kItems);
              before = ItemRow(list, u"Page Number");
              EXPECT_TRUE(ui::choose(list, before));
              EXPECT_TRUE(ui::click(GetDlgItem(dialog, kPrintItem)));
              EXPECT_TRUE(ui::click(GetDlgItem(dialog, kBottomCentre)));
              after = ItemRow(list, u"Page Number");
              EXPECT_TRUE(ui::save_png(dialog, Picture("annotation_dialog_page_number.png")));
              EXPECT_TRUE(ui::click(GetDlgItem(dialog, 1092)));
            },
            536);
        EXPECT_TRUE(ui::click(GetDlgItem(page, kAnnotationButton)));
        annotation_done = annotation.done();
      },
      click_button(u"OK"),
  });
  EXPECT_EQ(vplat::open_printing_preferences(nullptr, printer_), CPSUI_OK);
  EXPECT_EQ(steps.done(), 2u);
  EXPECT_TRUE(annotation_done);
  // Each row: the item, whether it is printed and, when it is, where.
  EXPECT_EQ(before, u"Page Number\tOff\t");
  EXPECT_EQ(after, u"Page Number\tOn\tBottom Centre");

  Bytes devmode = StoredDevmode();
  ASSERT_GE(devmode.size(), sizeof(DEVMODEW));
  const SettingsView view(devmode, {});
  EXPECT_EQ(view.Int(vorl::annotation_item(3)).value_or(-1), 1);
  EXPECT_EQ(view.Int(vorl::annotation_place(3)).value_or(-1), 0x0203);
  EXPECT_EQ(view.Int(vorl::annotation_item(0)).value_or(-1), 0);

  const Bytes stream = PrintFramedPages(devmode);
  ASSERT_FALSE(stream.empty());
  if (!std::filesystem::exists(RenderTool())) GTEST_SKIP() << "render-pclxl not found at " << RenderTool();
  std::filesystem::path out;
  const std::string failure = Render(stream, 50, 3, out);
  ASSERT_TRUE(failure.empty()) << failure;
  for (const char* name : {"page-1.png", "page-3.png"}) {
    SCOPED_TRACE(name);
    vplat::DibPicture printed;
    ASSERT_TRUE(vplat::read_png(out / name, printed));
    std::filesystem::copy_file(out / name, Picture(std::string("annotation_job_") + name),
                               std::filesystem::copy_options::overwrite_existing);
    // The page number at the bottom in the middle, nothing at its sides.
    EXPECT_GT(CountDarkPixels(printed, 0.35, 0.9, 0.65, 1.0), 10);
    EXPECT_EQ(CountDarkPixels(printed, 0.0, 0.9, 0.3, 1.0), 0);
    EXPECT_EQ(CountDarkPixels(printed, 0.7, 0.9, 1.0, 1.0), 0);
  }
}

// Fills the user's store up to `n` stamps.
void FillStore(HANDLE printer, ModelContext* model, std::uint32_t n, const char* prefix) {
  std::uint32_t count = 0;
  ASSERT_EQ(CountStamps(printer, &count, model), kStampOk);
  for (; count < n; ++count) {
    StampRecord record{};
    ASSERT_EQ(ReadStamp(printer, nullptr, &record, 0, model), kStampOk);
    const std::u16string name = vplat::from_utf8(prefix + std::to_string(count));
    std::fill(std::begin(record.name), std::end(record.name), u'\0');
    std::copy(name.begin(), name.end(), record.name);
    ASSERT_EQ(WriteStamp(printer, &record, model), kStampOk);
  }
}

// The editor's colour box shows each colour's swatch beside its name, in
// that colour.
TEST_F(WatermarkPageTest, TheEditorsColourBoxShowsEachColourInItsSwatch) {
  struct Swatch {
    const char16_t* name;
    COLORREF colour;
  };
  const Swatch swatches[] = {{u"Red", 0x0033FF},   {u"Orange", 0x3399FF}, {u"Yellow", 0x00CCFF},
                             {u"Green", 0x658963}, {u"Blue", 0xCC6633},   {u"Purple", 0x93518D}};
  std::vector<int> seen;
  SheetSteps steps({
      [&](HWND frame) {
        choose_tab(u"Watermarks")(frame);
        EditorScript editor([&](HWND dialog) {
          HWND box = GetDlgItem(dialog, kColourBox);
          for (const Swatch& s : swatches) {
            EXPECT_TRUE(ui::choose(box, s.name));
            const auto file = Picture("watermark_colour_" + vplat::to_utf8(s.name) + ".png");
            vplat::DibPicture picture;
            EXPECT_TRUE(ui::save_png(box, file));
            EXPECT_TRUE(vplat::read_png(file, picture));
            int n = 0;
            for (std::size_t i = 0; i + 3 < picture.bits.size(); i += 4)
              n += RGB(picture.bits[i + 2], picture.bits[i + 1], picture.bits[i]) == s.colour;
            seen.push_back(n);
          }
          EXPECT_TRUE(ui::click(GetDlgItem(dialog, kEditorCancel)));
        });
        EXPECT_TRUE(ui::click(GetDlgItem(current_page(frame), kNewButton)));
        EXPECT_TRUE(editor.done());
      },
      click_button(u"Cancel"),
  });
  vplat::open_printing_preferences(nullptr, printer_);
  ASSERT_EQ(seen.size(), std::size(swatches));
  // A square as high as the text, less its outline.
  for (std::size_t i = 0; i < seen.size(); ++i) EXPECT_GT(seen[i], 50) << vplat::to_utf8(swatches[i].name);
}

TEST_F(WatermarkPageTest, WithThirtyTwoStoredNewIsRefusedAndOkOfTheEditorRefusesTheThirtyThird) {
  // 31 stored: the editor opens; the store fills while it is open, and OK
  // refuses with the limit's message, keeping the dialog with the focus on
  // the name.
  FillStore(printer_handle_, data_->sheet->model, kMaxStoredStamps - 1, "Mine ");
  vplat::clear_message_boxes();
  bool stayed_open = false;
  bool refused_new = false;
  SheetSteps steps({
      [&](HWND frame) {
        choose_tab(u"Watermarks")(frame);
        HWND page = current_page(frame);
        EditorScript editor([&](HWND dialog) {
          EXPECT_TRUE(ui::type(GetDlgItem(dialog, kText), u"ONE TOO MANY"));
          FillStore(printer_handle_, data_->sheet->model, kMaxStoredStamps, "Other ");
          EXPECT_TRUE(ui::click(GetDlgItem(dialog, kEditorOk)));
          stayed_open = IsWindow(dialog) && GetFocus() == GetDlgItem(dialog, kNameEdit);
          EXPECT_TRUE(ui::click(GetDlgItem(dialog, kEditorCancel)));
        });
        EXPECT_TRUE(ui::click(GetDlgItem(page, kNewButton)));
        EXPECT_TRUE(editor.done());
        // Now full: New does not open the editor.
        EditorScript never([&](HWND dialog) { EndDialog(dialog, 2); });
        EXPECT_TRUE(ui::click(GetDlgItem(page, kNewButton)));
        refused_new = !never.done();
      },
      click_button(u"Cancel"),
  });
  (void)vplat::open_printing_preferences(nullptr, printer_);
  EXPECT_TRUE(stayed_open);
  EXPECT_TRUE(refused_new);
  const auto boxes = vplat::message_boxes();
  ASSERT_FALSE(boxes.empty());
  EXPECT_EQ(boxes[0].text, u"No more stamps can be stored. Delete a stamp before you add another.");
  EXPECT_EQ(StampExists(printer_handle_, u"ONE TOO MANY", data_->sheet->model), kStampMissing);
  std::uint32_t count = 0;
  ASSERT_EQ(CountStamps(printer_handle_, &count, data_->sheet->model), kStampOk);
  EXPECT_EQ(count, kMaxStoredStamps);
}

// The page's commands keep no states of their own (their evaluation flags
// are 0): their buttons ask the rules when shown. Editing needs a watermark
// chosen, deleting one the user stored; adding and the annotation need
// neither.
TEST_F(WatermarkPageTest, TheCommandsButtonsFollowTheirRules) {
  std::uint32_t stored = 0;
  ASSERT_EQ(CountStamps(printer_handle_, &stored, data_->sheet->model), kStampOk);
  FillStore(printer_handle_, data_->sheet->model, stored + 1, "Mine ");
  const std::u16string mine = vplat::from_utf8("Mine " + std::to_string(stored));
  constexpr int kAnnotationButton = 1091;
  const int buttons[] = {kNewButton, kEditButton, kDeleteButton, kAnnotationButton};
  struct Case {
    const char* what;
    std::u16string chosen;  // empty: the list as the page opens
    std::vector<bool> enabled;
  };
  const Case cases[] = {
      {"no watermark", u"", {true, false, false, true}},
      {"a watermark of the printer's", u"Draft", {true, true, false, true}},
      {"a watermark the user stored", mine, {true, true, true, true}},
  };
  std::vector<std::vector<bool>> shown;
  SheetSteps steps({
      [&](HWND frame) {
        choose_tab(u"Watermarks")(frame);
        HWND page = current_page(frame);
        for (const Case& c : cases) {
          if (!c.chosen.empty()) EXPECT_TRUE(ui::choose(GetDlgItem(page, kNameList), c.chosen));
          shown.emplace_back();
          for (const int id : buttons) shown.back().push_back(IsWindowEnabled(GetDlgItem(page, id)) != FALSE);
          SavePicture(frame, "watermark_commands_" + std::to_string(shown.size()) + ".png");
        }
      },
      click_button(u"Cancel"),
  });
  EXPECT_EQ(vplat::open_printing_preferences(nullptr, printer_), CPSUI_CANCEL);
  ASSERT_EQ(shown.size(), std::size(cases));
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].what);
    EXPECT_EQ(shown[i], cases[i].enabled);
  }
}

}  // namespace
}  // namespace vorlui_test

// A watermark named on the command line by its stamp's name prints as the
// stamp chosen in the PCL sheet's watermark list prints: its stored text,
// font, size, angle, position and colour. Settings given beside the name
// change only what they name; a name the printer has no stamp of is refused.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "driver_module.h"
#include "package.h"
#include "pclcommon/settings/settings_view.h"
#include "render_tool.h"
#include "runner_fixture.h"
#include "sheet_steps.h"
#include "vplat/gdi_services.h"
#include "vplat/user/driver.h"
#include "xl_decoder.h"

namespace {

using runner_test::spool_files;
namespace fs = std::filesystem;
namespace ui = vplat::ui;
namespace xl = vtest::xl;
using vorl::DDMID;

constexpr int kNameList = 1361;

// The watermark as a job's DEVMODE holds it, field by field, each as text.
using Fields = std::map<std::string, std::string>;

Fields WatermarkFields(const std::string& ui_dll, std::vector<std::uint8_t> devmode) {
  const runner::DriverModule driver(ui_dll);
  EXPECT_TRUE(driver.loaded());
  const SettingsView view(devmode, {});
  auto text = [&](DDMID id) { return vplat::to_utf8(view.Text(id).value_or(u"?")); };
  auto number = [&](DDMID id) {
    const auto v = view.Int(id);
    return v ? std::to_string(*v) : std::string("?");
  };
  const LOGFONTW font = view.Font(DDMID::WatermarkFont).value_or(LOGFONTW{});
  return {{"name", text(DDMID::WatermarkName)},
          {"text", text(DDMID::WatermarkText)},
          {"colour", number(DDMID::WatermarkColor)},
          {"colour code", number(DDMID::WatermarkColorCode)},
          {"lightened", number(DDMID::WatermarkLightColor)},
          {"frame", number(DDMID::WatermarkFrame)},
          {"position", number(DDMID::WatermarkPosition)},
          {"repeat", number(DDMID::WatermarkRepeat)},
          {"face", vplat::to_utf8(vplat::wview(font.lfFaceName))},
          {"height", std::to_string(font.lfHeight)},
          {"weight", std::to_string(font.lfWeight)},
          {"italic", std::to_string(font.lfItalic)},
          {"escapement", std::to_string(font.lfEscapement)},
          {"orientation", std::to_string(font.lfOrientation)}};
}

// The operators of each page, one line each, the page's own comments (its
// elapsed time) left out.
std::vector<std::vector<std::string>> PageListings(const std::string& stream) {
  const auto decoded = xl::DecodeJob(std::span(reinterpret_cast<const std::uint8_t*>(stream.data()), stream.size()));
  EXPECT_TRUE(decoded.ok) << decoded.error;
  std::vector<std::vector<std::string>> pages;
  bool in_page = false;
  for (const xl::Operation& op : decoded.job.ops) {
    if (op.name() == "BeginPage") {
      pages.emplace_back();
      in_page = true;
    }
    if (in_page && op.name() != "Comment") pages.back().push_back(op.str());
    if (op.name() == "EndPage") in_page = false;
  }
  return pages;
}

// What a page draws after the document's own drawing: the lines of
// `stamped` after those it shares with the same page printed without a
// watermark (`plain`), up to its end.
std::vector<std::string> OverlayPart(const std::vector<std::string>& stamped, const std::vector<std::string>& plain) {
  std::size_t shared = 0;
  while (shared + 1 < plain.size() && shared < stamped.size() && stamped[shared] == plain[shared]) ++shared;
  return std::vector<std::string>(stamped.begin() + static_cast<long>(shared), stamped.end());
}

// The lines without how a face reaches the printer: its download, and the
// font's name and character codes (a resident face's or a downloaded one's).
std::vector<std::string> FaceAside(const std::vector<std::string>& lines) {
  static const std::regex download(
      "^(BeginFontHeader|ReadFontHeader|EndFontHeader|BeginChar|ReadChar|EndChar|RemoveFont)\\b");
  static const std::regex name("FontName=ubyte_array\\(\"[^\"]*\"\\)");
  static const std::regex codes("TextData=\\w+\\[\\d+\\]\\([\\d,]*\\)");
  std::vector<std::string> out;
  for (const std::string& l : lines)
    if (!std::regex_search(l, download))
      out.push_back(std::regex_replace(std::regex_replace(l, name, "FontName=-"), codes, "TextData=-"));
  return out;
}

// The places texts are drawn at (the page's origin, which a repeated
// stamp's copies move, and the cursor): the stamp's copies, on a page with no
// text of its own.
std::set<std::string> TextPlaces(const std::vector<std::string>& lines) {
  std::set<std::string> places;
  std::string origin, cursor;
  for (const std::string& l : lines) {
    if (l.rfind("SetPageOrigin ", 0) == 0) origin = l;
    if (l.rfind("SetCursor ", 0) == 0) cursor = l;
    if (l.rfind("Text ", 0) == 0) places.insert(origin + " " + cursor);
  }
  return places;
}

// The pixels of the built-in stamps' colour RGB(255, 51, 0), lightened on
// paper or blended with it at a stroke's edge (red well above green and
// blue), and the box around them.
struct StampBox {
  int pixels = 0;
  int left = 0, top = 0, right = -1, bottom = -1;
};
StampBox FindStampBox(const vplat::DibPicture& page) {
  StampBox box{0, page.width(), page.height(), -1, -1};
  for (int y = 0; y < page.height(); ++y)
    for (int x = 0; x < page.width(); ++x) {
      const std::uint8_t* p = &page.bits[(static_cast<std::size_t>(y) * page.width() + x) * 4];
      if (!(p[2] > 200 && p[2] > p[1] + 40 && p[2] > p[0] + 60)) continue;
      ++box.pixels;
      box.left = std::min(box.left, x);
      box.top = std::min(box.top, y);
      box.right = std::max(box.right, x);
      box.bottom = std::max(box.bottom, y);
    }
  return box;
}

// Which way the stamp's pixels run: the covariance of their places (x to
// the right, y down), over their count. Text turned clockwise runs down to
// the right (above zero), counter-clockwise up to the right (below zero).
double StampSlant(const vplat::DibPicture& page) {
  double n = 0, sx = 0, sy = 0, sxy = 0;
  for (int y = 0; y < page.height(); ++y)
    for (int x = 0; x < page.width(); ++x) {
      const std::uint8_t* p = &page.bits[(static_cast<std::size_t>(y) * page.width() + x) * 4];
      if (!(p[2] > 200 && p[2] > p[1] + 40 && p[2] > p[0] + 60)) continue;
      n += 1, sx += x, sy += y, sxy += static_cast<double>(x) * y;
    }
  return n > 0 ? sxy / n - (sx / n) * (sy / n) : 0;
}

class RunnerStampTest : public runner_test::InstalledPrinterFixture {
 protected:
  void SetUp() override {
    InstalledPrinterFixture::SetUp();
    options_.package = VORL_PCL_PACKAGE;
    // One page with a grey box in a corner: what else the page draws is the
    // watermark.
    options_.document = dir_ / "box.json";
    std::ofstream(options_.document) << R"({"title": "Box", "pages": [{"items": [
        {"type": "rect", "x": 5, "y": 5, "w": 20, "h": 10, "fill": {"color": "#808080"}}]}]})";
  }

  // Prints the document with the settings into `output`: its pages'
  // operators, none when the runner failed.
  std::vector<std::vector<std::string>> Print(const std::vector<std::string>& settings, const fs::path& output) {
    options_.settings = settings;
    options_.output = output;
    const int rc = run();
    EXPECT_EQ(0, rc) << err_.str();
    return rc == 0 ? PageListings(runner_test::file_bytes(output)) : std::vector<std::vector<std::string>>{};
  }

  // Renders the first page of a stream at 50 dpi into the test pictures'
  // folder as `name`.png.
  void Render(const fs::path& stream, const std::string& name, vplat::DibPicture& page) {
    const fs::path pictures = fs::path(VORL_RUNNER_TEST_PICTURES) / "named_stamp";
    const fs::path rendered = dir_ / ("rendered-" + name);
    const std::string command = "'" + vtest::RenderTool().string() + "' '" + stream.string() + "' '" +
                                rendered.string() + "' 50 1 >/dev/null 2>&1";
    ASSERT_EQ(0, std::system(command.c_str())) << name;
    fs::create_directories(pictures);
    fs::copy_file(rendered / "page-1.png", pictures / (name + ".png"), fs::copy_options::overwrite_existing);
    ASSERT_TRUE(vplat::read_png(pictures / (name + ".png"), page));
  }

  // The application's DEVMODE through its sheet: `on_page` works the
  // Watermarks page, then OK; what the application got back.
  Bytes ThroughWatermarksPage(HANDLE printer, const Bytes& application, const std::function<void(HWND)>& on_page) {
    Bytes dm = application, in = application;
    vplat::testing::SheetSteps steps({
        [&](HWND frame) {
          vplat::testing::choose_tab(u"Watermarks")(frame);
          on_page(vplat::testing::current_page(frame));
        },
        vplat::testing::click_button(u"OK"),
    });
    std::u16string name = vplat::from_utf8(package_.printer);
    EXPECT_EQ(IDOK, DocumentPropertiesW(nullptr, printer, name.data(), reinterpret_cast<DEVMODEW*>(dm.data()),
                                        reinterpret_cast<DEVMODEW*>(in.data()),
                                        DM_IN_BUFFER | DM_IN_PROMPT | DM_OUT_BUFFER));
    EXPECT_EQ(steps.done(), 2u);
    return dm;
  }
};

// "Confidential" chosen in the sheet's watermark list, and the DEVMODE the
// application got back printed, beside `--set watermark_name=Confidential`
// alone: the same stamp, drawn alike. Only the face's form may differ: the
// sheet's OK sets the DEVMODE's TrueType option to the resident faces that
// stand in for TrueType ones, the printer's own DEVMODE downloads them.
// Given the sheet's DEVMODE without a stamp, the name prints the very same
// overlay.
TEST_F(RunnerStampTest, AStampNamedAlonePrintsAsTheStampChosenInTheSheet) {
  HANDLE printer = InstalledPrinter(VORL_PCL_PACKAGE);
  ASSERT_NE(printer, nullptr);
  const Bytes application = ApplicationDevmode(printer);
  // The application's DEVMODE through the sheet, the stamp chosen or not.
  auto through_sheet = [&](const char16_t* stamp) {
    return ThroughWatermarksPage(printer, application, [&](HWND page) {
      if (stamp) EXPECT_TRUE(ui::choose(GetDlgItem(page, kNameList), stamp));
    });
  };
  WriteFile(dir_ / "stamp.devmode", through_sheet(u"Confidential"));
  WriteFile(dir_ / "plain.devmode", through_sheet(nullptr));
  ClosePrinter(printer);
  vplat::close_machine();

  options_.devmode = dir_ / "stamp.devmode";
  const auto sheet = Print({}, dir_ / "sheet.prn");
  options_.devmode = dir_ / "plain.devmode";
  const auto sheet_plain = Print({}, dir_ / "sheet-plain.prn");
  const auto sheet_named = Print({"watermark_name=Confidential"}, dir_ / "sheet-named.prn");
  options_.devmode.clear();
  const auto named = Print({"watermark_name=Confidential"}, dir_ / "named.prn");
  for (const auto* pages : {&sheet, &sheet_plain, &sheet_named, &named}) ASSERT_EQ(pages->size(), 1u);

  const auto overlay = OverlayPart(sheet[0], sheet_plain[0]);
  // The stamp's text in its circle, once, in the middle of the page.
  EXPECT_EQ(TextPlaces(overlay).size(), 1u);
  EXPECT_EQ(std::count(overlay.begin(), overlay.end(), "CloseSubPath"), 1) << "the circle, once";
  EXPECT_EQ(OverlayPart(sheet_named[0], sheet_plain[0]), overlay);
  EXPECT_EQ(FaceAside(OverlayPart(named[0], sheet_plain[0])), FaceAside(overlay));

  if (!vtest::RendererMissing().empty()) GTEST_SKIP() << vtest::RendererMissing();
  vplat::DibPicture sheet_page, named_page;
  Render(dir_ / "sheet.prn", "sheet_job_page-1", sheet_page);
  Render(dir_ / "named.prn", "named_job_page-1", named_page);
  const StampBox sheet_box = FindStampBox(sheet_page), named_box = FindStampBox(named_page);
  EXPECT_GT(sheet_box.pixels, 200);
  EXPECT_GT(named_box.pixels, 200);
  // The text in the same place and size, whatever the face's form, to a
  // pixel or two (a millimetre).
  EXPECT_NEAR(named_box.left, sheet_box.left, 2);
  EXPECT_NEAR(named_box.top, sheet_box.top, 2);
  EXPECT_NEAR(named_box.right, sheet_box.right, 2);
  EXPECT_NEAR(named_box.bottom, sheet_box.bottom, 2);
}

// A watermark made in the sheet's editor with -45 typed in its angle box
// prints turned 45 degrees clockwise, as the runner prints the same stamp
// with its key's -450 (tenths of a degree counter-clockwise); +450 turns it
// the other way.
TEST_F(RunnerStampTest, AnAngleBelowZeroTypedInTheEditorPrintsAsTheRunnersKeyGivesIt) {
  constexpr int kNewButton = 1358, kEditor = 525, kText = 1388, kAngleBox = 1397, kEditorOk = 1408;
  HANDLE printer = InstalledPrinter(VORL_PCL_PACKAGE);
  ASSERT_NE(printer, nullptr);
  const Bytes application = ApplicationDevmode(printer);
  std::u16string angle_shown;
  auto through_sheet = [&](bool stamp) {
    const auto edit = [&](HWND dialog) {
      if (ui::dialog_template_id(dialog) != kEditor) return false;
      EXPECT_TRUE(ui::type(GetDlgItem(dialog, kText), u"TURNED"));
      HWND angle = GetDlgItem(dialog, kAngleBox);
      SendMessageW(dialog, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(angle), TRUE);
      EXPECT_TRUE(ui::type(angle, u"-45"));
      EXPECT_TRUE(ui::press(VK_TAB));
      angle_shown = vplat::testing::window_text(angle);
      const fs::path pictures = fs::path(VORL_RUNNER_TEST_PICTURES) / "named_stamp";
      fs::create_directories(pictures);
      EXPECT_TRUE(ui::save_png(dialog, pictures / "editor_angle_minus_45.png"));
      return ui::click(GetDlgItem(dialog, kEditorOk));
    };
    return ThroughWatermarksPage(printer, application, [&](HWND page) {
      if (!stamp) return;
      const ui::ScopedModalScript editor(edit);
      EXPECT_TRUE(ui::click(GetDlgItem(page, kNewButton)));
    });
  };
  const Bytes turned = through_sheet(true);
  WriteFile(dir_ / "turned.devmode", turned);
  WriteFile(dir_ / "plain.devmode", through_sheet(false));
  ClosePrinter(printer);
  const Fields fields = WatermarkFields(package_.ui, turned);
  vplat::close_machine();
  EXPECT_EQ(angle_shown, u"-45");
  EXPECT_EQ(fields.at("name"), "TURNED");
  EXPECT_EQ(fields.at("escapement"), "-450");
  EXPECT_EQ(fields.at("orientation"), "-450");

  options_.devmode = dir_ / "turned.devmode";
  const auto sheet = Print({}, dir_ / "sheet.prn");
  options_.devmode = dir_ / "plain.devmode";
  const auto plain = Print({}, dir_ / "plain.prn");
  options_.devmode.clear();
  // The stamp the editor stored, by its name, and the angle by the key.
  const auto clockwise = Print({"watermark_name=TURNED", "watermark_angle=-450"}, dir_ / "clockwise.prn");
  const auto counter = Print({"watermark_name=TURNED", "watermark_angle=450"}, dir_ / "counter.prn");
  for (const auto* pages : {&sheet, &plain, &clockwise, &counter}) ASSERT_EQ(pages->size(), 1u);
  const auto overlay = FaceAside(OverlayPart(sheet[0], plain[0]));
  EXPECT_EQ(FaceAside(OverlayPart(clockwise[0], plain[0])), overlay);
  EXPECT_NE(FaceAside(OverlayPart(counter[0], plain[0])), overlay);

  if (!vtest::RendererMissing().empty()) GTEST_SKIP() << vtest::RendererMissing();
  vplat::DibPicture sheet_page, clockwise_page, counter_page;
  Render(dir_ / "sheet.prn", "angle_minus_45_sheet_page-1", sheet_page);
  Render(dir_ / "clockwise.prn", "angle_minus_450_runner_page-1", clockwise_page);
  Render(dir_ / "counter.prn", "angle_450_runner_page-1", counter_page);
  const StampBox sheet_box = FindStampBox(sheet_page), runner_box = FindStampBox(clockwise_page);
  EXPECT_GT(sheet_box.pixels, 200);
  EXPECT_NEAR(runner_box.left, sheet_box.left, 2);
  EXPECT_NEAR(runner_box.top, sheet_box.top, 2);
  EXPECT_NEAR(runner_box.right, sheet_box.right, 2);
  EXPECT_NEAR(runner_box.bottom, sheet_box.bottom, 2);
  // Down to the right on the sheet's and the runner's -450, up to the right
  // on +450.
  EXPECT_GT(StampSlant(sheet_page), 0);
  EXPECT_GT(StampSlant(clockwise_page), 0);
  EXPECT_LT(StampSlant(counter_page), 0);
}

// The mean colour of the page's marked pixels (not white) inside the stamp
// (closer to the circle's centre than half its radius, the text) and on its
// ring (further out than 0.85 of the radius, the circle), and how many.
struct StampColours {
  double text[3] = {}, circle[3] = {};
  int text_pixels = 0, circle_pixels = 0;
};
StampColours MeanStampColours(const vplat::DibPicture& page, int cx, int cy, int radius) {
  StampColours out;
  for (int y = std::max(0, cy - radius - 3); y < std::min(page.height(), cy + radius + 3); ++y)
    for (int x = std::max(0, cx - radius - 3); x < std::min(page.width(), cx + radius + 3); ++x) {
      const std::uint8_t* p = &page.bits[(static_cast<std::size_t>(y) * page.width() + x) * 4];
      if (p[0] > 245 && p[1] > 245 && p[2] > 245) continue;
      const double d = std::hypot(x - cx, y - cy);
      double* sum = d < radius * 0.5 ? out.text : d > radius * 0.85 ? out.circle : nullptr;
      if (!sum) continue;
      (d < radius * 0.5 ? out.text_pixels : out.circle_pixels)++;
      for (int c = 0; c < 3; ++c) sum[c] += p[2 - c];  // red, green, blue
    }
  for (int c = 0; c < 3; ++c) {
    out.text[c] /= std::max(1, out.text_pixels);
    out.circle[c] /= std::max(1, out.circle_pixels);
  }
  return out;
}

// "Confidential" is lightened: its text and its circle both print in the
// lightened form of its colour RGB(255, 51, 0), each channel half way to
// white (255, 153, 128), as the sheet's preview shows it: pink, still red
// above green above blue.
TEST_F(RunnerStampTest, ALightenedStampPrintsTextAndCircleInItsLightenedColour) {
  if (!vtest::RendererMissing().empty()) GTEST_SKIP() << vtest::RendererMissing();
  ASSERT_EQ(Print({"watermark_name=Confidential"}, dir_ / "light.prn").size(), 1u);
  vplat::DibPicture page;
  Render(dir_ / "light.prn", "lightened_page-1", page);
  // The circle's box: the marked pixels away from the document's grey box.
  int left = page.width(), top = page.height(), right = -1, bottom = -1;
  for (int y = page.height() / 4; y < page.height() * 3 / 4; ++y)
    for (int x = 0; x < page.width(); ++x) {
      const std::uint8_t* p = &page.bits[(static_cast<std::size_t>(y) * page.width() + x) * 4];
      if (p[0] > 245 && p[1] > 245 && p[2] > 245) continue;
      left = std::min(left, x), right = std::max(right, x), top = std::min(top, y), bottom = std::max(bottom, y);
    }
  ASSERT_GT(right - left, 40);
  const StampColours colours = MeanStampColours(page, (left + right) / 2, (top + bottom) / 2, (right - left) / 2);
  ASSERT_GT(colours.text_pixels, 50);
  ASSERT_GT(colours.circle_pixels, 50);
  for (const auto& [what, rgb] : {std::pair{"text", colours.text}, std::pair{"circle", colours.circle}}) {
    SCOPED_TRACE(testing::Message() << what << " " << rgb[0] << ", " << rgb[1] << ", " << rgb[2]);
    EXPECT_NEAR(rgb[0], 255, 8);
    EXPECT_NEAR(rgb[1], 153, 12);
    EXPECT_NEAR(rgb[2], 128, 12);
  }
}

// Each watermark setting given beside the name changes what it names of
// the stamp, and nothing else.
TEST_F(RunnerStampTest, ASettingBesideTheNameChangesOnlyWhatItNames) {
  HANDLE printer = InstalledPrinter(VORL_PCL_PACKAGE);
  ASSERT_NE(printer, nullptr);
  ClosePrinter(printer);
  auto fields = [&](std::map<std::string, runner::SettingValue> settings) {
    std::string error;
    settings.emplace("watermark_name", std::string("Confidential"));
    const auto dm = runner::job_devmode(package_, settings, error);
    EXPECT_TRUE(dm) << error;
    return dm ? WatermarkFields(package_.ui, *dm) : Fields{};
  };
  // The sample printer's stamp "Confidential" as its resource file gives it.
  const Fields stamp = fields({});
  const Fields expected = {{"name", "Confidential"}, {"text", "CONFIDENTIAL"}, {"colour", "13311"},
                           {"colour code", "1"},     {"lightened", "1"},        {"frame", "2"},
                           {"position", "514"},      {"repeat", "0"},           {"face", "Times New Roman"},
                           {"height", "28"},         {"weight", "0"},           {"italic", "0"},
                           {"escapement", "0"},      {"orientation", "0"}};
  EXPECT_EQ(stamp, expected);

  struct Case {
    const char* setting;
    runner::SettingValue value;
    Fields changed;
  };
  const Case cases[] = {
      {"watermark_text", std::string("SECRET"), {{"text", "SECRET"}}},
      {"watermark_color", 255L, {{"colour", "255"}}},
      {"watermark_frame", 1L, {{"frame", "1"}}},
      {"watermark_position", 257L, {{"position", "257"}}},
      {"watermark_repeat", 1L, {{"repeat", "1"}}},
      {"watermark_font", std::string("DejaVu Sans"), {{"face", "DejaVu Sans"}}},
      {"watermark_size", -48L, {{"height", "-48"}}},
      {"watermark_font", std::string("Courier"), {{"face", "Courier"}}},
      {"watermark_weight", 700L, {{"weight", "700"}}},
      {"watermark_weight", 400L, {{"weight", "400"}}},
      {"watermark_weight", 0L, {{"weight", "0"}}},
      {"watermark_weight", 500L, {{"weight", "500"}}},
      {"watermark_weight", 1000L, {{"weight", "1000"}}},
      {"watermark_italic", 1L, {{"italic", "1"}}},
      {"watermark_angle", 300L, {{"escapement", "300"}, {"orientation", "300"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.setting << " " << c.changed.begin()->second);
    Fields want = expected;
    for (const auto& [field, value] : c.changed) want[field] = value;
    EXPECT_EQ(fields({{c.setting, c.value}}), want);
  }
}

// A stamp set in one of the printer's own faces prints in that resident
// face with the printer's default font options, which download the
// document's TrueType fonts, exactly as with `truetype=download`, which
// offers the printer's fonts beside them: no face is downloaded for it.
TEST_F(RunnerStampTest, AStampInAPrintersOwnFacePrintsInThatFace) {
  // The fonts a page's text is set in (SetFont's names), and whether a
  // font was downloaded for it.
  const auto fonts_of = [](const std::vector<std::vector<std::string>>& pages) {
    std::set<std::string> fonts;
    static const std::regex name("FontName=ubyte_array\\(\"([^\"]*)\"\\)");
    for (const std::string& l : pages.empty() ? std::vector<std::string>{} : pages[0]) {
      std::smatch m;
      if (l.rfind("SetFont ", 0) == 0 && std::regex_search(l, m, name)) fonts.insert(m[1]);
      if (l.rfind("BeginFontHeader", 0) == 0) fonts.insert("(downloaded)");
    }
    return fonts;
  };
  const struct {
    const char* face;
    std::set<std::string> fonts;
  } cases[] = {
      {"CG Times", {"CG Times        "}},
      {"Courier", {"Courier         "}},
      {"Univers", {"Univers       Md"}},
  };
  const auto plain = Print({}, dir_ / "plain.prn");
  ASSERT_EQ(plain.size(), 1u);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.face);
    const std::string face = std::string("watermark_font=") + c.face;
    const auto defaults = Print({"watermark_name=Confidential", face}, dir_ / "defaults.prn");
    const auto offered = Print({"watermark_name=Confidential", face, "truetype=download"}, dir_ / "offered.prn");
    ASSERT_EQ(defaults.size(), 1u);
    ASSERT_EQ(offered.size(), 1u);
    EXPECT_EQ(fonts_of(defaults), c.fonts);
    EXPECT_EQ(OverlayPart(defaults[0], plain[0]), OverlayPart(offered[0], plain[0]));
    if (std::string(c.face) == "CG Times") fs::copy_file(dir_ / "defaults.prn", dir_ / "cg-times.prn");
  }
  if (!vtest::RendererMissing().empty()) GTEST_SKIP() << vtest::RendererMissing();
  vplat::DibPicture page;
  Render(dir_ / "cg-times.prn", "cg_times_stamp_page-1", page);
  EXPECT_GT(FindStampBox(page).pixels, 200);
}

// The stamp stands once in its place unless it is repeated over the sheet
// or its position is 0: then it tiles.
TEST_F(RunnerStampTest, TheStampTilesOnlyWhenRepeatedOrWithoutAPosition) {
  struct Case {
    std::vector<std::string> settings;
    bool tiles;
  };
  const Case cases[] = {
      {{"watermark_text=CONFIDENTIAL", "watermark_repeat=0"}, false},
      {{"watermark_repeat=1"}, true},
      {{"watermark_position=0"}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.settings.back());
    std::vector<std::string> settings = c.settings;
    settings.insert(settings.begin(), "watermark_name=Confidential");
    const auto pages = Print(settings, dir_ / "job.prn");
    ASSERT_EQ(pages.size(), 1u);
    const std::size_t stamps = TextPlaces(pages[0]).size();
    if (c.tiles) EXPECT_GT(stamps, 4u);
    else EXPECT_EQ(stamps, 1u);
  }
}

// A name the printer has no stamp of (names are matched exactly) is
// refused with the stamps there are: exit 2, nothing printed.
TEST_F(RunnerStampTest, ANameThePrinterHasNoStampOfIsRefused) {
  for (const char* name : {"Secret", "confidential"}) {
    SCOPED_TRACE(name);
    options_.settings = {std::string("watermark_name=") + name};
    EXPECT_EQ(2, run());
    EXPECT_EQ(err_.str(), std::string("vorl-print: setting watermark_name: the printer has no stamp \"") + name +
                              "\"; its stamps are \"Confidential\", \"Draft\", \"Copy\", \"Urgent\", \"Approved\", "
                              "\"Do Not Copy\" (an empty name prints no watermark)\n");
    EXPECT_FALSE(fs::exists(options_.output));
    EXPECT_TRUE(spool_files(options_.machine).empty());
    vplat::close_machine();
  }
}

// The watermark's weight takes 0 to 1000 (the Bold box of the sheet's
// editor writes 700 and 400, the built-in stamps carry 0), and its face one
// the editor lists: the machine's TrueType fonts and the printer's own.
// Anything else is refused before anything prints, naming what it takes.
TEST_F(RunnerStampTest, AWeightOrFaceTheDriverDoesNotTakeIsRefused) {
  const std::string faces =
      "; the faces there are \"Arial\", \"CG Times\", \"Courier\", \"Courier New\", \"DejaVu Math TeX Gyre\", "
      "\"DejaVu Sans\", \"DejaVu Sans Condensed\", \"DejaVu Sans Light\", \"DejaVu Sans Mono\", \"DejaVu Serif\", "
      "\"DejaVu Serif Condensed\", \"Times New Roman\" and 1 more\n";
  const struct {
    const char* setting;
    std::string said;
  } cases[] = {
      {"watermark_weight=-1", "setting watermark_weight: must be a number from 0 to 1000 (400 normal, 700 bold)\n"},
      {"watermark_weight=1001", "setting watermark_weight: must be a number from 0 to 1000 (400 normal, 700 bold)\n"},
      {"watermark_font=NoSuchFace",
       "setting watermark_font: neither the machine nor the printer has a font \"NoSuchFace\"" + faces},
      {"watermark_font=dejavu sans",
       "setting watermark_font: neither the machine nor the printer has a font \"dejavu sans\"" + faces},
      {"watermark_font=", "setting watermark_font: neither the machine nor the printer has a font \"\"" + faces},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.setting);
    options_.settings = {"watermark_name=Draft", c.setting};
    EXPECT_EQ(2, run());
    EXPECT_EQ(err_.str(), "vorl-print: " + c.said);
    EXPECT_FALSE(fs::exists(options_.output));
    EXPECT_TRUE(spool_files(options_.machine).empty());
    vplat::close_machine();
  }
  // What the editor takes prints: the heaviest weight in the bold face,
  // the lightest in the regular one, in a face of the machine; and in one
  // of the printer's.
  const auto face_of = [](const std::vector<std::vector<std::string>>& pages) {
    std::string face;
    for (const std::string& l : pages.empty() ? std::vector<std::string>{} : pages[0])
      if (l.rfind("SetFont FontName=", 0) == 0) face = l.substr(0, l.find(':'));
    return face;
  };
  EXPECT_EQ(face_of(Print({"watermark_name=Draft", "watermark_font=DejaVu Sans", "watermark_weight=1000"},
                          dir_ / "heaviest.prn")),
            "SetFont FontName=ubyte_array(\"DejaVu Sans Bold");
  EXPECT_EQ(face_of(Print({"watermark_name=Draft", "watermark_font=DejaVu Sans", "watermark_weight=0"},
                          dir_ / "lightest.prn")),
            "SetFont FontName=ubyte_array(\"DejaVu Sans");
  EXPECT_EQ(Print({"watermark_name=Draft", "watermark_font=Courier"}, dir_ / "courier.prn").size(), 1u);
}

}  // namespace

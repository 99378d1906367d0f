// Text on a printer DC with the job's settings handed over as the user
// interface does: the watermark drawn a second time, TrueType fonts sent as
// bitmaps by the printer's setting, and TrueType faces replaced by resident
// fonts when the job asks for substitution.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "gfx_fixture.h"
#include "vplat/bytes.h"
#include "vplat/fault.h"
#include "vplat/machine.h"
#include "xl_fonts.h"
#include "stream_read.h"

namespace vorlgfx::testing {
namespace {

using vorl::DDMID;
namespace xl = vtest::xl;

class TextDcTest : public GfxDcTest {
 protected:
  // Text at (x, y) in a face, 12 points at 600 dpi.
  static void Say(HDC dc, int x, int y, const char16_t* face, std::u16string_view text) {
    HFONT f = CreateFontW(-100, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, face);
    HGDIOBJ old = SelectObject(dc, f);
    TextOutW(dc, x, y, text.data(), static_cast<int>(text.size()));
    SelectObject(dc, old);
    DeleteObject(f);
  }

  int Pass(std::uint32_t on) {
    std::uint8_t in[4], out[4];
    vbytes::store_u32(in, on);
    return Escape(PrivateEscapeCode::WatermarkPass, in, 4, out, 4);
  }

  // The text runs of a job by their first code.
  static std::map<std::uint16_t, std::vector<xl::TextRun>> RunsOf(const vtest::Bytes& stream) {
    const auto decoded = xl::DecodeJob(stream);
    EXPECT_TRUE(decoded.ok) << decoded.error;
    std::map<std::uint16_t, std::vector<xl::TextRun>> runs;
    for (const xl::TextRun& r : xl::TextRuns(decoded.job.ops)) runs[r.codes.empty() ? 0 : r.codes[0]].push_back(r);
    return runs;
  }
};

// A lightened watermark's text is written once, in the watermark's colour
// half way to white, whatever the text colour; the page's own text before
// and after keeps its own.
TEST_F(TextDcTest, ALightenedWatermarksTextIsWrittenOnceInItsLightenedColour) {
  ASSERT_GT(Start(u"Watermark"), 0);
  EditSettings([](const SettingsView& s) {
    ASSERT_EQ(s.SetText(DDMID::WatermarkName, u"Draft"), SettingStatus::Ok);
    ASSERT_EQ(s.SetText(DDMID::WatermarkText, u"DRAFT"), SettingStatus::Ok);
    ASSERT_EQ(s.SetNumber(DDMID::WatermarkLightColor, 1), SettingStatus::Ok);
    ASSERT_EQ(s.SetNumber(DDMID::WatermarkColor, RGB(0, 0, 255)), SettingStatus::Ok);
  });
  ASSERT_TRUE(Page([this](HDC dc) {
    Say(dc, 100, 100, u"DejaVu Sans", u"Body");
    ASSERT_EQ(Pass(1), 1);
    Say(dc, 100, 400, u"DejaVu Sans", u"DRAFT");
    ASSERT_EQ(Pass(0), 1);
    Say(dc, 100, 700, u"DejaVu Sans", u"After");
  }));
  const vtest::Bytes stream = Finish();
  const auto decoded = xl::DecodeJob(stream);
  ASSERT_TRUE(decoded.ok) << decoded.error;
  // The brush each text is written with: the last one set before it.
  std::vector<std::vector<std::int64_t>> brushes;
  std::vector<std::int64_t> brush;
  for (const xl::Operation& op : decoded.job.ops) {
    if (op.op() == vtest::xl::XLOperator::SetBrushSource) {
      const auto* rgb = op.get(vtest::xl::XLAttribute::RGBColor);
      const auto* gray = op.get(vtest::xl::XLAttribute::GrayLevel);
      brush = rgb ? rgb->ints : gray ? std::vector<std::int64_t>{gray->i()} : std::vector<std::int64_t>{};
    }
    if (op.name() == "Text" || op.name() == "TextPath") brushes.push_back(brush);
  }
  // "Body", "DRAFT", "After"; the user interface's own watermark, drawn at the
  // page end, follows them.
  ASSERT_GE(brushes.size(), 3u);
  EXPECT_EQ(brushes[0], (std::vector<std::int64_t>{0, 0, 0}));
  EXPECT_EQ(brushes[1], (std::vector<std::int64_t>{128, 128, 255}));
  EXPECT_EQ(brushes[2], (std::vector<std::int64_t>{0, 0, 0}));
  const std::vector<xl::TextRun> runs = xl::TextRuns(decoded.job.ops);
  ASSERT_GE(runs.size(), 3u);
  EXPECT_NE(runs[1].y, runs[2].y);  // no second run of "DRAFT"
  EXPECT_RENDERS(stream, 1, "watermark");
}

TEST_F(TextDcTest, ThePrintersBitmapSettingSendsTrueTypeAsBitmaps) {
  ASSERT_GT(Start(u"Bitmaps"), 0);
  EditSettings([](const SettingsView& s) {
    ASSERT_EQ(s.SetNumber(DDMID::TrueTypeAsBitmap, 1), SettingStatus::Ok);
  });
  ASSERT_TRUE(Page([](HDC dc) {
    HFONT f = CreateFontW(-100, 0, 300, 300, FW_BOLD, 1, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, u"DejaVu Sans");
    HGDIOBJ old = SelectObject(dc, f);
    TextOutW(dc, 300, 600, u"Bold, italic, turned", 20);
    SelectObject(dc, old);
    DeleteObject(f);
  }));
  const vtest::Bytes stream = Finish();
  const auto decoded = xl::DecodeJob(stream);
  ASSERT_TRUE(decoded.ok) << decoded.error;
  std::map<std::string, xl::DownloadedFont> fonts;
  std::string error;
  ASSERT_TRUE(xl::CollectFonts(decoded.job.ops, fonts, error)) << error;
  ASSERT_EQ(fonts.size(), 1u);
  EXPECT_EQ(fonts.begin()->second.header.technology, 254);
  const auto runs = xl::TextRuns(decoded.job.ops);
  ASSERT_EQ(runs.size(), 1u);
  // The bitmaps carry the angle, the slant and the weight.
  EXPECT_EQ(runs[0].angle, 0);
  EXPECT_EQ(runs[0].shear_x, 0);
  EXPECT_EQ(runs[0].bold, 0);
  EXPECT_FALSE(runs[0].y_spacing.empty());  // turned: the glyphs climb
  EXPECT_RENDERS(stream, 1, "bitmaps");
}

TEST_F(TextDcTest, SubstitutionPrintsInAResidentFontUnlessACharacterIsMissing) {
  ASSERT_GT(Start(u"Substitution"), 0);
  EditSettings([](const SettingsView& s) {
    ASSERT_EQ(s.SetNumber(DDMID::TTOption, DMTT_SUBDEV), SettingStatus::Ok);
    ASSERT_EQ(s.SetNumber(DDMID::FontSubstitution, 0), SettingStatus::Ok);
  });
  ASSERT_TRUE(Page([](HDC dc) {
    Say(dc, 100, 100, u"DejaVu Sans Mono", u"Plain text");
    Say(dc, 100, 300, u"DejaVu Sans Mono", u"Zhe: \u0416");  // not in the ANSI code page
  }));
  const vtest::Bytes stream = Finish();
  auto runs = RunsOf(stream);
  ASSERT_EQ(runs[u'P'].size(), 1u);
  EXPECT_EQ(runs[u'P'][0].font, "Courier         ");  // the fixed-pitch resident font
  ASSERT_EQ(runs[0].size(), 1u);  // the other run is downloaded: its first code is 0
  EXPECT_NE(runs[0][0].font.find(":OL:"), std::string::npos) << runs[0][0].font;
  EXPECT_RENDERS(stream, 1, "substitution");
}

// What the drivers' trace logs hold.
std::string TraceLogs() {
  std::string text;
  const auto folder = vplat::map_path(u"c:\\DEBUG_LOG\\WIN2000");
  std::error_code ec;
  if (!folder) return text;
  for (const auto& file : std::filesystem::directory_iterator(*folder, ec)) {
    std::ifstream in(file.path(), std::ios::binary);
    text += vtest::ReadAllText(in);
  }
  return text;
}

// Text substituted by the printer's fonts never comes out in another font
// unseen. A font record whose name does not convert as the DC is made
// leaves the job without the printer's fonts (no font takes its place under
// the name the buffer starts with), said in the trace log, and the text goes
// in its own face; a run whose characters cannot be checked fails; a run
// with a character the resident font lacks goes in its own face, said in the
// trace log; on a UTF-8 machine the check is made as on any other.
TEST_F(TextDcTest, SubstitutedTextNeverChangesItsFontUnseen) {
  const std::u16string cfg = std::u16string(vplat::kDriverDirectory) + u"\\vorl.cfg";
  std::ofstream(*vplat::map_path(cfg)) << "[DEFAULT]\r\nLog=0x3\r\n";
  const struct Case {
    const char* what;
    const char* fails;  // the conversion that fails once, or none
    int skip;           // its calls that go through first
    bool while_made;    // as the DC is made, else while the text is written
    const char16_t* text;
    bool printed;
    const char* font;  // the run's font name begins so
    const char* traced;
    const char* acp = "1252";  // the machine's ANSI code page
  } cases[] = {
      // Seven conversions of the DC's making go before the font records';
      // the fourth record is CG Times, whose name the buffer's Courier would
      // have stood in for.
      {"the name of CG Times' record", "WideCharToMultiByte", 7 + 3, true, u"Serif", true, "DejaVu Serif:OL:",
       "font record 4 cannot be read"},
      // GDI and the trace log convert 79 times before the check of the run.
      {"the run's characters", "WideCharToMultiByte", 79, false, u"Serif", false, "", ""},
      {"a character the font lacks", nullptr, 0, false, u"\u0416", true, "DejaVu Serif:OL:",
       "lacks a character of the run"},
      {"nothing", nullptr, 0, false, u"Serif", true, "CG Times        ", ""},
      // A UTF-8 code page takes the check's characters all the same.
      {"a UTF-8 machine", nullptr, 0, false, u"Serif", true, "CG Times        ", "", "65001"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(vplat::set_machine_fact("ACP", c.acp));
    std::filesystem::remove_all(*vplat::map_path(u"c:\\DEBUG_LOG"));
    if (dc_) DeleteDC(dc_);
    dc_ = nullptr;
    std::optional<vplat::ScopedFailure> failure;
    if (c.fails && c.while_made) failure.emplace(c.fails, 0, 1, c.skip);
    ASSERT_GT(Start(u"Substitution"), 0);
    failure.reset();
    EditSettings([](const SettingsView& s) {
      ASSERT_EQ(s.SetNumber(DDMID::TTOption, DMTT_SUBDEV), SettingStatus::Ok);
      ASSERT_EQ(s.SetNumber(DDMID::FontSubstitution, 0), SettingStatus::Ok);
    });
    ASSERT_EQ(StartPage(dc_) > 0, true);
    HFONT f = CreateFontW(-100, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, u"DejaVu Serif");
    HGDIOBJ old = SelectObject(dc_, f);
    if (c.fails && !c.while_made) failure.emplace(c.fails, 0, 1, c.skip);
    const std::u16string_view text(c.text);
    const bool drawn = TextOutW(dc_, 100, 100, text.data(), static_cast<int>(text.size())) != FALSE;
    failure.reset();
    SelectObject(dc_, old);
    DeleteObject(f);
    EXPECT_EQ(drawn, c.printed);
    if (!c.printed) continue;
    ASSERT_GT(EndPage(dc_), 0);
    const auto decoded = xl::DecodeJob(Finish());
    ASSERT_TRUE(decoded.ok) << decoded.error;
    const std::vector<xl::TextRun> runs = xl::TextRuns(decoded.job.ops);
    ASSERT_FALSE(runs.empty());
    EXPECT_EQ(runs[0].font.rfind(c.font, 0), 0u) << runs[0].font;
    const std::string log = TraceLogs();
    if (*c.traced) EXPECT_NE(log.find(c.traced), std::string::npos) << log.substr(0, 2000);
  }
}

}  // namespace
}  // namespace vorlgfx::testing

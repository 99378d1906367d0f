// Text through the whole driver: the text page printed by the runner into a
// machine whose ANSI code page is 932, checked with the test decoder (font
// headers, glyph definitions, character codes and positions) and rendered by
// a real PCL XL interpreter; the widths GDI gets for the resident fonts.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>

#include "byte_compare.h"
#include "package.h"
#include "render_tool.h"
#include "runner.h"
#include "temp_machine.h"
#include "vplat/machine.h"
#include "vplat/windows.h"
#include "xl_decoder.h"
#include "xl_fonts.h"
#include "stream_read.h"

namespace {

using vtest::Bytes;
namespace xl = vtest::xl;

const char* const kResidentNames[] = {"Courier         ", "CG Times        ", "Univers       Md"};

using vtest::RenderTool;

Bytes ReadFile(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return vtest::ReadAllBytes(in);
}

// A glyph's bytes in a TrueType file, read here on their own: the table
// directory, 'head' for the 'loca' format, then 'loca' and 'glyf'.
Bytes GlyphOf(const Bytes& font, std::uint16_t glyph) {
  auto u16 = [&](std::size_t at) { return static_cast<std::uint32_t>(font.at(at) << 8 | font.at(at + 1)); };
  auto u32 = [&](std::size_t at) { return u16(at) << 16 | u16(at + 2); };
  std::map<std::string, std::uint32_t> at;
  for (std::uint32_t i = 0, n = u16(4); i < n; ++i)
    at[std::string(font.begin() + 12 + 16 * i, font.begin() + 16 + 16 * i)] = u32(12 + 16 * i + 8);
  const bool long_loca = u16(at["head"] + 50) != 0;
  const std::uint32_t from = long_loca ? u32(at["loca"] + 4 * glyph) : 2 * u16(at["loca"] + 2 * glyph);
  const std::uint32_t to = long_loca ? u32(at["loca"] + 4 * glyph + 4) : 2 * u16(at["loca"] + 2 * glyph + 2);
  return Bytes(font.begin() + at["glyf"] + from, font.begin() + at["glyf"] + to);
}

class GfxTextTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ipa_ = std::filesystem::path(VORL_IPA_FONT_DIR) / "ipag.ttf";
    ASSERT_TRUE(vplat::set_machine_fact("ACP", "932"));
    ASSERT_TRUE(vplat::set_machine_fact("HostFontDirectories", std::string(VORL_DEJAVU_DIR) + ";" +
                                                                   VORL_IPA_FONT_DIR + ";" + VORL_URW_FONT_DIR));
  }

  // The text page through the runner; the decoded job.
  xl::JobResult Print() {
    runner::Options o;
    o.package = VORLGFX_TEST_PACKAGE;
    o.machine = machine_.root();
    o.output = machine_.root() / "text.prn";
    o.document = VORL_TEXT_DOCUMENT;
    std::ostringstream out, err;
    const int rc = runner::run(o, out, err);
    EXPECT_EQ(rc, 0) << err.str();
    stream_ = ReadFile(o.output);
    return xl::DecodeJob(stream_);
  }

  void Render(const char* what) {
    const std::filesystem::path tool = RenderTool();
    if (!std::filesystem::exists(tool)) GTEST_SKIP() << "render-pclxl not found at " << tool;
    const auto out = machine_.root() / what;
    const auto log = machine_.root() / (std::string(what) + ".log");
    const std::string command = "'" + tool.string() + "' '" + (machine_.root() / "text.prn").string() + "' '" +
                                out.string() + "' 50 1 > '" + log.string() + "' 2>&1";
    const int rc = std::system(command.c_str());
    const Bytes text = ReadFile(log);
    EXPECT_EQ(rc, 0) << std::string(text.begin(), text.end());
  }

  vplat::testing::TempMachine machine_;
  std::filesystem::path ipa_;
  Bytes stream_;
};

TEST_F(GfxTextTest, TheTextPageInResidentAndDownloadedFonts) {
  if (!std::filesystem::exists(ipa_)) GTEST_SKIP() << "no IPA Gothic at " << ipa_ << " (fonts-ipafont-gothic)";
  const auto job = Print();
  ASSERT_TRUE(job.ok) << job.error;
  std::map<std::string, xl::DownloadedFont> fonts;
  std::string error;
  ASSERT_TRUE(xl::CollectFonts(job.job.ops, fonts, error)) << error;
  const std::vector<xl::TextRun> runs = xl::TextRuns(job.job.ops);
  ASSERT_FALSE(runs.empty());

  std::set<std::string> resident;
  bool japanese = false, fixed_pitch = false, rotated = false;
  for (const xl::TextRun& r : runs) {
    SCOPED_TRACE(r.font + " at byte " + std::to_string(r.offset));
    ASSERT_FALSE(r.codes.empty());
    ASSERT_EQ(r.x_spacing.empty() ? r.y_spacing.size() : r.x_spacing.size(), r.codes.size());
    if (std::find(std::begin(kResidentNames), std::end(kResidentNames), r.font) != std::end(kResidentNames)) {
      resident.insert(r.font);
      EXPECT_EQ(r.symbol_set, 590);
      continue;
    }
    // A downloaded font: every code has its glyph, sent as a TrueType outline.
    ASSERT_TRUE(fonts.count(r.font)) << "no header for the font";
    const xl::DownloadedFont& f = fonts.at(r.font);
    if (f.header.technology == 254) continue;  // bitmaps: the next test
    EXPECT_EQ(f.header.technology, 1);
    EXPECT_EQ(f.header.symbol_set, 590);
    for (std::uint16_t c : r.codes) ASSERT_TRUE(f.chars.count(c)) << "code " << c << " has no glyph";
    japanese = japanese || r.font.rfind("IPAGothic:OL:", 0) == 0;
    fixed_pitch = fixed_pitch || (r.font.rfind("DejaVu Sans Mono:OL:", 0) == 0 && r.x_spacing.size() > 1 &&
                                  std::all_of(r.x_spacing.begin(), r.x_spacing.end() - 1,
                                              [&](std::int64_t s) { return s == r.x_spacing[0]; }));
    rotated = rotated || (r.angle == 90 && !r.y_spacing.empty());
  }
  EXPECT_EQ(resident.size(), 3u);
  EXPECT_TRUE(japanese);
  EXPECT_TRUE(fixed_pitch);
  EXPECT_TRUE(rotated);

  // The first run: "Resident fonts of the printer" in Univers at 10 mm from
  // the left of the printable area, its characters as they are.
  const xl::TextRun& first = runs.front();
  EXPECT_EQ(first.font, "Univers       Md");
  EXPECT_EQ(first.x, 236);  // 10 mm at 600 dpi
  EXPECT_EQ(first.codes.front(), u'R');
  EXPECT_NEAR(first.char_size, 18 * 600 / 72.0, 1.0);

  // Each glyph program of DejaVu Serif is the 'glyf' entry of its file.
  const Bytes serif = ReadFile(std::filesystem::path(VORL_DEJAVU_DIR) / "DejaVuSerif.ttf");
  bool checked = false;
  for (const auto& [name, font] : fonts) {
    if (name.rfind("DejaVu Serif:OL:", 0) != 0) continue;
    ASSERT_FALSE(font.components.empty());  // the accented letters are composites
    for (const auto& [code, ch] : font.chars) {
      SCOPED_TRACE(code);
      EXPECT_EQ(ch.program, GlyphOf(serif, ch.glyph_id));
    }
    checked = true;
  }
  EXPECT_TRUE(checked);
  Render("text");
}

// Fonts without TrueType outlines (the OpenType fonts with CFF outlines of
// Nimbus Sans and Nimbus Roman) go to the printer as bitmaps.
TEST_F(GfxTextTest, TheTextPageInBitmapFonts) {
  if (!std::filesystem::exists(std::filesystem::path(VORL_URW_FONT_DIR) / "NimbusSans-Regular.otf"))
    GTEST_SKIP() << "no Nimbus Sans in " << VORL_URW_FONT_DIR << " (fonts-urw-base35)";
  const auto job = Print();
  ASSERT_TRUE(job.ok) << job.error;
  std::map<std::string, xl::DownloadedFont> fonts;
  std::string error;
  ASSERT_TRUE(xl::CollectFonts(job.job.ops, fonts, error)) << error;
  int bitmap_runs = 0;
  for (const xl::TextRun& r : xl::TextRuns(job.job.ops)) {
    if (!fonts.count(r.font) || fonts.at(r.font).header.technology != 254) continue;
    SCOPED_TRACE(r.font);
    const xl::DownloadedFont& f = fonts.at(r.font);
    EXPECT_EQ(f.header.symbol_set, 309);
    EXPECT_EQ(f.header.x_resolution, 600);
    EXPECT_NE(r.font.find(":BM"), std::string::npos);
    // Bitmaps carry their angle, size, slant and weight: the printer is
    // sent none of them.
    EXPECT_EQ(r.angle, 0);
    EXPECT_EQ(r.scale_x, 1.0);
    EXPECT_EQ(r.shear_x, 0.0);
    EXPECT_EQ(r.bold, 0.0);
    for (std::uint16_t c : r.codes) ASSERT_TRUE(f.chars.count(c)) << "code " << c;
    ++bitmap_runs;
  }
  EXPECT_EQ(bitmap_runs, 3);
}

// A text of any length prints: a Text operator's arrays hold at most 65535
// characters, so a longer run goes out in pieces, each from its first
// character's place. "A", N combining acute accents (no advance of their
// own) and "BC": the pieces after the first start on the page, over the A
// or at the B or C, and every length renders as the three letters do.
TEST_F(GfxTextTest, ATextOfAnyLengthPrintsInPiecesTheFormatHolds) {
  auto print = [&](std::size_t accents, const std::string& name, xl::JobResult& job) {
    std::u16string text = u"A" + std::u16string(accents, u'\u0301') + u"BC";
    const auto document = machine_.root() / (name + ".json");
    std::ofstream(document) << R"({"settings": {"paper": "Letter"}, "pages": [{"items": [{"type": "text", "x": 20, )"
                            << R"("y": 20, "font": {"size": 40}, "text": ")" << vplat::to_utf8(text) << R"("}]}]})";
    runner::Options o;
    o.package = VORLGFX_TEST_PACKAGE;
    o.machine = machine_.root();
    o.output = machine_.root() / (name + ".prn");
    o.document = document;
    std::ostringstream out, err;
    ASSERT_EQ(runner::run(o, out, err), 0) << err.str();
    stream_ = ReadFile(o.output);
    job = xl::DecodeJob(stream_);
    ASSERT_TRUE(job.ok) << job.error;
  };
  auto codes_of = [](const xl::JobResult& job, std::size_t& runs) {
    std::vector<std::uint16_t> codes;
    runs = 0;
    for (const xl::TextRun& r : xl::TextRuns(job.job.ops)) {
      EXPECT_LE(r.codes.size(), 65535u);
      codes.insert(codes.end(), r.codes.begin(), r.codes.end());
      ++runs;
    }
    return codes;
  };
  xl::JobResult job;
  print(1, "short", job);
  std::size_t runs = 0;
  const std::vector<std::uint16_t> letters = codes_of(job, runs);
  ASSERT_EQ(letters.size(), 4u);
  const std::filesystem::path tool = RenderTool();
  const bool render = std::filesystem::exists(tool);
  auto rendered = [&](const std::string& name) {
    const auto out = machine_.root() / ("rendered-" + name);
    const std::string command = "'" + tool.string() + "' '" + (machine_.root() / (name + ".prn")).string() + "' '" +
                                out.string() + "' 100 1 > /dev/null 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0) << name;
    return ReadFile(out / "page-1.png");
  };
  const Bytes short_page = render ? rendered("short") : Bytes{};
  // 65,535 characters in one piece; 65,536 and 65,537 in two, the second
  // holding "C" and "BC"; 140,003 in three.
  for (const std::size_t accents : {65532u, 65533u, 65534u, 140000u}) {
    const std::string name = std::to_string(accents + 3);
    SCOPED_TRACE(name + " characters");
    print(accents, name, job);
    if (HasFatalFailure()) return;
    const std::vector<std::uint16_t> codes = codes_of(job, runs);
    EXPECT_EQ(runs, (accents + 3 + 65534) / 65535);
    std::vector<std::uint16_t> expected{letters[0]};
    expected.insert(expected.end(), accents, letters[1]);
    expected.insert(expected.end(), letters.begin() + 2, letters.end());
    EXPECT_TRUE(codes == expected);
    if (render) EXPECT_TRUE(rendered(name) == short_page) << "the page differs from the three letters'";
  }
  if (!render) GTEST_SKIP() << "render-pclxl not found at " << tool;
}

// GDI's widths of the resident fonts are the model's width tables scaled:
// at an em of 125 pixels the 4096-unit vector is 8192 in 28.4, so a width w
// becomes ((2 w + 8) with the low four bits cleared) / 16 pixels. The
// application asks for its TrueType fonts to be downloaded, which keeps the
// printer's fonts offered beside them.
TEST_F(GfxTextTest, ResidentFontWidthsFollowTheModelsTables) {
  std::string error;
  auto package = runner::read_package(VORLGFX_TEST_PACKAGE, error);
  ASSERT_TRUE(package) << error;
  ASSERT_TRUE(runner::install_package(*package, error)) << error;
  DEVMODEW download{};
  download.dmSpecVersion = DM_SPECVERSION;
  download.dmSize = sizeof download;
  download.dmFields = DM_TTOPTION;
  download.dmTTOption = DMTT_DOWNLOAD;
  HDC dc = CreateDCW(nullptr, vplat::from_utf8(package->printer).c_str(), nullptr, &download);
  ASSERT_NE(dc, nullptr);
  struct Case {
    const char16_t* face;
    std::vector<std::pair<UINT, int>> widths;  // code, pixels
  } cases[] = {
      // CG Times: 0x20 250, 'A' 722, 'a' 444.
      {u"CG Times", {{0x20, 31}, {'A', 90}, {'a', 56}}},
      // Univers: 0x20 278, 'A' 667, 'a' 556, 'z' 500.
      {u"Univers", {{0x20, 35}, {'A', 83}, {'a', 70}, {'z', 63}}},
      // Courier has no table: every width is the average 600.
      {u"Courier", {{0x20, 75}, {'W', 75}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(vplat::to_utf8(c.face));
    LOGFONTW lf{};
    lf.lfHeight = -125;
    std::char_traits<char16_t>::copy(lf.lfFaceName, c.face, std::char_traits<char16_t>::length(c.face));
    HFONT font = CreateFontIndirectW(&lf);
    HGDIOBJ old = SelectObject(dc, font);
    TEXTMETRICW tm{};
    ASSERT_TRUE(GetTextMetricsW(dc, &tm));
    EXPECT_TRUE(tm.tmPitchAndFamily & TMPF_DEVICE);
    for (const auto& [code, pixels] : c.widths) {
      INT w = 0;
      ASSERT_TRUE(GetCharWidth32W(dc, code, code, &w));
      EXPECT_EQ(w, pixels) << "code " << code;
    }
    SelectObject(dc, old);
    DeleteObject(font);
  }
  DeleteDC(dc);
}

}  // namespace

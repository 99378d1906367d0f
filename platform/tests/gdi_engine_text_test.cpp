// Text on a printer DC as the graphics DLL sees it: glyph runs with their
// positions and bitmaps from the DejaVu fonts, the TrueType file, batches of
// enumeration, the printer's own fonts, and the run's decorations.
#include <filesystem>
#include <fstream>

#include "gdi_fixture.h"
#include "vplat/gdi_services.h"

using namespace gdi_test;

namespace {

constexpr const char* kDejaVuSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

class EngineTextTest : public RecorderTest {
 protected:
  void SetUp() override {
    RecorderTest::SetUp();
    if (HasFatalFailure()) return;
    vplat::set_machine_fact("HostFontDirectories", "/usr/share/fonts/truetype/dejavu");
  }

  void TearDown() override {
    vplat::set_text_enumeration_batch(0);
    RecorderTest::TearDown();
  }

  HFONT font(const char16_t* face, LONG height, LONG escapement = 0, BYTE underline = 0) {
    LOGFONTW lf{};
    lf.lfHeight = height;
    lf.lfEscapement = escapement;
    lf.lfUnderline = underline;
    std::memcpy(lf.lfFaceName, face, std::char_traits<char16_t>::length(face) * 2);
    return CreateFontIndirectW(&lf);
  }
};

// DejaVu Sans at an em of 100 pixels: the ascent is usWinAscent 1901 / 2048
// of the em (92.8, so 93), the descent usWinDescent 483 / 2048 (23.6, so 24).
// The advance of 'H' is 1540 / 2048 of the em (75.2, so 75); its bitmap is
// the cap height (1493 / 2048, 73 rows) high and starts 9 pixels after the
// origin (left side bearing 201 / 2048 = 9.8, hinted to 9).
TEST_F(EngineTextTest, GlyphRunOfDejaVuSans) {
  HDC dc = open_page();
  ASSERT_NE(nullptr, dc);
  SelectObject(dc, font(u"DejaVu Sans", -100));
  SetBkMode(dc, TRANSPARENT);
  ASSERT_TRUE(TextOutW(dc, 100, 200, u"HH", 2));
  const auto l = from("DrvTextOut");
  ASSERT_GE(l.size(), 3u);
  const std::string file = std::to_string(std::filesystem::file_size(kDejaVuSans));
  EXPECT_EQ("DrvTextOut glyphs=2 accel=0x3 inc=0 bk=(100,200,250,317) pgp=yes text=\"HH\" font=truetype "
            "face=\"DejaVu Sans\" em=100.0 file=" + file + ":00010000 clip=trivial fore=solid:0x000000 opaque=- mix=0x0D0D",
            l[0]);
  EXPECT_EQ("  glyph hg=43 at=100,293 box=9,-73,56x73", l[1]);
  EXPECT_EQ("  glyph hg=43 at=175,293 box=9,-73,56x73", l[2]);
  DeleteDC(dc);
}

TEST_F(EngineTextTest, GlyphBitmapsAreRowsOfBitsFromTheOrigin) {
  vplat::set_machine_fact("vrec.glyph_art", "1");
  HDC dc = open_page();
  ASSERT_NE(nullptr, dc);
  SelectObject(dc, font(u"DejaVu Sans", -12));
  SetBkMode(dc, TRANSPARENT);
  ASSERT_TRUE(TextOutW(dc, 10, 10, u"l-", 2));
  const std::vector<std::string> expected = {
      "  glyph hg=79 at=10,21 box=1,-10,1x10",  // 'l': a bar of ten rows on the baseline
      "    #", "    #", "    #", "    #", "    #", "    #", "    #", "    #", "    #", "    #",
      "  glyph hg=16 at=13,21 box=1,-4,3x1",  // '-': three pixels, four above the baseline
      "    ###"};
  const auto l = from("DrvTextOut");
  ASSERT_GE(l.size(), 1 + expected.size());
  EXPECT_EQ(expected, std::vector<std::string>(l.begin() + 1, l.begin() + 1 + static_cast<long>(expected.size())));
  DeleteDC(dc);
}

TEST_F(EngineTextTest, PositionsComeInBatchesWhenAskedTo) {
  vplat::set_text_enumeration_batch(2);
  HDC dc = open_page();
  ASSERT_NE(nullptr, dc);
  SelectObject(dc, font(u"DejaVu Sans Mono", -20));
  ASSERT_TRUE(TextOutW(dc, 0, 0, u"Hello", 5));
  std::vector<std::string> batches;
  for (const auto& line : from("DrvTextOut"))
    if (line.rfind("  batch", 0) == 0) batches.push_back(line);
  EXPECT_EQ((std::vector<std::string>{"  batch 2", "  batch 2", "  batch 1"}), batches);
  EXPECT_NE(std::string::npos, log().find("pgp=no"));
  // A fixed-pitch font tells its advance (DejaVu Sans Mono: 1233 / 2048 of 20, hinted to 12).
  EXPECT_NE(std::string::npos, log().find("inc=12 "));
  DeleteDC(dc);
}

TEST_F(EngineTextTest, APrintersOwnFontIsUsedByItsFaceName) {
  HDC dc = open_page();
  ASSERT_NE(nullptr, dc);
  SelectObject(dc, font(u"VRec Mono", -50));
  SetBkMode(dc, TRANSPARENT);
  ASSERT_TRUE(TextOutW(dc, 10, 10, u"AB", 2));
  // 1000 units per em, ascent 800, every glyph 600 wide: baseline at
  // 10 + 40, advance 30; the glyph handles are the characters.
  const auto l = from("DrvTextOut");
  ASSERT_GE(l.size(), 3u);
  EXPECT_NE(std::string::npos, l[0].find("inc=30 bk=(10,10,70,60) pgp=yes text=\"AB\" font=device:1 face=\"VRec Mono\""));
  EXPECT_EQ("  glyph hg=65 at=10,50", l[1]);
  EXPECT_EQ("  glyph hg=66 at=40,50", l[2]);
  EXPECT_NE(std::string::npos, log().find("DrvQueryFontTree face=1 mode=3"));
  DeleteDC(dc);
}

// A font in use is mapped: writing over its file in place is refused as the
// platform refuses it, and text in it prints on.
TEST_F(EngineTextTest, AFontInUseIsNeverWrittenOverInPlace) {
  vplat::set_machine_fact("HostFontDirectories", "");
  const auto fonts = *vplat::map_path(u"c:\\windows\\fonts");
  std::filesystem::create_directories(fonts);
  std::filesystem::copy_file(kDejaVuSans, fonts / "held.ttf");
  std::ofstream(fonts / "other.ttf") << "not a font";
  HDC dc = open_page();
  ASSERT_NE(nullptr, dc);
  SelectObject(dc, font(u"DejaVu Sans", -40));
  SetBkMode(dc, TRANSPARENT);
  ASSERT_TRUE(TextOutW(dc, 10, 10, u"H", 1));
  ASSERT_NE(std::string::npos, from("DrvTextOut")[0].find("face=\"DejaVu Sans\""));

  EXPECT_FALSE(CopyFileW(u"c:\\windows\\fonts\\other.ttf", u"c:\\windows\\fonts\\held.ttf", FALSE));
  EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
  EXPECT_EQ(std::filesystem::file_size(fonts / "held.ttf"), std::filesystem::file_size(kDejaVuSans));
  clear();
  ASSERT_TRUE(TextOutW(dc, 10, 60, u"HH", 2));
  EXPECT_EQ(3u, from("DrvTextOut").size());
  DeleteDC(dc);
}

TEST_F(EngineTextTest, TurnedTextRunsUpThePage) {
  HDC dc = open_page();
  ASSERT_NE(nullptr, dc);
  SelectObject(dc, font(u"DejaVu Sans", -100, 900));
  SetBkMode(dc, TRANSPARENT);
  ASSERT_TRUE(TextOutW(dc, 500, 500, u"HH", 2));
  // Turned a quarter to the left: the ascent lies to the right of the
  // reference point and each advance goes up the page.
  const auto l = from("DrvTextOut");
  ASSERT_GE(l.size(), 3u);
  EXPECT_NE(std::string::npos, l[0].find("accel=0x1 "));
  EXPECT_NE(std::string::npos, l[1].find("at=593,500"));
  EXPECT_NE(std::string::npos, l[2].find("at=593,425"));
  DeleteDC(dc);
}

TEST_F(EngineTextTest, TheDriverIsAskedOnceHowItWantsTheGlyphsOfAFont) {
  HDC dc = open_page();
  ASSERT_NE(nullptr, dc);
  SelectObject(dc, font(u"DejaVu Sans", -40));
  ASSERT_TRUE(TextOutW(dc, 10, 10, u"a", 1));
  ASSERT_TRUE(TextOutW(dc, 10, 60, u"b", 1));
  SelectObject(dc, font(u"VRec Mono", -40));
  ASSERT_TRUE(TextOutW(dc, 10, 110, u"c", 1));
  std::vector<std::string> asked;
  for (const auto& line : lines()) {
    if (line.rfind("DrvGetGlyphMode", 0) == 0) asked.push_back(line);
    else if (line.rfind("DrvTextOut", 0) == 0) asked.push_back("DrvTextOut");
  }
  EXPECT_EQ((std::vector<std::string>{"DrvGetGlyphMode font=truetype", "DrvTextOut", "DrvTextOut",
                                      "DrvGetGlyphMode font=device:1", "DrvTextOut"}),
            asked);
  DeleteDC(dc);
}

TEST_F(EngineTextTest, OpaqueBackgroundAndUnderline) {
  HDC dc = open_page();
  ASSERT_NE(nullptr, dc);
  SelectObject(dc, font(u"DejaVu Sans", -100, 0, 1));
  SetBkColor(dc, RGB(0x10, 0x20, 0x30));
  ASSERT_TRUE(TextOutW(dc, 100, 200, u"H", 1));
  const auto l = from("DrvTextOut");
  ASSERT_GE(l.size(), 2u);
  // The background box in the background colour (blue in the low byte).
  EXPECT_NE(std::string::npos, l[0].find("opaque=(100,200,175,317):solid:0x102030"));
  // DejaVu Sans's underline starts 40 / 2048 of the em below the baseline
  // (2 pixels) and is 90 / 2048 thick (4 pixels).
  EXPECT_EQ("  extra (100,295,175,299)", l[1]);
  DeleteDC(dc);
}

}  // namespace

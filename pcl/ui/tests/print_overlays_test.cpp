// The page-end overlays: which escapes bracket and place them, and the GDI
// drawing that reaches the graphics DLL between them (here the recording
// DLL's log).
#include <gtest/gtest.h>

#include <sstream>

#include "byte_compare.h"
#include "print_fixture.h"
#include "vplat/bytes.h"
#include "vplat/fault.h"

namespace vorlui_test {
namespace {

using vtest::hex;

constexpr std::array<float, 4> kAreaA{0, 0, 4800, 6600};
constexpr std::array<float, 4> kAreaB{0, 0, 4960, 7016};

class PrintOverlaysTest : public PrintFixture {
 protected:
  // The recording DLL's log lines from the first line that begins with
  // `from` on.
  std::vector<std::string> LogFrom(const std::string& from) const {
    std::vector<std::string> lines;
    std::istringstream in(RecorderLog());
    bool on = false;
    for (std::string l; std::getline(in, l);) {
      if (!on && l.rfind(from, 0) == 0) on = true;
      if (on && !l.empty() && l[0] != ' ') lines.push_back(l);
    }
    return lines;
  }

  // The first words of the lines: the calls.
  static std::vector<std::string> Calls(const std::vector<std::string>& lines) {
    std::vector<std::string> out;
    for (const std::string& l : lines) {
      if (l.rfind("escape ", 0) == 0)
        out.push_back(l.substr(0, l.find(" in=")));
      else
        out.push_back(l.substr(0, l.find(' ')));
    }
    return out;
  }

  static std::string Field(const std::string& line, const std::string& name) {
    const std::size_t at = line.find(" " + name + "=");
    if (at == std::string::npos) return {};
    const std::size_t start = at + name.size() + 2;
    if (line[start] == '"') return line.substr(start + 1, line.find('"', start + 1) - start - 1);
    return line.substr(start, line.find(' ', start) - start);
  }

  // The stamp "Draft", red and 36 points, its repetition, position and
  // frame given.
  Bytes Watermark(long repeat, long position, long frame) {
    return JobDevmode({{"paper", std::string("A4")},
                       {"watermark_name", std::string("Draft")},
                       {"watermark_text", std::string("DRAFT")},
                       {"watermark_size", -36L},
                       {"watermark_color", 0x0000FFL},
                       {"watermark_repeat", repeat},
                       {"watermark_position", position},
                       {"watermark_frame", frame}});
  }
};

TEST_F(PrintOverlaysTest, AnAlignedWatermarkOnThePageIsOneFramedText) {
  receiver_.frame = PageFrameBytes(false, true, false, kAreaA, kAreaB);
  ASSERT_TRUE(MakeDc(Watermark(0, 0x0202, 1)));
  ASSERT_GT(PrintPages(1), 0);
  // The engine may ask for the device fonts that could stand in for the
  // stamp's face.
  auto lines = LogFrom("escape 0x5003");
  lines.erase(
      std::remove_if(lines.begin(), lines.end(), [](const std::string& l) { return l.rfind("DrvQueryFont", 0) == 0; }),
      lines.end());
  // On the logical page's own area an aligned text needs no offset.
  EXPECT_EQ(Calls(lines), (std::vector<std::string>{"escape 0x5003", "DrvGetGlyphMode", "DrvTextOut", "DrvStrokePath",
                                                    "escape 0x5003", "DrvSendPage", "escape 0x5001", "DrvEndDoc"}));
  const auto brackets = CallsOf(PrintFixture::Calls(), 0x5003);
  ASSERT_EQ(brackets.size(), 2u);
  EXPECT_BYTES_EQ(hex("01 00 00 00"), brackets[0].in);
  EXPECT_BYTES_EQ(hex("00 00 00 00"), brackets[1].in);
  // The text in its colour, centred in area A: 36 points at 600 dots per
  // inch are 300 pixels high, around the middle 3300.
  EXPECT_EQ(Field(lines[2], "text"), "DRAFT");
  EXPECT_EQ(Field(lines[2], "fore"), "solid:0xFF0000");
  const std::string box = Field(lines[2], "bk");
  EXPECT_NE(box.find(",3150,"), std::string::npos) << box;
  EXPECT_NE(box.find(",3450)"), std::string::npos) << box;
  EXPECT_EQ(Field(lines[3], "pen"), "solid:0xFF0000");
}

TEST_F(PrintOverlaysTest, ARepeatedWatermarkSendsOneOffsetBeforeEachRepetition) {
  receiver_.frame = PageFrameBytes(true, false, false, kAreaA, kAreaB);
  ASSERT_TRUE(MakeDc(Watermark(1, 0, 0)));
  ASSERT_GT(PrintPages(1), 0);
  const auto lines = LogFrom("escape 0x5003");
  std::size_t offsets = 0;
  std::string first_box;
  for (std::size_t i = 0; i < lines.size() && lines[i].rfind("DrvSendPage", 0) != 0; ++i) {
    if (lines[i].rfind("escape 0x5004", 0) != 0) continue;
    ++offsets;
    // The next drawing is that repetition's text, always at the first
    // repetition's place: the graphics DLL moves it by the offset.
    std::size_t t = i + 1;
    while (t < lines.size() && lines[t].rfind("DrvTextOut", 0) != 0) ++t;
    ASSERT_LT(t, lines.size());
    if (first_box.empty()) first_box = Field(lines[t], "bk");
    EXPECT_EQ(Field(lines[t], "bk"), first_box);
  }
  const auto sent = CallsOf(PrintFixture::Calls(), 0x5004);
  ASSERT_GT(sent.size(), 1u);
  EXPECT_EQ(offsets, sent.size());
  EXPECT_BYTES_EQ(hex("00 00 00 00 00 00 00 00"), sent[0].in);
  // The repetitions tile the sheet: each offset differs from the first.
  for (std::size_t i = 1; i < sent.size(); ++i) EXPECT_NE(sent[i].in, sent[0].in);
}

TEST_F(PrintOverlaysTest, AnnotationItemsAtOnePlaceAreOneText) {
  receiver_.frame = PageFrameBytes(false, false, true, kAreaA, kAreaB);
  receiver_.positions = {0x0101, 0x0101, 0x0101, 0x0303, 0xFFFF, 0xFFFF};
  receiver_.page = 4;
  ASSERT_TRUE(MakeDc(JobDevmode(
      {{"paper", std::string("A4")}, {"annotation_user", 1L}, {"annotation_document", 1L}, {"annotation_page", 1L}})));
  ASSERT_GT(PrintPages(1, u"Minutes"), 0);
  const auto lines = LogFrom("escape 0x5008");
  std::vector<std::string> texts;
  for (const std::string& l : lines)
    if (l.rfind("DrvTextOut", 0) == 0) texts.push_back(Field(l, "text"));
  // The owner is off: its empty text is not joined.
  EXPECT_EQ(texts, (std::vector<std::string>{"User : Minutes", "4 p."}));
  // Each text is moved into place on the output paper by an offset.
  EXPECT_EQ(CallsOf(PrintFixture::Calls(), 0x5004).size(), 2u);
  const auto brackets = CallsOf(PrintFixture::Calls(), 0x5008);
  ASSERT_EQ(brackets.size(), 2u);
  EXPECT_BYTES_EQ(hex("01 00 00 00"), brackets[0].in);
  EXPECT_BYTES_EQ(hex("00 00 00 00"), brackets[1].in);
}

TEST_F(PrintOverlaysTest, AnUnfinishedSheetGetsOneMorePageAtTheEnd) {
  receiver_.frame_end_doc = PageFrameBytes(true, false, true, kAreaA, kAreaB);
  receiver_.positions = {0x0303, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF};
  ASSERT_TRUE(MakeDc(JobDevmode({{"paper", std::string("A4")},
                                 {"watermark_name", std::string("Draft")},
                                 {"watermark_text", std::string("DRAFT")},
                                 {"watermark_frame", 0L},
                                 {"watermark_repeat", 1L},
                                 {"annotation_user", 1L}})));
  ASSERT_GT(PrintPages(1), 0);
  // After the document's last page: the question, a page started, the
  // watermark and the annotation on it, the page ended (its own events ask
  // nothing), then the document.
  std::vector<std::string> calls = Calls(LogFrom("DrvSendPage"));
  calls.erase(std::remove_if(calls.begin(), calls.end(),
                             [](const std::string& c) {
                               return c.rfind("DrvQuery", 0) == 0 || c == "escape 0x5004" || c == "DrvTextOut" ||
                                      c == "DrvGetGlyphMode" || c == "escape 0x5002" || c == "escape 0x5010";
                             }),
              calls.end());
  EXPECT_EQ(calls, (std::vector<std::string>{"DrvSendPage", "escape 0x5001", "DrvStartPage", "escape 0x5003",
                                             "escape 0x5003", "escape 0x5006", "escape 0x5008", "escape 0x5008",
                                             "DrvSendPage", "DrvEndDoc"}));
}

TEST_F(PrintOverlaysTest, AFailedDrawingFailsThePageButClosesItsBracket) {
  struct Case {
    const char* name;
    ULONG bracket;
  };
  for (const Case c : {Case{"watermark", 0x5003u}, Case{"annotation", 0x5008u}}) {
    SCOPED_TRACE(c.name);
    ClearCalls();
    receiver_.failing = {0x5004};
    receiver_.frame = c.bracket == 0x5003 ? PageFrameBytes(true, false, false, kAreaA, kAreaB)
                                          : PageFrameBytes(false, false, true, kAreaA, kAreaB);
    receiver_.positions = {0x0101, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF};
    ASSERT_TRUE(MakeDc(c.bracket == 0x5003 ? Watermark(1, 0, 0)
                                           : JobDevmode({{"paper", std::string("A4")}, {"annotation_user", 1L}})));
    EXPECT_EQ(PrintPages(1), -1);
    const auto brackets = CallsOf(PrintFixture::Calls(), c.bracket);
    ASSERT_EQ(brackets.size(), 2u);
    EXPECT_BYTES_EQ(hex("00 00 00 00"), brackets[1].in);
    DeleteDC(dc_);
    dc_ = nullptr;
  }
}

// A call of the watermark's drawing that fails fails the page, though the
// annotation drawn after it succeeds: the page would lack its watermark, or
// carry it changed.
TEST_F(PrintOverlaysTest, AnyFailedCallOfAnOverlayFailsThePage) {
  const char* calls[] = {"SaveDC",   "SetMapMode", "SelectClipRgn", "DrawTextW", "GetWindowOrgEx", "CreatePen",
                         "SetROP2",  "SetTextColor", "Polygon",     "RestoreDC"};
  for (const char* call : calls) {
    SCOPED_TRACE(call);
    receiver_.frame = PageFrameBytes(false, true, true, kAreaA, kAreaB);
    receiver_.positions = {0x0101, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF};
    Bytes devmode = JobDevmode({{"paper", std::string("A4")},
                                {"watermark_name", std::string("Draft")},
                                {"watermark_text", std::string("DRAFT")},
                                {"watermark_frame", 1L},
                                {"annotation_user", 1L}});
    ASSERT_TRUE(MakeDc(devmode));
    {
      vplat::ScopedFailure once(call, 0, 1);
      EXPECT_EQ(PrintPages(1), -1);
    }
    DeleteDC(dc_);
    dc_ = nullptr;
  }
  // The graphics DLL failing the question which overlays are due fails the
  // page too: they would be missing.
  receiver_.failing = {0x5001};
  ASSERT_TRUE(MakeDc(Watermark(0, 0x0202, 0)));
  EXPECT_EQ(PrintPages(1), -1);
}

}  // namespace
}  // namespace vorlui_test

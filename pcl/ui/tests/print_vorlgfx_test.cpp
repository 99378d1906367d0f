// vorlui and vorlgfx together: the escapes as they arrive in vorlgfx, the
// job stream read back with the test decoder and rendered by a real PCL XL
// interpreter, and the overlays on the rendered page.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "print_fixture.h"
#include "render_tool.h"
#include "vplat/gdi_services.h"
#include "vplat/machine.h"
#include "vplat/message_box_services.h"
#include "vplat/spooler.h"
#include "vplat/user/driver.h"
#include "xl_decoder.h"
#include "stream_read.h"

namespace vorlui_test {
namespace {

using vtest::RenderTool;

class VorlgfxPrintTest : public PrintFixture {
 protected:
  VorlgfxPrintTest() : PrintFixture("vorlgfx.dll") {}
  void SetUp() override {
    PrintFixture::SetUp();
    UseFakeReceiver(false);
  }

  static Bytes Spooled(int job) {
    const auto file = vplat::spool_file_of_job(static_cast<DWORD>(job));
    if (!file) return {};
    std::ifstream in(*file, std::ios::binary);
    return vtest::ReadAllBytes(in);
  }

  // Renders the job's stream with the real interpreter into PNG pages; the
  // interpreter's messages when it fails.
  std::string Render(int job, int dpi, int pages, std::filesystem::path& out) {
    out = machine_.root() / "rendered";
    const auto stream = machine_.root() / "job.prn";
    std::filesystem::copy_file(*vplat::spool_file_of_job(static_cast<DWORD>(job)), stream,
                               std::filesystem::copy_options::overwrite_existing);
    const auto log = machine_.root() / "render.log";
    const std::string command = "'" + RenderTool().string() + "' '" + stream.string() + "' '" + out.string() + "' " +
                                std::to_string(dpi) + " " + std::to_string(pages) + " > '" + log.string() + "' 2>&1";
    const int rc = std::system(command.c_str());
    std::ifstream in(log);
    const std::string text = vtest::ReadAllText(in);
    return rc == 0 ? std::string() : "render-pclxl failed: " + text;
  }
};

TEST_F(VorlgfxPrintTest, TheEscapesArriveInVorlgfxInTheirOrderAndAreAccepted) {
  ASSERT_TRUE(MakeDc(JobDevmode({{"paper", std::string("A4")}})));
  const int job = PrintPages(2, u"Two pages");
  ASSERT_GT(job, 0) << GetLastError();
  const std::vector<ULONG> expected = {
      0x5020, 0x5002, 0x5028, 0x5009, 0x5005,                                          // STARTDOC
      0x502A, 0x5002, 0x5021, 0x5100, 0x5023, 0x5005, 0x500B, 0x5007, 0x5029, 0x5021,  // STARTDOCPOST
      0x5002, 0x5010, 0x5001,                                                          // page 1
      0x5002, 0x5010, 0x5001,                                                          // page 2
      0x5001};                                                                         // ENDDOC
  EXPECT_EQ(Codes(), expected);
  for (const vtap::Call& c : Calls()) EXPECT_GT(c.answer, 0) << std::hex << c.code;
  const auto decoded = vtest::xl::DecodeJob(Spooled(job));
  EXPECT_TRUE(decoded.ok) << decoded.error;
}

// The texts drawn between an overlay's two bracket escapes.
std::vector<std::u16string> TextsInBracket(const std::vector<vtap::Call>& calls, ULONG bracket) {
  std::vector<std::u16string> texts;
  bool open = false;
  for (const vtap::Call& c : calls) {
    if (c.code == bracket && c.in.size() == 4) open = c.in[0] == 1;
    if (open && c.code == vtap::kTextOut) {
      std::u16string t;
      for (std::size_t i = 0; i + 1 < c.in.size(); i += 2) t.push_back(static_cast<char16_t>(c.in[i] | c.in[i + 1] << 8));
      texts.push_back(t);
    }
  }
  return texts;
}

// The pixels of a colour (within a tolerance) in a rendered page, counted in
// the four quarters of the page (top left, top right, bottom left, bottom
// right) and in its middle (the page less a tenth of its width at the sides
// and a quarter of its height at the top and bottom).
struct ColourCount {
  int quarters[4] = {};
  int middle = 0;
  int total = 0;
};
ColourCount CountColour(const vplat::DibPicture& page, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  ColourCount n;
  const int w = page.width(), h = page.height();
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const std::uint8_t* p = page.bits.data() + (static_cast<std::size_t>(y) * w + x) * 4;
      if (std::abs(p[2] - r) > 60 || std::abs(p[1] - g) > 60 || std::abs(p[0] - b) > 60) continue;
      ++n.total;
      ++n.quarters[(y < h / 2 ? 0 : 2) + (x < w / 2 ? 0 : 1)];
      if (x > w / 10 && x < 9 * w / 10 && y > h / 4 && y < 3 * h / 4) ++n.middle;
    }
  return n;
}

// A4 with a red framed watermark in the middle of each page, not repeated,
// and the user's annotation, with `more` settings over them.
std::map<std::string, runner::SettingValue> FramedStamp(const std::map<std::string, runner::SettingValue>& more) {
  std::map<std::string, runner::SettingValue> s = {{"paper", std::string("A4")},
                                                   {"watermark_name", std::string("Confidential")},
                                                   {"watermark_text", std::string("CONFIDENTIAL")},
                                                   {"watermark_color", 0x0000FFL},
                                                   {"watermark_frame", 1L},
                                                   {"watermark_position", 0x0202L},
                                                   {"watermark_size", -48L},
                                                   {"watermark_repeat", 0L},
                                                   {"annotation_user", 1L}};
  for (const auto& [name, value] : more) s.insert_or_assign(name, value);
  return s;
}

TEST_F(VorlgfxPrintTest, TheOverlaysReachVorlgfxAndTheStampIsOnTheRenderedPage) {
  ASSERT_TRUE(MakeDc(JobDevmode(FramedStamp({{"watermark_angle", 300L},
                                              {"annotation_document", 1L},
                                              {"annotation_page", 1L},
                                              {"annotation_place_user", 0x0101L},
                                              {"annotation_place_document", 0x0101L},
                                              {"annotation_place_page", 0x0303L}}))));
  // A page with something on it: the graphics DLL has overlays due only on
  // pages it printed.
  const int job = PrintPages(1, u"Overlays", true);
  ASSERT_GT(job, 0) << GetLastError();
  // The texts reach vorlgfx between their brackets.
  const auto calls = Calls();
  EXPECT_EQ(TextsInBracket(calls, 0x5003), (std::vector<std::u16string>{u"CONFIDENTIAL"}));
  EXPECT_EQ(TextsInBracket(calls, 0x5008), (std::vector<std::u16string>{u"User : Overlays", u"1 p."}));
  const auto decoded = vtest::xl::DecodeJob(Spooled(job));
  EXPECT_TRUE(decoded.ok) << decoded.error;

  if (!std::filesystem::exists(RenderTool())) GTEST_SKIP() << "render-pclxl not found at " << RenderTool();
  std::filesystem::path out;
  ASSERT_EQ(Render(job, 50, 1, out), "");
  vplat::DibPicture page;
  ASSERT_TRUE(vplat::read_png(out / "page-1.png", page));
  std::filesystem::copy_file(out / "page-1.png", ::testing::TempDir() + "vorlui_stamp_page.png",
                             std::filesystem::copy_options::overwrite_existing);
  // The stamp's frame, in the lightened red the "Confidential" stamp takes,
  // lies in the middle of the page, and only there.
  const ColourCount red = CountColour(page, 255, 128, 128);
  EXPECT_GT(red.total, 200);
  EXPECT_EQ(red.middle, red.total);
}

// Three pages two to a sheet: the second sheet is left unfinished, and the
// page vorlui adds at the end to carry its annotation is its own, not one
// more page of the document.
TEST_F(VorlgfxPrintTest, TheExtraPageOfAnUnfinishedSheetCarriesItsAnnotationOnce) {
  ASSERT_TRUE(MakeDc(JobDevmode(FramedStamp({{"pages_per_sheet", 2L}, {"annotation_place_user", 0x0303L}}))));
  const int job = PrintPages(3, u"Unfinished sheet", true);
  ASSERT_GT(job, 0) << GetLastError();
  // One watermark on each page of the document, one annotation on each sheet.
  const auto calls = Calls();
  EXPECT_EQ(TextsInBracket(calls, 0x5003).size(), 3u);
  EXPECT_EQ(TextsInBracket(calls, 0x5008).size(), 2u);
  EXPECT_EQ(CallsOf(calls, 0x5001).size(), 4u);  // three pages and the document's end
  const auto decoded = vtest::xl::DecodeJob(Spooled(job));
  ASSERT_TRUE(decoded.ok) << decoded.error;

  if (!std::filesystem::exists(RenderTool())) GTEST_SKIP() << "render-pclxl not found at " << RenderTool();
  std::filesystem::path out;
  ASSERT_EQ(Render(job, 50, 2, out), "");
  vplat::DibPicture first, second;
  ASSERT_TRUE(vplat::read_png(out / "page-1.png", first));
  ASSERT_TRUE(vplat::read_png(out / "page-2.png", second));
  for (const char* page : {"page-1.png", "page-2.png"})
    std::filesystem::copy_file(out / page, ::testing::TempDir() + "vorlui_unfinished_sheet_" + page,
                               std::filesystem::copy_options::overwrite_existing);
  // The second sheet holds one framed watermark, half the red of the first,
  // and nothing of a frame moved into its corner.
  const ColourCount two = CountColour(first, 255, 128, 128), one = CountColour(second, 255, 128, 128);
  ASSERT_GT(one.total, 100);
  EXPECT_NEAR(2.0 * one.total, two.total, 0.1 * two.total);
}

TEST_F(VorlgfxPrintTest, ARepeatedWatermarkCoversTheWholeSheet) {
  ASSERT_TRUE(MakeDc(JobDevmode({{"paper", std::string("A4")},
                                 {"watermark_name", std::string("Draft")},
                                 {"watermark_text", std::string("DRAFT")},
                                 {"watermark_color", 0x008000L},
                                 {"watermark_frame", 2L},
                                 {"watermark_size", -36L},
                                 {"watermark_repeat", 1L}})));
  const int job = PrintPages(1, u"Tiles", true);
  ASSERT_GT(job, 0) << GetLastError();
  const auto offsets = CallsOf(Calls(), 0x5004);
  EXPECT_GT(offsets.size(), 4u);
  for (const vtap::Call& c : offsets) EXPECT_GT(c.answer, 0);

  if (!std::filesystem::exists(RenderTool())) GTEST_SKIP() << "render-pclxl not found at " << RenderTool();
  std::filesystem::path out;
  ASSERT_EQ(Render(job, 50, 1, out), "");
  vplat::DibPicture page;
  ASSERT_TRUE(vplat::read_png(out / "page-1.png", page));
  const ColourCount green = CountColour(page, 0, 128, 0);
  for (int q = 0; q < 4; ++q) EXPECT_GT(green.quarters[q], 100) << "quarter " << q;
}

// A watermark's weight and slant reach the printer's own fonts: a TrueType
// face that resident fonts stand in for gets the resident face of its
// weight and slant, and a resident family chosen by name prints bold by the
// printer's emboldening. Bold faces print with visibly heavier strokes.
TEST_F(VorlgfxPrintTest, ABoldWatermarkPrintsInABoldResidentFace) {
  struct Case {
    const char* face;
    long weight;
    long italic;
    short truetype;  // dmTTOption
    const char* font;
    float bold;
    int ink = 0;
  } cases[] = {
      {"Arial", 400, 0, DMTT_SUBDEV, "Univers       Md", 0.0f},
      {"Arial", 700, 0, DMTT_SUBDEV, "Univers       Bd", 0.0f},
      {"Arial", 700, 1, DMTT_SUBDEV, "Univers     BdIt", 0.0f},
      {"Times New Roman", 700, 0, DMTT_SUBDEV, "CG Times      Bd", 0.0f},
      {"Courier New", 700, 1, DMTT_SUBDEV, "Courier     BdIt", 0.0f},
      {"Univers", 700, 0, DMTT_DOWNLOAD, "Univers       Md", 0.015f},
  };
  const bool render = std::filesystem::exists(RenderTool());
  for (Case& c : cases) {
    SCOPED_TRACE(std::string(c.face) + " " + std::to_string(c.weight) + (c.italic ? " italic" : ""));
    Bytes dm = JobDevmode({{"paper", std::string("A4")},
                           {"watermark_name", std::string("Draft")},
                           {"watermark_text", std::string("DRAFT")},
                           {"watermark_font", std::string(c.face)},
                           {"watermark_weight", c.weight},
                           {"watermark_italic", c.italic},
                           {"watermark_color", 0x0000FFL},
                           {"watermark_size", -96L},
                           {"watermark_angle", 0L},
                           {"watermark_frame", 0L},
                           {"watermark_position", 0x0202L},
                           {"watermark_repeat", 0L},
                           // The font options' substitution: the machine
                           // has none of these faces, so the closest
                           // resident font stands in for what GDI gave.
                           {"truetype_font", 0L}});
    ASSERT_FALSE(dm.empty());
    reinterpret_cast<DEVMODEW*>(dm.data())->dmTTOption = c.truetype;
    ASSERT_TRUE(MakeDc(dm));
    const int job = PrintPages(1, u"Weights", true);
    ASSERT_GT(job, 0) << GetLastError();
    DeleteDC(dc_);
    dc_ = nullptr;
    const auto decoded = vtest::xl::DecodeJob(Spooled(job));
    ASSERT_TRUE(decoded.ok) << decoded.error;
    // The run's font and bold value: the last of each before its Text.
    std::string font;
    double bold = -1;
    for (const auto& op : decoded.job.ops) {
      if (op.op() == vorlgfx::XLOperator::SetFont) font = op.get(vorlgfx::XLAttribute::FontName)->text();
      if (op.op() == vorlgfx::XLOperator::SetCharBoldValue)
        bold = op.get(vorlgfx::XLAttribute::CharBoldValue)->num();
      if (op.op() == vorlgfx::XLOperator::Text) break;
    }
    EXPECT_EQ(font, c.font);
    EXPECT_FLOAT_EQ(static_cast<float>(bold), c.bold);
    if (!render) continue;
    std::filesystem::path out;
    ASSERT_EQ(Render(job, 75, 1, out), "");
    vplat::DibPicture page;
    ASSERT_TRUE(vplat::read_png(out / "page-1.png", page));
    c.ink = CountColour(page, 255, 0, 0).total;
    std::string name = std::string("vorlui_watermark_weight_") + c.face + "_" + std::to_string(c.weight) +
                       (c.italic ? "_italic" : "") + ".png";
    std::replace(name.begin(), name.end(), ' ', '_');
    std::filesystem::copy_file(out / "page-1.png", ::testing::TempDir() + name,
                               std::filesystem::copy_options::overwrite_existing);
  }
  if (!render) GTEST_SKIP() << "render-pclxl not found at " << RenderTool();
  // The same text in the same size: the bold faces put far more ink on the
  // page than the regular one.
  const int regular = cases[0].ink;
  ASSERT_GT(regular, 1000);
  EXPECT_GT(cases[1].ink, regular * 13 / 10) << cases[1].ink << " against " << regular;
  EXPECT_GT(cases[5].ink, regular * 12 / 10) << cases[5].ink << " against " << regular;
}

TEST_F(VorlgfxPrintTest, AStoredJobsStreamCarriesTheEncodedPasswordAndNoTraceHoldsThePlainOne) {
  // "7391" XOR 01 02 03 04 is "61:5", in Base64 "NjE6NQ==".
  MakeStoredJobDc("7391");
  const int job = PrintPages(1, u"Payroll");
  ASSERT_GT(job, 0) << GetLastError();
  DeleteDC(dc_);
  dc_ = nullptr;
  const Bytes stream = Spooled(job);
  const auto decoded = vtest::xl::DecodeJob(stream);
  ASSERT_TRUE(decoded.ok) << decoded.error;
  std::vector<std::string> lines;
  for (const auto& l : decoded.job.header) lines.push_back(l.text);
  EXPECT_NE(std::find(lines.begin(), lines.end(), "@PJL SET JOBATTR=\"@PWEN=NjE6NQ==\""), lines.end());
  EXPECT_EQ(std::string(stream.begin(), stream.end()).find("7391"), std::string::npos);
  for (const char16_t* log : {u"c:\\DEBUG_LOG\\WIN2000\\DDI_PRNUI_TRACE_LOG.txt",
                              u"c:\\DEBUG_LOG\\WIN2000\\DDI_UM_TRACE_LOG.txt"}) {
    const std::string trace = ReadMachineFile(log);
    EXPECT_FALSE(trace.empty()) << vplat::to_utf8(log);
    EXPECT_EQ(trace.find("7391"), std::string::npos) << vplat::to_utf8(log);
  }
}

// A page with a bar along the top of its printable area, three quarters of
// its width: wider than tall on an upright page, down the sheet once turned.
void PrintBarPage(HDC dc) {
  ASSERT_GT(StartPage(dc), 0);
  SelectObject(dc, GetStockObject(BLACK_BRUSH));
  ASSERT_TRUE(Rectangle(dc, 0, 0, GetDeviceCaps(dc, HORZRES) * 3 / 4, 240));
  ASSERT_GT(EndPage(dc), 0);
}

// The PJL lines of a job's header, less the date and time it was made at.
std::vector<std::string> HeaderLines(const vtest::xl::Job& job) {
  std::vector<std::string> lines;
  for (const auto& l : job.header)
    if (!l.text.starts_with("@PJL COMMENT DATE=") && !l.text.starts_with("@PJL COMMENT TIME="))
      lines.push_back(l.text);
  return lines;
}

// An application's DEVMODE that holds a secure job, printed through GDI
// while the printer keeps no user and PIN for its user: the document does
// not start, and the driver says what is missing; the printer would hold a
// job for anyone to release. Once the user's store holds them, as the job
// mode's dialog keeps them, the same DEVMODE prints a job the printer holds
// for that user, the PIN only in its encoding, and the job renders.
TEST_F(VorlgfxPrintTest, AnApplicationsSecureJobStartsOnlyWithItsUserAndPin) {
  UseKnownScramblerKey();
  Bytes dm = JobDevmode({{"paper", std::string("A4")}});
  std::string error;
  bool machine_failed = false;
  // Written as an application writes the driver's settings itself.
  ASSERT_TRUE(runner::set_driver_settings(package_, {{"job_mode", 1L}}, dm, error, machine_failed)) << error;
  vplat::clear_message_boxes();
  ASSERT_TRUE(MakeDc(dm));
  DOCINFOW di{sizeof(DOCINFOW), u"Payroll", nullptr, nullptr, 0};
  {
    // The box as the user sees it, kept to be looked at; it takes its own
    // answer.
    const vplat::ui::ScopedModalScript save_box([](HWND box) {
      if (vplat::ui::dialog_template_id(box) != 0) return false;
      std::filesystem::create_directories(VORLUI_TEST_PICTURES);
      std::string error;
      EXPECT_TRUE(vplat::ui::save_png(box, std::filesystem::path(VORLUI_TEST_PICTURES) / "secure_job_refused.png", &error))
          << error;
      return false;
    });
    EXPECT_LE(StartDocW(dc_, &di), 0);
  }
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_DATA));
  const auto boxes = vplat::message_boxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, u"Job Type cannot be set to Secure Print while these settings stay as they are:\n"
                           u"User ID: (no name)\nPIN: (no name)");
  DeleteDC(dc_);
  dc_ = nullptr;

  // The user's store gets them as the runner gives them ("7391" XOR 01 02
  // 03 04, in Base64 "NjE6NQ==").
  const std::filesystem::path pin = machine_.root() / "pin";
  std::ofstream(pin) << "7391\n";
  ASSERT_TRUE(JobDevmode({{"secure_user", std::string("ann")}, {"secure_pin", "@" + pin.string()}}).size());
  ASSERT_TRUE(MakeDc(dm));
  const int job = PrintPages(1, u"Payroll", true);
  ASSERT_GT(job, 0) << GetLastError();
  DeleteDC(dc_);
  dc_ = nullptr;
  const Bytes stream = Spooled(job);
  const auto decoded = vtest::xl::DecodeJob(stream);
  ASSERT_TRUE(decoded.ok) << decoded.error;
  const std::vector<std::string> lines = HeaderLines(decoded.job);
  for (const char* line : {"@PJL SET JOBATTR=\"@USID=ann\"", "@PJL SET JOBATTR=\"@PWEN=NjE6NQ==\"", "@PJL SET HOLD=ON"})
    EXPECT_NE(std::find(lines.begin(), lines.end(), line), lines.end()) << line;
  EXPECT_EQ(std::string(stream.begin(), stream.end()).find("7391"), std::string::npos);
  if (!std::filesystem::exists(RenderTool())) GTEST_SKIP() << "render-pclxl not found at " << RenderTool();
  std::filesystem::path out;
  EXPECT_EQ(Render(job, 50, 1, out), "");
}

// An application that resets its DC to a secure job's DEVMODE before its
// first page, with no user and PIN kept for it: the page fails, saying why
// (the data is invalid), and nothing held goes out; the same reset to the
// DEVMODE it began with prints.
TEST_F(VorlgfxPrintTest, AResetToAHeldJobWithoutItsEntriesFailsThePageInsteadOfHoldingItOpen) {
  const Bytes begun = JobDevmode({{"paper", std::string("A4")}});
  Bytes secure = begun;
  std::string error;
  bool machine_failed = false;
  ASSERT_TRUE(runner::set_driver_settings(package_, {{"job_mode", 1L}}, secure, error, machine_failed)) << error;
  for (const bool held : {false, true}) {
    SCOPED_TRACE(held ? "reset to the secure job" : "reset to the DEVMODE it began with");
    ASSERT_TRUE(MakeDc(begun));
    DOCINFOW di{sizeof(DOCINFOW), u"Reset", nullptr, nullptr, 0};
    const int job = StartDocW(dc_, &di);
    ASSERT_GT(job, 0) << GetLastError();
    ASSERT_TRUE(ResetDCW(dc_, reinterpret_cast<const DEVMODEW*>((held ? secure : begun).data())));
    SetLastError(ERROR_SUCCESS);
    const bool page = StartPage(dc_) > 0 && Rectangle(dc_, 0, 0, 20, 20) && EndPage(dc_) > 0;
    const DWORD cause = GetLastError();
    (void)EndDoc(dc_);
    DeleteDC(dc_);
    dc_ = nullptr;
    const Bytes stream = Spooled(job);
    EXPECT_EQ(page, !held);
    if (held) EXPECT_EQ(cause, static_cast<DWORD>(ERROR_INVALID_DATA));
    EXPECT_EQ(std::string(stream.begin(), stream.end()).find("HOLD"), std::string::npos);
    EXPECT_EQ(stream.empty(), held);
  }
}

// The box of a page's dark pixels: wider than tall for a bar drawn along
// the top of an upright page, taller than wide once its page lies turned.
struct DarkBox {
  int left = 0, top = 0, right = -1, bottom = -1;
};
DarkBox FindDarkBox(const vplat::DibPicture& page) {
  DarkBox box{page.width(), page.height(), -1, -1};
  for (int y = 0; y < page.height(); ++y)
    for (int x = 0; x < page.width(); ++x) {
      const std::uint8_t* p = page.bits.data() + (static_cast<std::size_t>(y) * page.width() + x) * 4;
      if (p[0] + p[1] + p[2] >= 3 * 100) continue;
      box.left = std::min(box.left, x);
      box.top = std::min(box.top, y);
      box.right = std::max(box.right, x);
      box.bottom = std::max(box.bottom, y);
    }
  return box;
}

// An application changes the paper and the orientation between the pages of
// its document with ResetDCW and the DEVMODE it began with, changed: each
// page after a reset is set up on the paper and in the orientation asked
// for, from the device the application draws on to the printed sheet, while
// the job keeps the copies, the collation and the PJL header it began with
// (the DEVMODEs of the resets ask for one copy, not collated).
TEST_F(VorlgfxPrintTest, AResetBetweenPagesSetsTheNextPageUpOnThePaperAskedForAndTheJobStaysAsItBegan) {
  struct Page {
    const char* paper;
    short paper_size, orientation;
    int physical_width, physical_height;  // device pixels at 600 dpi
    std::int64_t media;                    // the PCL XL media size
    double width_mm, height_mm;            // the sheet, upright
  };
  const Page pages[] = {
      {"A4", DMPAPER_A4, DMORIENT_PORTRAIT, 4961, 7016, 2, 210, 297},
      {"A5", DMPAPER_A5, DMORIENT_LANDSCAPE, 4961, 3496, 16, 148, 210},
      {"A4", DMPAPER_A4, DMORIENT_LANDSCAPE, 7016, 4961, 2, 210, 297},
      {"Letter", DMPAPER_LETTER, DMORIENT_PORTRAIT, 5100, 6600, 0, 215.9, 279.4},
  };
  const Bytes begun =
      JobDevmode({{"paper", std::string("A4")}, {"orientation", std::string("portrait")}, {"copies", 2L},
                  {"collate", true}});
  ASSERT_FALSE(begun.empty());
  // The header the job has when nothing is reset.
  ASSERT_TRUE(MakeDc(begun));
  const int plain = PrintPages(1, u"Resets");
  ASSERT_GT(plain, 0) << GetLastError();
  DeleteDC(dc_);
  dc_ = nullptr;
  const auto reference = vtest::xl::DecodeJob(Spooled(plain));
  ASSERT_TRUE(reference.ok) << reference.error;

  ASSERT_TRUE(MakeDc(begun));
  DOCINFOW di{sizeof(DOCINFOW), u"Resets", nullptr, nullptr, 0};
  const int job = StartDocW(dc_, &di);
  ASSERT_GT(job, 0) << GetLastError();
  for (const Page& page : pages) {
    SCOPED_TRACE(std::string(page.paper) + (page.orientation == DMORIENT_LANDSCAPE ? " landscape" : " portrait"));
    if (&page != pages) {
      Bytes asked = begun;
      auto* dm = reinterpret_cast<DEVMODEW*>(asked.data());
      dm->dmFields |= DM_PAPERSIZE | DM_ORIENTATION | DM_COPIES | DM_COLLATE;
      dm->dmPaperSize = page.paper_size;
      dm->dmOrientation = page.orientation;
      dm->dmCopies = 1;
      dm->dmCollate = DMCOLLATE_FALSE;
      ASSERT_EQ(ResetDCW(dc_, dm), dc_) << GetLastError();
    }
    // The device the application draws on is the paper asked for.
    EXPECT_EQ(GetDeviceCaps(dc_, PHYSICALWIDTH), page.physical_width);
    EXPECT_EQ(GetDeviceCaps(dc_, PHYSICALHEIGHT), page.physical_height);
    ASSERT_NO_FATAL_FAILURE(PrintBarPage(dc_));
  }
  ASSERT_GT(EndDoc(dc_), 0);
  DeleteDC(dc_);
  dc_ = nullptr;

  const auto decoded = vtest::xl::DecodeJob(Spooled(job));
  ASSERT_TRUE(decoded.ok) << decoded.error;
  EXPECT_EQ(HeaderLines(decoded.job), HeaderLines(reference.job));
  // Each sheet's paper, and the turn of its page (landscape pages a
  // quarter), for both copies in order.
  struct Side {
    std::int64_t media = -1, angle = -1;
    bool operator==(const Side&) const = default;
  };
  std::vector<Side> sides, expected;
  for (const auto& op : decoded.job.ops) {
    if (op.op() == vorlgfx::XLOperator::BeginPage) sides.push_back({op.get(vorlgfx::XLAttribute::MediaSize)->i(), -1});
    if (op.op() == vorlgfx::XLOperator::SetPageRotation && !sides.empty() && sides.back().angle < 0)
      sides.back().angle = op.get(vorlgfx::XLAttribute::PageAngle)->i();
  }
  for (int copy = 0; copy < 2; ++copy)
    for (const Page& page : pages) expected.push_back({page.media, page.orientation == DMORIENT_LANDSCAPE ? 90 : 0});
  ASSERT_EQ(sides, expected);

  if (!std::filesystem::exists(RenderTool())) GTEST_SKIP() << "render-pclxl not found at " << RenderTool();
  constexpr int kDpi = 30;
  std::filesystem::path out;
  ASSERT_EQ(Render(job, kDpi, static_cast<int>(expected.size()), out), "");
  for (std::size_t n = 0; n < expected.size(); ++n) {
    const Page& page = pages[n % std::size(pages)];
    SCOPED_TRACE("sheet " + std::to_string(n + 1));
    const std::string file = "page-" + std::to_string(n + 1) + ".png";
    vplat::DibPicture sheet;
    ASSERT_TRUE(vplat::read_png(out / file, sheet));
    std::filesystem::copy_file(out / file, ::testing::TempDir() + "vorlui_reset_sheet_" + file,
                               std::filesystem::copy_options::overwrite_existing);
    EXPECT_NEAR(sheet.width(), page.width_mm / 25.4 * kDpi, 1.5);
    EXPECT_NEAR(sheet.height(), page.height_mm / 25.4 * kDpi, 1.5);
    // The bar runs along the page's top: across an upright page, down the
    // sheet of a page turned to landscape.
    const DarkBox bar = FindDarkBox(sheet);
    ASSERT_GE(bar.right, bar.left);
    const int across = bar.right - bar.left, down = bar.bottom - bar.top;
    if (page.orientation == DMORIENT_LANDSCAPE) EXPECT_GT(down, 4 * across);
    else EXPECT_GT(across, 4 * down);
  }
}

// Two pages a sheet, the paper reset to A5 landscape: the sheet open at the
// reset keeps its A4 and its cells, the next sheet is A5, its two landscape
// pages one above the other, as a job begun on A5 landscape lays them out.
TEST_F(VorlgfxPrintTest, AResetBetweenNupSheetsPrintsTheNextSheetOnThePaperAskedFor) {
  const Bytes begun = JobDevmode({{"paper", std::string("A4")}, {"pages_per_sheet", 2L}});
  ASSERT_FALSE(begun.empty());
  struct Case {
    int reset_before;  // the page the reset comes before
    int pages;
    std::vector<std::int64_t> angles;  // of the pages as they are placed
  };
  // Portrait pages side by side on the A4 sheet turn a quarter; landscape
  // pages one above the other on the A5 sheet do not.
  const Case cases[] = {
      {2, 4, {90, 90, 0, 0}},
      // The landscape page in the A4 sheet's cell turns a quarter more.
      {1, 3, {90, 180, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("reset before page " + std::to_string(c.reset_before + 1));
    ASSERT_TRUE(MakeDc(begun));
    DOCINFOW di{sizeof(DOCINFOW), u"N-up resets", nullptr, nullptr, 0};
    const int job = StartDocW(dc_, &di);
    ASSERT_GT(job, 0) << GetLastError();
    for (int n = 0; n < c.pages; ++n) {
      if (n == c.reset_before) {
        Bytes asked = begun;
        auto* dm = reinterpret_cast<DEVMODEW*>(asked.data());
        dm->dmFields |= DM_PAPERSIZE | DM_ORIENTATION;
        dm->dmPaperSize = DMPAPER_A5;
        dm->dmOrientation = DMORIENT_LANDSCAPE;
        ASSERT_EQ(ResetDCW(dc_, dm), dc_) << GetLastError();
      }
      ASSERT_NO_FATAL_FAILURE(PrintBarPage(dc_));
    }
    ASSERT_GT(EndDoc(dc_), 0);
    DeleteDC(dc_);
    dc_ = nullptr;

    const auto decoded = vtest::xl::DecodeJob(Spooled(job));
    ASSERT_TRUE(decoded.ok) << decoded.error;
    std::vector<std::int64_t> media, angles;
    for (const auto& op : decoded.job.ops) {
      if (op.op() == vorlgfx::XLOperator::BeginPage) media.push_back(op.get(vorlgfx::XLAttribute::MediaSize)->i());
      if (op.op() == vorlgfx::XLOperator::SetPageRotation)
        angles.push_back(op.get(vorlgfx::XLAttribute::PageAngle)->i());
    }
    EXPECT_EQ(media, (std::vector<std::int64_t>{2, 16}));  // A4, then A5
    EXPECT_EQ(angles, c.angles);
    if (c.reset_before != 2) continue;

    // One rendering shows the sheet after the reset.
    if (!std::filesystem::exists(RenderTool())) GTEST_SKIP() << "render-pclxl not found at " << RenderTool();
    constexpr int kDpi = 30;
    std::filesystem::path out;
    ASSERT_EQ(Render(job, kDpi, 2, out), "");
    vplat::DibPicture sheet;
    ASSERT_TRUE(vplat::read_png(out / "page-2.png", sheet));
    std::filesystem::copy_file(out / "page-2.png", ::testing::TempDir() + "vorlui_reset_nup_sheet_2.png",
                               std::filesystem::copy_options::overwrite_existing);
    EXPECT_NEAR(sheet.width(), 148 / 25.4 * kDpi, 1.5);
    EXPECT_NEAR(sheet.height(), 210 / 25.4 * kDpi, 1.5);
  }
}

// The package with the switch that sends each booklet set as a job of its
// own.
class VorlgfxBookletTest : public VorlgfxPrintTest {
 protected:
  void AdjustPackage(runner::Package& p) override { p.settings["booklet_subset_jobs"] = 0x01F0; }
};

// The user interface builds the job's PJL header, with a place left for the
// booklet set's number; vorlgfx takes the table and writes the number into
// that place when the set goes out.
TEST_F(VorlgfxBookletTest, ABookletSetsHeaderFromTheUserInterfaceCarriesItsSideCount) {
  ASSERT_TRUE(MakeDc(JobDevmode({{"paper", std::string("A4")},
                                 {"job_headers_from_ui", 1L},
                                 {"page_layout", 2L},
                                 {"booklet_mode", 1L},
                                 {"booklet_subset_jobs", 1L}})));
  const int job = PrintPages(5, u"Booklet sets", true);
  ASSERT_GT(job, 0) << GetLastError();
  const auto tables = CallsOf(Calls(), 0x5025);
  ASSERT_EQ(tables.size(), 1u);
  EXPECT_EQ(tables[0].answer, 1);
  const auto decoded = vtest::xl::DecodeJob(Spooled(job));
  ASSERT_TRUE(decoded.ok) << decoded.error;
  // Five pages on two sheets, both sides: four sides in the set.
  std::vector<std::string> set_lines;
  for (const auto& l : decoded.job.header)
    if (l.text.find("@BKTP=") != std::string::npos) set_lines.push_back(l.text);
  ASSERT_EQ(set_lines.size(), 1u);
  EXPECT_EQ(set_lines[0].substr(0, 26), "@PJL SET JOBATTR=\"@BKTP=4\"");
  EXPECT_EQ(set_lines[0].find_first_not_of(' ', 26), std::string::npos);

  if (!std::filesystem::exists(RenderTool())) GTEST_SKIP() << "render-pclxl not found at " << RenderTool();
  std::filesystem::path out;
  ASSERT_EQ(Render(job, 50, 4, out), "");
  for (int n = 1; n <= 4; ++n) {
    const std::string page = "page-" + std::to_string(n) + ".png";
    std::filesystem::copy_file(out / page, ::testing::TempDir() + "vorlui_booklet_set_" + page,
                               std::filesystem::copy_options::overwrite_existing);
  }
}

}  // namespace
}  // namespace vorlui_test

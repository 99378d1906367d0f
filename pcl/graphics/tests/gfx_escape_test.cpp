// The escape receiver on a printer DC: payloads that are truncated, too long
// or lie about their lengths are refused; the hand-over lock, the header
// table, the standard escapes and the page frame answer as the user
// interface expects.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "gfx_fixture.h"
#include "vplat/bytes.h"

namespace vorlgfx::testing {
namespace {

using Code = PrivateEscapeCode;
using vorl::DDMID;
using namespace std::string_view_literals;

constexpr int kFailed = -1;
constexpr std::string_view kPlainHeader = "\x1B%-12345X@PJL JOB MODE=PRINTER\n@PJL SET QTY=1\n@PJL ENTER LANGUAGE=PCLXL\n";

// A header table: `count` entries of `stride` bytes holding `header`, the
// head's offsets as given (0: the true ones).
struct Table {
  std::uint32_t count = 1;
  std::uint32_t stride = 256;
  std::uint32_t first = 0;
  std::uint32_t offsets = 0;
  std::uint32_t length = 0;  // 0: the header's own length
  std::uint32_t placeholder = 0;
  std::string_view header = kPlainHeader;
  std::size_t cut = 0;  // bytes cut from the end
};

std::vector<std::uint8_t> Build(const Table& t) {
  vbytes::ByteWriter w;
  w.u32(t.count).u32(t.stride).u32(t.first ? t.first : 16).u32(t.offsets ? t.offsets : 16 + t.stride * t.count);
  for (std::uint32_t i = 0; i < t.count; ++i) {
    std::vector<std::uint8_t> entry(t.stride, 0);
    vbytes::ByteWriter e(entry);
    e.u32(t.length ? t.length : static_cast<std::uint32_t>(t.header.size()));
    e.text(t.header.substr(0, std::min<std::size_t>(t.header.size(), t.stride - 4)));
    w.bytes(entry);
  }
  for (std::uint32_t i = 0; i < t.count; ++i) w.u32(t.placeholder);
  std::vector<std::uint8_t> out = w.take();
  out.resize(out.size() - std::min(t.cut, out.size()));
  return out;
}

class EscapeTest : public GfxDcTest {
 protected:
  // An escape with an input buffer of exactly `in` and an output buffer of
  // exactly `out_bytes`, both on the heap, so that a read or write beyond
  // either is a fault the sanitizer build reports.
  int Send(Code code, const std::vector<std::uint8_t>& in, std::size_t out_bytes = 0) {
    std::unique_ptr<std::uint8_t[]> in_copy(in.empty() ? nullptr : new std::uint8_t[in.size()]);
    if (!in.empty()) std::memcpy(in_copy.get(), in.data(), in.size());
    out_ = std::vector<std::uint8_t>(out_bytes);
    std::unique_ptr<std::uint8_t[]> out_copy(out_bytes ? new std::uint8_t[out_bytes]() : nullptr);
    const int r = ExtEscape(dc_, static_cast<int>(to_u32(code)), static_cast<int>(in.size()),
                            reinterpret_cast<LPCSTR>(in_copy.get()), static_cast<int>(out_bytes),
                            reinterpret_cast<LPSTR>(out_copy.get()));
    if (out_bytes) std::memcpy(out_.data(), out_copy.get(), out_bytes);
    return r;
  }

  std::vector<std::uint8_t> Settings() {
    std::vector<std::uint8_t> block(vorl::kSettingsBlockSize);
    EXPECT_EQ(Escape(Code::ReadSettings, nullptr, 0, block.data(), block.size()), 1);
    return block;
  }

  std::vector<std::uint8_t> out_;
};

TEST_F(EscapeTest, PayloadsOfTheWrongSizeAreRefused) {
  ASSERT_GT(Start(), 0);
  const std::vector<std::uint8_t> before = Settings();
  struct Case {
    const char* name;
    Code code;
    std::size_t in;
    std::size_t out;
    int answer;
  };
  const Case cases[] = {
      {"settings read into a buffer one byte short", Code::ReadSettings, 0, 5367, kFailed},
      {"settings read into a buffer one byte long", Code::ReadSettings, 0, 5369, kFailed},
      {"settings block one byte short", Code::WriteSettings, 5367, 0, kFailed},
      {"settings block one byte long", Code::WriteSettings, 5369, 0, kFailed},
      {"printer record one byte short", Code::WritePrinterRecord, 4471, 0, kFailed},
      {"annotation block one byte short", Code::WriteAnnotations, 767, 0, kFailed},
      {"annotations read into 767 bytes", Code::ReadAnnotations, 0, 767, kFailed},
      {"page frame into 43 bytes", Code::PageFrame, 4, 43, kFailed},
      {"page set-up of 9 bytes", Code::PageSetup, 9, 0, kFailed},
      {"page set-up of 11 bytes", Code::PageSetup, 11, 0, kFailed},
      {"job-mode state of 11 bytes", Code::WriteJobMode, 11, 0, kFailed},
      {"job-mode state read into 11 bytes", Code::ReadJobMode, 0, 11, kFailed},
      {"warning answer of 3 bytes", Code::CopyFileWarned, 3, 0, kFailed},
      {"copy-file question into 5 bytes", Code::CopyFileQuestion, 0, 5, kFailed},
      {"transfer lock of one byte", Code::TransferLock, 1, 0, kFailed},
      {"private block one byte short", Code::PrivateBlock, 2111, 0, kFailed},
      {"private words of 7 bytes", Code::PrivateWords, 7, 0, kFailed},
      {"data query of 3 bytes", Code::ApplicationDataQuery, 3, 4, kFailed},
      {"application data beyond the bound", Code::ApplicationData, (1u << 20) + 1, 0, kFailed},
      {"fax flag into 3 bytes", Code::FaxModel, 0, 3, 0},
      {"header table head of 15 bytes", Code::PjlHeaderTable, 15, 0, kFailed},
      {"document name without bytes", Code::DocumentName, 0, 0, kFailed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Send(c.code, std::vector<std::uint8_t>(c.in, 0x5A), c.out), c.answer);
  }
  EXPECT_EQ(Settings(), before);  // nothing refused reached the settings
}

TEST_F(EscapeTest, HeaderTablesWhoseLengthsOrOffsetsLieAreRefused) {
  ASSERT_GT(Start(), 0);
  struct Case {
    const char* name;
    Table table;
    std::uint32_t head_count = 0;  // when not 0, the count the head claims
  };
  const Case cases[] = {
      {"offsets cut off", {.cut = 4}},
      {"the entry cut short", {.cut = 100}},
      {"a header longer than its entry", {.length = 253}},
      {"a header length of 4 GiB", {.length = 0xFFFFFFFF}},
      {"first entry not behind the head", {.first = 20}},
      {"placeholder table elsewhere", {.offsets = 100}},
      {"a count whose entries wrap 32 bits", {.stride = 16, .header = "\x1B%-12345X\n"}, 0x10000001},
      {"no entries", {.count = 0}},
      {"an entry too small for its length", {.stride = 3}},
      {"an entry beyond the largest header", {.stride = 0x100000}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::uint8_t> payload = Build(c.table);
    if (c.head_count) vbytes::store_u32(payload.data(), c.head_count);
    SetLastError(ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(Send(Code::PjlHeaderTable, payload), kFailed);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_DATA));
  }
  // The plain table is taken.
  EXPECT_EQ(Send(Code::PjlHeaderTable, Build(Table{})), 1);
}

// Whatever lines a model's item table gives the header, it is taken as the
// builder wrote it: job attributes outside JOBATTR mode are lines of their
// own, an N-up attribute without text leaves an empty line, fax lines end in
// CR LF, and a model may hold any PJL command.
TEST_F(EscapeTest, EveryHeaderTheBuilderWritesIsTaken) {
  ASSERT_GT(Start(), 0);
  const std::string uel = "\x1B%-12345X";
  const std::string comments =
      "@PJL COMMENT DATE=05/14/2027\n@PJL COMMENT TIME=09:30:00\n@PJL COMMENT DNAME=Quarterly figures\n";
  const std::string enter = "@PJL ENTER LANGUAGE=PCLXL\n";
  struct Case {
    const char* name;
    std::string lines;  // between the comments and the language switch
  };
  const Case cases[] = {
      {"job attributes outside JOBATTR mode",
       "@PJL JOB MODE=PRINTER\n@PJL SET QTY=1\n@NUPC=0\n@HOAD=127.0.0.1\n@JOOW=3,1,11:ann\\LAB-7\n"},
      {"an N-up attribute without text", "@PJL JOB MODE=PRINTER\n\n@JOOW=3,1,11:ann\\LAB-7\n"},
      {"the booklet set written outside JOBATTR mode", "@BKTP=4\n"},
      {"fax lines outside JOBATTR mode", "@PJL JOB MODE=FAX\n@FAEN='111'\r\n@FAEN='222'\r\n"},
      {"fax lines in JOBATTR mode", "@PJL JOB MODE=FAX\n@PJL SET JOBATTR=\"@FAEN='111'\"\r\n"},
      {"a ready message of the model's", "@PJL RDYMSG DISPLAY=\"Printing\"\n@PJL SET QTY=1\n"},
      {"a default of the printer", "@PJL DEFAULT COPIES=2\n"},
      {"UTF-8 texts",
       "@PJL JOB MODE=PRINTER\n@PJL SET STRINGCODESET=UTF8\n@PJL SET JOBATTR=\"@JOBN=Gr\xC3\xBC\xC3\x9F\x65\"\n"},
      {"a value with a tab", "@PJL SET JOBATTR=\"@JOBN=a\tb\"\n"},
      {"no lines of the model", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string header = uel + comments + c.lines + enter;
    EXPECT_EQ(Send(Code::PjlHeaderTable, Build(Table{.stride = 512, .header = header})), 1);
  }
  // The language switch as PJL reads it: any case, blanks around its words,
  // CR LF.
  for (const char* language_switch : {"@PJL ENTER LANGUAGE = PCLXL\n", "@PJL  enter\tlanguage=pclxl \r\n"}) {
    SCOPED_TRACE(language_switch);
    const std::string header = uel + comments + language_switch;
    EXPECT_EQ(Send(Code::PjlHeaderTable, Build(Table{.header = header})), 1);
  }
}

// What keeps a header a job header in the stream stays checked: the
// Universal Exit Language first, the one switch into PCL XL last, no
// control character that could end it early. A refused header leaves the
// table kept before, and an error that says what was wrong.
TEST_F(EscapeTest, AHeaderThatLeavesItsFrameIsRefusedAsAnInvalidPrinterCommand) {
  ASSERT_GT(Start(), 0);
  ASSERT_EQ(Send(Code::PjlHeaderTable, Build(Table{})), 1);
  struct Case {
    const char* name;
    std::string_view header;
  };
  const Case cases[] = {
      {"no universal exit first", "@PJL SET QTY=1\n@PJL ENTER LANGUAGE=PCLXL\n"},
      {"no language switch at the end", "\x1B%-12345X@PJL SET QTY=1\n"},
      {"a line after the language switch", "\x1B%-12345X@PJL ENTER LANGUAGE=PCLXL\n@PJL SET QTY=1\n"},
      {"a switch into another language", "\x1B%-12345X@PJL SET QTY=1\n@PJL ENTER LANGUAGE=POSTSCRIPT\n"},
      {"two language switches",
       "\x1B%-12345X@PJL ENTER LANGUAGE=PCLXL\n@PJL ENTER LANGUAGE=PCLXL\n"},
      {"a switch with more after the language", "\x1B%-12345X@PJL ENTER LANGUAGE=PCLXL;PCL\n"},
      {"the language switch without its line end", "\x1B%-12345X@PJL SET QTY=1\n@PJL ENTER LANGUAGE=PCLXL"},
      {"a second universal exit in a line",
       "\x1B%-12345X@PJL SET QTY=1 \x1B%-12345X@PJL RESET\n@PJL ENTER LANGUAGE=PCLXL\n"},
      {"a form feed in a line", "\x1B%-12345X@PJL SET QTY=1\f\n@PJL ENTER LANGUAGE=PCLXL\n"},
      {"a NUL in a line", "\x1B%-12345X@PJL SET\0QTY=1\n@PJL ENTER LANGUAGE=PCLXL\n"sv},
      {"a CR inside a line", "\x1B%-12345X@PJL SET QTY=1\r@PJL RESET\n@PJL ENTER LANGUAGE=PCLXL\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetLastError(ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(Send(Code::PjlHeaderTable, Build(Table{.header = c.header})), kFailed);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PRINTER_COMMAND));
  }
  // The job starts with the header kept first.
  ASSERT_TRUE(Page());
  const vtest::Bytes stream = Finish();
  ASSERT_GE(stream.size(), kPlainHeader.size());
  EXPECT_EQ(std::string(stream.begin(), stream.begin() + static_cast<long>(kPlainHeader.size())), kPlainHeader);
}

// The place a header leaves for a booklet set's number is a line of spaces
// at the offset the table gives for it, as wide as the sample model's job
// attribute form of the number needs (38).
TEST_F(EscapeTest, AHeaderTableMayLeaveAPlaceForTheBookletSetNumber) {
  ASSERT_GT(Start(), 0);
  const std::string head = "\x1B%-12345X@PJL JOB MODE=PRINTER\n";
  const std::string tail = "@PJL ENTER LANGUAGE=PCLXL\n";
  const auto at = static_cast<std::uint32_t>(head.size());
  struct Case {
    const char* name;
    std::string header;
    std::uint32_t placeholder;
    int answer;
  };
  const Case cases[] = {
      {"the place at its offset", head + std::string(38, ' ') + "\n" + tail, at, 1},
      {"spaces where no place is named", head + std::string(38, ' ') + "\n" + tail, 0, kFailed},
      {"a place too narrow for the attribute", head + std::string(20, ' ') + "\n" + tail, at, kFailed},
      {"a place wider than the attribute", head + std::string(39, ' ') + "\n" + tail, at, kFailed},
      {"a command in the place", head + std::string(30, ' ') + "@PJL RESET\n" + tail, at, kFailed},
      {"an offset inside a line", head + std::string(38, ' ') + "\n" + tail, at + 4, kFailed},
      {"an offset on a command", head + std::string(38, ' ') + "\n" + tail, 9, kFailed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Send(Code::PjlHeaderTable, Build(Table{.placeholder = c.placeholder, .header = c.header})), c.answer);
  }
}

TEST_F(EscapeTest, AKeptHeaderTableStartsTheJob) {
  ASSERT_GT(Start(), 0);
  ASSERT_EQ(Send(Code::PjlHeaderTable, Build(Table{})), 1);
  ASSERT_TRUE(Page());
  const vtest::Bytes stream = Finish();
  ASSERT_GE(stream.size(), kPlainHeader.size());
  EXPECT_EQ(std::string(stream.begin(), stream.begin() + static_cast<long>(kPlainHeader.size())), kPlainHeader);
  const auto decoded = vtest::xl::DecodeJob(stream);
  ASSERT_TRUE(decoded.ok) << decoded.error;
}

TEST_F(EscapeTest, TheLockKeepsTheSettingsOfAJobWhoseOutputIsOpen) {
  ASSERT_GT(Start(), 0);
  ASSERT_EQ(StartPage(dc_), 1);
  ASSERT_EQ(EndPage(dc_), 1);  // the output is open now
  const std::vector<std::uint8_t> before = Settings();
  std::vector<std::uint8_t> changed = before;
  changed[100] ^= 0xFF;
  ASSERT_EQ(Send(Code::TransferLock, {0, 0}), 1);
  EXPECT_EQ(Send(Code::WriteSettings, changed), 1);  // answered, not taken
  EXPECT_EQ(Settings(), before);
  ASSERT_EQ(Send(Code::TransferLock, {1, 0}), 1);
  EXPECT_EQ(Send(Code::WriteSettings, changed), 1);
  EXPECT_EQ(Settings(), changed);
  Finish();
}

TEST_F(EscapeTest, StandardEscapesAnswerAsTheApplicationsExpect) {
  ASSERT_TRUE(MakeDc());
  struct Query {
    std::uint16_t code;
    int answer;
  };
  for (const Query& q : {Query{SETCOPYCOUNT, 999}, Query{GETTECHNOLOGY, 4209}, Query{0x5001, 1}, Query{0x5011, 0},
                         Query{0x5100, 1}}) {
    SCOPED_TRACE(q.code);
    EXPECT_EQ(ExtEscape(dc_, QUERYESCSUPPORT, 2, reinterpret_cast<LPCSTR>(&q.code), 0, nullptr), q.answer);
  }
  const std::uint8_t one = 0;
  EXPECT_EQ(ExtEscape(dc_, QUERYESCSUPPORT, 1, reinterpret_cast<LPCSTR>(&one), 0, nullptr), -1);

  // The copy count is bounded by the model's limit (999); 0 becomes 1; an
  // answer buffer too small for it is not written.
  struct Count {
    std::uint32_t asked;
    std::uint32_t kept;
  };
  for (const Count& c : {Count{5, 5}, Count{5000, 999}, Count{0, 1}}) {
    SCOPED_TRACE(c.asked);
    std::vector<std::uint8_t> in(4);
    vbytes::store_u32(in.data(), c.asked);
    ASSERT_EQ(Send(static_cast<Code>(SETCOPYCOUNT), in, 4), 1);
    EXPECT_EQ(vbytes::load_u32(out_.data()), c.kept);
  }
  EXPECT_EQ(Send(static_cast<Code>(SETCOPYCOUNT), std::vector<std::uint8_t>(4, 1), 2), 1);
  EXPECT_EQ(Send(static_cast<Code>(SETCOPYCOUNT), std::vector<std::uint8_t>(3, 1), 4), kFailed);

  EXPECT_EQ(Send(static_cast<Code>(GETTECHNOLOGY), {0}, 4), 0);
  ASSERT_EQ(Send(static_cast<Code>(GETTECHNOLOGY), {0}, 5), 1);
  EXPECT_EQ(std::string(out_.begin(), out_.end()), std::string("PCL6\0", 5));
  EXPECT_EQ(Send(static_cast<Code>(GETTECHNOLOGY), {}, 5), 0);
}

TEST_F(EscapeTest, TextsAreKeptWithinTheirBytesAndTerminated) {
  ASSERT_GT(Start(u"Original"), 0);
  EditSettings([](const SettingsView& s) {
    ASSERT_EQ(s.SetNumber(vorl::annotation_item(0), 1), SettingStatus::Ok);  // the user name
    ASSERT_EQ(s.SetNumber(vorl::annotation_place(0), 3), SettingStatus::Ok);
  });
  // A document name without a terminator, cut by its size: an odd byte is
  // not half a character.
  const std::u16string name = u"Renamed by the application";
  std::vector<std::uint8_t> in(name.size() * 2 + 1, 0);
  for (std::size_t i = 0; i < name.size(); ++i) vbytes::store_u16(&in[2 * i], name[i]);
  in.back() = 'X';
  ASSERT_EQ(Send(Code::DocumentName, in), 1);
  // Annotation texts filling their fields to the last byte.
  ASSERT_EQ(Send(Code::WriteAnnotations, std::vector<std::uint8_t>(kAnnotationBlockBytes, 0x41)), 1);
  ASSERT_TRUE(Page([](HDC dc) { Rectangle(dc, 10, 10, 20, 20); }));
  ASSERT_EQ(Send(Code::ReadAnnotations, {}, kAnnotationBlockBytes), 1);
  const std::uint8_t* user = out_.data() + kAnnotationUser;
  EXPECT_EQ(vbytes::load_u16(user + kAnnotationUserBytes - 4), 0x4141);
  EXPECT_EQ(vbytes::load_u16(user + kAnnotationUserBytes - 2), 0);  // terminated in its field
  const vtest::Bytes stream = Finish();
  const auto decoded = vtest::xl::DecodeJob(stream);
  ASSERT_TRUE(decoded.ok) << decoded.error;
  const auto comments = vtest::xl::Comments(decoded.job.ops);
  ASSERT_FALSE(comments.empty());
  // The reload of the options when the output opened kept the new name.
  EXPECT_NE(comments[0].find("[Renamed by the application][FILE:]"), std::string::npos) << comments[0];
}

// Two pages a side leave each page's paper unchecked: a reset that asks for
// A3 between the pages of an A4 job changes the pages, not the sheet they
// are printed on, and the overlays' sheet area stays the A4 one.
TEST_F(EscapeTest, AResetAfterTheOutputOpenedKeepsTheSheetsPaper) {
  ASSERT_GT(Start(), 0);
  EditSettings([](const SettingsView& s) { ASSERT_EQ(s.SetNumber(DDMID::PagesPerSheet, 2), SettingStatus::Ok); });
  auto sheet_area = [&] {
    EXPECT_EQ(Send(Code::PageFrame, {0, 0, 0, 0}, kPageFrameBytes), 1);
    return std::vector<std::uint8_t>(out_.begin() + kPageFrameAreaB, out_.end());
  };
  ASSERT_EQ(StartPage(dc_), 1);
  Rectangle(dc_, 10, 10, 20, 20);
  const std::vector<std::uint8_t> before = sheet_area();
  ASSERT_EQ(EndPage(dc_), 1);
  DEVMODEW a3{};
  a3.dmSpecVersion = DM_SPECVERSION;
  a3.dmSize = sizeof a3;
  a3.dmFields = DM_PAPERSIZE;
  a3.dmPaperSize = DMPAPER_A3;
  ASSERT_EQ(ResetDCW(dc_, &a3), dc_);
  ASSERT_EQ(StartPage(dc_), 1);
  Rectangle(dc_, 10, 10, 20, 20);
  EXPECT_EQ(sheet_area(), before);
  ASSERT_EQ(EndPage(dc_), 1);
  const auto decoded = vtest::xl::DecodeJob(Finish());
  EXPECT_TRUE(decoded.ok) << decoded.error;
}

TEST_F(EscapeTest, TheTimeOfTheAnnotationsKeepsItsSixCharacters) {
  ASSERT_GT(Start(), 0);
  EditSettings([](const SettingsView& s) {
    ASSERT_EQ(s.SetNumber(vorl::annotation_item(5), 1), SettingStatus::Ok);  // the time
    ASSERT_EQ(s.SetNumber(vorl::annotation_place(5), 3), SettingStatus::Ok);
  });
  struct Case {
    std::u16string sent;
    std::u16string kept;
  };
  const Case cases[] = {
      {u"10:30", u"10:30"},
      {u"10:30P", u"10:30P"},
      {u"10:30PM", u"10:30P"},  // seven fill the field: the first six are kept
  };
  ASSERT_TRUE(Page([](HDC dc) { Rectangle(dc, 10, 10, 20, 20); }));
  for (const Case& c : cases) {
    SCOPED_TRACE(vplat::to_utf8(c.sent));
    std::vector<std::uint8_t> block(kAnnotationBlockBytes, 0);
    for (std::size_t i = 0; i < c.sent.size(); ++i) vbytes::store_u16(&block[kAnnotationTime + 2 * i], c.sent[i]);
    ASSERT_EQ(Send(Code::WriteAnnotations, block), 1);
    ASSERT_EQ(Send(Code::ReadAnnotations, {}, kAnnotationBlockBytes), 1);
    std::u16string answered;
    for (std::size_t at = kAnnotationTime; at < kAnnotationBlockBytes && vbytes::load_u16(&out_[at]) != 0; at += 2)
      answered.push_back(static_cast<char16_t>(vbytes::load_u16(&out_[at])));
    EXPECT_EQ(answered, c.kept);
    EXPECT_EQ(vbytes::load_u16(&out_[kAnnotationBlockBytes - 2]), 0);  // terminated in its field
  }
  Finish();
}

TEST_F(EscapeTest, TheSheetOverlayIsDueAtTheEndOfAnUnfinishedSide) {
  struct Case {
    int pages;
    std::int32_t sheet_due;
  };
  for (const Case& c : {Case{5, 1}, Case{8, 0}}) {
    SCOPED_TRACE(c.pages);
    ASSERT_GT(Start(), 0);
    EditSettings([](const SettingsView& s) {
      ASSERT_EQ(s.SetNumber(DDMID::PagesPerSheet, 4), SettingStatus::Ok);
      ASSERT_EQ(s.SetText(DDMID::WatermarkName, u"Draft"), SettingStatus::Ok);
      ASSERT_EQ(s.SetText(DDMID::WatermarkText, u"DRAFT"), SettingStatus::Ok);
      ASSERT_EQ(s.SetNumber(DDMID::WatermarkRepeat, 1), SettingStatus::Ok);  // the sheet's watermark
    });
    for (int i = 0; i < c.pages; ++i) ASSERT_TRUE(Page([](HDC dc) { Rectangle(dc, 10, 10, 20, 20); }));
    std::vector<std::uint8_t> at_end(4);
    vbytes::store_u32(at_end.data(), 1);
    ASSERT_EQ(Send(Code::PageFrame, at_end, kPageFrameBytes), 1);
    EXPECT_EQ(static_cast<std::int32_t>(vbytes::load_u32(out_.data() + kPageFrameSheetDue)), c.sheet_due);
    EXPECT_EQ(vbytes::load_u32(out_.data() + kPageFramePageDue), 0u);
    Finish();
    DeleteDC(dc_);
    dc_ = nullptr;
  }
}

}  // namespace
}  // namespace vorlgfx::testing

namespace vorlgfx::testing {
namespace {

TEST_F(EscapeTest, AnOverlayRepetitionMovesThePageTransformByItsOffset) {
  ASSERT_GT(Start(), 0);
  ASSERT_EQ(StartPage(dc_), 1);
  Rectangle(dc_, 10, 10, 20, 20);
  std::vector<std::uint8_t> offset(8);
  vbytes::ByteWriter(offset).i32(120).i32(60);
  ASSERT_EQ(Send(Code::OverlayOffset, offset), 1);
  // Offsets far off the page are answered too, within a page's reach.
  vbytes::ByteWriter(offset).i32(0x7FFFFFFF).i32(-0x7FFFFFFF - 1);
  ASSERT_EQ(Send(Code::OverlayOffset, offset), 1);
  ASSERT_EQ(EndPage(dc_), 1);
  const auto decoded = vtest::xl::DecodeJob(Finish());
  ASSERT_TRUE(decoded.ok) << decoded.error;
  std::vector<std::pair<std::int64_t, std::int64_t>> origins;
  for (const auto& op : decoded.job.ops)
    if (op.op() == XLOperator::SetPageOrigin) origins.emplace_back(op.get(XLAttribute::PageOrigin)->i(0), op.get(XLAttribute::PageOrigin)->i(1));
  ASSERT_GE(origins.size(), 2u);
  // The page's own place (the printable offset, 99 pixels), then the same
  // page moved by 120 x 60 pixels as whole tenths of a millimetre (50 and 25).
  EXPECT_EQ(origins[0], (std::pair<std::int64_t, std::int64_t>{99, 99}));
  EXPECT_EQ(origins[1], (std::pair<std::int64_t, std::int64_t>{217, 158}));
}

}  // namespace
}  // namespace vorlgfx::testing

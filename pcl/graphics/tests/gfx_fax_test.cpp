// Direct fax jobs on the fax variant of the sample printer, printed by the
// application-side GDI with the destination list handed over by escape:
// one spool job per recipient (or one for all), each read back with the test
// decoder (header, cover page with its cover file and cover block, the
// document, the job end) and rendered by the real interpreter with the
// cover block taken out, which only the printer reads.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "gfx_fixture.h"
#include "job_pages.h"
#include "pclcommon/fax/fax_send_list.h"
#include "pclcommon/fax/fax_temp_files.h"
#include "vplat/bytes.h"
#include "vplat/machine.h"
#include "vplat/message_box_services.h"
#include "vplat/spooler.h"
#include "stream_read.h"

namespace vorlgfx::testing {
namespace {

using vorl::DDMID;
using vtest::xl::Job;
using vtest::xl::Operation;
using vtest::xl::VendorBlock;
using vtest::xl::XLOperator;

struct Destination {
  std::u16string number;
  std::u16string name;
  std::u16string company;
  std::uint16_t kind = 0;
  std::uint16_t prefix = kFaxPrefixFirst;
  std::u16string secret;  // option block 6
};

void PutText(std::vector<std::uint8_t>& b, std::size_t at, std::u16string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) vbytes::store_u16(&b[at + 2 * i], text[i]);
}

// A destination list as the document sheet lays it out.
std::vector<std::uint8_t> FaxList(const std::vector<Destination>& to, std::u16string_view subject,
                                  std::u16string_view message) {
  std::vector<std::uint8_t> b(kFaxListHeaderBytes + to.size() * kFaxListEntryBytes, 0);
  PutText(b, kFaxTagOffset, kFaxListTag);
  vbytes::store_u16(&b[kFaxCountOffset], static_cast<std::uint16_t>(to.size()));
  PutText(b, kFaxSenderText1Offset, subject);
  PutText(b, kFaxSenderText2Offset, message);
  for (std::size_t i = 0; i < to.size(); ++i) {
    const std::size_t e = kFaxListHeaderBytes + i * kFaxListEntryBytes;
    vbytes::store_u16(&b[e + kFaxEntryKindOffset], to[i].kind);
    PutText(b, e + kFaxEntryNumberOffset, to[i].number);
    vbytes::store_u16(&b[e + kFaxEntryPrefixOffset], to[i].prefix);
    PutText(b, e + kFaxEntryRecipientOffset, to[i].name);
    PutText(b, e + 344, to[i].company);
    PutText(b, e + kFaxEntryBlock6TextOffset, to[i].secret);
  }
  return b;
}

const std::vector<Destination> kTwo = {
    {u"312345678", u"Ines Berger", u"Berger & Sohn", 0, kFaxPrefixFirst, u"PIN4711"},
    {u"698765432", u"Tomas Vidal", u"Vidal Imports", 0, kFaxPrefixFirst, u"PIN0815"},
};

std::string Ascii(std::u16string_view s) { return std::string(s.begin(), s.end()); }

class FaxJobTest : public GfxDcTest {
 protected:
  const char* Package() const override { return VORLGFX_FAX_PACKAGE; }

  struct Fax {
    bool cover = true;
    bool document_name = false;
    bool one_job_for_all = false;
    bool cover_only = false;
    bool reverse_order = false;
    int destinations = 0;  // the count the settings give; 0: the list's
    bool send_list = true;  // the application hands the list over
  };

  // Starts a fax job with these settings and this list.
  void StartFax(const Fax& fax, const std::vector<Destination>& to = kTwo) {
    ASSERT_GT(Start(u"Quarterly figures"), 0);
    EditSettings([&](const SettingsView& s) {
      ASSERT_EQ(s.SetNumber(DDMID::FaxCoverSheet, fax.cover ? 1 : 0), SettingStatus::Ok);
      ASSERT_EQ(s.SetNumber(DDMID::FaxCoverDocumentName, fax.document_name ? 1 : 0), SettingStatus::Ok);
      ASSERT_EQ(s.SetNumber(DDMID::FaxOneHeaderForAll, fax.one_job_for_all ? 1 : 0), SettingStatus::Ok);
      ASSERT_EQ(s.SetNumber(DDMID::FaxCoverOnly, fax.cover_only ? 1 : 0), SettingStatus::Ok);
      ASSERT_EQ(s.SetNumber(DDMID::ReverseOrder, fax.reverse_order ? 1 : 0), SettingStatus::Ok);
      const std::int64_t count = fax.destinations ? fax.destinations : static_cast<std::int64_t>(to.size());
      ASSERT_EQ(s.SetNumber(DDMID::FaxDestinationCount, count), SettingStatus::Ok);
      ASSERT_EQ(s.SetNumber(DDMID::FaxCoverNumberPrefix, 1), SettingStatus::Ok);
      ASSERT_EQ(s.SetNumber(DDMID::FaxCoverRecipientTitle, 1), SettingStatus::Ok);
      ASSERT_EQ(s.SetText(DDMID::FaxPrefix1, u"0"), SettingStatus::Ok);
      ASSERT_EQ(s.SetText(DDMID::FaxCoverPages, u"3"), SettingStatus::Ok);
      ASSERT_EQ(s.SetText(DDMID::FaxCoverBroadcastName, u"All branches"), SettingStatus::Ok);
      ASSERT_EQ(s.SetText(DDMID::FaxSenderName, u"Hako Vimla Sales"), SettingStatus::Ok);
      ASSERT_EQ(s.SetText(DDMID::FaxSenderAddress, u"Harbour Road 12\r\nPort Aven"), SettingStatus::Ok);
      ASSERT_EQ(s.SetText(DDMID::FaxDocumentPath, u"c:\\reports\\Quarterly figures.xls"), SettingStatus::Ok);
    });
    if (!fax.send_list) return;
    const std::vector<std::uint8_t> list = FaxList(to, u"Figures", u"The figures of the quarter.");
    ASSERT_EQ(Escape(PrivateEscapeCode::FaxSendList, list.data(), list.size()), 1);
  }

  void DrawPages(int n) {
    for (int i = 0; i < n; ++i)
      ASSERT_TRUE(Page([](HDC dc) {
        Rectangle(dc, 200, 200, 2400, 1400);
        TextOutW(dc, 300, 1600, u"Quarterly figures", 17);
      }));
  }

  // Ends the document: every spool job of the printer, in queue order.
  std::vector<vtest::Bytes> FinishAll() {
    EXPECT_GT(EndDoc(dc_), 0);
    std::vector<vtest::Bytes> out;
    for (const vplat::SpoolJob& job : vplat::spool_jobs(printer_name_)) {
      const auto file = vplat::spool_file_of_job(job.id);
      if (!file) continue;
      std::ifstream in(*file, std::ios::binary);
      out.push_back(vtest::ReadAllBytes(in));
    }
    return out;
  }

  Job Decode(const vtest::Bytes& stream) {
    const auto decoded = vtest::xl::DecodeJob(stream);
    EXPECT_TRUE(decoded.ok) << decoded.error;
    return decoded.job;
  }

  // The stream as the interpreter takes it: without the cover block.
  std::string RenderFax(const vtest::Bytes& stream, const Job& job, int pages, const std::string& name) {
    return Render(vtest::xl::WithoutVendorBlocks(stream, job.blocks), pages, name);
  }
};

#define EXPECT_FAX_RENDERS(stream, job, pages, name)                                          \
  do {                                                                                        \
    const std::string said = RenderFax(stream, job, pages, name);                             \
    if (said == "skip") GTEST_SKIP() << "render-pclxl not found at " << RenderTool();         \
    EXPECT_EQ(said, "") << "the interpreter refused the job";                                 \
  } while (0)

bool HeaderNames(const Job& job, std::string_view number) {
  for (const auto& line : job.header)
    if (line.text.find(number) != std::string::npos) return true;
  return false;
}

int Count(const Job& job, XLOperator op) {
  return static_cast<int>(std::count_if(job.ops.begin(), job.ops.end(), [&](const Operation& o) { return o.op() == op; }));
}

std::vector<std::string> CoverTexts(const VendorBlock& block) {
  std::vector<std::string> out;
  for (const auto& line : block.lines) out.push_back(line.text);
  return out;
}

bool Has(const std::vector<std::string>& texts, std::string_view text) {
  return std::find(texts.begin(), texts.end(), text) != texts.end();
}

std::vector<std::string> HeaderTexts(const Job& job) {
  std::vector<std::string> out;
  for (const auto& line : job.header) out.push_back(line.text);
  return out;
}

// The operators of the first page (BeginPage to EndPage).
std::vector<Operation> FirstPage(const Job& job) {
  std::vector<Operation> out;
  bool in = false;
  for (const Operation& op : job.ops) {
    in = in || op.op() == XLOperator::BeginPage;
    if (in) out.push_back(op);
    if (in && op.op() == XLOperator::EndPage) break;
  }
  return out;
}

TEST_F(FaxJobTest, TwoRecipientsGetASpoolJobEachWithTheirCoverSheet) {
  StartFax({});
  DrawPages(2);
  const std::vector<vtest::Bytes> streams = FinishAll();
  ASSERT_EQ(streams.size(), 2u);
  std::ifstream cover_in(VORL_FAX_COVER_FILE, std::ios::binary);
  const auto cover_file = vtest::ReadAllBytes(cover_in);
  ASSERT_FALSE(cover_file.empty());
  for (std::size_t i = 0; i < streams.size(); ++i) {
    SCOPED_TRACE("recipient " + std::to_string(i));
    const Job job = Decode(streams[i]);
    // Its own destination in its header, not the other one.
    EXPECT_TRUE(HeaderNames(job, "0" + Ascii(kTwo[i].number)));
    EXPECT_FALSE(HeaderNames(job, Ascii(kTwo[1 - i].number)));
    EXPECT_TRUE(Has(HeaderTexts(job), "@PJL JOB MODE=FAX"));
    // The cover page and the two pages of the document.
    EXPECT_EQ(Count(job, XLOperator::BeginPage), 3);
    EXPECT_EQ(Count(job, XLOperator::EndSession), 1);
    ASSERT_FALSE(job.trailer.empty());
    const std::vector<std::string> comments = vtest::xl::Comments(job.ops);
    ASSERT_GE(comments.size(), 3u);
    EXPECT_EQ(comments[1], "KVPC=01");  // after the job stamp, the cover page's
    // The cover file, as it lies beside the driver, inside the cover page.
    const auto at = std::search(streams[i].begin(), streams[i].end(), cover_file.begin(), cover_file.end());
    ASSERT_NE(at, streams[i].end());
    const std::size_t cover_at = static_cast<std::size_t>(at - streams[i].begin());
    const std::vector<Operation> first = FirstPage(job);
    ASSERT_FALSE(first.empty());
    EXPECT_LT(first.front().offset, cover_at);
    EXPECT_GT(first.back().offset, cover_at);
    // One cover block, naming this recipient, after the cover file.
    ASSERT_EQ(job.blocks.size(), 1u);
    const VendorBlock& block = job.blocks[0];
    EXPECT_GT(block.offset, cover_at);
    EXPECT_LT(block.offset, first.back().offset);
    const std::vector<std::string> texts = CoverTexts(block);
    EXPECT_TRUE(Has(texts, "To:"));
    EXPECT_TRUE(Has(texts, Ascii(kTwo[i].name)));
    EXPECT_TRUE(Has(texts, Ascii(kTwo[i].company)));
    EXPECT_TRUE(Has(texts, "0" + Ascii(kTwo[i].number)));
    EXPECT_TRUE(Has(texts, "Mr./Ms."));
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "Fax:"), 2);
    EXPECT_FALSE(Has(texts, Ascii(kTwo[1 - i].name)));
    EXPECT_TRUE(Has(texts, "Hako Vimla Sales"));
    EXPECT_TRUE(Has(texts, "Harbour Road 12"));
    EXPECT_TRUE(Has(texts, "Port Aven"));
    EXPECT_TRUE(Has(texts, "Figures"));
    EXPECT_TRUE(Has(texts, "The figures of the quarter."));
    EXPECT_FAX_RENDERS(streams[i], job, 3, "fax-recipient-" + std::to_string(i));
  }
}

TEST_F(FaxJobTest, EachRecipientsJobReplaysTheDocumentInTheJobsOrder) {
  StartFax({.reverse_order = true});
  for (int n = 1; n <= 3; ++n) ASSERT_TRUE(Page(Bar(n)));
  const std::vector<vtest::Bytes> streams = FinishAll();
  ASSERT_EQ(streams.size(), 2u);
  for (std::size_t i = 0; i < streams.size(); ++i) {
    SCOPED_TRACE("recipient " + std::to_string(i));
    const Job job = Decode(streams[i]);
    // The cover page first, then the document's pages last to first.
    const std::vector<std::string> numbers = vtest::ReadJobPages(job, kUnit).numbers;
    ASSERT_EQ(numbers.size(), 4u);
    EXPECT_EQ(std::vector<std::string>(numbers.begin() + 1, numbers.end()), (std::vector<std::string>{"3", "2", "1"}));
    ASSERT_EQ(job.blocks.size(), 1u);
    EXPECT_TRUE(Has(CoverTexts(job.blocks[0]), Ascii(kTwo[i].name)));
    EXPECT_FAX_RENDERS(streams[i], job, 4, "fax-reversed-" + std::to_string(i));
  }
}

// A fax whose list does not hold the destinations its settings count, or
// that came without a list, goes to none of them rather than to some: the
// user is told why before anything is written, and the job fails.
TEST_F(FaxJobTest, DestinationsTheListDoesNotHoldFailTheJobSayingWhy) {
  struct Case {
    const char* name;
    int destinations;
    bool list;
    const char16_t* said;
  };
  const Case cases[] = {
      {"more counted than listed", 40, true,
       u"The fax is not sent: it is to go to 40 destinations, but its list of destinations holds 2."},
      {"fewer counted than listed", 1, true,
       u"The fax is not sent: it is to go to 1 destinations, but its list of destinations holds 2."},
      {"no list", 2, false, u"The fax is not sent: it is to go to 2 destinations, but no list of them was found."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    vplat::clear_message_boxes();
    StartFax({.destinations = c.destinations, .send_list = c.list});
    SetLastError(ERROR_SUCCESS);
    ASSERT_GT(StartPage(dc_), 0);
    // The output opens with the page's first drawing.
    EXPECT_FALSE(Rectangle(dc_, 200, 200, 2400, 1400));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_DATA));
    EXPECT_LE(EndPage(dc_), 0);
    const auto boxes = vplat::message_boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, c.said);
    EXPECT_EQ(boxes[0].type & 0xF, static_cast<UINT>(MB_OK));
    EXPECT_LE(EndDoc(dc_), 0);
    EXPECT_TRUE(vplat::spool_jobs(printer_name_).empty());
    DeleteDC(dc_);
    dc_ = nullptr;
  }
  vplat::clear_message_boxes();
}

// A recipient's job whose stream fails (here its last write, the end of its
// trailer) is thrown away rather than queued, as GDI's job of the failed
// document is: a printer would read a stream that stops anywhere.
TEST_F(FaxJobTest, ARecipientsJobWhoseStreamFailsIsThrownAway) {
  StartFax({});
  DrawPages(1);
  vplat::reset_call_counts();
  ASSERT_EQ(FinishAll().size(), 2u);
  const unsigned long writes = vplat::call_count("WritePrinter");
  ASSERT_GT(writes, 0u);
  DeleteDC(dc_);
  dc_ = nullptr;
  StartFax({});
  DrawPages(1);
  {
    vplat::ScopedFailure last("WritePrinter", 0, 1, static_cast<int>(writes - 1));
    EXPECT_LE(EndDoc(dc_), 0);
  }
  EXPECT_EQ(vplat::spool_jobs(printer_name_).size(), 2u);  // the first document's two
}

TEST_F(FaxJobTest, AResetBetweenPagesKeepsTheRecipientsAndTheirDocument) {
  StartFax({});
  DrawPages(1);
  // The new DC's settings say nothing of the fax; the job keeps its own.
  ASSERT_EQ(ResetDCW(dc_, nullptr), dc_);
  DrawPages(1);
  const std::vector<vtest::Bytes> streams = FinishAll();
  ASSERT_EQ(streams.size(), 2u);
  for (std::size_t i = 0; i < streams.size(); ++i) {
    SCOPED_TRACE("recipient " + std::to_string(i));
    const Job job = Decode(streams[i]);
    EXPECT_EQ(Count(job, XLOperator::BeginPage), 3);
    ASSERT_EQ(job.blocks.size(), 1u);
    EXPECT_TRUE(Has(CoverTexts(job.blocks[0]), Ascii(kTwo[i].name)));
  }
}

TEST_F(FaxJobTest, OneJobForAllDestinationsHasOneCoverForAll) {
  StartFax({.one_job_for_all = true});
  DrawPages(1);
  const std::vector<vtest::Bytes> streams = FinishAll();
  ASSERT_EQ(streams.size(), 1u);
  const Job job = Decode(streams[0]);
  EXPECT_TRUE(HeaderNames(job, "0" + Ascii(kTwo[0].number)));
  EXPECT_TRUE(HeaderNames(job, "0" + Ascii(kTwo[1].number)));
  EXPECT_EQ(Count(job, XLOperator::BeginPage), 2);
  ASSERT_EQ(job.blocks.size(), 1u);
  const std::vector<std::string> texts = CoverTexts(job.blocks[0]);
  // The cover names all of them, no one recipient and no number.
  EXPECT_TRUE(Has(texts, "All branches"));
  for (const Destination& d : kTwo) {
    EXPECT_FALSE(Has(texts, Ascii(d.name)));
    EXPECT_FALSE(Has(texts, Ascii(d.company)));
    EXPECT_FALSE(Has(texts, "0" + Ascii(d.number)));
  }
  EXPECT_FALSE(Has(texts, "Mr./Ms."));
  // Only the sender's fax label: the recipients' is left out.
  EXPECT_EQ(std::count(texts.begin(), texts.end(), "Fax:"), 1);
  EXPECT_FAX_RENDERS(streams[0], job, 2, "fax-one-job");
}

TEST_F(FaxJobTest, CoverOnlySendsTheHeaderTheCoverAndTheJobEnd) {
  StartFax({.document_name = true, .cover_only = true});
  DrawPages(2);
  const std::vector<vtest::Bytes> streams = FinishAll();
  ASSERT_EQ(streams.size(), 1u);
  const Job job = Decode(streams[0]);
  // No destination lines: nothing of the document goes out.
  EXPECT_FALSE(HeaderNames(job, Ascii(kTwo[0].number)));
  EXPECT_EQ(Count(job, XLOperator::BeginPage), 1);
  EXPECT_EQ(Count(job, XLOperator::Rectangle), 0);
  EXPECT_EQ(Count(job, XLOperator::EndSession), 1);
  const std::vector<std::string> events = vtest::xl::Comments(job.ops);
  EXPECT_EQ(events.back().substr(events.back().find(']') + 1), "EndJob\"");
  // The cover names the document instead of copying the cover file.
  ASSERT_EQ(job.blocks.size(), 2u);
  EXPECT_EQ(job.blocks[0].kind, VendorBlock::Kind::DocumentName);
  EXPECT_EQ(job.blocks[0].document_name, "Quarterly figures");
  EXPECT_EQ(job.blocks[1].kind, VendorBlock::Kind::Cover);
  // On the model's fax paper (A4).
  const Operation* begin = nullptr;
  for (const Operation& op : job.ops)
    if (op.op() == XLOperator::BeginPage) begin = &op;
  ASSERT_NE(begin, nullptr);
  EXPECT_EQ(begin->get(vtest::xl::XLAttribute::MediaSize)->i(), 2);
  EXPECT_EQ(begin->get(vtest::xl::XLAttribute::MediaSource)->i(), 0);
  EXPECT_FAX_RENDERS(streams[0], job, 1, "fax-cover-only");
}

TEST_F(FaxJobTest, TheFaxFileIsDeletedOnlyWhenItIsTheDriversOwn) {
  // The document sheet's temporary file, and a file of the user's.
  WCHAR temp[MAX_PATH] = {};
  ASSERT_GT(GetTempPathW(MAX_PATH, temp), 0u);
  const std::u16string own = std::u16string(temp) + u"KVF1234.tmp";
  const std::u16string users = u"c:\\work\\KVF1234.tmp";
  for (const std::u16string& path : {own, users}) {
    const auto host = vplat::map_path(path);
    ASSERT_TRUE(host);
    std::filesystem::create_directories(host->parent_path());
    std::ofstream(*host) << "fax";
  }
  for (const std::u16string& path : {own, users}) {
    SCOPED_TRACE(Ascii(path));
    StartFax({.one_job_for_all = true});
    EditSettings([&](const SettingsView& s) { ASSERT_EQ(s.SetText(DDMID::ExportPath, path), SettingStatus::Ok); });
    DrawPages(1);
    EXPECT_GT(EndDoc(dc_), 0);
    EXPECT_EQ(std::filesystem::exists(*vplat::map_path(path)), path == users);
    DeleteDC(dc_);
    dc_ = nullptr;
  }
}

TEST_F(FaxJobTest, NumbersAndSecretsNeverReachTheTraceLog) {
  const std::u16string cfg = std::u16string(vplat::kDriverDirectory) + u"\\vorl.cfg";
  std::ofstream(*vplat::map_path(cfg)) << "[DEFAULT]\r\nLog=0x3\r\n";
  StartFax({});
  DrawPages(1);
  ASSERT_EQ(FinishAll().size(), 2u);
  // The graphics DLL's log and the user interface's beside it.
  const auto folder = vplat::map_path(u"c:\\DEBUG_LOG\\WIN2000");
  ASSERT_TRUE(folder && std::filesystem::exists(*folder / "DDI_UM_TRACE_LOG.txt"));
  for (const auto& file : std::filesystem::directory_iterator(*folder)) {
    SCOPED_TRACE(file.path().filename().string());
    std::ifstream in(file.path(), std::ios::binary);
    const std::string text = vtest::ReadAllText(in);
    EXPECT_NE(text.find("IN <<"), std::string::npos);  // the log was written
    for (const Destination& d : kTwo) {
      EXPECT_EQ(text.find(Ascii(d.number)), std::string::npos);
      EXPECT_EQ(text.find(Ascii(d.secret)), std::string::npos);
    }
  }
}

}  // namespace
}  // namespace vorlgfx::testing

// The job vorlui hands over: the job DEVMODE of CREATEDCPRE with its page
// set-up tail, the PJL header table of a stored job with its encoded
// password, the shared-printer warning, and a reset before the document.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "byte_compare.h"
#include "print_fixture.h"
#include "vplat/bytes.h"
#include "vplat/machine.h"
#include "vplat/message_box_services.h"

namespace vorlui_test {
namespace {

using vtest::hex;

class PrintJobTest : public PrintFixture {};

TEST_F(PrintJobTest, WithPaperMarginsTheJobDevmodeCarriesThePageSetup) {
  // The printer's margin array: A4 (9) with stored margins a=11, b=22, c=33, d=44.
  SetChunked(u"PaperMarginArray", hex("09 00 00 00  0B 00 00 00 16 00 00 00 21 00 00 00 2C 00 00 00"));
  ASSERT_TRUE(MakeDc(JobDevmode({{"paper", std::string("A4")}, {"paper_margins", 1L}})));
  auto last = reinterpret_cast<vtap::DevmodeFn>(GetProcAddress(tap_, vtap::kLastDevmode));
  Bytes dm;
  last(&dm);
  ASSERT_EQ(dm.size(), 1542u);
  EXPECT_BYTES_EQ(hex("DC 00 2A 05"), Bytes(dm.begin() + 68, dm.begin() + 72));  // dmSize 220, dmDriverExtra 1322
  // The form index, then the margins as c, d, a, b.
  EXPECT_BYTES_EQ(hex("09 00  21 00 2C 00 0B 00 16 00"), Bytes(dm.begin() + 1532, dm.end()));
  // Each page sends the same set-up.
  ASSERT_GT(PrintPages(1), 0);
  EXPECT_BYTES_EQ(hex("09 00  21 00 2C 00 0B 00 16 00"), CallsOf(Calls(), 0x5010).at(0).in);
}

// The document keeps the model database it opened at its start: with the
// file gone from the driver directory in the middle of the job, every page
// still finds its paper and margins.
TEST_F(PrintJobTest, PagesReadThePaperInTheModelDatabaseTheDocumentOpened) {
  SetChunked(u"PaperMarginArray", hex("09 00 00 00  0B 00 00 00 16 00 00 00 21 00 00 00 2C 00 00 00"));
  ASSERT_TRUE(MakeDc(JobDevmode({{"paper", std::string("A4")}, {"paper_margins", 1L}})));
  DOCINFOW di{sizeof(DOCINFOW), u"Kept model", nullptr, nullptr, 0};
  ASSERT_GT(StartDocW(dc_, &di), 0);
  const auto database =
      vplat::map_path(std::u16string(vplat::kDriverDirectory) + u"\\" + vplat::from_utf8(package_.data));
  ASSERT_TRUE(database);
  std::filesystem::path away = *database;
  away += ".away";
  std::filesystem::rename(*database, away);
  for (int page = 0; page < 2; ++page) {
    EXPECT_GT(StartPage(dc_), 0);
    EXPECT_GT(EndPage(dc_), 0);
  }
  std::filesystem::rename(away, *database);
  EXPECT_GT(EndDoc(dc_), 0);
  const auto setups = CallsOf(Calls(), 0x5010);
  ASSERT_EQ(setups.size(), 2u);
  for (const vtap::Call& setup : setups) EXPECT_BYTES_EQ(hex("09 00  21 00 2C 00 0B 00 16 00"), setup.in);
}

TEST_F(PrintJobTest, WithoutPaperMarginsTheJobDevmodeIsThePlainDevmode) {
  ASSERT_TRUE(MakeDc(JobDevmode({{"paper", std::string("A4")}, {"paper_margins", 0L}})));
  auto last = reinterpret_cast<vtap::DevmodeFn>(GetProcAddress(tap_, vtap::kLastDevmode));
  Bytes dm;
  last(&dm);
  ASSERT_EQ(dm.size(), 1532u);
  EXPECT_BYTES_EQ(hex("DC 00 20 05"), Bytes(dm.begin() + 68, dm.begin() + 72));
}

TEST_F(PrintJobTest, AResetBeforeTheDocumentSendsNothing) {
  ASSERT_TRUE(MakeDc());
  ASSERT_EQ(ResetDCW(dc_, nullptr), dc_);
  EXPECT_TRUE(Codes().empty());
  // After the document started, a reset hands the job over again.
  DOCINFOW di{sizeof(DOCINFOW), u"Reset", nullptr, nullptr, 0};
  ASSERT_GT(StartDocW(dc_, &di), 0);
  ClearCalls();
  ASSERT_EQ(ResetDCW(dc_, nullptr), dc_);
  EXPECT_EQ(Codes(), (std::vector<ULONG>{0x5002, 0x5021, 0x5100, 0x5023, 0x5005, 0x500B, 0x5007, 0x5029, 0x5021}));
  EXPECT_GT(EndDoc(dc_), 0);
}

// A printer of the same driver that is shared. The stand-in's spooler makes
// local printers only, so the warning, which is for shared network
// printers, is never shown here.
TEST_F(PrintJobTest, ASharedLocalPrinterShowsNoWarning) {
  std::u16string name = u"Shared Vorl", port = u"FILE:", driver = vplat::from_utf8(package_.driver);
  const Bytes dm = JobDevmode({});
  PRINTER_INFO_2W pi{};
  pi.pPrinterName = name.data();
  pi.pPortName = port.data();
  pi.pDriverName = driver.data();
  pi.pDevMode = reinterpret_cast<DEVMODEW*>(const_cast<std::uint8_t*>(dm.data()));
  pi.Attributes = PRINTER_ATTRIBUTE_SHARED | PRINTER_ATTRIBUTE_NETWORK;
  HANDLE h = AddPrinterW(nullptr, 2, reinterpret_cast<LPBYTE>(&pi));
  ASSERT_NE(h, nullptr) << GetLastError();
  ClosePrinter(h);
  printer_ = name;
  package_.settings["job_copy"] = 336;
  receiver_.shared_answer = 1;
  ASSERT_TRUE(MakeDc(JobDevmode({{"job_copy", 1L}})));
  ASSERT_GT(PrintPages(1), 0);
  EXPECT_TRUE(vplat::message_boxes().empty());
  EXPECT_TRUE(CallsOf(Calls(), 0x502B).empty());
  EXPECT_EQ(CallsOf(Calls(), 0x502A).size(), 1u);
}

TEST_F(PrintJobTest, AStoredJobsHeaderCarriesTheEncodedPasswordAndNoTraceHoldsThePlainOne) {
  // A known key, so that the encoded form can be written out here: "7391"
  // XOR 01 02 03 04 is "61:5", in Base64 "NjE6NQ==".
  MakeStoredJobDc("7391");
  ASSERT_GT(PrintPages(1, u"Payroll"), 0);
  const auto tables = CallsOf(Calls(), 0x5025);
  ASSERT_EQ(tables.size(), 1u);
  const Bytes& t = tables[0].in;
  ASSERT_GE(t.size(), 20u);
  const std::uint32_t count = vbytes::load_u32(t.data()), entry = vbytes::load_u32(t.data() + 4);
  EXPECT_EQ(count, 1u);
  EXPECT_EQ(vbytes::load_u32(t.data() + 8), 16u);
  EXPECT_EQ(vbytes::load_u32(t.data() + 12), 16u + entry);
  ASSERT_EQ(t.size(), (entry + 4) * count + 16);
  const std::uint32_t length = vbytes::load_u32(t.data() + 16);
  ASSERT_LE(length + 4, entry);
  const std::string header(t.begin() + 20, t.begin() + 20 + length);
  EXPECT_EQ(header.rfind("\x1B%-12345X", 0), 0u) << header;
  EXPECT_NE(header.find("@PWEN=NjE6NQ=="), std::string::npos) << header;
  EXPECT_EQ(header.find("7391"), std::string::npos) << header;
  EXPECT_EQ(vbytes::load_u32(t.data() + 16 + entry), 0u);  // no placeholder in this header
  // The table goes last, inside the bracket.
  const auto codes = Codes();
  const auto at = std::find(codes.begin(), codes.end(), 0x5025u);
  ASSERT_NE(at, codes.end());
  EXPECT_EQ(*(at + 1), 0x5021u);

  DeleteDC(dc_);
  dc_ = nullptr;
  const std::string trace = ReadMachineFile(u"c:\\DEBUG_LOG\\WIN2000\\DDI_PRNUI_TRACE_LOG.txt");
  EXPECT_NE(trace.find("IN <<DrvDocumentEvent"), std::string::npos);
  EXPECT_EQ(trace.find("7391"), std::string::npos);
}

// The PJL header of the one job of the table sent with 0x5025.
std::string TableHeader(const std::vector<vtap::Call>& calls) {
  const auto tables = CallsOf(calls, 0x5025);
  if (tables.size() != 1 || tables[0].in.size() < 20) return {};
  const Bytes& t = tables[0].in;
  const std::uint32_t length = vbytes::load_u32(t.data() + 16);
  return length + 20 <= t.size() ? std::string(t.begin() + 20, t.begin() + 20 + length) : std::string();
}

TEST_F(PrintJobTest, TheJobsExtensionComesFromTheSheetsFileUnlessThePathIsNoDriverFile) {
  // "1111" encoded with the known key is "MDMyNQ==", "2222" is "MzAxNg==".
  UseKnownScramblerKey();
  ASSERT_GT(PrintPages(1, u"Defaults"), 0);
  // The sheet's file in the temporary directory holds one box code, the
  // printer's saved extension another.
  const Bytes file = vtest::cat({ExtensionWithPassword("1111"), EmptyTmbInfo()});
  for (const char16_t* path : {u"c:\\windows\\temp\\KVF1A.TMP", u"c:\\private.dat"}) {
    const std::filesystem::path host = *vplat::map_path(path);
    std::filesystem::create_directories(host.parent_path());
    std::ofstream out(host, std::ios::binary);
    out.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
  }
  SaveExtensionWithPassword("2222");
  package_.settings["snapshot_file"] = 374;
  struct Case {
    const char* path;
    const char* encoded;
  };
  for (const Case c : {Case{"c:\\windows\\temp\\KVF1A.TMP", "@PWEN=MDMyNQ=="},
                       Case{"\\\\.\\PIPE\\KVF1A.TMP", "@PWEN=MzAxNg=="},  // never a pipe
                       Case{"c:\\private.dat", "@PWEN=MzAxNg=="},           // only the driver's own files
                       Case{"", "@PWEN=MzAxNg=="}}) {
    SCOPED_TRACE(c.path);
    DeleteDC(dc_);
    dc_ = nullptr;
    ClearCalls();
    ASSERT_TRUE(MakeDc(JobDevmode({{"job_mode", 3L}, {"box_number", std::string("5")}, {"job_headers_from_ui", 1L},
                                   {"snapshot_file", std::string(c.path)}})));
    ASSERT_GT(PrintPages(1), 0);
    const std::string header = TableHeader(Calls());
    EXPECT_NE(header.find(c.encoded), std::string::npos) << header;
  }
}

}  // namespace
}  // namespace vorlui_test

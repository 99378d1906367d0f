// The job vorlui hands over: the job DEVMODE of CREATEDCPRE with its page
// set-up tail, the PJL header table of a stored job with its encoded
// password, the shared-printer warning, and a reset before the document.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>

#include "byte_compare.h"
#include "print_fixture.h"
#include "vplat/bytes.h"
#include "vplat/machine.h"
#include "vplat/message_box_services.h"

namespace vorlui_test {
namespace {

using vtest::hex;

class PrintJobTest : public PrintFixture {
 protected:
  // Sets a printer-data value of the package's printer.
  void SetData(const char16_t* name, DWORD type, const Bytes& bytes) {
    HANDLE h = nullptr;
    PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
    ASSERT_TRUE(OpenPrinterW(printer_.data(), &h, &all));
    EXPECT_EQ(ERROR_SUCCESS, SetPrinterDataW(h, const_cast<LPWSTR>(name), type, const_cast<BYTE*>(bytes.data()),
                                             static_cast<DWORD>(bytes.size())));
    ClosePrinter(h);
  }

  // A blob stored as chunked printer data: "<name>Size" and chunks of 768
  // bytes "<name>1", "<name>2", ...
  void SetChunked(const std::u16string& name, const Bytes& blob) {
    Bytes size(4);
    vbytes::store_u32(size.data(), static_cast<std::uint32_t>(blob.size()));
    SetData((name + u"Size").c_str(), REG_DWORD, size);
    for (std::size_t i = 0, n = 1; i < blob.size(); i += 768, ++n)
      SetData(
          (name + vplat::from_utf8(std::to_string(n))).c_str(), REG_BINARY,
          Bytes(blob.begin() + static_cast<long>(i), blob.begin() + static_cast<long>(std::min(blob.size(), i + 768))));
  }
};

TEST_F(PrintJobTest, WithPaperMarginsTheJobDevmodeCarriesThePageSetup) {
  // The printer's margin array: A4 (9) with stored margins a=11, b=22, c=33, d=44.
  SetChunked(u"PaperMarginArray", hex("09 00 00 00  0B 00 00 00 16 00 00 00 21 00 00 00 2C 00 00 00"));
  ASSERT_TRUE(MakeDc(JobDevmode({{"paper", std::string("A4")}, {"paper_margins", 1L}})));
  auto last = reinterpret_cast<vtap::DevmodeFn>(GetProcAddress(tap_, vtap::kLastDevmode));
  const Bytes dm = last();
  ASSERT_EQ(dm.size(), 1542u);
  EXPECT_BYTES_EQ(hex("DC 00 2A 05"), Bytes(dm.begin() + 68, dm.begin() + 72));  // dmSize 220, dmDriverExtra 1322
  // The form index, then the margins as c, d, a, b.
  EXPECT_BYTES_EQ(hex("09 00  21 00 2C 00 0B 00 16 00"), Bytes(dm.begin() + 1532, dm.end()));
  // Each page sends the same set-up.
  ASSERT_GT(PrintPages(1), 0);
  EXPECT_BYTES_EQ(hex("09 00  21 00 2C 00 0B 00 16 00"), CallsOf(Calls(), 0x5010).at(0).in);
}

TEST_F(PrintJobTest, WithoutPaperMarginsTheJobDevmodeIsThePlainDevmode) {
  ASSERT_TRUE(MakeDc(JobDevmode({{"paper", std::string("A4")}, {"paper_margins", 0L}})));
  auto last = reinterpret_cast<vtap::DevmodeFn>(GetProcAddress(tap_, vtap::kLastDevmode));
  const Bytes dm = last();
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

// The data-access context of vorldata's functions for outside tools: the
// settings block and the record at fixed places.
struct DmaContext {
  std::array<std::uint8_t, 544> bytes{};
  DmaContext(std::uint8_t* block, std::uint8_t* record) {
    std::memcpy(bytes.data() + 528, &block, sizeof block);
    std::memcpy(bytes.data() + 536, &record, sizeof record);
  }
};

std::string ReadMachineFile(const std::u16string& path) {
  const auto host = vplat::map_path(path);
  std::ifstream in(host.value_or(""), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST_F(PrintJobTest, AStoredJobsHeaderCarriesTheEncodedPasswordAndNoTraceHoldsThePlainOne) {
  // A known key, so that the encoded form can be written out here: "7391"
  // XOR 01 02 03 04 is "61:5", in Base64 "NjE6NQ==".
  HKEY key = nullptr;
  ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Hako Vimla\\KV Printer Driver Data", 0,
                                           nullptr, 0, KEY_WRITE, nullptr, &key, nullptr));
  const BYTE scrambler[4] = {1, 2, 3, 4};
  ASSERT_EQ(ERROR_SUCCESS, RegSetValueExW(key, u"ScramblerKey", 0, REG_BINARY, scrambler, 4));
  RegCloseKey(key);
  // Trace every entry point.
  std::ofstream(*vplat::map_path(std::u16string(vplat::kDriverDirectory) + u"\\vorl.cfg"))
      << "[DEFAULT]\r\nLog=0x3\r\n";

  // The job's settings extension as the model makes it, with the stored
  // job's password set the way outside tools set it: encoded on the way in.
  ASSERT_GT(PrintPages(1, u"Defaults"), 0);
  Bytes block = receiver_.settings, record(4472, 0);
  ASSERT_EQ(block.size(), 5368u);
  HMODULE data = LoadLibraryW((std::u16string(vplat::kDriverDirectory) + u"\\vorldata.dll").c_str());
  auto set_text = reinterpret_cast<int (*)(void*, WORD, const CHAR*, DWORD)>(GetProcAddress(data, "DMA_SetStringData"));
  ASSERT_NE(set_text, nullptr);
  DmaContext context(block.data(), record.data());
  ASSERT_EQ(set_text(context.bytes.data(), 0x9005, "7391", 5), 1);
  FreeLibrary(data);
  // The printer's stored settings extension ("N_Dev": the 24-byte header and
  // the 3836 bytes) with an empty "TMBInfo".
  const Bytes ndev = vtest::cat({hex("4E 00 44 00 45 00 56 00 30 00 30 00 31 00 00 00  10 50 00 00  FC 0E 00 00"),
                                 Bytes(block.begin() + 1532, block.end())});
  SetChunked(u"N_Dev", ndev);
  SetChunked(u"TMBInfo", hex("54 00 4D 00 42 00 49 00 4E 00 46 00 4F 00 00 00  00 00 00 00"));
  DeleteDC(dc_);
  dc_ = nullptr;
  ClearCalls();

  ASSERT_TRUE(MakeDc(JobDevmode({{"paper", std::string("A4")},
                                 {"job_mode", 1L},
                                 {"job_user", std::string("alice")},
                                 {"job_headers_from_ui", 1L}})));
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
  EXPECT_NE(header.find("@USID=alice"), std::string::npos) << header;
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

}  // namespace
}  // namespace vorlui_test

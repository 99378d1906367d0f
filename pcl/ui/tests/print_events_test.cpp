// vorlui's document events driven by GDI on a printer DC: the escapes it
// sends at each event, in order and with their bytes, against a receiver
// that answers as the graphics DLL does.
#include <gtest/gtest.h>

#include "byte_compare.h"
#include "print_fixture.h"
#include "vplat/fault.h"
#include "vplat/kernel.h"
#include "vplat/machine.h"

namespace vorlui_test {
namespace {

using vtest::hex;

class PrintEventsTest : public PrintFixture {};

std::u16string Utf16(const Bytes& b) {
  std::u16string s;
  for (std::size_t i = 0; i + 1 < b.size(); i += 2) s.push_back(static_cast<char16_t>(b[i] | (b[i + 1] << 8)));
  return s;
}

TEST_F(PrintEventsTest, AOnePageJobSendsItsEscapesInOrder) {
  ASSERT_GT(PrintPages(1, u"Order"), 0) << GetLastError();
  const std::vector<ULONG> expected = {// STARTDOC: the mark, the settings, the job identification, the
                                       // direct-fax question, the settings with their extension
                                       0x5020, 0x5002, 0x5028, 0x5009, 0x5005,
                                       // STARTDOCPOST: the warning question, then the hand-over bracketed
                                       0x502A, 0x5002, 0x5021, 0x5100, 0x5023, 0x5005, 0x500B, 0x5007, 0x5029, 0x5021,
                                       // STARTPAGE: the page set-up
                                       0x5002, 0x5010,
                                       // ENDPAGE and ENDDOC: which overlays are due (none)
                                       0x5001, 0x5001};
  EXPECT_EQ(Codes(), expected);
}

TEST_F(PrintEventsTest, TheHandOverCarriesTheJobsBytes) {
  ASSERT_TRUE(MakeDc(JobDevmode({{"paper", std::string("A4")}})));
  ASSERT_GT(PrintPages(1, u"Quarterly report"), 0) << GetLastError();
  const auto calls = Calls();
  EXPECT_BYTES_EQ(hex("01 00 00 00"), CallsOf(calls, 0x5020).at(0).in);
  const auto brackets = CallsOf(calls, 0x5021);
  ASSERT_EQ(brackets.size(), 2u);
  EXPECT_BYTES_EQ(hex("00 00"), brackets[0].in);
  EXPECT_BYTES_EQ(hex("01 00"), brackets[1].in);
  // The sample model has letter paper by country, and the user's country
  // (1) uses it.
  EXPECT_BYTES_EQ(hex("01 00"), CallsOf(calls, 0x5100).at(0).in);
  // The document name in its whole 522-byte field.
  const vtap::Call name = CallsOf(calls, 0x5023).at(0);
  ASSERT_EQ(name.in.size(), 522u);
  EXPECT_EQ(Utf16(Bytes(name.in.begin(), name.in.begin() + 34)), std::u16string(u"Quarterly report\0", 17));
  EXPECT_EQ(std::count(name.in.begin() + 34, name.in.end(), 0), 522 - 34);
  // The identification goes back as it came.
  EXPECT_BYTES_EQ(receiver_.identification, CallsOf(calls, 0x5029).at(0).in);
  EXPECT_EQ(CallsOf(calls, 0x500B).at(0).in.size(), 4472u);
  EXPECT_EQ(CallsOf(calls, 0x5007).at(0).in.size(), 768u);
  // A4 is paper 9 of the model; no margins of its own: 46 on each edge.
  EXPECT_BYTES_EQ(hex("09 00 2E 00 2E 00 2E 00 2E 00"), CallsOf(calls, 0x5010).at(0).in);
}

TEST_F(PrintEventsTest, AFailedEscapeOfTheHandOverFailsTheJobButTheBracketCloses) {
  receiver_.failing = {0x500B};
  EXPECT_EQ(PrintPages(1), -1);
  const std::vector<ULONG> codes = Codes();
  // Every write after the failed one is still sent, and the bracket closes.
  const auto at = std::find(codes.begin(), codes.end(), 0x500B);
  ASSERT_NE(at, codes.end());
  EXPECT_EQ(std::vector<ULONG>(at, at + 4), (std::vector<ULONG>{0x500B, 0x5007, 0x5029, 0x5021}));
  EXPECT_BYTES_EQ(hex("01 00"), CallsOf(Calls(), 0x5021).back().in);
}

TEST_F(PrintEventsTest, TheAnnotationBlockCarriesTheJobsTexts) {
  struct Case {
    const char* date_order;
    const char* date;  // UTF-16 bytes of the date field
  };
  // 2024-03-05 09:07 local time, in the user's date order.
  const SYSTEMTIME now{2024, 3, 2, 5, 9, 7, 0, 0};
  vplat::ScopedClock clock(now);
  const Case cases[] = {
      {"0", "30 00 33 00 2F 00 30 00 35 00 2F 00 32 00 30 00 32 00 34 00 00 00"},  // 03/05/2024
      {"1", "30 00 35 00 2F 00 30 00 33 00 2F 00 32 00 30 00 32 00 34 00 00 00"},  // 05/03/2024
      {"2", "32 00 30 00 32 00 34 00 2F 00 30 00 33 00 2F 00 30 00 35 00 00 00"},  // 2024/03/05
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.date_order);
    ASSERT_TRUE(vplat::set_machine_fact("DateOrder", c.date_order));
    ClearCalls();
    ASSERT_TRUE(MakeDc(JobDevmode({{"annotation_user", 1L},
                                   {"annotation_owner", 1L},
                                   {"annotation_document", 1L},
                                   {"annotation_date", 1L},
                                   {"annotation_time", 1L}})));
    ASSERT_GT(PrintPages(1, u"Doc"), 0);
    const Bytes block = CallsOf(Calls(), 0x5007).at(0).in;
    ASSERT_EQ(block.size(), 768u);
    const auto at = [&](std::size_t offset, std::size_t n) {
      return Bytes(block.begin() + static_cast<long>(offset), block.begin() + static_cast<long>(offset + n));
    };
    EXPECT_BYTES_EQ(hex("01 00 00 00"), at(0, 4));
    EXPECT_BYTES_EQ(hex("55 00 73 00 65 00 72 00 00 00"), at(16, 10));  // "User"
    // "User\WORKSTATION" is 16 characters: within the owner's 31 bytes.
    EXPECT_BYTES_EQ(hex("55 00 73 00 65 00 72 00 5C 00 57 00 4F 00 52 00 4B 00 53 00 54 00 41 00 54 00 49 00 4F 00"
                        "4E 00 00 00"),
                    at(144, 34));
    EXPECT_BYTES_EQ(hex("44 00 6F 00 63 00 00 00"), at(208, 8));
    EXPECT_BYTES_EQ(hex(c.date), at(732, 22));
    EXPECT_BYTES_EQ(hex("30 00 39 00 3A 00 30 00 37 00 00 00 00 00"), at(754, 14));  // 09:07
    DeleteDC(dc_);
    dc_ = nullptr;
  }
}

// A date the annotation is to carry whose format cannot be read fails the
// document's start, with the failed call's error: printed, its pages would
// carry no date though the user asked for one. The format is the last
// string the start reads.
TEST_F(PrintEventsTest, AnAnnotationDateWithoutItsFormatFailsTheDocument) {
  DOCINFOW di{sizeof(DOCINFOW), u"Doc", nullptr, nullptr, 0};
  const Bytes devmode = JobDevmode({{"annotation_date", 1L}});
  ASSERT_TRUE(MakeDc(devmode));
  const unsigned long before = vplat::call_count("LoadStringW");
  ASSERT_GT(StartDocW(dc_, &di), 0);
  const unsigned long made = vplat::call_count("LoadStringW") - before;
  ASSERT_GT(made, 0u);
  AbortDoc(dc_);
  DeleteDC(dc_);
  ASSERT_TRUE(MakeDc(devmode));
  vplat::inject_failure("LoadStringW", 0, 1, static_cast<int>(made - 1));
  EXPECT_LE(StartDocW(dc_, &di), 0);
  EXPECT_EQ(GetLastError(), ERROR_RESOURCE_NAME_NOT_FOUND);
  vplat::clear_failure("LoadStringW");
  DeleteDC(dc_);
  dc_ = nullptr;
}

TEST_F(PrintEventsTest, WithoutAnnotationItemsTheBlockIsEmpty) {
  ASSERT_GT(PrintPages(1), 0);
  const Bytes block = CallsOf(Calls(), 0x5007).at(0).in;
  EXPECT_EQ(block, Bytes(768, 0));
}

}  // namespace
}  // namespace vorlui_test

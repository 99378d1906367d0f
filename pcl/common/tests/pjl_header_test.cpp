// Whole PJL job headers of the sample models, compared with the text written
// out in full: a plain job, a stored job with its user and password, a
// booklet in grey with duplex and staples, and a fax job with two
// destinations; texts from applications and users that try to end their line.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "byte_compare.h"
#include "jobheader/pjl_builder.h"
#include "pclcommon/fax/fax_send_list.h"
#include "pclcommon/pjl/pjl_text.h"
#include "pjl_fixture.h"
#include "vplat/machine.h"
#include "vplat/module_services.h"

using vorl::DDMID;

namespace {

// The lines the sample writes around the job's own lines.
const std::string kUel = "\x1B%-12345X";
const std::string kComments =
    "@PJL COMMENT DATE=03/14/2026\n"
    "@PJL COMMENT TIME=09:26:53\n";
const std::string kLibraryLines =
    "@PJL SET JOBATTR=\"@HOAD=127.0.0.1\"\n"
    "@PJL SET JOBATTR=\"@JOOW=5:0:0:ada\\LAB7\"\n"
    "@PJL SET JOBATTR=\"@HONM=LAB7\"\n";

class PjlHeaderTest : public PjlTest {
 protected:
  void SetUp() override {
    PjlTest::SetUp();
    LoadModel();
    PlainJob();
  }
};

TEST_F(PjlHeaderTest, PlainJob) {
  const std::string expected = kUel + kComments +
      "@PJL COMMENT DNAME=Quarterly report.docx\n"
      "@PJL JOB MODE=PRINTER\n"
      "@PJL SET JOBATTR=\"@JOAU=ada\"\n"
      "@PJL SET JOBATTR=\"@JOBN=Quarterly report.docx\"\n"
      "@PJL SET JOBATTR=\"@NUPC=0\"\n" + kLibraryLines +
      "@PJL SET QTY=1\n"
      "@PJL SET DUPLEX=OFF\n"
      "@PJL SET RENDERMODE=COLOR\n"
      "@PJL SET RESOLUTION=600\n"
      "@PJL SET PAPER=A4\n"
      "@PJL ENTER LANGUAGE=PCLXL\n";
  info_.placeholder_offset = 77;
  EXPECT_EQ(Header(), expected);
  EXPECT_EQ(info_.placeholder_offset, 77u);  // no booklet/tray line
  EXPECT_EQ(GetPjlTextMode(), PjlTextMode::kAnsi);
}

TEST_F(PjlHeaderTest, StoredJobWithUserAndEncodedPassword) {
  Set(DDMID::JobType, 1);  // secure print
  Set(DDMID::JobNameSource, 1);  // named after the document
  SetText(DDMID::SecureUserId, u"ada01");
  // The PIN as the driver stores it: "1234" XOR 4B 9E 25 D3, in Base64.
  SetText(DDMID::SecureCodeEncoded, u"eqwW5w==");
  const std::string expected = kUel + kComments +
      "@PJL COMMENT DNAME=Quarterly report.docx\n"
      "@PJL JOB MODE=PRINTER\n"
      "@PJL SET JOBATTR=\"@JOAU=ada\"\n"
      "@PJL SET JOBATTR=\"@JOBN=Quarterly report.docx\"\n"
      "@PJL SET JOBATTR=\"@NUPC=0\"\n" + kLibraryLines +
      "@PJL SET JOBATTR=\"@USID=ada01\"\n"
      "@PJL SET JOBATTR=\"@PWEN=eqwW5w==\"\n"
      "@PJL SET QTY=1\n"
      "@PJL SET DUPLEX=OFF\n"
      "@PJL SET RENDERMODE=COLOR\n"
      "@PJL SET RESOLUTION=600\n"
      "@PJL SET PAPER=A4\n"
      "@PJL SET HOLD=ON\n"
      "@PJL ENTER LANGUAGE=PCLXL\n";
  EXPECT_EQ(Header(), expected);

  // A sample print names the user but has no password.
  Set(DDMID::JobType, 2);
  const std::string sample = Header();
  EXPECT_NE(sample.find("@PJL SET JOBATTR=\"@USID=ada01\"\n"), std::string::npos);
  EXPECT_EQ(sample.find("@PWEN="), std::string::npos);
  EXPECT_NE(sample.find("@PJL SET HOLD=ON\n"), std::string::npos);

  // Named as its dialog names it: the typed name, or none when none is typed.
  Set(DDMID::JobNameSource, 0);
  SetText(DDMID::JobName, u"Quarterly");
  const std::string named = Header();
  EXPECT_NE(named.find("@PJL SET JOBATTR=\"@JOBN=Quarterly\"\n"), std::string::npos) << named;
  EXPECT_EQ(named.find("@JOBN=Quarterly report"), std::string::npos) << named;
  SetText(DDMID::JobName, u"");
  EXPECT_EQ(Header().find("@JOBN="), std::string::npos);
}

// With the colour balance on, every tone's level goes out as the bit the
// settings hold, before the language switch; in grey only black's, the other
// colours' levels not applying there.
TEST_F(PjlHeaderTest, ColourBalanceLevelsAsTheirBits) {
  Set(DDMID::ColorBalanceOn, 1);
  Set(DDMID::CyanBalanceLight, 0x01);       // -3
  Set(DDMID::CyanBalanceMiddle, 0x2000);    // +2
  Set(DDMID::CyanBalanceDark, 0x80000);     // 0
  Set(DDMID::MagentaBalanceLight, 0x40);    // +3
  Set(DDMID::MagentaBalanceMiddle, 0x800);
  Set(DDMID::MagentaBalanceDark, 0x10000);  // -3
  Set(DDMID::YellowBalanceLight, 0x08);
  Set(DDMID::YellowBalanceMiddle, 0x800);
  Set(DDMID::YellowBalanceDark, 0x400000);  // +3
  Set(DDMID::BlackBalanceLight, 0x04);      // -1
  Set(DDMID::BlackBalanceMiddle, 0x800);
  Set(DDMID::BlackBalanceDark, 0x100000);   // +1
  const std::string black =
      "@PJL SET JOBATTR=\"@CBKL=4\"\n"
      "@PJL SET JOBATTR=\"@CBKM=2048\"\n"
      "@PJL SET JOBATTR=\"@CBKD=1048576\"\n"
      "@PJL ENTER LANGUAGE=PCLXL\n";
  const std::string colours =
      "@PJL SET JOBATTR=\"@CBCL=1\"\n"
      "@PJL SET JOBATTR=\"@CBCM=8192\"\n"
      "@PJL SET JOBATTR=\"@CBCD=524288\"\n"
      "@PJL SET JOBATTR=\"@CBML=64\"\n"
      "@PJL SET JOBATTR=\"@CBMM=2048\"\n"
      "@PJL SET JOBATTR=\"@CBMD=65536\"\n"
      "@PJL SET JOBATTR=\"@CBYL=8\"\n"
      "@PJL SET JOBATTR=\"@CBYM=2048\"\n"
      "@PJL SET JOBATTR=\"@CBYD=4194304\"\n";
  const std::string tail = "@PJL SET PAPER=A4\n";
  std::string header = Header();
  ASSERT_NE(header.find(tail), std::string::npos);
  EXPECT_EQ(header.substr(header.find(tail) + tail.size()), colours + black);

  Set(DDMID::ColorMode, 1);
  header = Header();
  EXPECT_EQ(header.substr(header.find(tail) + tail.size()), black);

  // Off, no level goes out.
  Set(DDMID::ColorBalanceOn, 0);
  Set(DDMID::ColorMode, 2);
  header = Header();
  EXPECT_EQ(header.substr(header.find(tail) + tail.size()), "@PJL ENTER LANGUAGE=PCLXL\n");
}

TEST_F(PjlHeaderTest, GreyBookletWithDuplexStaplesAndOneCopyPerSet) {
  Set(DDMID::Color, 1);            // grey
  Set(DDMID::Duplex, 2);            // duplex, long edge
  Set(DDMID::Copies, 3);            // three copies ...
  Set(DDMID::Collate, 1);            // ... collated
  Set(DDMID::ProtocolVersion, 0x01010903); // on a device that collates itself: one copy in the header
  Set(DDMID::PageLayout, 2);           // booklet
  Set(DDMID::BookletMode, 1);
  Set(DDMID::BookletSubsetJobs, 1);
  Set(DDMID::MpTrayPaper, 8);           // A3
  block_[680] = 2;       // StaplePosition, staple: right top
  info_.document_name = u"Brochure.pdf";
  const std::string spaces(38, ' ');
  const std::string head = kUel + kComments +
      "@PJL COMMENT DNAME=Brochure.pdf\n"
      "@PJL JOB MODE=PRINTER\n"
      "@PJL SET JOBATTR=\"@JOAU=ada\"\n"
      "@PJL SET JOBATTR=\"@JOBN=Brochure.pdf\"\n";
  const std::string expected = head + spaces + "\n" +
      "@PJL SET JOBATTR=\"@NUPC=1\"\n" + kLibraryLines +
      "@PJL SET QTY=1\n"
      "@PJL SET DUPLEX=ON\n"
      "@PJL SET BINDING=SHORTEDGE\n"
      "@PJL SET RENDERMODE=GRAYSCALE\n"
      "@PJL SET RESOLUTION=600\n"
      "@PJL SET PAPER=A3\n"
      "@PJL SET STAPLE=RIGHTTOP\n"
      "@PJL ENTER LANGUAGE=PCLXL\n";
  EXPECT_EQ(Header(), expected);
  EXPECT_EQ(info_.placeholder_offset, head.size());

  // With the tray number known the line carries it.
  info_.booklet_tray_number = 12;
  const std::string numbered = Header();
  EXPECT_EQ(numbered.substr(head.size(), 28), "@PJL SET JOBATTR=\"@BKTP=12\"\n");
  EXPECT_EQ(info_.placeholder_offset, 0u);

  // A device that does not collate itself gets the copy count.
  Set(DDMID::ProtocolVersion, 0x01010902);
  EXPECT_NE(Header().find("@PJL SET QTY=3\n"), std::string::npos);
}

TEST_F(PjlHeaderTest, DelayedColourJobWithShortEdgeDuplexAndDualStaples) {
  Set(DDMID::Copies, 2);     // two copies, not collated: the header counts them
  Set(DDMID::Collate, 0);
  Set(DDMID::Duplex, 3);     // duplex, short edge
  Set(DDMID::JobType, 4);    // delayed print at 08:00, which has passed today (09:26)
  Set(DDMID::JobNameSource, 1);  // named after the document
  Set(DDMID::DelayHour, 8);
  Set(DDMID::DelayMinute, 0);
  block_[680] = 3;  // StaplePosition, staple: dual
  const std::string expected = kUel + kComments +
      "@PJL COMMENT DNAME=Quarterly report.docx\n"
      "@PJL JOB MODE=PRINTER\n"
      "@PJL SET JOBATTR=\"@JOAU=ada\"\n"
      "@PJL SET JOBATTR=\"@JOBN=Quarterly report.docx\"\n"
      "@PJL SET JOBATTR=\"@NUPC=0\"\n" + kLibraryLines +
      "@PJL SET JOBATTR=\"@TIME=2026:03:15:08:00\"\n"
      "@PJL SET QTY=2\n"
      "@PJL SET DUPLEX=ON\n"
      "@PJL SET BINDING=SHORTEDGE\n"
      "@PJL SET RENDERMODE=COLOR\n"
      "@PJL SET RESOLUTION=600\n"
      "@PJL SET PAPER=A4\n"
      "@PJL SET STAPLE=DUAL\n"
      "@PJL ENTER LANGUAGE=PCLXL\n";
  EXPECT_EQ(Header(), expected);
}

// The duplex lines of the sample: a booklet's sheets are printed on both
// sides and turn on their fold, which is their short edge, whatever the
// duplex setting says; other jobs follow the setting.
TEST_F(PjlHeaderTest, ABookletTurnsOnItsFoldWhateverTheDuplexSetting) {
  struct Case {
    std::int64_t layout, duplex;
    const char* lines;
  };
  const Case cases[] = {
      {2, 1, "@PJL SET DUPLEX=ON\n@PJL SET BINDING=SHORTEDGE\n"},
      {2, 2, "@PJL SET DUPLEX=ON\n@PJL SET BINDING=SHORTEDGE\n"},
      {2, 3, "@PJL SET DUPLEX=ON\n@PJL SET BINDING=SHORTEDGE\n"},
      {0, 1, "@PJL SET DUPLEX=OFF\n"},
      {0, 2, "@PJL SET DUPLEX=ON\n@PJL SET BINDING=LONGEDGE\n"},
      {0, 3, "@PJL SET DUPLEX=ON\n@PJL SET BINDING=SHORTEDGE\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("layout " + std::to_string(c.layout) + ", duplex " + std::to_string(c.duplex));
    Set(DDMID::PageLayout, c.layout);
    Set(DDMID::Duplex, c.duplex);
    const std::string header = Header();
    const std::size_t from = header.find("@PJL SET QTY=1\n"), to = header.find("@PJL SET RENDERMODE=");
    ASSERT_NE(from, std::string::npos);
    ASSERT_NE(to, std::string::npos);
    EXPECT_EQ(header.substr(from + 15, to - from - 15), c.lines);
  }
}

// A FaxSendList of two destinations, written out field by field.
vtest::Bytes TwoDestinationList() {
  using vtest::hex;
  vtest::Bytes list = hex("44 00 46 00 41 00 58 00 30 00 30 00 31 00 00 00");  // "DFAX001"
  const vtest::Bytes count = hex("02 00");
  list.insert(list.end(), count.begin(), count.end());
  list.resize(1442);  // empty sender texts
  vtest::Bytes entry(742);
  // Entry 0: dial prefix 1, number, transmission mode 1, option block 4 with
  // number 12 and the secret "4321".
  const auto put = [&](std::size_t offset, const vtest::Bytes& b) {
    std::memcpy(entry.data() + offset, b.data(), b.size());
  };
  put(2, hex("30 00 33 00 31 00 32 00 33 00 34 00 35 00 36 00 37 00 38 00"));  // "0312345678"
  put(260, hex("02 00"));    // the first sender prefix
  put(262, hex("41 00 64 00 61 00"));  // recipient "Ada"
  put(510, hex("01 00"));    // transmission mode 1
  put(512, hex("01 00"));    // option block 4
  put(514, hex("0C 00"));    // its number 12
  put(516, hex("34 00 33 00 32 00 31 00"));  // "4321"
  list.insert(list.end(), entry.begin(), entry.end());
  // Entry 1: kind 1, the number sent as it stands.
  entry.assign(742, 0);
  put(0, hex("01 00"));
  put(2, hex("30 00 31 00 32 00 33 00"));  // "0123"
  list.insert(list.end(), entry.begin(), entry.end());
  return list;
}

TEST_F(PjlHeaderTest, FaxJobWithTwoDestinations) {
  LoadModel("VORLC35F.DDD", "VORLFAXB.DDD");
  PlainJob();
  Set(DDMID::FaxDestinationCount, 2);  // destinations
  SetText(DDMID::FaxPrefix1, u"9");
  Set(DDMID::FaxPrefix1Value, 1);
  SetText(DDMID::FaxPrefix2, u"0");
  Set(DDMID::FaxSendTime, 1);  // send at 14:05
  Set(DDMID::FaxSendHour, 14);
  Set(DDMID::FaxSendMinute, 5);
  const vtest::Bytes bytes = TwoDestinationList();
  std::uint16_t count = 0;
  DWORD list_bytes = 0;
  void* list = LoadFaxDestinationList(nullptr, 0, static_cast<DWORD>(bytes.size()), bytes.data(), &count,
                                      &list_bytes);
  ASSERT_NE(list, nullptr);
  const PjlFaxDestinations destinations{0, 1, list, list_bytes};
  info_.destinations = &destinations;
  info_.document_name = u"Order 77";
  // "4321" XOR 4B 9E 25 D3 = 7F AD 17 E2, in Base64 "f60X4g==".
  const std::string expected = kUel + kComments +
      "@PJL COMMENT DNAME=Order 77\n"
      "@PJL JOB MODE=FAX\n"
      "@PJL SET JOBATTR=\"@JOAU=ada\"\n"
      "@PJL SET JOBATTR=\"@JOBN=Order 77\"\n"
      "@PJL SET JOBATTR=\"@NUPC=0\"\n" + kLibraryLines +
      "@PJL SET JOBATTR=\"@FAEN=90312345678{40012f60X4g==}{21}{32}\"\r\n"
      "@PJL SET JOBATTR=\"@FAEN='0123'\"\r\n"
      "@PJL SET JOBATTR=\"@FATM=14:05\"\n"
      "@PJL SET QTY=1\n"
      "@PJL SET RENDERMODE=COLOR\n"
      "@PJL SET RESOLUTION=600\n"
      "@PJL SET PAPER=A4\n"
      "@PJL ENTER LANGUAGE=PCLXL\n";
  EXPECT_EQ(Header(), expected);

  // One header per destination: the second names only its own.
  const PjlFaxDestinations second{1, 1, list, list_bytes};
  info_.destinations = &second;
  const std::string one = Header();
  EXPECT_EQ(one.find("@FAEN=9031"), std::string::npos);
  EXPECT_NE(one.find("@PJL SET JOBATTR=\"@FAEN='0123'\"\r\n"), std::string::npos);

  // A range past the destinations fails the header.
  const PjlFaxDestinations past{1, 2, list, list_bytes};
  info_.destinations = &past;
  EXPECT_EQ(Build(nullptr), kPjlBadJobData);

  // So does a list that holds other destinations than the job counts: no
  // header leaves one out in silence.
  Set(DDMID::FaxDestinationCount, 3);
  info_.destinations = &destinations;
  EXPECT_EQ(Build(nullptr), kPjlBadJobData);
  FreeIfSet(list);
}

TEST_F(PjlHeaderTest, TextsFromOutsideNeverEndTheirLineOrQuotes) {
  ASSERT_TRUE(vplat::set_machine_fact(vplat::fact::kUserName, "a\"b"));
  info_.document_name = u"Q1 \"final\"\r\n\x1B%-12345X@PJL EXIT";
  Set(DDMID::OwnerKind, 1);  // owner given by the user
  SetText(DDMID::OwnerName, u"Bo\"b\r");
  const std::string expected = kUel + kComments +
      "@PJL COMMENT DNAME=Q1 'final'   %-12345X@PJL EXIT\n"
      "@PJL JOB MODE=PRINTER\n"
      "@PJL SET JOBATTR=\"@JOAU=a'b\"\n"
      // The document name cannot stand as a job name: its row is left out.
      "@PJL SET JOBATTR=\"@NUPC=0\"\n"
      "@PJL SET JOBATTR=\"@HOAD=127.0.0.1\"\n"
      "@PJL SET JOBATTR=\"@JOOW=5:0:0:Bo'b \"\n"
      "@PJL SET JOBATTR=\"@HONM=LAB7\"\n"
      "@PJL SET QTY=1\n"
      "@PJL SET DUPLEX=OFF\n"
      "@PJL SET RENDERMODE=COLOR\n"
      "@PJL SET RESOLUTION=600\n"
      "@PJL SET PAPER=A4\n"
      "@PJL ENTER LANGUAGE=PCLXL\n";
  const std::string header = Header();
  EXPECT_EQ(header, expected);
  EXPECT_EQ(header.find('\x1B', 1), std::string::npos);
  EXPECT_EQ(header.find('\r'), std::string::npos);
}

TEST_F(PjlHeaderTest, FullWidthQuotesAreCaughtAfterTheConversion) {
  // The system code page writes a full-width quote as a plain one.
  info_.document_name = u"Memo \uFF02x\uFF02";
  Set(DDMID::JobType, 1);
  Set(DDMID::JobNameSource, 1);
  SetText(DDMID::SecureUserId, u"a\r@b");
  SetText(DDMID::SecureCodeEncoded, u"eqwW5w==");  // a secure job goes out only with its PIN
  const std::string header = Header();
  EXPECT_NE(header.find("@PJL COMMENT DNAME=Memo 'x'\n"), std::string::npos) << header;
  EXPECT_NE(header.find("@PJL SET JOBATTR=\"@JOBN=Memo 'x'\"\n"), std::string::npos) << header;
  EXPECT_NE(header.find("@PJL SET JOBATTR=\"@USID=a @b\"\n"), std::string::npos) << header;
}

// A held job's user and name, typed by the user, go out in the code page as
// typed, byte for byte, or the header fails naming the conversion: no
// character is sent as a look-alike ("ő" as "o", a full-width quote as a
// quote) or as the default character.
TEST_F(PjlHeaderTest, AHeldJobsUserAndNameGoOutAsTypedOrTheHeaderFails) {
  struct Case {
    const char* acp;
    vorl::DDMID id;
    const char16_t* text;
    std::string line;  // empty: the header fails
  };
  const Case cases[] = {
      {"1252", DDMID::SecureUserId, u"M\u00FCller", "@PJL SET JOBATTR=\"@USID=M\xFCller\"\n"},
      {"1252", DDMID::SecureUserId, u"Stra\u00DFe", "@PJL SET JOBATTR=\"@USID=Stra\xDF" "e\"\n"},
      {"1252", DDMID::SecureUserId, u"\u0151rs", ""},
      {"1252", DDMID::SecureUserId, u"a\uFF02b", ""},
      {"1252", DDMID::JobName, u"\u0151rs", ""},
      {"1252", DDMID::JobName, u"\u0160imon", "@PJL SET JOBATTR=\"@JOBN=\x8Aimon\"\n"},
      {"932", DDMID::SecureUserId, u"\u3042", "@PJL SET JOBATTR=\"@USID=\x82\xA0\"\n"},
      {"932", DDMID::SecureUserId, u"\u00E9", ""},
      {"65001", DDMID::SecureUserId, u"\u0151rs", "@PJL SET JOBATTR=\"@USID=\xC5\x91rs\"\n"},
  };
  Set(DDMID::JobType, 1);
  Set(DDMID::JobNameSource, 0);
  SetText(DDMID::SecureCodeEncoded, u"eqwW5w==");
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.acp) + " " + std::to_string(static_cast<int>(c.id)));
    ASSERT_TRUE(vplat::set_machine_fact("ACP", c.acp));
    SetText(DDMID::SecureUserId, u"ann");
    SetText(DDMID::JobName, u"Payroll");
    SetText(c.id, c.text);
    std::string header;
    SetLastError(ERROR_SUCCESS);
    const int n = Build(&header);
    if (c.line.empty()) {
      EXPECT_EQ(n, kPjlConversionFailed) << header;
      EXPECT_EQ(GetLastError(), ERROR_NO_UNICODE_TRANSLATION);
    } else {
      EXPECT_NE(header.find(c.line), std::string::npos) << header;
    }
  }
  ASSERT_TRUE(vplat::set_machine_fact("ACP", "1252"));
}

TEST_F(PjlHeaderTest, SizeBoundOfTheSamples) {
  // 1024 + 9 + 20 + 84 + 41 + 37 + 47 + 66 + 66 + 178 + 3 x 13 + 663 + 6 + 5 + 5
  EXPECT_EQ(GetPjlHeaderMaxSize(&model_, &base_), 2290);
  LoadModel("VORLC35F.DDD", "VORLFAXB.DDD");
  // ... + 8 x 300 + 40 for the fax lines
  EXPECT_EQ(GetPjlHeaderMaxSize(&model_, &base_), 4730);
}

TEST_F(PjlHeaderTest, AHeaderThatDoesNotFitFailsInsteadOfRunningOver) {
  std::vector<char> small(100, '\x7F');
  small.push_back('#');
  EXPECT_EQ(BuildPjlJobHeader(&model_, &base_, &info_, small.data(), 100), kPjlCopyFailed);
  EXPECT_EQ(small[100], '#');
}

TEST_F(PjlHeaderTest, MissingJobAttributeLibrary) {
  ASSERT_TRUE(DeleteFileW(DriverPath(u"qelpk64.dll").c_str()));
  EXPECT_EQ(Build(nullptr), kPjlJobAttributeFailed);
  // Without the library's lines the header needs no library.
  info_.use_job_attribute_library = 0;
  const std::string header = Header();
  EXPECT_EQ(header.find("@NUPC="), std::string::npos);
  EXPECT_NE(header.find("@PJL SET QTY=1\n"), std::string::npos);
}

TEST_F(PjlHeaderTest, Setting329GoesIntoTheFirstHeaderOnly) {
  // An 8-bit text kept in a 49-byte field at DEVMODE byte 693.
  const char text[] = "ACCT-7\"\n";
  std::memcpy(block_.data() + 693, text, sizeof text);
  PjlBuild b;
  b.model = &model_;
  b.base = &base_;
  b.info = &info_;
  PjlValue value;
  ASSERT_EQ(GetPjlValue(b, DDMID::JobText, value), 0);
  EXPECT_TRUE(value.ansi);
  EXPECT_EQ(value.narrow, "ACCT-7' ");
  EXPECT_EQ(block_[693], 0);  // cleared once written
  ASSERT_EQ(GetPjlValue(b, DDMID::JobText, value), 0);
  EXPECT_TRUE(value.empty());
}

TEST_F(PjlHeaderTest, Utf8TextModeWritesTheJobModeAndCodeSetFirst) {
  LoadModel("VORLUTF8.DDD", "VORLUTFB.DDD", PJL_TEST_MODEL_DIR);
  info_.document_name = u"CAF\u00c9";
  const std::string header = Header();
  const std::string expected_head = kUel +
      "@PJL JOB MODE=PRINTER\n"
      "@PJL SET STRINGCODESET=UTF8\n" + kComments +
      "@PJL COMMENT DNAME=CAF\xC3\x89\n"
      // The job mode row is not written a second time.
      "@PJL SET JOBATTR=\"@JOAU=ada\"\n"
      "@PJL SET JOBATTR=\"@JOBN=CAF\xC3\x89\"\n";
  EXPECT_EQ(header.substr(0, expected_head.size()), expected_head);
  EXPECT_EQ(GetPjlTextMode(), PjlTextMode::kUtf8);

  // The next header of a model without the bit is ANSI again.
  LoadModel();
  const std::string ansi = Header();
  EXPECT_EQ(ansi.find("STRINGCODESET"), std::string::npos);
  EXPECT_NE(ansi.find("@PJL COMMENT DNAME=CAF\xC9\n"), std::string::npos);
  EXPECT_EQ(GetPjlTextMode(), PjlTextMode::kAnsi);
}

TEST_F(PjlHeaderTest, RestrictedModeWritesOnlyMarkedRows) {
  Set(DDMID::JobCopyFile, 1);
  const std::string expected = kUel + kComments +
      "@PJL COMMENT DNAME=Quarterly report.docx\n"
      "@PJL JOB MODE=PRINTER\n"
      "@PJL SET JOBATTR=\"@JOAU=ada\"\n"
      "@PJL SET JOBATTR=\"@NUPC=0\"\n" + kLibraryLines +
      "@PJL SET QTY=1\n"
      "@PJL ENTER LANGUAGE=PCLXL\n";
  EXPECT_EQ(Header(), expected);
}

}  // namespace

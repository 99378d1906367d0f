// The fax destination list: loading checks over hand-written bytes, the
// decoded entries, and the fax-number job attribute of one destination.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "byte_compare.h"
#include "pclcommon/fax/fax_send_list.h"
#include "pjl_fixture.h"
#include "temp_machine.h"

namespace {

using vtest::Bytes;
using vtest::hex;

// "DFAX001" in UTF-16 with its NUL, 16 bytes.
const Bytes kTag = hex("44 00 46 00 41 00 58 00 30 00 30 00 31 00 00 00");

// A list of `count` empty entries, with the sender texts "Ada" and "Lab".
Bytes List(std::uint16_t count) {
  // The builder lays the parts down in file order: tag in bytes 0 to 15, count in 16 and 17 with
  // the low byte first, first text at 18, second text at 100. Each resize fills the gap with
  // zeros, which also ends the texts and leaves the entries empty.
  Bytes list = kTag;
  list.push_back(static_cast<std::uint8_t>(count));
  list.push_back(static_cast<std::uint8_t>(count >> 8));
  const Bytes text1 = hex("41 00 64 00 61 00 00 00");  // "Ada" at byte 18
  list.insert(list.end(), text1.begin(), text1.end());
  list.resize(100);
  const Bytes text2 = hex("4C 00 61 00 62 00 00 00");  // "Lab" at byte 100
  list.insert(list.end(), text2.begin(), text2.end());
  // The header takes 1442 bytes and each entry 742, so List(1) has 2184 bytes and List(2) has
  // 2926. The offsets in the tests below rest on these two sizes.
  list.resize(1442 + 742u * count);
  return list;
}

// Overwrites bytes in place and never grows the list, so the size still agrees with the count. A
// failed ASSERT leaves only this helper: the calling test is marked failed but runs on with the
// list unpatched.
void Put(Bytes& list, std::size_t offset, const Bytes& bytes) {
  ASSERT_LE(offset + bytes.size(), list.size());
  std::memcpy(list.data() + offset, bytes.data(), bytes.size());
}

class FaxListTest : public ::testing::Test {
 protected:
  vplat::testing::TempMachine machine_;
};

TEST_F(FaxListTest, LoadsAndDecodesTwoDestinations) {
  Bytes list = List(2);
  const std::size_t e1 = 1442 + 742;
  Put(list, 1442 + 0, hex("05 00"));                         // entry 0: kind 5
  Put(list, 1442 + 2, hex("31 00 32 00 33 00"));             // number "123"
  Put(list, 1442 + 260, hex("01 00"));                       // second sender prefix
  Put(list, 1442 + 538, hex("31 00 2C 00 32 00 33 00"));     // block 1 list "1,23"
  Put(list, 1442 + 700, hex("5A 00"));                       // block 6 "Z"
  Put(list, e1 + 0, hex("01 00"));                           // entry 1: kind 1
  Put(list, e1 + 262, hex("42 00 6F 00"));                   // recipient "Bo"
  Put(list, e1 + 510, hex("02 00"));                         // transmission mode 2
  // The list now has 2927 bytes, one more than its count of 2 accounts for. The loader must accept
  // that and report 2926.
  list.push_back(0xEE);                                      // a byte past the entries
  std::uint16_t count = 0;
  DWORD bytes = 0;
  // With a null printer and a block given, the list comes from the caller's bytes rather than from
  // printer data.
  void* loaded = LoadFaxDestinationList(nullptr, 0, static_cast<DWORD>(list.size()), list.data(), &count, &bytes);
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(bytes, 1442u + 2 * 742u);  // the byte past the entries is dropped
  FaxListHeader header;
  ASSERT_EQ(GetFaxListHeader(loaded, bytes, &header), 1);
  EXPECT_EQ(header.sender_text1, u"Ada");
  EXPECT_EQ(header.sender_text2, u"Lab");
  // One object serves both reads, so the second call has to replace what the first one left: kind
  // 5 must become 1.
  FaxDestination entry;
  ASSERT_EQ(GetFaxDestination(loaded, bytes, 0, &entry), 1);
  EXPECT_EQ(entry.kind, 5);
  EXPECT_EQ(entry.number, u"123");
  EXPECT_EQ(entry.prefix_choice, 1);
  EXPECT_EQ(entry.block1_list, u"1,23");
  EXPECT_EQ(entry.block6_text, u"Z");
  ASSERT_EQ(GetFaxDestination(loaded, bytes, 1, &entry), 1);
  EXPECT_EQ(entry.kind, 1);
  EXPECT_EQ(entry.recipient, u"Bo");
  EXPECT_EQ(entry.mode, 2);
  // Indexes start at 0, so index 2 is the first one past a count of 2.
  EXPECT_EQ(GetFaxDestination(loaded, bytes, 2, &entry), 0);
  // A block shorter than the count says cannot be read past its end.
  EXPECT_EQ(GetFaxDestination(loaded, bytes - 1, 1, &entry), 0);
  EXPECT_EQ(FreeIfSet(loaded), 1);
  EXPECT_EQ(FreeIfSet(nullptr), 1);
}

// Each case spoils one thing in an otherwise valid list of one entry. The load must then return
// null and also reset the count.
TEST_F(FaxListTest, RefusedBlocks) {
  struct Case {
    const char* what;
    std::size_t offset;
    std::uint8_t byte;
    std::size_t cut;  // bytes taken off the end
  };
  // The last three rows write 0x44 over the 0x44 already at byte 0, so only their cut matters.
  // From 2184 bytes they leave 2183, 1442 and 1441: an entry short by one byte, a bare header that
  // still claims an entry, and a header short by one byte.
  for (const Case& c : {Case{"lower-case tag letter", 0, 0x64, 0}, Case{"tag digit", 12, 0x32, 0},
                        Case{"tag without its NUL", 14, 0x32, 0}, Case{"one entry short", 0, 0x44, 1},
                        Case{"header only, count 1", 0, 0x44, 742}, Case{"shorter than the header", 0, 0x44, 742 + 1}}) {
    SCOPED_TRACE(c.what);
    Bytes list = List(1);
    list[c.offset] = c.byte;
    list.resize(list.size() - c.cut);
    // Starts at 7 so that the check for 0 proves the loader wrote the count on refusal.
    std::uint16_t count = 7;
    EXPECT_EQ(LoadFaxDestinationList(nullptr, 0, static_cast<DWORD>(list.size()), list.data(), &count, nullptr),
              nullptr);
    EXPECT_EQ(count, 0);
  }
}

class FaxPrinterDataTest : public PjlTest {};

// Here the list comes from values stored with the printer: a total size under one name and
// numbered chunks starting at 1. The test stores them by hand, loads them and compares the joined
// block byte for byte.
TEST_F(FaxPrinterDataTest, ReadsThePrintersChunkedList) {
  const HANDLE printer = AddPrinter();
  ASSERT_NE(printer, nullptr);
  EXPECT_EQ(LoadFaxDestinationList(printer, 0, 0, nullptr, nullptr, nullptr), nullptr);  // none stored

  // 2184 bytes: chunks of 768, 768 and 648 bytes.
  Bytes list = List(1);
  // Byte 1444 falls in the second chunk (768 to 1535), so that chunk is not all zeros and the
  // comparison can tell whether it was read to its right place.
  Put(list, 1442 + 2, hex("37 00"));  // number "7"
  DWORD size = static_cast<DWORD>(list.size());
  ASSERT_EQ(SetPrinterDataW(printer, const_cast<LPWSTR>(u"FaxSendListSize"), REG_DWORD,
                            reinterpret_cast<LPBYTE>(&size), 4),
            ERROR_SUCCESS);
  const char16_t* chunks[] = {u"FaxSendList1", u"FaxSendList2", u"FaxSendList3"};
  for (std::size_t i = 0; i < 3; ++i) {
    // For i = 2 there remain 2184 - 1536 = 648 bytes, and min picks that over 768.
    const DWORD n = static_cast<DWORD>(std::min<std::size_t>(768, list.size() - 768 * i));
    ASSERT_EQ(SetPrinterDataW(printer, const_cast<LPWSTR>(chunks[i]), REG_BINARY, list.data() + 768 * i, n),
              ERROR_SUCCESS);
  }
  std::uint16_t count = 0;
  DWORD bytes = 0;
  void* loaded = LoadFaxDestinationList(printer, 0, 0, nullptr, &count, &bytes);
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(count, 1);
  EXPECT_BYTES_EQ(list, Bytes(static_cast<std::uint8_t*>(loaded), static_cast<std::uint8_t*>(loaded) + bytes));
  FreeIfSet(loaded);

  // A missing chunk fails the whole list.
  ASSERT_EQ(DeletePrinterDataW(printer, const_cast<LPWSTR>(u"FaxSendList2")), ERROR_SUCCESS);
  // The size and chunks 1 and 3 are still stored, so the null result comes from the gap alone.
  EXPECT_EQ(LoadFaxDestinationList(printer, 0, 0, nullptr, nullptr, nullptr), nullptr);
}

class FaxAttributeTest : public ::testing::Test {
 protected:
  FaxDestination Entry() {
    FaxDestination e;
    e.number = u"0312345678";
    e.mode = 0;
    return e;
  }
  // The line, or "fail:<size>".
  std::string Line(const FaxDestination& e, int kind = kFaxTextPlain, bool jobattr = false,
                   bool encoded_already = false) {
    char text[512] = {};
    // Starts at 99, a value no case expects, so a failure that left the size unset would show as
    // "fail:99". The table tells two failures apart: 0 for content that is refused, -1 for text
    // that is too long.
    int size = 99;
    if (!BuildFaxAttributeText(kind, e, sender_, sizeof text, jobattr, encoded_already, text, &size))
      return "fail:" + std::to_string(size);
    EXPECT_EQ(static_cast<std::size_t>(size), std::strlen(text));
    return text;
  }
  vplat::testing::TempMachine machine_;
  // Prefix choice 2 puts the "9" before the number and gives {21}; choice 1 puts the "0" there and
  // gives {20}, the same group as with no prefix.
  FaxSenderInfo sender_{u"9", 1, u"0", 0, 0};
};

TEST_F(FaxAttributeTest, Parts) {
  struct Case {
    const char* what;
    void (*change)(FaxDestination&);
    std::string line;
  };
  // The limit of 128 counts the number with its {20}{30} groups: 120 digits and 8 characters just
  // fit, 121 do not. Block 5 has a limit of its own, since 44 characters fail although the whole
  // text is far below 128. In a block 1 list a comma at the end is accepted, but an empty piece
  // between commas or a piece of three digits is not.
  const Case cases[] = {
      {"number only", [](FaxDestination&) {}, "@FANU=0312345678{20}{30}\r\n"},
      {"first prefix", [](FaxDestination& e) { e.prefix_choice = 2; }, "@FANU=90312345678{21}{30}\r\n"},
      {"second prefix", [](FaxDestination& e) { e.prefix_choice = 1; }, "@FANU=00312345678{20}{30}\r\n"},
      {"kind 1: the number between quotes",
       [](FaxDestination& e) {
         // For kind 1 the quoted number stands alone: the {20} and {30} groups are left out.
         e.kind = 1;
         e.number = u"0123";
       },
       "@FANU='0123'\r\n"},
      {"block 1 groups",
       [](FaxDestination& e) {
         // The group reads 1, then 0012 for the number, 1 for the switch, and 0001 and 0023 for
         // the list, each piece padded to four digits.
         e.option_kind = 2;
         e.block1_number = 12;
         e.block1_switch = 1;
         e.block1_list = u"1,23,";
       },
       "@FANU=0312345678{10012100010023}{20}{30}\r\n"},
      {"block 1 switch off, empty list",
       [](FaxDestination& e) {
         // The same layout without a list: 1, 0007, and 0 for the switch.
         e.option_kind = 2;
         e.block1_number = 7;
       },
       "@FANU=0312345678{100070}{20}{30}\r\n"},
      {"block 4 plain", 
       [](FaxDestination& e) {
         // The group reads 4, the number padded to 0012, then the text unpadded.
         e.option_kind = 1;
         e.block4_number = 12;
         e.block4_text = u"4321";
       },
       "@FANU=0312345678{400124321}{20}{30}\r\n"},
      {"mode 2, blocks 5 and 6",
       [](FaxDestination& e) {
         // Mode 2 gives {34} where mode 0 gives {30}. Blocks 5 and 6 follow, each led by its own
         // digit, so "77" becomes {677}.
         e.mode = 2;
         e.block5_text = u"Sales";
         e.block6_text = u"77";
       },
       "@FANU=0312345678{20}{34}{5Sales}{677}\r\n"},
      {"list piece empty inside", [](FaxDestination& e) { e.option_kind = 2; e.block1_list = u"1,,2"; }, "fail:0"},
      {"list piece of three", [](FaxDestination& e) { e.option_kind = 2; e.block1_list = u"123"; }, "fail:0"},
      {"transmission mode 3", [](FaxDestination& e) { e.mode = 3; }, "fail:0"},
      {"main text over 128", [](FaxDestination& e) { e.number = std::u16string(121, u'5'); }, "fail:-1"},
      {"main text of 128", [](FaxDestination& e) { e.number = std::u16string(120, u'5'); },
       "@FANU=" + std::string(120, '5') + "{20}{30}\r\n"},
      {"block 5 of 44 characters", [](FaxDestination& e) { e.block5_text = std::u16string(44, u'x'); }, "fail:-1"},
      {"number with quotes and a line end",
       [](FaxDestination& e) {
         // Between single quotes, both kinds of quote and the line end turn into spaces; a quote
         // kept there would close the number early. In block 5 below, a double quote becomes a
         // single one instead, as it would otherwise end the quoted value in JOBATTR mode.
         e.kind = 1;
         e.number = u"01'2\"3\r";
       },
       "@FANU='01 2 3 '\r\n"},
      {"recipient text with a quote",
       [](FaxDestination& e) { e.block5_text = u"a\"b\n"; }, "@FANU=0312345678{20}{30}{5a'b }\r\n"},
      // The code page makes plain quotes of full-width ones: they are caught
      // after the conversion.
      {"full-width quotes around a quoted number",
       [](FaxDestination& e) {
         e.kind = 1;
         e.number = u"01\uFF072\uFF023";
       },
       "@FANU='01 2 3'\r\n"},
      {"full-width double quote in the number and block 5",
       [](FaxDestination& e) {
         e.number = u"03\uFF0212";
         e.block5_text = u"x\uFF02";
       },
       "@FANU=03'12{20}{30}{5x'}\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh entry for each row keeps one row's changes out of the next.
    FaxDestination e = Entry();
    c.change(e);
    EXPECT_EQ(Line(e), c.line);
  }
}

TEST_F(FaxAttributeTest, EncodedSecretsAndJobAttrMode) {
  FaxDestination e = Entry();
  e.option_kind = 1;
  e.block4_number = 12;
  e.block4_text = u"4321";  // XOR 4B 9E 25 D3: 7F AD 17 E2, Base64 "f60X4g=="
  e.block6_text = u"1234";  // 7A AC 16 E7, "eqwW5w=="
  // Encoding changes the tag to @FAEN and covers only the texts of blocks 4 and 6. The fax number
  // and the padded 0012 stay readable.
  EXPECT_EQ(Line(e, kFaxTextEncoded, true),
            "@PJL SET JOBATTR=\"@FAEN=0312345678{40012f60X4g==}{20}{30}{6eqwW5w==}\"\r\n");
  // Stored encoded already: written as it stands.
  e.block4_text = u"f60X4g==";
  // An empty text drops the whole {6} group from the line.
  e.block6_text = u"";
  EXPECT_EQ(Line(e, kFaxTextEncoded, false, true), "@FAEN=0312345678{40012f60X4g==}{20}{30}\r\n");
  // A stored text that is no Base64 cannot stand in the line.
  e.block4_text = u"f6\"X4g==";
  // The quote is not replaced as in block 5, because that would alter the encoded text; the whole
  // line is refused.
  EXPECT_EQ(Line(e, kFaxTextEncoded, false, true), "fail:0");
}

TEST_F(FaxAttributeTest, SizesAndCapacity) {
  const FaxDestination e = Entry();
  int size = 0;
  // Without a buffer: the length counted against the limit (main text and
  // the parts of blocks 2 and 3).
  EXPECT_EQ(BuildFaxAttributeText(kFaxTextPlain, e, sender_, 0, false, false, nullptr, &size), 1);
  // Ten digits and the 8 characters of {20}{30}. The tag and line end are not counted, so this
  // size is too small for allocating a buffer.
  EXPECT_EQ(size, 18);
  // "@FANU=0312345678{20}{30}\r\n" is 26 bytes and its NUL.
  char text[27];
  // The capacity must include the NUL: 26 bytes hold the characters but not the end. The size is 0
  // here, not the -1 of a text over its limit.
  EXPECT_EQ(BuildFaxAttributeText(kFaxTextPlain, e, sender_, 26, false, false, text, &size), 0);
  EXPECT_EQ(size, 0);
  EXPECT_EQ(BuildFaxAttributeText(kFaxTextPlain, e, sender_, 27, false, false, text, &size), 1);
  EXPECT_EQ(size, 26);
  // JOBATTR mode adds 19 bytes.
  char wide[64];
  EXPECT_EQ(BuildFaxAttributeText(kFaxTextPlain, e, sender_, 64, true, false, wide, &size), 1);
  // The opening @PJL SET JOBATTR=" has 18 characters, and the closing quote makes 19.
  EXPECT_EQ(size, 26 + 19);
}

}  // namespace

// Writing settings by id through dma_SetValue: the type and size checks, what
// is stored where, and the per-id rules.
#include "dma_fixture.h"

#include <cstring>
#include <string>

namespace vorl::dmatest {
namespace {

using vtest::hex;

class DmaWriteTest : public DmaTest {
 protected:
  void SetUp() override {
    // Recognisable bytes everywhere, so that a write that touches more than
    // its field shows.
    std::fill(block.begin(), block.end(), 0xEE);
    std::fill(record.begin(), record.end(), 0xEE);
  }
};

// UTF-16 text of n 'A' characters and a terminator.
std::u16string text_of(std::size_t n) { return std::u16string(n, u'A'); }

// Statuses in the table: 0 is stored, 2 a type the setting does not accept, 8 a size that does not
// fit the type given, 1 and 16 an id that cannot be resolved.
TEST_F(DmaWriteTest, TypeAndSizeChecks) {
  struct Case {
    const char* what;
    WORD id;
    WORD type;
    LONG size;
    const char* value;
    WORD status;
  };
  // A byte setting has two accepted forms, type 8 with one byte and type 3 with two, and mixing
  // them gives 8. For flag 0x0501 the declared size is ignored and four bytes are taken, so the
  // value must really have four bytes even when 1 or -7 is declared.
  const Case cases[] = {
      {"byte as its stored type", 0x0108, 8, 1, "05", 0},
      {"byte as its exchange type", 0x0108, 3, 2, "05 00", 0},
      {"byte as exchange type with one byte", 0x0108, 3, 1, "05", 8},
      {"byte as stored type with two bytes", 0x0108, 8, 2, "05 00", 8},
      {"byte as another type", 0x0108, 2, 2, "05 00", 2},
      {"signed 16-bit", 0x0007, 2, 2, "01 00", 0},
      {"signed 16-bit as unsigned", 0x0007, 3, 2, "01 00", 2},
      {"signed 16-bit with four bytes", 0x0007, 2, 4, "01 00 00 00", 8},
      {"flag: the declared size is taken as 4", 0x0501, 1, 1, "01 00 00 00", 0},
      {"flag: even a negative size", 0x0501, 1, -7, "01 00 00 00", 0},
      {"flag with exchange type 8 as a byte", 0x0510, 8, 1, "01", 0},
      {"flag with exchange type 8 keeps its size check", 0x0510, 1, 1, "01 00 00 00", 8},
      {"flag with exchange type 8 as 32-bit", 0x0510, 1, 4, "01 00 00 00", 0},
      {"no type 7", 0x0108, 7, 2, "05 00", 2},
      {"no row", 0x0121, 3, 2, "05 00", 16},
      {"no range", 0x0200, 3, 2, "05 00", 1},
      {"record number", 0x1403, 3, 2, "05 00", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The rows share one block and are not reset between runs; only the status is compared here,
    // so what earlier rows stored does not matter.
    EXPECT_EQ(write(c.id, c.type, c.size, hex(c.value)), c.status);
  }
}

TEST_F(DmaWriteTest, FailedChecksWriteNothing) {
  // Full copies of both buffers, so that a stray write at any offset is found and not just one in
  // the field addressed.
  const auto block_before = block;
  const auto record_before = record;
  EXPECT_EQ(write(0x0108, 2, 2, hex("05 00")), 2);
  EXPECT_EQ(write(0x0108, 3, 4, hex("05 00 00 00")), 8);
  const std::u16string long_text = text_of(40);
  // The declared 64 bytes are allowed for the field, but 40 characters and a terminator take 82,
  // so the text itself is refused.
  EXPECT_EQ(write_address(0x0103, 6, 64, long_text.c_str()), 4);
  // These calls use set_ directly to leave out one pointer at a time: the value, the record, then
  // the DEVMODE. Each gives 16.
  EXPECT_EQ(set_(0x0007, devmode(), record.data(), 2, 2, nullptr), 16);
  EXPECT_EQ(set_(0x1403, devmode(), nullptr, 3, 2, hex("05 00").data()), 16);
  EXPECT_EQ(set_(0x0703, nullptr, record.data(), 6, 4, hex("00").data()), 16);
  EXPECT_BYTES_EQ(block_before, block);
  EXPECT_BYTES_EQ(record_before, record);
}

TEST_F(DmaWriteTest, NumbersStoreTheirStoredWidth) {
  ASSERT_EQ(write(0x0108, 3, 2, hex("06 01")), 0);  // byte written as 16 bits: the low byte
  // The field is byte 300; the EE on either side proves that the high byte 01 was dropped and not
  // stored next to it.
  EXPECT_BYTES_EQ(hex("EE 06 EE"), at(block, 299, 3));
  ASSERT_EQ(write(0x0108, 8, 1, hex("07")), 0);
  EXPECT_BYTES_EQ(hex("EE 07 EE"), at(block, 299, 3));
  ASSERT_EQ(write(0x0007, 2, 2, hex("02 00")), 0);  // dmOrientation
  EXPECT_BYTES_EQ(hex("EE EE 02 00 EE EE"), at(block, 74, 6));
  ASSERT_EQ(write(0x0704, 3, 2, hex("34 12")), 0);  // extension, byte 262
  EXPECT_BYTES_EQ(hex("EE 34 12 EE"), at(block, kExt + 261, 4));
  ASSERT_EQ(write(0x0721, 4, 4, hex("FE FF FF FF")), 0);  // extension, byte 2052
  EXPECT_BYTES_EQ(hex("FE FF FF FF"), at(block, kExt + 2052, 4));
  // 78 11 is 0x1178, that is 4472.
  ASSERT_EQ(write(0x200A, 3, 2, hex("78 11")), 0);  // record size word
  EXPECT_BYTES_EQ(hex("78 11 EE"), at(record, 0, 3));
  ASSERT_EQ(write(0x2013, 8, 1, hex("09")), 0);  // record byte 3154
  EXPECT_BYTES_EQ(hex("EE 09 EE"), at(record, 3153, 3));
  // dmPrintQuality and the resolution pair share byte 90.
  ASSERT_EQ(write(0x0014, 2, 2, hex("FC FF")), 0);
  EXPECT_BYTES_EQ(hex("FC FF"), at(block, 90, 2));
}

TEST_F(DmaWriteTest, Texts) {
  // "KV": four bytes and the terminator; the rest of the field is left alone.
  const std::u16string kv = u"KV";
  ASSERT_EQ(write_address(0x0103, 6, 64, kv.c_str()), 0);
  EXPECT_BYTES_EQ(hex("EE 4B 00 56 00 00 00 EE"), at(block, 223, 8));

  struct Case {
    const char* what;
    std::size_t chars;
    LONG declared;
    WORD status;
  };
  // Two limits apply: the declared size must not exceed the 64-byte field, and the text with its
  // terminator must not exceed the declared size. 31 characters take 31 x 2 + 2 = 64 bytes and
  // just fit; declared as 62 they do not.
  const Case cases[] = {
      {"31 characters fill 64 bytes", 31, 64, 0},
      {"66 bytes into a 64-byte field", 32, 64, 4},
      {"declared above the field", 10, 66, 4},
      {"64 bytes declared as 62", 31, 62, 4},
      {"exactly the declared size", 30, 62, 0},
      {"empty text with size 2", 0, 2, 0},
      {"empty text declared 1", 0, 1, 4},
      {"declared 0", 0, 0, 4},
      {"declared negative", 0, -2, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::u16string t = text_of(c.chars);
    EXPECT_EQ(write_address(0x0103, 6, c.declared, t.c_str()), c.status);
  }
  // The 31-character text stored: 62 bytes of 'A' and the terminator.
  const std::u16string full = text_of(31);
  // Stored again because the table's last accepted row left an empty text at the start of the
  // field.
  ASSERT_EQ(write_address(0x0103, 6, 64, full.c_str()), 0);
  vtest::Bytes want;
  for (int i = 0; i < 31; ++i) want.insert(want.end(), {0x41, 0x00});
  want.insert(want.end(), {0x00, 0x00, 0xEE});
  // The final EE is byte 288, the first one behind the 64-byte field, and must survive a text that
  // fills it completely.
  EXPECT_BYTES_EQ(want, at(block, 224, 65));

  EXPECT_EQ(write_address(0x0103, 6, 64, nullptr), 16);  // no address
  EXPECT_EQ(write_address(0x0103, 3, 2, kv.c_str()), 2);
  // Store 2 text.
  const std::u16string p1 = u"P1";
  ASSERT_EQ(write_address(0x1401, 6, 66, p1.c_str()), 0);
  // The text begins at record byte 18. As with the first field, only the text and its terminator
  // are written.
  EXPECT_BYTES_EQ(hex("EE 50 00 31 00 00 00 EE"), at(record, 17, 8));
}

// A text longer than the declared size is refused without reading past what
// the caller declared.
TEST_F(DmaWriteTest, TextScanStopsAtTheDeclaredSize) {
  // Six bytes without a terminator; the seventh byte is past the buffer.
  auto* text = new std::uint8_t[6]{0x41, 0, 0x42, 0, 0x43, 0};
  // The declared 6 bytes are within the field's limit and hold three characters with no
  // terminator, so the scan itself must give up at the sixth byte. Reading on would leave the heap
  // buffer, which a memory checker reports.
  EXPECT_EQ(write_address(0x0103, 6, 6, text), 4);
  delete[] text;
}

TEST_F(DmaWriteTest, LogFonts) {
  const vtest::Bytes font = hex(R"(
      F4 FF FF FF  # lfHeight -12
      00 00 00 00  # lfWidth
      84 03 00 00  # lfEscapement 900
      84 03 00 00  # lfOrientation 900
      BC 02 00 00  # lfWeight 700
      01 00 00 80 03 02 01 22  # italic .. pitch and family
      41 00 72 00 69 00 61 00 6C 00 00 00  # "Arial"
  )");
  // A wide LOGFONT is 28 bytes and 32 UTF-16 units, 92 in all. The sample fills the first 40; the
  // rest is zeroed so that the whole structure can be compared.
  std::vector<std::uint8_t> logfont(92, 0);
  std::copy(font.begin(), font.end(), logfont.begin());
  ASSERT_EQ(write_address(0x0130, 9, 92, logfont.data()), 0);
  EXPECT_BYTES_EQ(logfont, at(block, 588, 92));
  // Byte 680 is the first one behind the font, 588 + 92.
  EXPECT_BYTES_EQ(hex("EE"), at(block, 680, 1));
  ASSERT_EQ(write_address(0x0165, 9, 92, logfont.data()), 0);
  EXPECT_BYTES_EQ(logfont, at(block, 816, 92));
  EXPECT_EQ(write_address(0x0130, 9, 93, logfont.data()), 4);
  EXPECT_EQ(write_address(0x0130, 9, 92, nullptr), 16);
  EXPECT_EQ(write_address(0x0130, 6, 92, logfont.data()), 2);
}

TEST_F(DmaWriteTest, ResolutionPairWritesBothHalves) {
  // The low half, 600, goes to dmYResolution at byte 96 and the high half, 300, to dmPrintQuality
  // at byte 90. The four bytes between them keep their EE.
  ASSERT_EQ(write(0x000E, 5, 4, hex("58 02 2C 01")), 0);  // 300 x 65536 + 600
  EXPECT_BYTES_EQ(hex("2C 01 EE EE EE EE 58 02 EE"), at(block, 90, 9));  // dmPrintQuality, dmYResolution
  const Read r = read(0x000E);
  // Reading joins the halves in the same order as they were written; the EE after the fourth byte
  // shows that no more than four were returned.
  EXPECT_BYTES_EQ(hex("58 02 2C 01 EE EE EE EE"), r.value);
}

TEST_F(DmaWriteTest, ByteLanesReplaceOnlyTheirBits) {
  // As a number this word is 0x12345678; ids 392, 393 and 394 address its bits 0-7, 8-15 and
  // 16-23.
  put(block, 356, hex("78 56 34 12"));
  ASSERT_EQ(write(393, 5, 4, hex("34 12 AB 00")), 0);  // 0xAB1234: only bits 8-15 count
  EXPECT_BYTES_EQ(hex("78 12 34 12"), at(block, 356, 4));
  // The lane is returned in its own position, as 0x1200, with the other bits zero. It is not
  // shifted down to 0x12.
  EXPECT_BYTES_EQ(hex("00 12 00 00 EE EE EE EE"), read(393).value);
  ASSERT_EQ(write(392, 5, 4, hex("FF 01 00 00")), 0);
  EXPECT_BYTES_EQ(hex("FF 12 34 12"), at(block, 356, 4));
  // All 32 bits are set in the value, yet only the third byte changes; the top byte stays 12.
  ASSERT_EQ(write(394, 5, 4, hex("FF FF FF FF")), 0);
  EXPECT_BYTES_EQ(hex("FF 12 FF 12"), at(block, 356, 4));
  put(block, 368, hex("00 00 00 00"));
  ASSERT_EQ(write(403, 5, 4, hex("00 00 5A 00")), 0);
  EXPECT_BYTES_EQ(hex("00 00 5A 00"), at(block, 368, 4));
}

TEST_F(DmaWriteTest, FlagsSetAndClearTheirBitOnly) {
  put(block, 288, hex("00 00 00 00"));
  struct Step {
    WORD id;
    WORD type;
    LONG size;
    const char* value;
    const char* word288;
  };
  // The rows build on each other: each expected word includes the bits left by the rows before, so
  // their order matters.
  const Step steps[] = {
      {0x0501, 1, 4, "01 00 00 00", "01 00 00 00"},
      {0x0520, 1, 4, "02 00 00 00", "01 00 00 80"},  // any non-zero first byte sets
      {0x0501, 1, 4, "00 01 00 00", "00 00 00 80"},  // a zero first byte clears
      {0x0505, 1, 4, "01 00 00 00", "00 00 00 80"},  // inverted: 1 clears bit 4
      {0x0505, 1, 4, "00 00 00 00", "10 00 00 80"},  // inverted: 0 sets it
      {0x0505, 1, 4, "02 00 00 00", "10 00 00 80"},  // inverted: only bit 0 of the value counts
      {0x0505, 1, 4, "03 00 00 00", "00 00 00 80"},
      {0x0510, 8, 1, "01", "00 80 00 80"},           // exchange type 8, bit 15
      {0x0504, 5, 4, "01 00 00 00", "08 80 00 80"},  // exchange type 5, bit 3
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(testing::Message() << "id 0x" << std::hex << s.id << " value " << s.value);
    // A failed write ends the test here, since the words expected by later rows would no longer
    // hold.
    ASSERT_EQ(write(s.id, s.type, s.size, hex(s.value)), 0);
    EXPECT_BYTES_EQ(hex(s.word288), at(block, 288, 4));
  }
  // A flag is read back as 0 or 1, not as its mask, while 0x0104 returns the whole word that the
  // flags share.
  EXPECT_BYTES_EQ(hex("01 00 00 00 EE EE EE EE"), read(0x0510).value);
  EXPECT_BYTES_EQ(hex("08 80 00 80 EE EE EE EE"), read(0x0104).value);

  put(record, 2988, hex("00 00 00 00"));
  ASSERT_EQ(write(0x121F, 1, 4, hex("01 00 00 00")), 0);
  ASSERT_EQ(write(0x120C, 1, 4, hex("01 00 00 00")), 0);
  // The two writes leave bits 11 and 30 set, which also shows that the second kept the bit set by
  // the first.
  EXPECT_BYTES_EQ(hex("00 08 00 40"), at(record, 2988, 4));
  // Cleared first because the EE filler already has bit 19 set, and setting it would then change
  // nothing.
  put(block, 292, hex("00 00 00 00"));
  ASSERT_EQ(write(0x0534, 3, 2, hex("01 00")), 0);  // exchange type 3, bit 19 of the word at 292
  EXPECT_BYTES_EQ(hex("00 00 08 00"), at(block, 292, 4));
}

TEST_F(DmaWriteTest, FontAnglesMirrorIntoOrientation) {
  // One value goes to two fields, the escapement at byte 596 and the orientation at 600. 84 03 is
  // 900, in tenths of a degree.
  ASSERT_EQ(write(311, 10, 4, hex("84 03 00 00")), 0);  // 900
  EXPECT_BYTES_EQ(hex("84 03 00 00 84 03 00 00"), at(block, 596, 8));
  EXPECT_BYTES_EQ(hex("84 03 00 00 EE EE EE EE"), read(311).value);
  ASSERT_EQ(write(309, 10, 4, hex("C2 01 00 00")), 0);  // the escapement alone: 450
  EXPECT_BYTES_EQ(hex("C2 01 00 00 84 03 00 00"), at(block, 596, 8));
  // The two angles now differ, 450 against 900, so there is no single value to return and the read
  // gives 16.
  EXPECT_EQ(read(311).status, 16);

  ASSERT_EQ(write(364, 10, 4, hex("08 07 00 00")), 0);  // second font, 1800
  EXPECT_BYTES_EQ(hex("08 07 00 00 08 07 00 00"), at(block, 824, 8));
  // The first font keeps its unequal pair: the mirroring of 364 stays within the second font at
  // bytes 824 to 831.
  EXPECT_BYTES_EQ(hex("C2 01 00 00 84 03 00 00"), at(block, 596, 8));
}

}  // namespace
}  // namespace vorl::dmatest

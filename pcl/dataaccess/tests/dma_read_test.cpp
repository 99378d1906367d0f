// Reading settings by id through dma_GetValue, from buffers written as bytes.
#include "dma_fixture.h"

namespace vorl::dmatest {
namespace {

using vtest::hex;

struct ReadCase {
  const char* what;
  WORD id;
  WORD status;
  WORD type;
  LONG size;
  // 0 for the DEVMODE, 1 for the extension behind it, 2 for the record.
  WORD store;
  const char* value;  // the 8-byte value buffer after the read (it starts as EE EE ...)
};

class DmaReadTest : public DmaTest {
 protected:
  // Each call reads into a freshly filled buffer, so no case sees bytes left by another.
  void check(const ReadCase& c) {
    SCOPED_TRACE(testing::Message() << c.what << " (id 0x" << std::hex << c.id << ")");
    const Read r = read(c.id);
    EXPECT_EQ(r.status, c.status);
    // Cases that expect a failure compare the status only; their other members are fillers.
    if (c.status != 0) return;
    EXPECT_EQ(r.type, c.type);
    EXPECT_EQ(r.size, c.size);
    EXPECT_EQ(r.store, c.store);
    EXPECT_BYTES_EQ(hex(c.value), r.value);
  }
};

// Numbers arrive in the value buffer itself. A text arrives as its 8-byte offset in the store,
// with a size in bytes that includes the terminator.
TEST_F(DmaReadTest, PublicFieldsOfAHandWrittenDevmode) {
  // Five UTF-16 characters and a terminator make the 12 bytes expected for id 0x0001.
  put(block, 0, hex("4B 00 56 00 20 00 43 00 33 00 00 00"));  // dmDeviceName "KV C3"
  // The remarks after # are not data, so the bytes run without a gap from offset 64. Adding or
  // dropping one shifts each field after it.
  put(block, 64, hex(R"(
      01 04        # dmSpecVersion 0x0401
      10 50        # dmDriverVersion 0x5010
      DC 00        # dmSize 220
      20 05        # dmDriverExtra 1312
      03 27 01 00  # dmFields
      02 00        # dmOrientation 2   (76)
      09 00        # dmPaperSize 9     (78)
      00 00        # dmPaperLength
      00 00        # dmPaperWidth
      64 00        # dmScale 100       (84)
      03 00        # dmCopies 3        (86)
      0F 00        # dmDefaultSource 15
      FC FF        # dmPrintQuality -4 (90)
      02 00        # dmColor 2         (92)
      01 00        # dmDuplex 1
      58 02        # dmYResolution 600 (96)
      03 00        # dmTTOption 3
      01 00        # dmCollate 1       (100)
      41 00 34 00 00 00  # dmFormName "A4" (102)
  )"));
  // Four 32-bit fields: the last lies at 188 + 12 = 200 and reads as 0x0100, or 256.
  put(block, 188, hex("02 00 00 00  01 00 00 00  01 00 00 00  00 01 00 00"));  // dmICMMethod .. dmDitherType

  // The EE bytes show how much was written: a 2-byte number leaves six of them, a 4-byte number
  // four, a text offset none. dmFormName gives 0x66, its offset 102.
  const ReadCase cases[] = {
      {"dmDeviceName", 0x0001, 0, 6, 12, 0, "00 00 00 00 00 00 00 00"},
      {"dmSpecVersion", 0x0002, 0, 3, 2, 0, "01 04 EE EE EE EE EE EE"},
      {"dmSize", 0x0004, 0, 3, 2, 0, "DC 00 EE EE EE EE EE EE"},
      {"dmFields", 0x0006, 0, 5, 4, 0, "03 27 01 00 EE EE EE EE"},
      {"dmOrientation", 0x0007, 0, 2, 2, 0, "02 00 EE EE EE EE EE EE"},
      {"dmPaperSize", 0x0008, 0, 2, 2, 0, "09 00 EE EE EE EE EE EE"},
      {"dmCopies", 0x000C, 0, 2, 2, 0, "03 00 EE EE EE EE EE EE"},
      {"resolution pair -4 x 65536 + 600", 0x000E, 0, 5, 4, 0, "58 02 FC FF EE EE EE EE"},
      {"dmColor", 0x000F, 0, 2, 2, 0, "02 00 EE EE EE EE EE EE"},
      {"dmCollate", 0x0012, 0, 2, 2, 0, "01 00 EE EE EE EE EE EE"},
      {"dmFormName", 0x0013, 0, 6, 6, 0, "66 00 00 00 00 00 00 00"},
      {"dmPrintQuality", 0x0014, 0, 2, 2, 0, "FC FF EE EE EE EE EE EE"},
      {"dmYResolution", 0x0015, 0, 2, 2, 0, "58 02 EE EE EE EE EE EE"},
      {"dmICMMethod", 0x0016, 0, 5, 4, 0, "02 00 00 00 EE EE EE EE"},
      {"dmDitherType", 0x0019, 0, 5, 4, 0, "00 01 00 00 EE EE EE EE"},
  };
  for (const ReadCase& c : cases) check(c);
}

TEST_F(DmaReadTest, ResolutionPairIsComposedFromSignedHalves) {
  struct Case {
    const char* quality;
    const char* yres;
    const char* value;
  };
  // The value is quality x 65536 + y resolution, kept to 32 bits and stored low byte first. For
  // 300 and -1 that is 0x012C0000 - 1 = 0x012BFFFF, where packing the halves would give
  // 0x012CFFFF. The last sum, -2147516416, wraps to 0x7FFF8000.
  const Case cases[] = {
      {"58 02", "58 02", "58 02 58 02 EE EE EE EE"},  // 600 x 65536 + 600
      {"FC FF", "58 02", "58 02 FC FF EE EE EE EE"},  // -4 x 65536 + 600
      {"2C 01", "FF FF", "FF FF 2B 01 EE EE EE EE"},  // 300 x 65536 - 1: a sum, not two packed halves
      {"00 80", "00 80", "00 80 FF 7F EE EE EE EE"},  // -32768 x 65536 - 32768 wraps to 32 bits
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.quality << " / " << c.yres);
    // Both halves are rewritten for each case, because the block keeps its bytes through the loop.
    put(block, 90, hex(c.quality));
    put(block, 96, hex(c.yres));
    const Read r = read(0x000E);
    ASSERT_EQ(r.status, 0);
    EXPECT_BYTES_EQ(hex(c.value), r.value);
  }
}

TEST_F(DmaReadTest, ExchangeTypesNumbersAndTexts) {
  put(block, 224, hex("4B 00 56 00 00 00"));  // 0x0103 model name "KV"
  put(block, 300, hex("07"));                 // 0x0108, byte handed out as 16 bits
  put(block, 328, hex("F6 FF"));              // 0x0112, signed 16-bit
  // The LOGFONTW starts at 588, with its height at +0, italic at +20 (608) and face name at +28
  // (616). The name stays zero, so 0x0131 reads as an empty text.
  put(block, 588, hex("F4 FF FF FF"));        // 0x0130 / 0x0132, first font's height -12
  put(block, 608, hex("01"));                 // 0x0134, italic, a plain byte
  // Read as UTF-16 this is 0x4241, 0x0043 and, from the zero bytes behind it, 0x0000: three units,
  // hence the 6 bytes expected for id 329.
  put(block, 693, hex("41 42 43 00"));        // 329, an 8-bit text
  put(block, kExt + 0, hex("10 50"));         // 0x0701
  // The bytes after this field are zero, so a scan that ran past its end would report 12 bytes
  // instead of 10.
  put(block, kExt + 1044, hex("41 00 41 00 41 00 41 00 41 00"));  // 0x070D, 10 bytes, no terminator
  put(block, kExt + 2052, hex("FE FF FF FF"));                    // 0x0721, signed 32-bit
  put(record, 0, hex("78 11 10 50 10 10"));  // size 4472, versions 0x5010 and 0x1010
  put(record, 18, hex("50 00 31 00 00 00"));  // 0x1401 "P1"

  // Text offsets count from the start of their own store: 0x070D gives 0x0414 = 1044, without the
  // 1532 bytes in front of the extension.
  const ReadCase cases[] = {
      {"text: offset in the store, size with terminator", 0x0103, 0, 6, 6, 0, "E0 00 00 00 00 00 00 00"},
      {"byte with exchange type 3: zero-extended", 0x0108, 0, 3, 2, 0, "07 00 EE EE EE EE EE EE"},
      {"signed 16-bit", 0x0112, 0, 2, 2, 0, "F6 FF EE EE EE EE EE EE"},
      {"LOGFONTW: offset and 92", 0x0130, 0, 9, 92, 0, "4C 02 00 00 00 00 00 00"},
      {"LOGFONTW member", 0x0132, 0, 10, 4, 0, "F4 FF FF FF EE EE EE EE"},
      {"plain byte", 0x0134, 0, 8, 1, 0, "01 EE EE EE EE EE EE EE"},
      {"8-bit text measured as UTF-16 units", 0x0149, 0, 6, 6, 0, "B5 02 00 00 00 00 00 00"},
      {"empty text", 0x0131, 0, 6, 2, 0, "68 02 00 00 00 00 00 00"},
      {"extension number", 0x0701, 0, 3, 2, 1, "10 50 EE EE EE EE EE EE"},
      {"text without terminator counts as full", 0x070D, 0, 6, 10, 1, "14 04 00 00 00 00 00 00"},
      {"extension text", 0x0703, 0, 6, 2, 1, "04 00 00 00 00 00 00 00"},
      {"signed 32-bit", 0x0721, 0, 4, 4, 1, "FE FF FF FF EE EE EE EE"},
      {"record size word", 0x200A, 0, 3, 2, 2, "78 11 EE EE EE EE EE EE"},
      {"record version word at byte 2", 0x200C, 0, 3, 2, 2, "10 50 EE EE EE EE EE EE"},
      {"record version word at byte 4", 0x200B, 0, 3, 2, 2, "10 10 EE EE EE EE EE EE"},
      {"record text", 0x1401, 0, 6, 6, 2, "12 00 00 00 00 00 00 00"},
  };
  for (const ReadCase& c : cases) check(c);
}

TEST_F(DmaReadTest, ByteLanes) {
  // Low byte first, the word is 0xCDAB1234. Id 392 yields 0x34, 393 yields 0x1200 and 394 yields
  // 0xAB0000: the upper lanes are masked but not shifted down. The top byte 0xCD shows in none of
  // them.
  put(block, 356, hex("34 12 AB CD"));
  put(block, 360, hex("01 02 03 04"));
  put(block, 364, hex("11 22 33 44"));
  put(block, 368, hex("FF EE DD CC"));
  const ReadCase cases[] = {
      {"392: bits 0-7 as 0-255", 392, 0, 5, 4, 0, "34 00 00 00 EE EE EE EE"},
      {"393: bits 8-15 in place", 393, 0, 5, 4, 0, "00 12 00 00 EE EE EE EE"},
      {"394: bits 16-23 in place", 394, 0, 5, 4, 0, "00 00 AB 00 EE EE EE EE"},
      {"395", 395, 0, 5, 4, 0, "01 00 00 00 EE EE EE EE"},
      {"397", 397, 0, 5, 4, 0, "00 00 03 00 EE EE EE EE"},
      {"398", 398, 0, 5, 4, 0, "11 00 00 00 EE EE EE EE"},
      {"399", 399, 0, 5, 4, 0, "00 22 00 00 EE EE EE EE"},
      {"400, the lane in the next directory entry", 400, 0, 5, 4, 0, "00 00 33 00 EE EE EE EE"},
      {"401", 401, 0, 5, 4, 0, "FF 00 00 00 EE EE EE EE"},
      {"403", 403, 0, 5, 4, 0, "00 00 DD 00 EE EE EE EE"},
  };
  for (const ReadCase& c : cases) check(c);
}

TEST_F(DmaReadTest, FlagsFromTheirWords) {
  // A flag's bit is its distance from 0x0501, modulo 32. 0x050A is 9 on, so bit 9 at 288; 0x052A
  // is 41 on, so bit 9 at 292; 0x0541 is 64 on, so bit 0 at 1516.
  put(block, 288, hex("18 82 00 80"));   // bits 3, 4, 9, 15, 31
  put(block, 292, hex("00 02 00 00"));   // bit 9
  put(block, 1516, hex("01 00 00 00"));  // bit 0
  // The record's flags count from their own first ids: 0x101E - 0x1001 = 29, and below 0x120C -
  // 0x1201 = 11.
  put(record, 8, hex("00 00 00 20"));    // bit 29
  put(record, 2988, hex("00 08 00 40"));  // bits 11 and 30
  // A flag fills four bytes with 0 or 1 whatever size is reported: 0x0510 reports one byte and
  // 0x052A two, yet bytes 1 to 3 are cleared in both.
  const ReadCase cases[] = {
      {"flag word as a number", 0x0104, 0, 5, 4, 0, "18 82 00 80 EE EE EE EE"},
      {"clear bit", 0x0501, 0, 1, 4, 0, "00 00 00 00 EE EE EE EE"},
      {"bit 3 with exchange type 5", 0x0504, 0, 5, 4, 0, "01 00 00 00 EE EE EE EE"},
      {"inverted flag, bit 4 set", 0x0505, 0, 1, 4, 0, "00 00 00 00 EE EE EE EE"},
      {"bit 9", 0x050A, 0, 1, 4, 0, "01 00 00 00 EE EE EE EE"},
      {"bit 15 with exchange type 8", 0x0510, 0, 8, 1, 0, "01 00 00 00 EE EE EE EE"},
      {"bit 14 with exchange type 8", 0x050F, 0, 1, 4, 0, "00 00 00 00 EE EE EE EE"},
      {"bit 31", 0x0520, 0, 1, 4, 0, "01 00 00 00 EE EE EE EE"},
      {"second word bit 9 with exchange type 3", 0x052A, 0, 3, 2, 0, "01 00 00 00 EE EE EE EE"},
      {"third word bit 0", 0x0541, 0, 1, 4, 0, "01 00 00 00 EE EE EE EE"},
      {"record word at 8, bit 29", 0x101E, 0, 1, 4, 2, "01 00 00 00 EE EE EE EE"},
      {"record word at 2988, bit 11", 0x120C, 0, 1, 4, 2, "01 00 00 00 EE EE EE EE"},
      {"record word at 2988, bit 30", 0x121F, 0, 1, 4, 2, "01 00 00 00 EE EE EE EE"},
      {"record word at 2988, bit 31", 0x1220, 0, 1, 4, 2, "00 00 00 00 EE EE EE EE"},
  };
  for (const ReadCase& c : cases) check(c);
  // The low byte goes from 0x18 to 0x08, which clears bit 4 alone, and the inverted flag turns
  // from 0 to 1.
  put(block, 288, hex("08 82 00 80"));  // bit 4 clear
  check({"inverted flag, bit 4 clear", 0x0505, 0, 1, 4, 0, "01 00 00 00 EE EE EE EE"});
}

TEST_F(DmaReadTest, FirstFontAngleReadsOnlyWhileEscapementAndOrientationAgree) {
  // Escapement and orientation lie at +8 and +12 of the LOGFONTW at 588. 84 03 is 0x0384 = 900.
  put(block, 596, hex("84 03 00 00"));  // escapement 900
  put(block, 600, hex("84 03 00 00"));  // orientation 900
  check({"equal", 311, 0, 10, 4, 0, "84 03 00 00 EE EE EE EE"});
  put(block, 600, hex("C2 01 00 00"));  // orientation 450
  check({"different", 311, 16, 0, 0, 0, ""});
  // The second font's angle has no such check.
  put(block, 824, hex("84 03 00 00"));
  check({"second font", 364, 0, 10, 4, 0, "84 03 00 00 EE EE EE EE"});
}

TEST_F(DmaReadTest, Failures) {
  EXPECT_EQ(read(0x0121).status, 16);  // in a range, no row
  EXPECT_EQ(read(0x0200).status, 1);   // in no range
  // Id 0 lies in no directory entry, and 0xFFFF is past the 0x2014 slots of the id index.
  EXPECT_EQ(read(0x0000).status, 1);
  EXPECT_EQ(read(0xFFFF).status, 1);
  EXPECT_EQ(read(0x1401, true, false).status, 16);  // record missing
  // The extension is addressed from the DEVMODE pointer, so its ids fail too when that pointer is
  // null.
  EXPECT_EQ(read(0x0703, false, true).status, 16);  // DEVMODE missing
  EXPECT_EQ(read(0x0007, false, true).status, 16);
  EXPECT_EQ(read(0x1401, false, true).status, 0);   // store 2 needs only the record

  WORD type = 0, store = 0;
  LONG size = 0;
  std::uint8_t value[8] = {};
  // Calls get_ directly because read() passes all four outputs. One is null at a time, so a
  // refusal can be traced to that argument.
  EXPECT_EQ(get_(0x0007, devmode(), record.data(), nullptr, &size, value, &store), 16);
  EXPECT_EQ(get_(0x0007, devmode(), record.data(), &type, nullptr, value, &store), 16);
  EXPECT_EQ(get_(0x0007, devmode(), record.data(), &type, &size, nullptr, &store), 16);
  EXPECT_EQ(get_(0x0007, devmode(), record.data(), &type, &size, value, nullptr), 16);
}

}  // namespace
}  // namespace vorl::dmatest

// Pieces of the blt core: image rows in their blocks against bytes written
// out by hand, the ROP table, how source pixels are read, mirrored and
// turned.
#include <gtest/gtest.h>

#include <memory>

#include "blt/blt.h"
#include "blt/blt_internal.h"
#include "pdev/pdev.h"
#include "xl_decoder.h"
#include "xl_test_sink.h"

namespace {

using vorlgfx::XLCompressMode;
using vtest::Bytes;
using vtest::hex;

// Captures the byte stream that SendImageRows writes, so tests can compare it with bytes written
// out by hand or decode it back into operators. SetUp attaches the sink to the job's writer before
// a test body runs, and Send then passes the rows through that writer and returns what the sink
// holds.
class ImageRowsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    pdev_ = std::make_unique<vorlgfx::PrinterPdev>();
    vorlgfx::XLAttachSink(pdev_->job.writer, &sink_);
  }
  // Nothing is cleared between calls, so the tests here call it once each and compare the whole
  // stream. A failed return value is reported, but the bytes still come back for comparison.
  Bytes Send(const Bytes& pixels, std::uint32_t row_bytes, std::uint32_t rows, XLCompressMode mode) {
    EXPECT_EQ(vorlgfx::SendImageRows(*pdev_, pixels.data(), row_bytes, rows, mode), 0);
    return sink_.bytes;
  }
  // Declared before pdev_ so that it is destroyed after it: the writer inside pdev_ is attached to
  // this sink.
  vorlgfx::testing::CaptureSink sink_;
  std::unique_ptr<vorlgfx::PrinterPdev> pdev_;
};

// In row 0, 04 00 is the byte count, low byte first, and 40 means replace three bytes at offset 0.
// That gives 6 + 3 * 2 = 12 bytes, against 16 for four rows padded to 4.
TEST_F(ImageRowsTest, DeltaRowsThatPayAreSentCompressed) {
  const Bytes rows = hex("01 02 03  01 02 03  01 02 03  01 02 03");
  EXPECT_BYTES_EQ(hex("C1 00 00 F8 6D   # StartLine 0\n"
                      "C1 04 00 F8 63   # BlockHeight 4\n"
                      "C0 03 F8 65      # CompressMode delta row\n"
                      "B1 FB 0C         # ReadImage, 12 bytes\n"
                      "04 00 40 01 02 03   # row 0 against zeros\n"
                      "00 00  00 00  00 00 # rows 1-3 unchanged"),
                  Send(rows, 3, 4, XLCompressMode::DeltaRow));
}

// A run code is 1 minus the repeat count as a signed byte: FC is -4 for five bytes, FE is -2 for
// three. Each 5-byte row is padded to 8 and becomes 4 bytes, 8 in all.
TEST_F(ImageRowsTest, RunLengthRowsEachCarryTheirPadCode) {
  const Bytes rows = hex("07 07 07 07 07  09 09 09 09 09");
  EXPECT_BYTES_EQ(hex("C1 00 00 F8 6D  C1 02 00 F8 63  C0 01 F8 65  B1 FB 08\n"
                      "FC 07  FE 00    # five 7s, the three pad bytes\n"
                      "FC 09  FE 00"),
                  Send(rows, 5, 2, XLCompressMode::RLE));
}

TEST_F(ImageRowsTest, CompressionThatDoesNotShrinkTheFirstBlockIsDropped) {
  // Two distinct bytes a row: the code (literal run and pad code) is longer
  // than the padded row.
  const Bytes rows = hex("01 02  03 04");
  // RLE was asked for, but the CompressMode written is 0. Coded rows would take 3 + 2 = 5 bytes
  // each, 10 against the 8 sent here.
  EXPECT_BYTES_EQ(hex("C1 00 00 F8 6D  C1 02 00 F8 63  C0 00 F8 65  B1 FB 08\n"
                      "01 02 00 00  03 04 00 00   # rows padded to 4"),
                  Send(rows, 2, 2, XLCompressMode::RLE));
}

TEST_F(ImageRowsTest, LargeImagesGoInBlocksOfAtMost350000Bytes) {
  // 100000-byte rows: three a block.
  const Bytes rows(400000, 0x11);
  const Bytes sent = Send(rows, 100000, 4, XLCompressMode::None);
  const auto r = vtest::xl::DecodeFragment(sent);
  ASSERT_TRUE(r.ok) << r.error;
  // Stops the test before ops[1] is read if the image was not split in two.
  ASSERT_EQ(r.ops.size(), 2u);
  EXPECT_EQ(r.ops[0].get(vorlgfx::XLAttribute::StartLine)->i(), 0);
  EXPECT_EQ(r.ops[0].get(vorlgfx::XLAttribute::BlockHeight)->i(), 3);
  EXPECT_EQ(r.ops[0].data.size(), 300000u);
  // Start lines count from the top of the image, not of the block, so the second block starts at
  // row 3.
  EXPECT_EQ(r.ops[1].get(vorlgfx::XLAttribute::StartLine)->i(), 3);
  EXPECT_EQ(r.ops[1].get(vorlgfx::XLAttribute::BlockHeight)->i(), 1);
}

TEST_F(ImageRowsTest, RowsTooLongForADeltaCountGoUncompressed) {
  // Zero rows match the zero row that delta coding starts from and would shrink well, so mode 0
  // here comes from the row length, not from a poor gain.
  const Bytes rows(2 * 40000, 0);
  const auto r = vtest::xl::DecodeFragment(Send(rows, 40000, 2, XLCompressMode::DeltaRow));
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(r.ops[0].get(vorlgfx::XLAttribute::CompressMode)->i(), 0);
}

TEST(BltCore, RopsThatUseThePattern) {
  for (int rop = 0; rop < 256; ++rop) {
    // These twelve use the source and ignore the pattern. 0x00, 0x55, 0xAA and 0xFF use neither,
    // yet the expected answer for them is 1.
    const bool source_only = rop == 0x11 || rop == 0x22 || rop == 0x33 || rop == 0x44 || rop == 0x66 ||
                             rop == 0x77 || rop == 0x88 || rop == 0x99 || rop == 0xBB || rop == 0xCC ||
                             rop == 0xDD || rop == 0xEE;
    EXPECT_EQ(vorlgfx::RopUsesPattern(static_cast<std::uint8_t>(rop)), source_only ? 0 : 1) << rop;
  }
}

TEST(BltCore, SourcePixelsAreReadAsTheTranslationSays) {
  using vorlgfx::XlateKind;
  XLATEOBJ trivial{0, XO_TRIVIAL, PAL_BGR, PAL_BGR, 0, nullptr};
  XLATEOBJ bgr{0, 0, PAL_BGR, PAL_BGR, 0, nullptr};
  XLATEOBJ rgb{0, 0, PAL_RGB, PAL_BGR, 0, nullptr};
  XLATEOBJ fields{0, 0, PAL_BITFIELDS, PAL_BGR, 0, nullptr};
  struct Case {
    const XLATEOBJ* x;
    std::uint32_t bpp;
    XlateKind kind;
  };
  // A null translation counts as trivial. At 16 bits even a trivial one needs Translate, since the
  // pixels are not three colour bytes.
  const Case cases[] = {
      {nullptr, 24, XlateKind::Copy},      {nullptr, 32, XlateKind::DropFourth},
      {&trivial, 24, XlateKind::Copy},     {&trivial, 32, XlateKind::DropFourth},
      {&bgr, 24, XlateKind::Copy},         {&rgb, 24, XlateKind::SwapRedBlue},
      {&rgb, 32, XlateKind::DropFourthSwap}, {&fields, 32, XlateKind::Translate},
      {&trivial, 16, XlateKind::Translate},
  };
  for (const Case& c : cases) EXPECT_EQ(vorlgfx::XlateKindOf(c.x, c.bpp), c.kind) << c.bpp;
}

TEST(BltCore, RowsAreMirroredOverTheirWidth) {
  struct Case {
    std::uint32_t bits, width;
    Bytes row, mirrored;
  };
  // Unused bits stay at the end of the row: 12 30 holds pixels 1, 2, 3 and a spare nibble, and
  // gives 32 10. At 24 bits whole pixels change places and their bytes keep their order.
  const Case cases[] = {
      {1, 10, hex("C0 40"), hex("80 C0")},           // 1100000001 -> 1000000011
      {4, 3, hex("12 30"), hex("32 10")},
      {8, 3, hex("01 02 03"), hex("03 02 01")},
      {24, 2, hex("01 02 03 04 05 06"), hex("04 05 06 01 02 03")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bits);
    Bytes row = c.row;
    vorlgfx::MirrorRow(row.data(), c.width, c.bits);
    EXPECT_BYTES_EQ(c.mirrored, row);
  }
}

TEST(BltCore, ImagesTurnClockwise) {
  // 3 x 2 pixels of one byte: rows "1 2 3", "4 5 6" become "4 1", "5 2", "6 3".
  const Bytes px = hex("01 02 03 04 05 06");
  vorlgfx::LockedBlock work;
  ASSERT_TRUE(vorlgfx::RotateImage90(px.data(), 3, 2, 1, work));
  // The result is 2 pixels wide and 3 high, with no padding between rows.
  EXPECT_BYTES_EQ(hex("04 01 05 02 06 03"), Bytes(work.data(), work.data() + 6));
  // Pixels of two bytes keep their bytes together.
  const Bytes wide = hex("0A 0B 0C 0D");
  ASSERT_TRUE(vorlgfx::RotateImage90(wide.data(), 2, 1, 2, work));
  EXPECT_BYTES_EQ(hex("0A 0B 0C 0D"), Bytes(work.data(), work.data() + 4));
  EXPECT_FALSE(vorlgfx::RotateImage90(px.data(), 1, 1, 5, work)) << "5 bytes a pixel";
}

}  // namespace

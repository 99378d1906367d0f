// The row coders against codes written out by hand.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "byte_compare.h"
#include "image/row_codes.h"

namespace {

using vtest::Bytes;
using vtest::hex;

// Codes a row and checks the two ways of calling the coder against each other: with a null target
// it only counts. The buffer has one byte more than the bound, so that even an empty row gets a
// real pointer and not the counting mode.
Bytes Rle(const Bytes& row) {
  Bytes out(vorlgfx::RleRowBound(row.size()) + 1, 0xEE);
  const std::size_t n = vorlgfx::CompressRowRLE(out.data(), row);
  EXPECT_EQ(n, vorlgfx::CompressRowRLE(nullptr, row)) << "counting and coding disagree";
  // The bound is what callers size their buffers by, so no code may be longer.
  EXPECT_LE(n, vorlgfx::RleRowBound(row.size()));
  out.resize(n);
  return out;
}

Bytes Repeat(std::size_t n, std::uint8_t b) { return Bytes(n, b); }

TEST(RowCodes, RleRunsAsTheMethodWrites) {
  struct Case {
    const char* what;
    Bytes row;
    Bytes code;
  };
  // Shows the longest run: 82 is -126 as a signed byte, so 127 equal bytes, and B8 is -72, so the
  // other 73.
  const Bytes b200 = Repeat(200, 0x41);
  Bytes literal130;
  // The values 0 to 129 have no equal neighbours, so nothing but the length limit can end the
  // literal run.
  for (int i = 0; i < 130; ++i) literal130.push_back(static_cast<std::uint8_t>(i));
  // A control byte from 00 to 7F announces that many literal bytes plus one; a negative one, -n,
  // repeats the next byte n + 1 times. So 7E is followed by 127 literals and 02 by the last three,
  // and the single byte left over from 128 equal ones becomes the literal 00 09.
  const Case cases[] = {
      {"one byte", hex("5A"), hex("00 5A")},
      {"repeat then a last single byte", hex("07 07 07 08"), hex("FE 07  00 08")},
      {"two equal bytes", hex("00 00"), hex("FF 00")},
      {"three zeros (the code of three pad bytes)", hex("00 00 00"), hex("FE 00")},
      {"literal before a pair", hex("01 02 03 03"), hex("01 01 02  FF 03")},
      {"200 equal bytes: 127 and 73", b200, hex("82 41  B8 41")},
      {"128 equal bytes: 127 and one literal", Repeat(128, 9), hex("82 09  00 09")},
      {"a literal run stops at 127 bytes", literal130,
       vtest::cat({hex("7E"), std::span(literal130).first(127), hex("02 7F 80 81")})},
      {"empty row", Bytes{}, Bytes{}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_BYTES_EQ(c.code, Rle(c.row));
  }
}

// The seed is only read here; AppendDeltaRow is the call that also updates it.
Bytes Delta(const Bytes& row, const Bytes& seed) {
  Bytes out(vorlgfx::DeltaRowBound(row.size()) + 1, 0xEE);
  const std::size_t n = vorlgfx::DeltaRowEncode(out.data(), row, seed);
  EXPECT_LE(n, vorlgfx::DeltaRowBound(row.size()));
  out.resize(n);
  return out;
}

TEST(RowCodes, DeltaRowCommandsAsTheMethodWrites) {
  struct Case {
    const char* what;
    Bytes row;
    Bytes seed;
    Bytes code;
  };
  Bytes seed50(50, 0);
  Bytes at40 = seed50;
  at40[40] = 0xAA;
  at40[41] = 0xBB;
  Bytes ten = seed50;
  // Ten changed bytes in a row, at offsets 5 to 14, more than the eight one command can carry.
  for (int i = 5; i < 15; ++i) ten[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i);
  Bytes far(600, 0), far_seed(600, 0);
  far[31 + 255 + 4] = 1;  // offset 290: 31, one 255, then 4
  // Each code starts with its length in two bytes, low byte first. In a control byte the upper
  // three bits hold the count less one and the lower five the offset: E5 is count 8, offset 5. An
  // offset field of 31 adds the next byte, and a 255 there adds one more. Offsets count from the
  // end of the previous run: in the last case the first run ends at 1, so offset 2 reaches byte 3.
  const Case cases[] = {
      {"unchanged row", hex("01 02 03"), hex("01 02 03"), hex("00 00")},
      {"2 bytes at offset 40", at40, seed50,
       hex("04 00   # three command bytes\n"
           "3F 09   # count 2, offset 31 + 9\n"
           "AA BB")},
      {"10 bytes: runs of 8 and 2, the second at offset 0", ten, seed50,
       hex("0C 00\n"
           "E5 05 06 07 08 09 0A 0B 0C   # count 8, offset 5\n"
           "20 0D 0E                     # count 2, offset 0")},
      {"offset 30 still fits the control byte", [] { Bytes r(32, 0); r[30] = 7; return r; }(), Bytes(32, 0),
       hex("02 00  1E 07")},
      {"offset 290 takes a 255 and a rest", far, far_seed, hex("04 00  1F FF 04 01")},
      {"two runs, offsets from the end of the previous", hex("09 00 00 08"), hex("00 00 00 00"),
       hex("04 00  00 09  02 08")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_BYTES_EQ(c.code, Delta(c.row, c.seed));
  }
}

TEST(RowCodes, TheDeltaSeedBecomesTheRowSent) {
  Bytes seed(4, 0);
  Bytes out(32, 0);
  // Each call returns the end of what it wrote, which is where the next row goes. The call also
  // copies the row into the seed, so the second row is coded as its one changed byte: 03 is count
  // 1 at offset 3.
  std::uint8_t* end = vorlgfx::AppendDeltaRow(out.data(), hex("01 02 03 04"), seed);
  end = vorlgfx::AppendDeltaRow(end, hex("01 02 03 05"), seed);
  out.resize(static_cast<std::size_t>(end - out.data()));
  EXPECT_BYTES_EQ(hex("05 00 60 01 02 03 04   # against zeros\n"
                      "02 00 03 05            # against the first row"),
                  out);
  EXPECT_BYTES_EQ(hex("01 02 03 05"), seed);
}

TEST(RowCodes, RleRowsCarryTheirPadCodeEach) {
  Bytes out(32, 0);
  // The padding is coded once and appended behind each row as it is, so a run never crosses from
  // the row into its padding.
  const Bytes pad_code = Rle(hex("00 00"));
  std::uint8_t* end = vorlgfx::AppendRleRow(out.data(), hex("05 05"), pad_code);
  end = vorlgfx::AppendRleRow(end, hex("06 07"), pad_code);
  out.resize(static_cast<std::size_t>(end - out.data()));
  EXPECT_BYTES_EQ(hex("FF 05  FF 00   01 06 07  FF 00"), out);
}

// Whole images of every width from none to beyond several blocks of pixels
// swapped at once, and two rows whose pixels run on from one into the
// next: every pixel's first and third bytes change places, its middle byte
// and the bytes behind the image stay.
TEST(RowCodes, EveryPixelOfAnImageSwapsRedAndBlue) {
  for (std::size_t width = 0; width <= 23; ++width) {
    for (std::size_t rows : {1u, 2u}) {
      SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(rows));
      const std::size_t n = width * rows;
      // Four bytes behind the image act as a guard. The largest case is 3 x 46 + 4 = 142 bytes, so
      // the values i + 1 fit a byte and are all different, and a misplaced byte can't go unseen.
      Bytes px(3 * n + 4);
      for (std::size_t i = 0; i < px.size(); ++i) px[i] = static_cast<std::uint8_t>(i + 1);
      vorlgfx::SwapRedBlue(px.data(), width, rows);
      for (std::size_t p = 0; p < n; ++p) {
        // Pixel p started as 3p + 1, 3p + 2, 3p + 3, so its first byte must now hold 3p + 3.
        EXPECT_EQ(px[3 * p], 3 * p + 3) << "pixel " << p;
        EXPECT_EQ(px[3 * p + 1], 3 * p + 2) << "pixel " << p;
        EXPECT_EQ(px[3 * p + 2], 3 * p + 1) << "pixel " << p;
      }
      // A swap working on whole blocks must not touch bytes past the last pixel; with width 0 this
      // is the only check.
      for (std::size_t i = 3 * n; i < px.size(); ++i) EXPECT_EQ(px[i], i + 1) << "byte " << i << " behind the image";
    }
  }
}

TEST(RowCodes, PixelsSwapAndPick) {
  Bytes px = hex("01 02 03  04 05 06");
  vorlgfx::SwapRedBlue(px.data(), 2, 1);
  EXPECT_BYTES_EQ(hex("03 02 01  06 05 04"), px);
  Bytes first(2);
  // Works on the pixels already swapped, so the bytes picked are 03 and 06, not 01 and 04.
  vorlgfx::PickFirstComponent(first.data(), px.data(), 1, 2);
  EXPECT_BYTES_EQ(hex("03 06"), first);
}

}  // namespace

// The mixes of GDI and the ROP3s of the stream, both ways.
#include <gtest/gtest.h>

#include "brush/brush.h"
#include "vplat/gdi.h"

namespace vorlgfx::testing {
namespace {

TEST(BrushMixes, EveryMixHasItsRopAndBack) {
  const std::uint8_t rops[16] = {0x00, 0x05, 0x0A, 0x0F, 0x50, 0x55, 0x5A, 0x5F,
                                 0xA0, 0xA5, 0xAA, 0xAF, 0xF0, 0xF5, 0xFA, 0xFF};
  for (MIX mix = 1; mix <= 16; ++mix) {
    SCOPED_TRACE(mix);
    const std::uint8_t rop = rops[mix - 1];
    EXPECT_EQ(RopToWriterRop(mix | (R2_NOP << 8)), (0xAA << 8) | rop);
    EXPECT_EQ(RopToMix(rop | (rop << 8)), (mix << 8) | mix);
  }
  EXPECT_EQ(RopToMix(0xCCCC), (13 << 8) | 13);  // a source copy is no mix: the pen's copy
}

}  // namespace
}  // namespace vorlgfx::testing

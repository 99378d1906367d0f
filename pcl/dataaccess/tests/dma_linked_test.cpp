// Linked writes: a position, staple or punch choice written by id also
// writes the device value derived from it, and a write whose derivation fails
// stores neither.
#include "dma_fixture.h"

#include "vorldata/finishing.h"

namespace vorl::dmatest {
namespace {

using vtest::hex;

// Byte offsets in the DEVMODE.
constexpr std::size_t kOrientation = 76;        // Orientation, i16
constexpr std::size_t kPosition = 308;          // FinishingPosition, byte
constexpr std::size_t kPositionClass = 379;     // PagesPerSheet, byte
constexpr std::size_t kStaple = 680;            // StaplePosition, byte
constexpr std::size_t kPositionDevice = 686;    // FinishingPositionDevice, byte
constexpr std::size_t kStapleDevice = 688;      // StapleDevice, u16
constexpr std::size_t kPunch = 790;             // PunchPosition, byte
constexpr std::size_t kPunchDevice = 794;       // PunchDevice, u16

// Marks each choice and device value with 0xEE, so a refused write shows as bytes still EE and a
// stored 0 can be told from no write at all.
class DmaLinkedTest : public DmaTest {
 protected:
  // Also called by hand inside the case loops. Googletest runs it once per test, and without the
  // refill a refused case would show the bytes of the case before it. Orientation and class are
  // left as they are.
  void SetUp() override {
    put(block, kPosition, hex("EE"));
    put(block, kPositionDevice, hex("EE"));
    put(block, kStaple, hex("EE"));
    put(block, kStapleDevice, hex("EE EE"));
    put(block, kPunch, hex("EE"));
    put(block, kPunchDevice, hex("EE EE"));
  }
  // Sets the two inputs that the staple and punch derivation takes from the block, so it has to
  // run before the write. Orientation is two bytes, low byte first; the class is one hex byte, so
  // 10 means class 16.
  void orientation_and_class(const char* orientation, const char* position_class) {
    put(block, kOrientation, hex(orientation));
    put(block, kPositionClass, hex(position_class));
  }
};

TEST_F(DmaLinkedTest, PositionCodeMapsIntoTheDeviceSetting) {
  struct Case {
    const char* value;  // 267 as written (type 3)
    WORD status;
    const char* stored267;
    const char* stored325;
  };
  // Several choices share a device value: 1 and 3 both give 3, 2 and 7 both give 4. The choice
  // therefore can't be recovered from the device byte alone. Orientation and class stay zero here
  // and do not stop the mapping.
  const Case cases[] = {
      {"00 00", 0, "00", "00"}, {"01 00", 0, "01", "03"}, {"02 00", 0, "02", "04"},
      {"03 00", 0, "03", "03"}, {"04 00", 0, "04", "02"}, {"05 00", 0, "05", "01"},
      {"06 00", 0, "06", "01"}, {"07 00", 0, "07", "04"}, {"08 00", 0, "08", "02"},
      {"09 00", 16, "EE", "EE"},  // no mapping: neither is written
      {"07 01", 16, "EE", "EE"},  // 0x0107 has no mapping although its low byte has
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    SetUp();
    EXPECT_EQ(write(267, 3, 2, hex(c.value)), c.status);
    EXPECT_BYTES_EQ(hex(c.stored267), at(block, kPosition, 1));
    EXPECT_BYTES_EQ(hex(c.stored325), at(block, kPositionDevice, 1));
  }
  // Written as a byte.
  SetUp();
  // Type 8 passes a single byte, and 7 maps to 4 just as in the 16-bit case.
  ASSERT_EQ(write(267, 8, 1, hex("07")), 0);
  EXPECT_BYTES_EQ(hex("04"), at(block, kPositionDevice, 1));
}

TEST_F(DmaLinkedTest, StapleAndPunchDeriveTheirDeviceValues) {
  struct Case {
    const char* what;
    WORD id;
    const char* orientation;
    const char* position_class;
    const char* value;
    WORD status;
    const char* stored;  // the choice after the write
    const char* device;  // the device value after the write
  };
  // Orientation and class select the device value: punch 4 with class 2 gives 0x0202 in landscape
  // but 0x0404 in portrait. Staple 9 and punch 5 succeed even with class 0, while staple 3 is
  // refused there.
  const Case cases[] = {
      {"staple 3, portrait, class 4", 320, "01 00", "04", "03 00", 0, "03", "01 01"},
      {"staple 3, landscape, class 4", 320, "02 00", "04", "03 00", 0, "03", "03 03"},
      {"staple 7, portrait, class 2", 320, "01 00", "02", "07 00", 0, "07", "04 04"},
      {"staple 4, landscape, class 16", 320, "02 00", "10", "04 00", 0, "04", "03 01"},
      {"staple 9 whatever the orientation", 320, "02 00", "00", "09 00", 0, "09", "06 06"},
      {"staple 0", 320, "01 00", "04", "00 00", 0, "00", "00 00"},
      {"staple 3 with class 0", 320, "01 00", "00", "03 00", 16, "EE", "EE EE"},
      {"staple 3 with orientation 3", 320, "03 00", "04", "03 00", 16, "EE", "EE EE"},
      {"staple 11 has no row", 320, "01 00", "04", "0B 00", 16, "EE", "EE EE"},
      {"punch 4, landscape, class 2", 341, "02 00", "02", "04 00", 0, "04", "02 02"},
      {"punch 4, portrait, class 2", 341, "01 00", "02", "04 00", 0, "04", "04 04"},
      {"punch 5", 341, "01 00", "00", "05 00", 0, "05", "06 06"},
      {"punch 6 has no row", 341, "01 00", "04", "06 00", 16, "EE", "EE EE"},
      {"punch 0xFFFF is no punch value", 341, "01 00", "04", "FF FF", 16, "EE", "EE EE"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    orientation_and_class(c.orientation, c.position_class);
    EXPECT_EQ(write(c.id, 3, 2, hex(c.value)), c.status);
    // Id 320 writes the staple pair and 341 the punch pair; the row's expected bytes apply to that
    // pair only.
    const bool staple = c.id == 320;
    EXPECT_BYTES_EQ(hex(c.stored), at(block, staple ? kStaple : kPunch, 1));
    EXPECT_BYTES_EQ(hex(c.device), at(block, staple ? kStapleDevice : kPunchDevice, 2));
  }
}

TEST_F(DmaLinkedTest, DeviceValueMapsBackAfterTheOrientationStays) {
  orientation_and_class("01 00", "02");
  ASSERT_EQ(write(320, 8, 1, hex("07")), 0);
  const Read device = read(326);
  ASSERT_EQ(device.status, 0);
  // Staple 7 in portrait with class 2 is stored as 04 04, and the two bytes join low byte first to
  // 0x0404. The 1 and 2 repeat the orientation and class set above, which the way back needs as
  // well.
  const FinishingReverseInput back{{1, 2}, 0, static_cast<std::uint16_t>(device.value[0] | device.value[1] << 8)};
  std::int16_t staple = 0;
  ASSERT_EQ(MapStaplePunchPosition(320, &back, &staple), 0);
  EXPECT_EQ(staple, 7);
}

TEST_F(DmaLinkedTest, SettingsWithoutLinksWriteNothingElse) {
  // Taken after SetUp, so the position choice at 308 is EE in both copies. Comparing the whole
  // block also catches a stray write far from the device byte.
  const auto before = block;
  ASSERT_EQ(write(325, 3, 2, hex("02 00")), 0);  // the device setting alone
  auto expected = before;
  expected[kPositionDevice] = 0x02;
  EXPECT_BYTES_EQ(expected, block);
}

}  // namespace
}  // namespace vorl::dmatest

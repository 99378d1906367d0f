// Icons made from bitmaps: the caller's bitmaps are copied, sizes checked.
#include <gtest/gtest.h>

#include "engine/gdi_object.h"
#include "vplat/windows.h"

namespace {

// Both source bitmaps are deleted before the icon is read back, so the pixels checked at the end
// can only come from copies the icon holds.
TEST(CreateIconIndirect, ColourIconHoldsCopiesOfBothBitmaps) {
  // 2 x 2 mask (rows padded to 16 bits): left column masked.
  const BYTE mask_bits[] = {0x80, 0x00, 0x80, 0x00};
  // One 0xAARRGGBB value per pixel, row by row from the top: the fourth, 0xFF123456, is the pixel
  // at (1, 1).
  const DWORD colour_bits[] = {0xFF0000FF, 0xFF00FF00, 0xFFFF0000, 0xFF123456};
  HBITMAP mask = CreateBitmap(2, 2, 1, 1, mask_bits);
  HBITMAP colour = CreateBitmap(2, 2, 1, 32, colour_bits);
  ASSERT_TRUE(mask && colour);
  ICONINFO info{TRUE, 1, 1, mask, colour};
  HICON icon = CreateIconIndirect(&info);
  ASSERT_NE(icon, nullptr) << GetLastError();
  // The caller's bitmaps are its own to delete.
  EXPECT_TRUE(DeleteObject(mask));
  EXPECT_TRUE(DeleteObject(colour));
  ICONINFO out{};
  // GetIconInfo hands out new bitmaps that the caller must delete; they are separate from the
  // icon.
  ASSERT_TRUE(GetIconInfo(icon, &out));
  const auto m = vplat::gdi::bitmap_of(out.hbmMask);
  const auto c = vplat::gdi::bitmap_of(out.hbmColor);
  ASSERT_TRUE(m && c);
  // The highest bit of a row's first byte is its leftmost pixel, so 0x80 gives 1 at x = 0 and 0 at
  // x = 1.
  EXPECT_EQ(m->pixel(0, 0), 1u);
  EXPECT_EQ(m->pixel(1, 0), 0u);
  EXPECT_EQ(c->pixel(1, 1), 0xFF123456u);
  DeleteObject(out.hbmMask);
  DeleteObject(out.hbmColor);
  EXPECT_TRUE(DestroyIcon(icon));
  // The first call ended the handle, so a second one has to fail.
  EXPECT_FALSE(DestroyIcon(icon));
}

TEST(CreateIconIndirect, RefusesMismatchedOrMissingBitmaps) {
  const BYTE bits[8] = {};
  HBITMAP mask = CreateBitmap(2, 2, 1, 1, bits);
  HBITMAP wide = CreateBitmap(4, 2, 1, 32, nullptr);
  // Three rows of 2 bytes each use 6 of the 8 bytes in bits.
  HBITMAP odd = CreateBitmap(2, 3, 1, 1, bits);
  ICONINFO mismatched{TRUE, 0, 0, mask, wide};
  EXPECT_EQ(CreateIconIndirect(&mismatched), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  ICONINFO no_mask{TRUE, 0, 0, nullptr, wide};
  EXPECT_EQ(CreateIconIndirect(&no_mask), nullptr);
  // Without colour the mask must hold two halves.
  ICONINFO odd_mono{TRUE, 0, 0, odd, nullptr};
  // A height of 3 cannot be split into equal halves.
  EXPECT_EQ(CreateIconIndirect(&odd_mono), nullptr);
  EXPECT_EQ(CreateIconIndirect(nullptr), nullptr);
  DeleteObject(mask);
  DeleteObject(wide);
  DeleteObject(odd);
}

TEST(CreateIconIndirect, MonochromeIconSplitsTheMask) {
  // 1 x 2 icon: mask rows 0-1 are the AND mask, rows 2-3 the picture.
  const BYTE bits[] = {0x80, 0x00, 0x00, 0x00, 0x00, 0x00, 0x80, 0x00};
  HBITMAP mask = CreateBitmap(1, 4, 1, 1, bits);
  ICONINFO info{TRUE, 0, 0, mask, nullptr};
  HICON icon = CreateIconIndirect(&info);
  ASSERT_NE(icon, nullptr);
  ICONINFO out{};
  ASSERT_TRUE(GetIconInfo(icon, &out));
  const auto m = vplat::gdi::bitmap_of(out.hbmMask);
  const auto c = vplat::gdi::bitmap_of(out.hbmColor);
  // Half of the 4 mask rows.
  EXPECT_EQ(m->height(), 2);
  EXPECT_EQ(m->pixel(0, 0), 1u);
  EXPECT_EQ(m->pixel(0, 1), 0u);
  EXPECT_EQ(c->pixel(0, 0), 0u);
  // Rows count from 0 again in the picture: its row 1 is mask row 3, whose bits start at byte 6
  // (0x80).
  EXPECT_EQ(c->pixel(0, 1), 1u);
  DeleteObject(out.hbmMask);
  DeleteObject(out.hbmColor);
  DeleteObject(mask);
  DestroyIcon(icon);
}

}  // namespace

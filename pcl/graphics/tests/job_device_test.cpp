// Pieces of the device record: the halftone pattern sizes it hands the
// engine, and what DrvResetPDEV's body hands from one PDEV to the next
// when there is no job to move.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "pdev/pdev.h"

namespace vorlgfx {
namespace {

TEST(DeviceRecord, HalftonePatternsFollowTheLowerResolutionAndShrinkByTwoWhenSmall) {
  struct Case {
    ULONG x, y;
    ULONG size, small;
  };
  const Case cases[] = {
      {2400, 2400, 15, 13}, {1800, 2400, 13, 11}, {1200, 1200, 11, 9}, {900, 1200, 9, 7}, {600, 600, 7, 5},
      {400, 400, 7, 5},     {300, 300, 5, 3},     {180, 600, 5, 3},   {150, 150, 3, 1}, {72, 72, 3, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.x) + " x " + std::to_string(c.y));
    EXPECT_EQ(SelectHalftonePatternSize(c.x, c.y, false), c.size);
    EXPECT_EQ(SelectHalftonePatternSize(c.x, c.y, true), c.small);
  }
}

std::unique_ptr<PrinterPdev> Pdev() {
  auto p = std::make_unique<PrinterPdev>();
  std::memcpy(p->signature, kPdevSignature, sizeof p->signature);
  std::memcpy(p->signature_end, kPdevSignature, sizeof p->signature_end);
  return p;
}

TEST(DeviceRecord, AStartedDocumentWithoutItsTransformTrackerCannotMove) {
  auto old = Pdev(), fresh = Pdev();
  old->ddi_flags = kDdiDocStarted;
  SetLastError(0);
  EXPECT_EQ(ResetPdev(old.get(), fresh.get()), FALSE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST(DeviceRecord, WithoutAJobTheSettingsSnapshotIsPassedOn) {
  auto old = Pdev(), fresh = Pdev();
  std::memset(old->job.saved_settings, 0x5A, sizeof old->job.saved_settings);
  ASSERT_EQ(ResetPdev(old.get(), fresh.get()), TRUE);
  EXPECT_EQ(std::memcmp(fresh->job.saved_settings, old->job.saved_settings, sizeof fresh->job.saved_settings), 0);
}

}  // namespace
}  // namespace vorlgfx

// The size of a pattern pixel on the sample printer's settings.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "brush/brush_patterns.h"
#include "pdev/pdev.h"
#include "settings_fixture.h"

namespace vorlgfx::testing {
namespace {

using vorl::DDMID;

using PatternPixelTest = SampleSettingsTest;

TEST_F(PatternPixelTest, PixelsAreSizedByTheDeviceOrThePatternResolution) {
  struct Case {
    std::int64_t at_device;   // PatternAtDeviceResolution
    std::int64_t device;      // PrintQuality
    std::int64_t pattern;     // PatternResolution
    PatternPixelKind kind;
    std::int32_t size;        // 1/1200 inch
  };
  const Case cases[] = {
      {1, 600, 300, PatternPixelKind::Pattern, 2},
      {1, 600, 300, PatternPixelKind::Hatch, 2},  // a hatch is not halved at the device resolution
      {1, 300, 600, PatternPixelKind::Pattern, 4},
      {0, 600, 300, PatternPixelKind::Pattern, 4},
      {0, 600, 300, PatternPixelKind::Hatch, 2},
      {0, 600, 600, PatternPixelKind::Hatch, 1},
      {0, 300, 0, PatternPixelKind::Pattern, 4},  // no pattern resolution: the device's
      {1, 0, 300, PatternPixelKind::Pattern, 2},  // no device resolution: 600
      {1, 600, 300, PatternPixelKind::Fixed, 48},
      {0, 300, 600, PatternPixelKind::Fixed, 48},
  };
  auto pdev = std::make_unique<PrinterPdev>();
  pdev->record = record_.data();
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "at device " << c.at_device << ", device " << c.device << ", pattern "
                                    << c.pattern << ", kind " << static_cast<int>(c.kind));
    Set(DDMID::PatternAtDeviceResolution, c.at_device);
    Set(DDMID::PrintQuality, c.device);
    Set(DDMID::PatternResolution, c.pattern);
    std::memcpy(pdev->settings, block_.data(), block_.size());
    EXPECT_EQ(PatternPixelSize(*pdev, c.kind), c.size);
  }
}

}  // namespace
}  // namespace vorlgfx::testing

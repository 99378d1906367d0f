// The fixed ranges of typed setting values.
#include "pclcommon/defaults/fixed_ranges.h"

#include <array>

using vorl::DDMID;

namespace {

// The size 6 is written out by hand and has to follow the rows: one row too many does not compile,
// one too few leaves a value-initialized row that the lookup still scans.
constexpr std::array<FixedSettingRange, 6> kFixedRanges = {{
    {DDMID::WatermarkFontHeight, 7, 600, 1, vorlres::StringId::kFontSizeName},
    {DDMID::AnnotationFontHeight, 5, 24, 1, vorlres::StringId::kFontSizeName},
    {DDMID::DefaultDeviceFontSize, 50, 240, 10, vorlres::StringId::kFontSizeName},
    {DDMID::WatermarkFontEscapement, -900, 900, 10, vorlres::StringId::kWatermarkAngleName},
    {DDMID::WatermarkFontOrientation, -900, 900, 10, vorlres::StringId::kWatermarkAngleName},
    {DDMID::WatermarkAngle, -900, 900, 10, vorlres::StringId::kWatermarkAngleName},
}};

}  // namespace

const FixedSettingRange* FindFixedSettingRange(DDMID id) {
  for (const FixedSettingRange& r : kFixedRanges)
    if (r.id == id) return &r;
  // Null only means that the id has no row in this table.
  return nullptr;
}

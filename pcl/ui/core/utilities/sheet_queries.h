// Questions about the model and the settings that vorlui's pages ask: device
// classes, optional features, the resolution that follows the colour mode,
// user-defined paper sizes and margin records.
#pragma once

#include <cstdint>

#include "pclcommon/model/model_query.h"
#include "pclcommon/settings/settings_view.h"

struct ModelContext;

namespace vorlui {

// 0 without ModelFeature::kOptionalFeatures; else 1, or 2 with kCoverSheets.
[[nodiscard]] int GetOptionalFeatureLevel(const ModelFeatureBits& features);

// From the model's colour item: 2 for a monochrome device, 1 for a colour
// device, -1 when the model does not say.
[[nodiscard]] int GetDeviceClass(ModelContext* model);
// The class the settings print in: a monochrome device 1; a colour device 1
// when ColorMode is 1 (black and white), else 2; -1 when the model does not
// say or ColorMode cannot be read.
[[nodiscard]] int GetEffectiveDeviceClass(const SettingsView& settings, ModelContext* model);

// Whether the model's header item 23 is 1 (a direct-fax model).
[[nodiscard]] bool IsModelFlag23Set(ModelContext* model);

// The width and length of the user-defined paper slot that holds the paper
// id: true when both were read.
[[nodiscard]] bool GetCustomPaperDimensions(const SettingsView& settings, std::uint16_t paper, std::uint16_t& width,
                                            std::uint16_t& length);

// Writes the resolution into PrintQuality and YResolution: true when both were written.
[[nodiscard]] bool SetResolutionSettings(const SettingsView& settings, std::uint16_t dpi);

// After a change of `changed`, on models with kResolutionFollowsColour, brings the
// resolution in line with the colour settings: for ColorSettingsChoice (unless
// ResolutionFollowsColor is set) 300 dpi when UserBlackAndWhiteOnly and BlackAndWhiteOnly are both 0, else
// 600; for any other setting 600 when ColorSettingsChoice is 257, 776 or 1025, 300
// when it is 264. True when nothing was to be done or the write succeeded.
[[nodiscard]] bool SyncResolutionWithColourMode(const SettingsView& settings, const ModelFeatureBits& features,
                                                vorl::DDMID changed);

// A margin record: four i32 margins at positions 0 to 3.
struct MarginRecord {
  std::int32_t margins[4] = {};
};
inline constexpr int kAllMargins = 4;
// One margin (position 0-3) or all four (4, from `values`): false for another
// position.
[[nodiscard]] bool SetMarginRecord(MarginRecord& record, int position, const std::int32_t* values);
bool GetMarginRecord(const MarginRecord& record, int position, std::int32_t* values);

}  // namespace vorlui

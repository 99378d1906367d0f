/*
 * Answers questions about a printer model and its settings, and keeps the resolution in step with
 * the colour choice. The functions work on the caller's model, settings view or margin record and
 * keep nothing between calls. The effective device class builds on the plain one, and the
 * resolution sync passes its result to SetResolutionSettings, which writes both axes. An
 * unreadable setting makes a query answer -1 or false, while the sync takes it as 0 or leaves the
 * resolution alone.
 */
#include "core/utilities/sheet_queries.h"

#include "pclcommon/devmode/devmode_sync.h"
#include "pclcommon/model/model_context.h"
#include "pclcommon/papers/paper_slots.h"
#include "vorldata/setting_values.h"

using vorl::DDMID;

namespace vorlui {
namespace {

constexpr std::uint16_t kColourUnknown = 0xFFFF;
constexpr std::uint16_t kColourMonochrome = 1;

}  // namespace

int GetOptionalFeatureLevel(const ModelFeatureBits& features) {
  if (!TestFeatureBit(features, ModelFeature::kOptionalFeatures)) return 0;
  return TestFeatureBit(features, ModelFeature::kCoverSheets) ? 2 : 1;
}

int GetDeviceClass(ModelContext* model) {
  const std::uint16_t colour = model ? GetModelColorFlag(model) : kColourUnknown;
  if (colour == kColourUnknown) return -1;
  return colour == kColourMonochrome ? 2 : 1;
}

int GetEffectiveDeviceClass(const SettingsView& settings, ModelContext* model) {
  const int device = GetDeviceClass(model);
  if (device == -1) return -1;
  // The two scales run opposite ways: device class 2 is monochrome, but effective class 2 is
  // colour. A monochrome device is answered here, so it does not need a readable ColorMode.
  if (device == 2) return 1;
  const SettingResult<std::int32_t> mode = settings.Int(DDMID::ColorMode);
  if (!mode) return -1;
  return *mode == vorl::setting_value::color_mode::kMonochrome ? 1 : 2;
}

bool IsModelFlag23Set(ModelContext* model) { return model && model->model && GetModelKind(model->model) == 2; }

bool GetCustomPaperDimensions(const SettingsView& settings, std::uint16_t paper, std::uint16_t& width,
                              std::uint16_t& length) {
  const std::uint16_t slot = CustomPaperIdToIndex(paper);
  if (slot >= vorl::kCustomPaperSlots) return false;
  const SettingResult<std::uint32_t> w = settings.Unsigned(vorl::custom_paper_width(slot));
  const SettingResult<std::uint32_t> l = settings.Unsigned(vorl::custom_paper_height(slot));
  // Both values are read before either output is written, so a failure leaves the caller's width
  // and length as they were.
  if (!w || !l) return false;
  width = static_cast<std::uint16_t>(*w);
  length = static_cast<std::uint16_t>(*l);
  return true;
}

bool SetResolutionSettings(const SettingsView& settings, std::uint16_t dpi) {
  const bool x = settings.SetNumber(DDMID::PrintQuality, dpi) == SettingStatus::Ok;
  // The second write is tried even when the first fails, so false can still mean that one axis has
  // changed.
  const bool y = settings.SetNumber(DDMID::YResolution, dpi) == SettingStatus::Ok;
  return x && y;
}

bool SyncResolutionWithColourMode(const SettingsView& settings, const ModelFeatureBits& features, DDMID changed) {
  if (!TestFeatureBit(features, ModelFeature::kResolutionFollowsColour)) return true;
  std::uint16_t dpi = 0;
  if (changed == DDMID::ColorSettingsChoice) {
    if (settings.Int(DDMID::ResolutionFollowsColor).value_or(0) != 0) return true;
    // An unreadable flag counts as 0, so when neither flag can be read the result is 300 dpi.
    const bool user_bw = settings.Int(DDMID::UserBlackAndWhiteOnly).value_or(0) != 0;
    const bool all_bw = settings.Int(DDMID::BlackAndWhiteOnly).value_or(0) != 0;
    dpi = !user_bw && !all_bw ? 300 : 600;
  } else {
    const SettingResult<std::uint32_t> choice = settings.Unsigned(DDMID::ColorSettingsChoice);
    // Without a readable choice there is nothing to follow; this counts as success and writes
    // nothing, as does a choice outside the listed values.
    if (!choice) return true;
    if (*choice == 257 || *choice == 776 || *choice == 1025)
      dpi = 600;
    else if (*choice == 264)
      dpi = 300;
    else
      return true;
  }
  return SetResolutionSettings(settings, dpi);
}

bool SetMarginRecord(MarginRecord& record, int position, const std::int32_t* values) {
  if (!values) return false;
  // For kAllMargins the caller must supply four values; for a single position one is enough.
  if (position == kAllMargins) {
    for (int i = 0; i < 4; ++i) record.margins[i] = values[i];
    return true;
  }
  if (position < 0 || position > 3) return false;
  record.margins[position] = *values;
  return true;
}

bool GetMarginRecord(const MarginRecord& record, int position, std::int32_t* values) {
  if (!values) return false;
  if (position == kAllMargins) {
    for (int i = 0; i < 4; ++i) values[i] = record.margins[i];
    return true;
  }
  if (position < 0 || position > 3) return false;
  *values = record.margins[position];
  return true;
}

}  // namespace vorlui

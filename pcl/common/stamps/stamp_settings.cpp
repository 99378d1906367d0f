// A stamp of the printer's store loaded into a job's settings.
#include "pclcommon/stamps/stamp_settings.h"

#include <cstring>

#include "pclcommon/stamps/stamps_store.h"

using vorl::DDMID;

// Reads a stamp and writes its fields into the job's watermark settings. An empty name counts as
// no name, for which ReadStamp loads the default stamp. kStampBuiltin keeps the lookup to the
// built-in stamps, while kStampCleared blanks name and text but still applies the colour,
// placement and font read.
int LoadStampIntoSettings(HANDLE printer, const WCHAR* name, int mode, ModelContext* model,
                          const SettingsView& settings) {
  if (name && !*name) name = nullptr;
  StampRecord record{};
  if (ReadStamp(printer, name, &record, mode == kStampBuiltin ? 1 : 0, model) != kStampOk) return kStampNotRead;
  if (mode == kStampCleared) {
    std::memset(record.name, 0, sizeof record.name);
    std::memset(record.text, 0, sizeof record.text);
  }
  // The chain stops at the first setting that is refused. Nothing here restores the settings
  // written before it, so kStampNotWritten can leave the job with part of the stamp.
  const bool written =
      settings.SetTextCut(DDMID::WatermarkName, record.name) == SettingStatus::Ok &&
      settings.SetTextCut(DDMID::WatermarkText, record.text) == SettingStatus::Ok &&
      settings.SetTyped(DDMID::WatermarkColor, vorl::to_u16(vorl::SettingValueType::ULong),
                        static_cast<std::uint32_t>(record.colour)) == SettingStatus::Ok &&
      settings.SetNumber(DDMID::WatermarkLightColor, record.attribute204) == SettingStatus::Ok &&
      settings.SetNumber(DDMID::WatermarkFrame, record.frame) == SettingStatus::Ok &&
      settings.SetNumber(DDMID::WatermarkPosition, record.alignment) == SettingStatus::Ok &&
      settings.SetNumber(DDMID::WatermarkRepeat, record.attribute212) == SettingStatus::Ok &&
      settings.SetNumber(DDMID::WatermarkColorCode, record.colour_code) == SettingStatus::Ok &&
      settings.SetFont(DDMID::WatermarkFont, record.font) == SettingStatus::Ok;
  return written ? kStampApplied : kStampNotWritten;
}

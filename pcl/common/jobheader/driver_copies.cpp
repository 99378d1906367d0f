// The rule of the copies vorlgfx makes itself.
#include "pclcommon/jobheader/driver_copies.h"

#include "pclcommon/settings/applicability.h"

using vorl::DDMID;

bool DriverMakesCollatedCopies(const SettingsView& settings, const ModelFeatureBits& features) {
  // A setting that cannot be read answers -1, which no checked value is.
  auto applicable = [&](DDMID id) -> std::int32_t {
    const SettingResult<SettingValue> r = ReadApplicable(settings, id);
    return r ? r->Int() : -1;
  };
  const bool printer_copies = applicable(DDMID::PrinterCopiesWithStorage) != 0 &&
                              (applicable(DDMID::HardDisk) != 0 || applicable(DDMID::RamDisk) != 0);
  return static_cast<std::int16_t>(applicable(DDMID::Copies)) != 1 &&
         TestFeatureBit(features, ModelFeature::kDriverCollatedCopies) && applicable(DDMID::Collate) == 1 &&
         !printer_copies;
}

// The public DEVMODE fields kept in step with the private settings they
// mirror: dmTTOption with FontSubstitution, dmColor with 345, dmICMMethod with
// 293, the DM_SCALE and paper dimension bits with their flags, dmDefaultSource
// with InputTray, the settings group mask 273, and dmFormName with the
// paper after the paper size changed.
//
// Each works on a driver SettingsBlock (`devmode`) and the printer's
// PrinterDataRecord through the settings access by id, and answers 1 when its
// last write succeeded, 0 at the first failed read or write.
#pragma once

#include <cstdint>

#include "vorldata/setting_ids.h"
#include "vplat/windows.h"

struct ModelContext;

// Direction of SyncTrueTypeOption that sets FontSubstitution from dmTTOption; any
// other sets dmTTOption from 292.
inline constexpr std::uint16_t kSyncFromDevmode = 17;

// Direction 17: 292 = 1 (download) when dmTTOption is 1 (DMTT_BITMAP); 0
// (the printer's fonts) when dmTTOption is 3 (DMTT_SUBDEV) and 292 is 0;
// otherwise 2 (as the application asks). Any other direction: dmTTOption = 1
// when 292 is 1, 3 when it is 0, and unchanged when it is 2, so that an
// application's request comes back from an untouched sheet as it went in. A
// model's defaults of the two agree by this rule, so that the sheet's OK
// changes neither.
[[nodiscard]] int SyncTrueTypeOption(void* devmode, void* record, std::uint16_t direction);

// dmColor = 1 (monochrome) when PrintColor is 1, else 2; dmFields gains
// DM_COLOR.
[[nodiscard]] int SyncDevmodeColor(void* devmode, void* record);

// dmICMMethod = 2 (DMICMMETHOD_SYSTEM) when ColorManagement is 3, else 1 (none);
// dmFields gains DM_ICMMETHOD.
[[nodiscard]] int SyncDevmodeIcmMethod(void* devmode, void* record);

// dmFields carries DM_SCALE exactly when flag 0x052C is 1.
[[nodiscard]] int SyncScaleField(void* devmode);

// dmFields carries DM_PAPERLENGTH and DM_PAPERWIDTH exactly when flag 0x0533
// is 1 or the paper is a user-defined size (DMPAPER_USER).
[[nodiscard]] int SyncPaperDimensionFields(void* devmode);

// Setting `b` takes setting `a`'s value (in b's own type and size), unless
// PublicFieldsLinked is 0 or `a` equals `x`: then nothing changes and the answer is 1.
[[nodiscard]] int CopySettingWhenLinked(void* devmode, void* record, std::int32_t x, vorl::DDMID a, vorl::DDMID b);

// dmDefaultSource takes InputTray unless it is kInputTrayAsDefaultSource.
[[nodiscard]] int SyncDefaultSourceField(void* devmode, void* record);

// Builds the 32-bit AdjustedObjectKinds. With flag 0x0522 set: bit 1 when any of 275,
// 279, 283 is non-zero, bit 2 for 276, 280, 284 and bit 4 for 277, 281, 285.
// Without it: 7 when any of 274, 278, 282 is non-zero, else 0.
[[nodiscard]] int UpdateSettingGroupMask(void* devmode, void* record);

// Recomputes dmFormName and the paper fields after the paper size (PaperSize)
// changed: a user-defined slot gives its name, a built-in form of the printer
// is matched as a form, any other paper takes its model name; the paper
// fields then follow the form of that name; a size of the application's own
// that the model takes stays as it is. 0 for a null model context or a
// failed step.
[[nodiscard]] int UpdatePaperSettings(ModelContext* context, HANDLE printer, void* devmode, void* record);

// The model's colour capability (header item 5): 2 colour, 1 monochrome,
// 0xFFFF unknown.
[[nodiscard]] std::uint16_t GetModelColorFlag(ModelContext* context);

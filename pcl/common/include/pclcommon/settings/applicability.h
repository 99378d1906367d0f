// Which settings mean something under the current colour and image settings.
// Some settings apply only under certain values of the governing ColorMode
// (colour mode), 271 and 293; a setting read through these rules reads as
// zero (a null text for a text setting) when it does not apply. HighResolutionOption
// and 8205 take a fixed reading from another setting instead. vorlgfx, the PJL
// job-header builder and vorlui's property sheet read settings this way. The
// rules are fixed here; they do not come from the model database.
#pragma once

#include <cstdint>

#include "pclcommon/settings/settings_view.h"
#include "vorldata/setting_ids.h"

// Answers of GetSettingApplicability.
inline constexpr int kSettingApplies = 1;
inline constexpr int kSettingDoesNotApply = 2;
inline constexpr int kGoverningReadFailed = 3;

// Answers of ReadApplicableValue.
inline constexpr int kApplicableReadOk = 0;
inline constexpr int kApplicableReadFailed = 3;

// The answer of GetApplicableValue on failure: all ones in the low 32 bits,
// so that a caller taking a 16- or 32-bit value sees -1.
inline constexpr std::uint64_t kApplicableValueFailed = 0xFFFFFFFFu;

// The setting's value as it applies: read, then the fixed readings and the
// applicability rules laid over it (a setting that does not apply reads as 0
// in its width, a text as a null address). The read's status when it fails;
// Failed when a governing setting cannot be read.
[[nodiscard]] SettingResult<SettingValue> ReadApplicable(const SettingsView& settings, vorl::DDMID id);

// Whether setting `id` applies under the governing settings read from the
// DEVMODE (with its settings extension) and the printer's record.
[[nodiscard]] int GetSettingApplicability(vorl::DDMID id, void* devmode, void* record);

// Reads setting `id` into the caller's type, size and 8-byte value slot, then
// applies the fixed readings and the applicability rules: 0, or 3 when an
// output is missing, the read fails or a governing setting cannot be read.
[[nodiscard]] int ReadApplicableValue(vorl::DDMID id, void* devmode, void* record, std::uint16_t* out_type,
                                      std::int32_t* out_size, void* value);

// The setting's value after ReadApplicableValue: its bytes at their width in
// a slot that starts at 0 (no sign extension), or for a text the address of
// its UTF-16 text; kApplicableValueFailed on failure. `type` is not read.
[[nodiscard]] std::uint64_t GetApplicableValue(void* devmode, void* record, vorl::DDMID id, std::uint16_t type);

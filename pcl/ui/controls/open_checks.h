// The checks and repairs of the settings a sheet opens with: a paper the
// model lacks, settings the model's rules do not allow together, finishing
// choices that no longer match the device positions, a poster whose output
// does not fit its paper. What was changed is told once the sheet shows its
// first page, in up to two notices.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "controls/conflict_notices.h"
#include "pclcommon/constraints/constraint_resolver.h"
#include "vplat/windows.h"

namespace vorlui {

// Check flags of CheckSettingsOnOpen.
inline constexpr std::uint32_t kOpenCheckRules = 0x1;
inline constexpr std::uint32_t kOpenCheckOutputSize = 0x2;

// Answers of FixUpSettingsAtOpen and CheckOutputSizeAtOpen.
inline constexpr int kOpenFixFailed = 1;
inline constexpr int kOpenNothingToTell = 3;
inline constexpr int kOpenFixedWithNotice = 4;
inline constexpr int kOutputSizeNotice = 11;
inline constexpr int kOutputSizeFits = 12;

// The two notices of the checks; empty texts are none.
using OpenNotices = std::u16string[2];

// Runs the checks that `check_flags` ask for over the settings and record:
// the repairs with their notice (filled into string `notice_id` with what
// each setting was and what it becomes; the settings the caller has
// `repaired` already are told with them, from their values in
// `repaired_from`, the settings block before the caller's repairs, when
// given); with `margin_check` the margins of the user papers (their reset
// told after the repairs); then the output size. The margins are checked where the
// settings keep them (MarginsInUserStore) and reset there, or, for a sheet
// of `window` (of kind `sheet_kind`) opened anywhere but the printers
// folder, in the user's store. 1 with the notices (none when there is
// nothing to tell), 0 when a step of the margin check fails.
[[nodiscard]] int CheckSettingsOnOpen(HANDLE printer, ModelContext* model, std::uint8_t* settings,
                                      std::uint8_t* priv, bool paper_fix, std::uint32_t check_flags,
                                      bool margin_check, UINT notice_id, HWND window, std::int16_t sheet_kind,
                                      OpenNotices& notices, std::span<const std::uint16_t> repaired = {},
                                      const std::uint8_t* repaired_from = nullptr);

// The paper, the rules and the job type repaired: 4 with the lines of what
// changed (and of what the caller `repaired`) from their values in `was`,
// 3 when nothing changed (or it gives no line), 1 on failure.
[[nodiscard]] int FixUpSettingsAtOpen(bool paper_fix, HANDLE printer, const SettingsContext& context,
                                      const SettingsContext& was, ChangeLines& lines,
                                      std::span<const std::uint16_t> repaired = {});

// Whether the sheet would let a user choose the setting's number `value`:
// one of the values of its list, or within the range its list gives. A
// setting without a list, or with a list that holds no values, takes any.
[[nodiscard]] bool IsValueOffered(HANDLE printer, const SettingsContext& context, vorl::DDMID id,
                                  const SettingValue& value);

// The range the setting's list gives (a list of kind 4 or 6), as a page's
// range is read: false for a setting without one.
[[nodiscard]] bool GetSettingValueRange(HANDLE printer, const SettingsContext& context, vorl::DDMID id,
                                        std::int32_t& low, std::int32_t& high);

// Settings set from outside the sheet (an imported favourite) held to what
// a user may choose: a number its setting does not offer takes the
// setting's default, and its id goes to `changed`. 0 done; 1 when such a
// setting has no default or the default cannot be written.
[[nodiscard]] int RepairUnofferedValues(HANDLE printer, const SettingsContext& context,
                                        std::span<const vorl::DDMID> ids, std::vector<std::uint16_t>& changed);

// PaperSize asks for a size of the application's own (DMPAPER_USER with
// both sizes named) that lies within the model's user-defined range.
[[nodiscard]] bool IsUserDefinedSize(const SettingsContext& context);

// A paper the model's list does not know becomes the model's default paper
// (first, with `paper_fix`, a form the model knows by name takes its paper
// id); an application's own size the model takes stays: 0, with PaperSize
// in `changed` when it was set to the default; 1 when that fails.
[[nodiscard]] int FixPaperSizeAtOpen(bool paper_fix, HANDLE printer, const SettingsContext& context,
                                     std::vector<std::uint16_t>& changed);

// A form the model lists by name gets that paper's id: 0 (also when no
// paper has the name, or for DMPAPER_USER), 1 when PaperSize cannot be read
// or written, 2 when the form's name cannot be had.
[[nodiscard]] int FixUpPaperSize(HANDLE printer, const SettingsContext& context);

// Every setting of the open-check table evaluated against the rules as a
// change to its own value; what the rules repair, and the finishing
// choices derived again from the device positions, go to `changed`. 0, 1
// when a setting's value is not among the model's options, or a failing
// step's status.
[[nodiscard]] PclStatus ResolveConflictsAtOpen(HANDLE printer, const SettingsContext& context,
                                               std::vector<std::uint16_t>& changed);

// The poster's output against its paper: 12 fits, 11 with the notice in
// `text`, 1 failure.
[[nodiscard]] int CheckOutputSizeAtOpen(const SettingsContext& context, std::u16string& text);

}  // namespace vorlui

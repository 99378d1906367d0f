// The pages of the device sheet: the job owner and administrator switches
// (page 5, or page 46 on models that keep the owner settings in a dialog),
// and the installed options with the trays (page 6); the dialogs they open
// for the printer's custom paper sizes and its font substitution table.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "controls/engine_records.h"

namespace vorlui {

inline constexpr PageIndex kDevicePageIndex = 5;
inline constexpr PageIndex kDeviceOptionsPageIndex = 6;
inline constexpr PageIndex kDeviceOwnerButtonPageIndex = 46;
inline constexpr PageIndex kOwnerDialogIndex = 47;
inline constexpr PageIndex kFontSubstitutionDialogIndex = 23;
inline constexpr PageIndex kCustomPaperDialogIndex = 24;

extern FeatureSlot kDevicePageSlot;
extern FeatureSlot kDeviceFeaturePageSlot;
extern FeatureSlot kOwnerDialogSlot;
extern FeatureSlot kDeviceOptionsPageSlot;
extern FeatureSlot kCustomPaperSlot;
extern FeatureSlot kFontSubstitutionSlot;

struct EditDescriptor;

// The setting the owner-name box edits for an owner mode (0 or 1) and kind:
// the automatic name for kind 0 (NoSetting on models that do not show it),
// the mode's typed name for kind 7, else NoSetting.
vorl::DDMID OwnerNameSetting(std::int32_t mode, std::int32_t kind, bool automatic_shown);
// The automatic owner name: the user's name ("UnknownUser" when it is empty
// or has characters the box refuses), a backslash and the computer's name
// ("UnknownHost" likewise) unless `user_only`, cut to `limit` ANSI bytes.
std::optional<std::u16string> BuildDefaultOwnerName(std::size_t limit, const EditDescriptor& descriptor,
                                                    bool user_only);

INT_PTR CALLBACK DevicePageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK DeviceOptionsPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK DeviceFeaturePageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);
// The job owner's dialog (page 47) opened from page 46.
INT_PTR CALLBACK OwnerDialogProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);
// The custom paper sizes (page 24) and font substitution (page 23) dialogs,
// opened from the first device page.
INT_PTR CALLBACK CustomPaperDialogProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK FontSubstitutionDialogProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);

}  // namespace vorlui

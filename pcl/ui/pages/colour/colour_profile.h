// The colour profile page of the colour sheet: the colour matching method
// with its white point and gamma, and the RGB source profiles chosen for
// text and graphics and for images, each kept in a switch setting and a
// path setting. A profile is taken only from the system's colour folder or
// the driver's folder, as the graphics DLL reads it only from there, and
// only when its header names an RGB display or scanner profile.
#pragma once

#include "controls/engine_records.h"

namespace vorlui {

// 1 when the file may be used as a source profile; else 0 after a message
// (the path too long, outside the two folders, not to be opened, or no RGB
// display or scanner profile).
int CheckProfileFile(HWND window, const WCHAR* path);

// Whether the profile at `path` may be used, as CheckProfileFile asks it,
// without telling anyone: inside the two folders (a file elsewhere is never
// opened) and an RGB display or scanner profile.
[[nodiscard]] bool IsUsableProfile(const WCHAR* path);

// Drops the profile of its path setting (TextGraphicsProfile or
// ImageProfile) as the page drops one whose file went away: the path empty
// and the switch settings at their combo's first entry (no profile for text
// and graphics; images as text and graphics). 1 done; 0 for another setting
// or a failed write.
[[nodiscard]] int DropProfile(const SettingsView& settings, vorl::DDMID path_setting);

// The check callbacks of the two file buttons: the path stored and its
// switch set on acceptance.
int AcceptFirstProfile(ControlEvent* event, const WCHAR* path, std::uint16_t file_offset,
                       std::uint16_t extension_offset);
int AcceptSecondProfile(ControlEvent* event, const WCHAR* path, std::uint16_t file_offset,
                        std::uint16_t extension_offset);

INT_PTR FirstProfileComboHook(ControlEvent* event, UINT message, WPARAM wParam, LPARAM lParam,
                              const ControlItem* item, const void* extra);
INT_PTR SecondProfileComboHook(ControlEvent* event, UINT message, WPARAM wParam, LPARAM lParam,
                               const ControlItem* item, const void* extra);
INT_PTR ProfileStateHook(ControlEvent* event, UINT message, WPARAM wParam, LPARAM lParam, const ControlItem* item,
                         const void* extra);
INT_PTR ProfileDefaultsHook(ControlEvent* event, UINT message, WPARAM wParam, LPARAM lParam,
                            const ControlItem* item, const void* extra);

}  // namespace vorlui

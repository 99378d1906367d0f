// The 20 user-defined paper sizes of a printer. Slot n (0-19) is the model's
// paper id 262 + n for n < 5 and 282 + n above; its width, height and name
// are the settings vorl::custom_paper_width, _height and _name (n) of the
// printer's record.
#pragma once

#include <cstdint>

#include "vorldata/setting_ids.h"
#include "vplat/windows.h"

struct PaperFormEntry;
class SettingsView;

inline constexpr std::uint16_t kCustomPaperSlots = vorl::kCustomPaperSlots;
inline constexpr std::uint16_t kNoCustomPaperSlot = 0xFFFF;
// The characters of a slot name with its terminator: the name setting's
// 64-byte field. (The default names are made in it: the resource text of
// user-defined paper and a two-digit number need more than 14 characters in
// some languages.)
inline constexpr int kCustomPaperNameChars = 32;

// True for the paper ids of the slots: 262-266 and 287-301.
[[nodiscard]] bool IsCustomPaperId(std::uint16_t paper_id);
// True for the width and height settings of the slots, 5889-5928.
[[nodiscard]] bool IsCustomPaperSizeSetting(vorl::DDMID id);
// The slot of a paper id, or 0xFFFF.
[[nodiscard]] std::uint16_t CustomPaperIdToIndex(std::uint16_t paper_id);
// The paper id of a slot, or 0xFFFF for slot 20 and above.
[[nodiscard]] std::uint16_t CustomPaperSlotToId(std::uint16_t slot);

// A slot whose form the spooler cannot answer counts as A4.
inline constexpr std::uint16_t kMissingSlotFormWidth = 2100;
inline constexpr std::uint16_t kMissingSlotFormLength = 2970;

// The size of slot n's user-defined form, in tenths of a millimetre: 1 when
// read from the printer's form; 0 with A4 when the form cannot be read (or
// the spooler answers less than a whole FORM_INFO_1W); -1 when the slot's
// form name cannot be made (sizes untouched).
[[nodiscard]] int ReadCustomSlotFormSize(HANDLE printer, std::uint16_t slot, std::uint16_t* width,
                                         std::uint16_t* length);
// Writes that size into the slot's width and length settings: false when the
// form name cannot be made or a write fails.
[[nodiscard]] bool StoreCustomSlotSize(HANDLE printer, std::uint16_t slot, const SettingsView& settings);

// The first slot whose paper id equals the value (read in `type`): 1 with its
// width, height and name settings and the slot's default name in `name`
// (`name_chars` characters; may be null); 0 when no slot has it.
[[nodiscard]] int FindCustomPaperSlot(const void* value, std::uint16_t type, vorl::DDMID* width_id,
                                      vorl::DDMID* height_id, vorl::DDMID* name_id, WCHAR* name, int name_chars);

// Reads the width, height and name settings of the slot that holds the paper
// id into `entry` {paper id, width, height, name}; the name is copied into
// `name` (`name_chars` characters) and `entry->name` points at it. 0 when no
// slot matches or a read fails.
[[nodiscard]] int ReadCustomPaperSlot(void* devmode, void* record, const void* value, std::uint16_t type,
                                      PaperFormEntry* entry, WCHAR* name, int name_chars);

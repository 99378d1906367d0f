// The choices of a setting for the property sheets and the device
// capabilities: an OptionList holds the values a setting may take, their
// display texts and, for some, an icon. Its shape and entries come from the
// setting's default descriptor (operations 4 and 8) or from the model
// database; paper lists get a size text behind each user-defined paper.
// Lists are never shared: whoever builds one owns it and frees it with
// FreeOptionList.
#pragma once

#include <cstdint>

#include "vorldata/setting_ids.h"
#include "vplat/windows.h"

struct ModelContext;
struct DescriptorEntry;
struct PaperFormEntry;

// List kinds.
inline constexpr std::uint16_t kOptionListNone = 0;
inline constexpr std::uint16_t kOptionListSwitch = 1;  // two entries
inline constexpr std::uint16_t kOptionListEnum = 2;    // n entries
inline constexpr std::uint16_t kOptionListSingle = 3;  // one entry
inline constexpr std::uint16_t kOptionListRange = 4;   // {minimum, maximum, step}
inline constexpr std::uint16_t kOptionListTyped = 6;   // three entries, the third without a value

// One choice: the value (an 8-byte slot holding the number, or for a text
// value the address of a text owned by the list), its display text, icon and
// palette (owned by the list).
struct OptionEntry {
  alignas(8) std::uint8_t value[8];
  WCHAR* text;
  HICON icon;
  HPALETTE palette;
};

// An entry's value read as a 16-bit code (papers, trays, the picture rows) and
// as the whole 64-bit slot (switches); the slot is little-endian and zeroed
// past the value's own width.
[[nodiscard]] inline std::uint16_t OptionEntryCode(const OptionEntry& entry) {
  return static_cast<std::uint16_t>(entry.value[0] | (entry.value[1] << 8));
}
[[nodiscard]] inline std::int64_t OptionEntrySlot(const OptionEntry& entry) {
  std::uint64_t v = 0;
  for (int i = 7; i >= 0; --i) v = (v << 8) | entry.value[i];
  return static_cast<std::int64_t>(v);
}

struct OptionList {
  vorl::DDMID id;
  WCHAR* display_name;    // owned, or null
  std::uint16_t kind;
  std::int16_t value_type;
  std::int32_t count;     // -1: none
  OptionEntry* entries;
};

// Filled for the caller while a list is shaped: for WatermarkNameList the printer's
// stamp names (NUL-separated, ended by an empty name; the caller frees it).
struct OptionListExtra {
  std::uint64_t cleared;
  WCHAR* texts;
};

// The argument block of operation 4 (list shape): the handler writes the
// kind and count into the list.
struct ListShapeArgs {
  HMODULE resources;
  OptionList* list;
  std::uint16_t descriptor_arg;
  OptionListExtra* extra;
};

// The argument block of operation 8 (entry text): the handler writes the
// entry's text (valid until its next call) and value, and the value's type.
// `pass1` and `pass2` come from the caller of BuildOptionEntries: for the
// face-name lists `pass1` is the array of face names.
struct EntryTextArgs {
  HMODULE resources;
  const WCHAR** text;
  void* value;  // 8-byte slot
  std::uint16_t* value_type;
  std::int32_t index;
  const void* pass1;
  const void* pass2;
};

// Display units of the paper size texts.
struct PaperUnits {
  std::int32_t inches;      // sizes in inches, else millimetres
  std::int32_t one_decimal; // inches with one decimal, else two
};

// ---------------------------------------------------------------- accessors
// All tolerate a null list.

[[nodiscard]] std::uint16_t GetOptionListKind(const OptionList* list);
int SetOptionListKind(OptionList* list, std::uint16_t kind);
[[nodiscard]] std::int32_t GetOptionListCount(const OptionList* list);
// Entry n when the list has entries and 0 <= n < count; else null.
[[nodiscard]] OptionEntry* GetOptionEntry(const OptionList* list, std::int32_t n);
OptionEntry* GetOptionItem(const OptionList* list, std::int32_t n);
[[nodiscard]] const WCHAR* GetOptionItemText(const OptionList* list, std::int32_t n);
HICON GetOptionItemIcon(const OptionList* list, std::int32_t n);
[[nodiscard]] HPALETTE GetOptionItemData(const OptionList* list, std::int32_t n);
// The first entry whose text begins with `text`; null when none or for a
// null argument. An empty text finds entry 0.
[[nodiscard]] OptionEntry* FindOptionItem(const OptionList* list, const WCHAR* text);
// Frees the list with its name, texts, icons and palettes, and its text
// values (unless the list is of kind 6, whose values stay): 1; 0 for null.
int FreeOptionList(OptionList* list);

// Writes a value as text into `out` (room for 32 characters, or the text):
// types 1, 8 and 10 with "%d", 2 and 3 as 16-bit values with "%d", 4 and 5
// with "%ld", 6 a copy of the text. Null for another type or a null buffer,
// else `out`.
[[nodiscard]] WCHAR* FormatTypedValue(std::uint16_t type, const void* value, WCHAR* out);

// ---------------------------------------------------------------- building

// A new list with its shape (kind, count, display name) and no entries, or
// null: from the descriptor's operation 4 when it has one, else from the
// model's feature. An id that belongs to no descriptor group gives null.
// `entry` receives the descriptor entry; `extra` is cleared first and, for
// WatermarkNameList, receives the stamp names.
[[nodiscard]] OptionList* BuildOptionList(HANDLE printer, ModelContext* context, vorl::DDMID id, HMODULE resources,
                                          std::int16_t descriptor_arg, void* devmode, void* record,
                                          const DescriptorEntry** entry, OptionListExtra* extra);

// Fills the entries of a list whose count is positive: 1, or 0 on any
// failure, among them entries of more than one value type (the entries made
// so far stay with the list).
[[nodiscard]] int BuildOptionEntries(ModelContext* context, vorl::DDMID id, OptionList* list, HMODULE resources,
                                     const DescriptorEntry* entry, const void* pass1, const void* pass2, void* devmode,
                                     void* record, const PaperUnits* units);

// BuildOptionList, then BuildOptionEntries: the list, or null (freed) when
// the entries could not be built.
[[nodiscard]] OptionList* BuildOptionListForUi(HANDLE printer, ModelContext* context, vorl::DDMID id, HMODULE resources,
                                               std::int16_t descriptor_arg, const void* pass1, void* devmode,
                                               void* record, const PaperUnits* units);

// The name, a blank and the size: "A4 210 x 297 mm" with the resource texts
// 703 (millimetres, "%u") or 9247 (inches, "%u.%02u" or "%u.%u") as the
// pattern of the two size texts. A new text, or null.
[[nodiscard]] WCHAR* FormatPaperSizeText(HMODULE resources, void* devmode, void* record, const PaperFormEntry* paper,
                                         const PaperUnits* units);

// An icon (and for 8-bit pictures a palette) from a packed DIB of `size`
// bytes: the colour image followed by its 1-bit mask, the header's height
// twice the icon's. The header's sizes and colour count are checked against
// the bytes given. 1 when an icon was made; the caller destroys both.
[[nodiscard]] int CreateIconFromDib(HMODULE module, const std::uint8_t* dib, std::size_t size, HICON* icon,
                                    HPALETTE* palette);

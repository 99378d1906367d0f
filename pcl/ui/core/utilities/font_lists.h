// The fonts the pages offer: the TrueType families of the screen and the
// printer's resident fonts named in the model database, the lookup of a
// face in a page's font table, and the face a font setting stands for.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "pclcommon/settings/settings_view.h"
#include "vorldata/setting_ids.h"
#include "vplat/windows.h"

struct ModelContext;

namespace vorlui {

// Device font names are kept to this many UTF-16 units.
inline constexpr std::size_t kDeviceFontNameChars = 32;

// A TrueType family of the screen, with its LOGFONTW (lfWidth 0).
struct FontListNode {
  std::u16string face;
  LOGFONTW font;
};

struct FontList {
  std::vector<FontListNode> fonts;
  std::vector<std::u16string> device_names;  // the model's resident fonts, at most 32 units each
};

// The TrueType families of the desktop DC, then the names of the model's
// resident-font records, a name equal to the one before it skipped. Null
// when the fonts cannot be listed.
FontList* BuildFontList(ModelContext* model);
void FreeFontList(FontList* list);

// Statuses of FindLogFontByFace.
inline constexpr int kFontFound = 0;
inline constexpr int kFontBadArgument = 2;
inline constexpr int kFontNoTable = 10;
inline constexpr int kFontNotFound = 11;
// The entry of a page's font table (count LOGFONTW records) whose face name
// equals `face`, or null with the status.
const LOGFONTW* FindLogFontByFace(const LOGFONTW* table, std::int32_t count, const WCHAR* face, int* status);

// The name a page shows for a resident font: the override when given, else
// string 733 for the name in string 731, 734 for the name in 732 and 735
// for any other (at most 32 characters).
std::u16string GetDeviceFontDisplayName(std::u16string_view name, const WCHAR* override_name);

// How FindFontForValue found the face.
inline constexpr int kFontMatchNone = 0;
inline constexpr int kFontMatchTable = 1;     // the face is in the table
inline constexpr int kFontMatchUnknown = 2;   // not in the table and no resident font of that name
inline constexpr int kFontMatchResident = 3;  // a resident font of that name
inline constexpr int kFontMatchFallback = 4;  // shown under the name for unknown fonts
// The face of a font setting as a page shows it: found in the table, else
// the resident font of that name with its character set and pitch and
// family, else the name for unknown fonts; the shown name is then looked up
// in the table. The entry found (null for none) and how.
struct FontValue {
  int match = kFontMatchNone;
  const LOGFONTW* entry = nullptr;
  std::u16string face;
  std::uint8_t charset = 0;
  std::uint8_t pitch_and_family = 0;
};
FontValue FindFontForValue(ModelContext* model, const SettingsView& settings, const LOGFONTW* table, std::int32_t count,
                           vorl::DDMID id);

}  // namespace vorlui

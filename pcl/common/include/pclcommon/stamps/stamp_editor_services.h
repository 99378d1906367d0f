// Small services of the stamp editor: the list of TrueType face names for
// its font choice, and the administrator test (only an administrator edits
// the machine-wide stamps).
#pragma once

#include <cstdint>

#include "vplat/windows.h"

// One name of the list.
struct FontNameNode {
  FontNameNode* next;
  WCHAR* name;
};

// The TrueType full names found by the enumeration, each once, in the order
// found. The caller makes the record zeroed with GlobalAlloc, sets `dc` (the
// DC whose fonts are listed) and `ok` to 1, and enumerates with
// EnumFontFamiliesW(dc, null, EnumTrueTypeFamily, the record).
struct FontNameList {
  HDC dc;
  FontNameNode* head;
  FontNameNode* tail;
  std::uint32_t count;
  std::uint32_t total_bytes;  // sum of (characters + 1) x 2 over the names
  int ok;                     // cleared when memory runs out
};

// Called for each font family: passes TrueType families (TRUETYPE_FONTTYPE)
// on to AddTrueTypeFaceName by enumerating that family; answers 0 (stop)
// once the list has run out of memory.
int CALLBACK EnumTrueTypeFamily(const LOGFONTW* font, const TEXTMETRICW* metrics, DWORD font_type, LPARAM list);

// Called for each font of a TrueType family: adds the font's full name (the
// elfFullName of the ENUMLOGFONTW the enumeration passes) unless an equal
// name is in the list. When memory runs out it clears `ok` and answers 0.
int CALLBACK AddTrueTypeFaceName(const LOGFONTW* font, const TEXTMETRICW* metrics, DWORD font_type, LPARAM list);

// Frees the names, their nodes and the record, and clears the owner's
// pointer.
void FreeFontNameList(FontNameList** owner);

// True when the groups of the process token hold BUILTIN\Administrators
// (S-1-5-32-544), whatever the group's attributes; false otherwise or on
// failure.
[[nodiscard]] bool IsUserAdministrator();

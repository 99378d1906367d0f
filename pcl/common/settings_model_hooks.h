// What the settings model takes from the stamps store, which is built apart
// from it: the default stamp font (the default of settings 0x0165 and
// 0x0166), the names of the printer's stored stamps (the list of setting 298)
// and the variant text pair of a tray detail list (the size text of value 275
// in the lists of settings 6145-6154). Until the store installs its
// functions, these defaults and list parts are not produced. Tests install
// their own.
#pragma once

#include <cstdint>

#include "vplat/windows.h"

struct ModelContext;

struct SettingsModelHooks {
  // Fills a LOGFONTW with the default stamp font; non-zero on success.
  int (*load_default_stamp_font)(LOGFONTW* font) = nullptr;
  // The names of the printer's stamps, each NUL-terminated, then one more
  // NUL: `size` (in/out, bytes) receives the bytes needed and `count` the
  // number of names; 1 when they were copied into `buffer`, 12 when no buffer
  // was given or it is too small, another value on failure.
  int (*list_stamp_names)(HANDLE printer, WCHAR* buffer, DWORD* count, DWORD* size, ModelContext* model) = nullptr;
  // For the variant row whose first string id is `first_id`, its fourth and
  // fifth ids; 1, or 0.
  int (*get_variant_string_pair)(std::uint16_t first_id, std::uint16_t* out1, std::uint16_t* out2) = nullptr;
};

// Installs the hooks (a copy is kept); null removes them.
void SetSettingsModelHooks(const SettingsModelHooks* hooks);
const SettingsModelHooks& GetSettingsModelHooks();

// The calls through the hooks: 0 while a hook is missing.
int DefaultStampFontFromStore(LOGFONTW* font);
int StampNamesFromStore(HANDLE printer, WCHAR* buffer, DWORD* count, DWORD* size, ModelContext* model);
int VariantStringPairFromStore(std::uint16_t first_id, std::uint16_t* out1, std::uint16_t* out2);

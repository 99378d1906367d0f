// What the settings model takes from the stamps store, which is built apart
// from it: the default stamp font (the default of AnnotationFont and
// AnnotationFontFace), the names of the printer's stored stamps (the list of
// WatermarkNameList) and the width and length settings of a tray (the size
// text of value 275 in the tray paper lists). By default they are the
// library's stamps store; tests install their own.
#pragma once

#include <cstdint>

#include "vorldata/setting_ids.h"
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
  // For the tray whose paper setting is `first_id`, its width and length
  // settings; 1, or 0.
  int (*get_variant_string_pair)(vorl::DDMID first_id, vorl::DDMID* out1, vorl::DDMID* out2) = nullptr;
};

// Installs the hooks (a copy is kept); null restores the stamps store's.
void SetSettingsModelHooks(const SettingsModelHooks* hooks);
[[nodiscard]] const SettingsModelHooks& GetSettingsModelHooks();

// The calls through the hooks: 0 while a hook is missing.
[[nodiscard]] int DefaultStampFontFromStore(LOGFONTW* font);
int StampNamesFromStore(HANDLE printer, WCHAR* buffer, DWORD* count, DWORD* size, ModelContext* model);
[[nodiscard]] int VariantStringPairFromStore(vorl::DDMID first_id, vorl::DDMID* out1, vorl::DDMID* out2);

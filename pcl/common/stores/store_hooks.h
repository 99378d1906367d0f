// How the settings stores and the settings model reach each other.
//
// The stores take from the settings model the model's default settings (for
// snapshots of an older layout and for the preset favourites), and from the
// settings conversion the conversion of a stored SettingsBlock to the current
// layout (for favourites). The library's own builder of default settings and
// its own conversion are installed by default; tests install their own.
//
// The settings model in turn takes the default stamp font, the stamp names
// and the variant texts from the stamps store through its own hooks
// (defaults/settings_model_hooks.h), which default to the store's functions.
#pragma once

#include "vplat/types.h"

struct ModelContext;

struct StoreHooks {
  // Fills the given SettingsBlock (5368 bytes) and, when not null,
  // PrinterDataRecord with the model's defaults for `printer_name`; non-zero
  // on success.
  int (*build_default_settings)(ModelContext* model, void* settings_block, void* record,
                                const WCHAR* printer_name);
  // Converts a stored SettingsBlock in place to the current settings layout
  // for the printer of that name; non-zero on success.
  int (*convert_settings_block)(HANDLE printer, const WCHAR* printer_name, void* settings_block);
};

// Installs the hooks (a copy is kept); null restores the library's own.
void SetStoreHooks(const StoreHooks* hooks);
[[nodiscard]] const StoreHooks& GetStoreHooks();

// What the settings stores take from parts of the common library that are
// built apart from them: the model's default settings (for snapshots of an
// older layout and for the preset favourites) and the conversion of a stored
// SettingsBlock to the current layout (for favourites). Until a part installs
// its function, the operations that need it fail. Tests install their own.
#pragma once

#include "vplat/types.h"

struct ModelContext;

struct StoreHooks {
  // Fills the given zeroed SettingsBlock (5368 bytes) and, when not null,
  // PrinterDataRecord with the model's defaults for `printer_name`; non-zero
  // on success.
  int (*build_default_settings)(ModelContext* model, void* settings_block, void* record,
                                const WCHAR* printer_name) = nullptr;
  // Converts a stored SettingsBlock in place to the current settings layout
  // for the printer of that name; non-zero on success.
  int (*convert_settings_block)(HANDLE printer, const WCHAR* printer_name, void* settings_block) = nullptr;
};

// Installs the hooks (a copy is kept); null removes them.
void SetStoreHooks(const StoreHooks* hooks);
const StoreHooks& GetStoreHooks();

// The hooks between the settings stores and the settings model.
#include "store_hooks.h"

#include "default_settings.h"
#include "devmode_convert.h"

namespace {

constexpr StoreHooks kLibraryHooks{BuildDefaultSettings, ConvertSettingsBlockToCurrent};

StoreHooks& Hooks() {
  static StoreHooks hooks = kLibraryHooks;
  return hooks;
}

}  // namespace

void SetStoreHooks(const StoreHooks* hooks) { Hooks() = hooks ? *hooks : kLibraryHooks; }

const StoreHooks& GetStoreHooks() { return Hooks(); }

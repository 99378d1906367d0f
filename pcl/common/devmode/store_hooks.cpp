// The hooks between the settings stores and the settings model, with the
// library's own builder of defaults and conversion installed. They live here,
// above the stores, because the conversion and the defaults build on them.
#include "stores/store_hooks.h"

#include "pclcommon/defaults/default_settings.h"
#include "pclcommon/devmode/devmode_convert.h"

namespace {

constexpr StoreHooks kLibraryHooks{BuildDefaultSettings, ConvertSettingsBlockToCurrent};

StoreHooks& Hooks() {
  static StoreHooks hooks = kLibraryHooks;
  return hooks;
}

}  // namespace

void SetStoreHooks(const StoreHooks* hooks) { Hooks() = hooks ? *hooks : kLibraryHooks; }

const StoreHooks& GetStoreHooks() { return Hooks(); }

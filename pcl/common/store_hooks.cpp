// The hooks between the settings stores and the settings model.
#include "store_hooks.h"

#include "default_settings.h"
#include "settings_model_hooks.h"
#include "stamp_record.h"
#include "stamps_store.h"

namespace {

constexpr StoreHooks kLibraryHooks{BuildDefaultSettings, nullptr};

StoreHooks& Hooks() {
  static StoreHooks hooks = kLibraryHooks;
  return hooks;
}

}  // namespace

void SetStoreHooks(const StoreHooks* hooks) { Hooks() = hooks ? *hooks : kLibraryHooks; }

const StoreHooks& GetStoreHooks() { return Hooks(); }

void InstallStampsStoreHooks() {
  SettingsModelHooks hooks;
  hooks.load_default_stamp_font = LoadDefaultStampFont;
  hooks.list_stamp_names = ListStampNames;
  hooks.get_variant_string_pair = GetVariantStringPair;
  SetSettingsModelHooks(&hooks);
}

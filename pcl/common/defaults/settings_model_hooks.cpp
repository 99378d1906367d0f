// The settings model's hooks into the stamps store.
#include "defaults/settings_model_hooks.h"

#include "pclcommon/stamps/stamp_record.h"
#include "pclcommon/stamps/stamps_store.h"

using vorl::DDMID;

namespace {

constexpr SettingsModelHooks kLibraryHooks{LoadDefaultStampFont, ListStampNames, GetVariantStringPair};

// A function-local static is built on first use, so a call made during another file's static
// initialisation still finds the library's hooks. The reference lets SetSettingsModelHooks replace
// the table in place.
SettingsModelHooks& Hooks() {
  static SettingsModelHooks hooks = kLibraryHooks;
  return hooks;
}

}  // namespace

void SetSettingsModelHooks(const SettingsModelHooks* hooks) { Hooks() = hooks ? *hooks : kLibraryHooks; }

const SettingsModelHooks& GetSettingsModelHooks() { return Hooks(); }

// A null `font` gives 0 as well, without the hook being called.
int DefaultStampFontFromStore(LOGFONTW* font) {
  return Hooks().load_default_stamp_font && font ? Hooks().load_default_stamp_font(font) : 0;
}

// The 0 for a missing hook differs from both 1 (copied) and 12 (buffer needed), so callers see a
// failure.
int StampNamesFromStore(HANDLE printer, WCHAR* buffer, DWORD* count, DWORD* size, ModelContext* model) {
  return Hooks().list_stamp_names ? Hooks().list_stamp_names(printer, buffer, count, size, model) : 0;
}

int VariantStringPairFromStore(DDMID first_id, DDMID* out1, DDMID* out2) {
  return Hooks().get_variant_string_pair ? Hooks().get_variant_string_pair(first_id, out1, out2) : 0;
}

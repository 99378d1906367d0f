// Readers of the host's current settings.
#include "core/host_settings.h"

#include <cstdint>

namespace tamsui {

bool CoreGetDriverSetting(IPrintCoreUI2* core, POEMUIOBJ obj, PCSTR feature, DWORD size, void* buffer) {
  if (!core) return false;
  DWORD needed = 0;
  DWORD options = 0;
  // Every non-negative HRESULT counts as success. The needed size and the options are taken only
  // because the call returns them; a caller learns of a failure but not its cause.
  return core->DrvGetDriverSetting(obj, feature, buffer, size, &needed, &options) >= 0;
}

bool CoreGetFeatureSetting(IPrintCoreUI2* core, POEMUIOBJ obj, PCSTR feature, char* buffer, DWORD size) {
  return CoreGetDriverSetting(core, obj, feature, size, buffer);
}

bool CoreGetInputSlot(IPrintCoreUI2* core, POEMUIOBJ obj, char* buffer, DWORD size) {
  return CoreGetFeatureSetting(core, obj, "InputSlot", buffer, size);
}

bool CoreGetMediaType(IPrintCoreUI2* core, POEMUIOBJ obj, char* buffer, DWORD size) {
  return CoreGetFeatureSetting(core, obj, "MediaType", buffer, size);
}

bool CoreGetCustomPageSize(IPrintCoreUI2* core, POEMUIOBJ obj, DWORD* width, DWORD* height) {
  DWORD size[5] = {};
  // The host takes a predefined setting as a small number in place of the keyword's address, so
  // this pointer must never be read as a string.
  const auto index = reinterpret_cast<PCSTR>(static_cast<std::uintptr_t>(OEMGDS_PSDM_CUSTOMSIZE));
  // The setting is read as five DWORDs (20 bytes), of which the first two are handed on.
  if (!width || !height || !CoreGetDriverSetting(core, obj, index, sizeof size, size)) return false;
  *width = size[0];
  *height = size[1];
  return true;
}

}  // namespace tamsui

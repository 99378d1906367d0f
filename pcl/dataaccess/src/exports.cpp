// Exported entry points of vorldata. The functions keep no state: everything
// lives in the buffers the caller passes.
#include "vorldata/dma_exports.h"
#include "vplat/modules.h"

#include "setting_access.h"

VPLAT_EXPORT WORD dma_GetValue(WORD wFuncID, DEVMODEW* pDevmode, void* pRecord, WORD* pType, LONG* pSize,
                               void* pValue, WORD* pStore) {
  return vorl::to_u16(vorl::ReadSettingById(wFuncID, pDevmode, pRecord, pType, pSize, pValue, pStore));
}

VPLAT_EXPORT WORD dma_SetValue(WORD wFuncID, DEVMODEW* pDevmode, void* pRecord, WORD type, LONG size,
                               const void* pValue) {
  return vorl::to_u16(vorl::WriteSettingById(wFuncID, pDevmode, pRecord, type, size, pValue));
}

// Exported but not named as the module's entry: the library declares no entry
// point, so the loader calls nothing at attach or detach.
VPLAT_EXPORT BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) { return TRUE; }

// Compile-time check that the exports match the types their callers bind.
static_assert(sizeof(PFN_dma_GetValue{&dma_GetValue}) == sizeof(void*));
static_assert(sizeof(PFN_dma_SetValue{&dma_SetValue}) == sizeof(void*));

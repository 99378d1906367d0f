// The entry points of vorldata, as the PCL modules bind them by name after
// loading the library. Status results are DmaStatus codes.
#pragma once

#include "vplat/devmode.h"
#include "vplat/types.h"

// Reads setting `wFuncID` from the DEVMODE (with its settings extension
// behind it) or the printer's settings record. `pValue` has room for 8 bytes:
// numbers arrive zero-extended in their exchange width, a text or LOGFONTW as
// the field's 8-byte offset within its store. `pType`, `pSize` and `pStore`
// receive the exchange type, the size (a text's byte length with terminator,
// 92 for a LOGFONTW) and the store.
using PFN_dma_GetValue = WORD (*)(WORD wFuncID, DEVMODEW* pDevmode, void* pRecord, WORD* pType, LONG* pSize,
                                  void* pValue, WORD* pStore);

// Writes setting `wFuncID` and the settings kept in step with it. `type` is
// the setting's stored type or its exchange type; `pValue` points to the
// number, or to a variable holding the address of the text or LOGFONTW.
using PFN_dma_SetValue = WORD (*)(WORD wFuncID, DEVMODEW* pDevmode, void* pRecord, WORD type, LONG size,
                                  const void* pValue);

// Names the entry points are bound by.
inline constexpr const char* kDmaGetValueName = "dma_GetValue";
inline constexpr const char* kDmaSetValueName = "dma_SetValue";

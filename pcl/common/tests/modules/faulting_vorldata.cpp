// A data-access DLL whose reading entry fails inside itself, for the test of
// the common library's guard around it. Its writing entry accepts every call.
#include <stdexcept>

#include "vplat/windows.h"

VPLAT_EXPORT WORD dma_GetValue(WORD, DEVMODEW*, void*, WORD* type, LONG*, void*, WORD*) {
  if (type) *type = 6;  // a half-written answer that the guard must replace
  throw std::runtime_error("fault inside the data-access DLL");
}

VPLAT_EXPORT WORD dma_SetValue(WORD, DEVMODEW*, void*, WORD, LONG, const void*) { return 0; }

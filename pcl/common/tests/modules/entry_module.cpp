// A module with an entry function that counts its calls, installed in place
// of the resource file to show that loading the resource file runs no code
// of it.
#include "vplat/windows.h"

namespace {
int entry_calls = 0;
}

BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) {
  ++entry_calls;
  return TRUE;
}
VPLAT_DLL_ENTRY(DllMain)

VPLAT_EXPORT int EntryCalls() { return entry_calls; }

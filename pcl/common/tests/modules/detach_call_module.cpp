// A module whose detach makes a call the test hands it, so that the test can
// run its own code while the loader runs the module's entry (and holds the
// loader lock), as a driver's detach turns its caches off.
#include "vplat/windows.h"

namespace {
void (*g_detach_call)() = nullptr;
}

BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_DETACH && g_detach_call) g_detach_call();
  return TRUE;
}
VPLAT_DLL_ENTRY(DllMain)

VPLAT_EXPORT void SetDetachCall(void (*call)()) { g_detach_call = call; }

// What both host modules' entry points share: their module entry, and the
// guard that keeps an exception from leaving an entry point.
#pragma once

#include "vplat/errors.h"
#include "vplat/types.h"

namespace vplat::pshost {

// A host module's entry: when the module goes, the plug-in modules it kept
// (release_kept_modules) go with it.
BOOL WINAPI host_module_entry(HINSTANCE module, DWORD reason, LPVOID reserved);

// Runs an entry point's body; running out of memory answers `on_failure`
// with ERROR_NOT_ENOUGH_MEMORY.
template <typename F>
auto guarded(F f, decltype(f()) on_failure) -> decltype(f()) {
  try {
    return f();
  } catch (...) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return on_failure;
  }
}

}  // namespace vplat::pshost

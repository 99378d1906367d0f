// A module that a job loads for itself: its library handle with the call
// that lets the module's own state go before the library is unloaded.
#pragma once

#include "vplat/windows.h"

namespace vorlgfx {

// A GlobalAlloc block; the job that loaded the module owns it.
struct LoadedModule {
  HMODULE module;
  int (*release)(void* user_data);  // may be null
  void* user_data;
};

// Calls the object's release call with its user data, frees its library
// (FreeLibrary) and the object itself. The release call's result; 1 for a
// null object and for an object without a release call.
[[nodiscard]] int ReleaseLoadedModule(LoadedModule* object);

}  // namespace vorlgfx

// Releasing a module a job loaded.
#include "util/loaded_module.h"

namespace vorlgfx {

int ReleaseLoadedModule(LoadedModule* object) {
  if (!object) return 1;
  // The module's own state goes while its code is still mapped.
  const int result = object->release ? object->release(object->user_data) : 1;
  if (object->module) FreeLibrary(object->module);
  GlobalFree(object);
  return result;
}

}  // namespace vorlgfx

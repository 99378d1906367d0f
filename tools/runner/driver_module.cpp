// The driver's user-interface DLL with the common library's module state.
#include "driver_module.h"

#include "pclcommon/base/module_setup.h"
#include "pclcommon/settings/settings_access.h"
#include "vplat/machine.h"

namespace runner {

DriverModule::DriverModule(const std::string& ui) {
  module_ = LoadLibraryW((std::u16string(vplat::kDriverDirectory) + u"\\" + vplat::from_utf8(ui)).c_str());
  if (!module_) return;
  InitModulePaths(module_, nullptr);
  data_access_ = LoadDataAccessLibrary(module_) != 0;
}

DriverModule::~DriverModule() {
  if (!module_) return;
  UnloadDataAccessLibrary();
  ReleaseModulePaths();
  FreeLibrary(module_);
}

}  // namespace runner

/*
 * Installs the two modules into the system directory in turn; if the first fails, the second is
 * not attempted.
 */
#include "system_modules.h"

#include "vplat/machine.h"
#include "vplat/module_services.h"

namespace vplat::system {

bool install_system_modules(std::string* error) {
  const std::u16string dir(kSystemDirectory);
  return install_module(VPLAT_COMPSTUI_MODULE, dir + u"\\compstui.dll", error) &&
         install_module(VPLAT_PRINTUI_FILE, dir + u"\\printui.dll", error);
}

}  // namespace vplat::system

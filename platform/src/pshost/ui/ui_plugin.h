// The user-interface plug-in as the host holds it: made through its
// module's DllGetClassObject (CLSID_OEMUI), asked for IPrintOemUI2 (else
// IPrintOemUI), handed the host's helper object with PublishDriverInterface
// and asked for its signature with GetInfo.
#pragma once

#include <memory>
#include <string_view>

#include "pshost/core/plugins.h"
#include "vplat/pshost/oem_ui.h"

namespace vplat::pshost {

class UiPlugin {
 public:
  // Null when the module cannot be loaded or gives no plug-in object.
  static std::unique_ptr<UiPlugin> load(std::u16string_view path);

  IPrintOemUI* ui() const { return ui_.get(); }
  // Null for a plug-in that speaks IPrintOemUI only.
  IPrintOemUI2* ui2() const { return v2_ ? static_cast<IPrintOemUI2*>(ui_.get()) : nullptr; }
  HMODULE module() const { return module_->handle(); }
  DevModeCall devmode_call() const;

 private:
  UiPlugin() = default;
  // Declared first, so that it goes last: the objects are released before
  // their module is asked whether it may go.
  std::unique_ptr<PluginModule> module_;
  ComRef<IPrintCoreUI2> core_;
  ComRef<IPrintOemUI> ui_;
  bool v2_ = false;
};

}  // namespace vplat::pshost

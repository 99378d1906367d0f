// Making the user-interface plug-in.
#include "pshost/ui/ui_plugin.h"

#include "pshost/ui/core_ui.h"
#include "vplat/pshost/plugin_ids.h"

namespace vplat::pshost {

std::unique_ptr<UiPlugin> UiPlugin::load(std::u16string_view path) {
  if (path.empty()) return nullptr;
  std::unique_ptr<UiPlugin> p(new UiPlugin);
  p->module_ = PluginModule::load(path);
  if (!p->module_) return nullptr;
  HRESULT hr = S_OK;
  ComRef<IUnknown> object(p->module_->create(CLSID_OEMUI, &hr));
  if (!object) return nullptr;
  p->ui_ = query_newest<IPrintOemUI>(object.get(), IID_IPrintOemUI2, IID_IPrintOemUI, &p->v2_);
  if (!p->ui_) return nullptr;
  p->core_ = ComRef<IPrintCoreUI2>(make_core_ui());
  p->ui_->PublishDriverInterface(p->core_.get());
  DWORD needed = 0;
  if (FAILED(p->ui_->GetInfo(OEMGI_GETSIGNATURE, &p->signature_, sizeof p->signature_, &needed))) p->signature_ = 0;
  return p;
}

DevModeCall UiPlugin::devmode_call() const {
  IPrintOemUI* ui = ui_.get();
  return [ui](DWORD mode, OEMDMPARAM* param) { return ui->DevMode(mode, param); };
}

}  // namespace vplat::pshost

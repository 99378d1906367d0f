// Making the user-interface plug-in.
#include "pshost/ui/ui_plugin.h"

#include "pshost/ui/core_ui.h"
#include "pshost/ui/recording_ui.h"
#include "vplat/pshost/plugin_ids.h"

namespace vplat::pshost {

std::unique_ptr<UiPlugin> UiPlugin::load(std::u16string_view path) {
  std::unique_ptr<UiPlugin> p(new UiPlugin);
  p->core_ = ComRef<IPrintCoreUI2>(make_core_ui());
  if (!make_plugin(path, CLSID_OEMUI, IID_IPrintOemUI2, IID_IPrintOemUI, p->core_.get(), p->module_, p->ui_, p->v2_))
    return nullptr;
  // From here on the host's calls go through its record when it keeps one.
  if (recording_calls()) p->ui_ = ComRef<IPrintOemUI>(make_recording_ui(p->ui_.release(), p->v2_));
  return p;
}

DevModeCall UiPlugin::devmode_call() const {
  IPrintOemUI* ui = ui_.get();
  return [ui](DWORD mode, OEMDMPARAM* param) { return ui->DevMode(mode, param); };
}

}  // namespace vplat::pshost

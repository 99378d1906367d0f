// The rendering plug-in of a PDEV, and the PDEV's output.
#include <mutex>

#include "pshost/render/pdev.h"
#include "vplat/pshost/plugin_ids.h"
#include "vplat/spooler.h"

namespace vplat::pshost {
namespace {

// Live PDEVs by the address the engine and the plug-in know them by.
struct Pdevs {
  std::mutex m;
  std::map<const DEVOBJ*, Pdev*> live;
};

Pdevs& pdevs() {
  // A plain static: it goes with this module when the module is unloaded.
  static Pdevs p;
  return p;
}

}  // namespace

std::unique_ptr<RenderPlugin> RenderPlugin::load(std::u16string_view path) {
  std::unique_ptr<RenderPlugin> p(new RenderPlugin);
  p->core_ = ComRef<IPrintCorePS2>(make_core_ps());
  if (!make_plugin(path, CLSID_OEMRENDER, IID_IPrintOemPS2, IID_IPrintOemPS, p->core_.get(), p->module_, p->ps_,
                   p->v2_))
    return nullptr;
  return p;
}

RenderPlugin::~RenderPlugin() {
  if (ps_ && driver_enabled_) ps_->DisableDriver();
}

bool RenderPlugin::enable_driver() {
  DRVENABLEDATA ded{};
  if (FAILED(ps_->EnableDriver(DDI_DRIVER_VERSION_NT5_01, sizeof ded, &ded))) return false;
  driver_enabled_ = true;
  for (ULONG i = 0; i < ded.c && ded.pdrvfn; ++i)
    if (ded.pdrvfn[i].pfn) hooks_[ded.pdrvfn[i].iFunc] = ded.pdrvfn[i].pfn;
  return true;
}

PFN RenderPlugin::hook(ULONG index) const {
  auto it = hooks_.find(index);
  return it == hooks_.end() ? nullptr : it->second;
}

DevModeCall RenderPlugin::devmode_call() const {
  IPrintOemPS* ps = ps_.get();
  return [ps](DWORD mode, OEMDMPARAM* param) { return ps->DevMode(mode, param); };
}

bool Pdev::emit(const void* bytes, std::size_t n) {
  const auto* p = static_cast<const BYTE*>(bytes);
  if (output_failed) return false;
  if (sheet.recording && n > 0) sheet.recording->append(reinterpret_cast<const char*>(p), n);
  if (sheet.recording && sheet.hold) return true;
  while (n > 0) {
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(n, 0x100000));
    DWORD written = 0;
    const bool ok = plugin && plugin->ps2()
                        ? SUCCEEDED(plugin->ps2()->WritePrinter(&devobj, const_cast<BYTE*>(p), chunk, &written))
                        : WritePrinter(printer, const_cast<BYTE*>(p), chunk, &written) != FALSE;
    if (!ok || written != chunk) {
      fail_output(ok ? ERROR_WRITE_FAULT : GetLastError());
      return false;
    }
    p += chunk;
    n -= chunk;
  }
  return true;
}

bool Pdev::flush() {
  if (pending.empty()) return !output_failed;
  std::string out;
  out.swap(pending);
  return emit(out.data(), out.size());
}

void Pdev::inject(DWORD index) {
  if (!flush() || !plugin) return;
  DWORD result = 0;
  // What the plug-in adds at an injection point belongs to the document.
  SetLastError(NO_ERROR);
  const HRESULT hr = plugin->ps()->Command(&devobj, index, nullptr, 0, &result);
  if (FAILED(hr) && hr != E_NOTIMPL) fail_output(GetLastError());
}

void Pdev::fail_output(DWORD error) {
  // The first failure is the document's cause; one without an error of its
  // own was the plug-in's refusal.
  if (!output_failed) output_error = error != NO_ERROR ? error : ERROR_CANCELLED;
  output_failed = true;
}

void register_pdev(Pdev* p) {
  Pdevs& all = pdevs();
  std::lock_guard g(all.m);
  all.live[&p->devobj] = p;
}

void unregister_pdev(Pdev* p) {
  Pdevs& all = pdevs();
  std::lock_guard g(all.m);
  all.live.erase(&p->devobj);
}

Pdev* pdev_of(PDEVOBJ pdevobj) {
  Pdevs& all = pdevs();
  std::lock_guard g(all.m);
  auto it = all.live.find(pdevobj);
  return it == all.live.end() ? nullptr : it->second;
}

Pdev* pdev_of(DHPDEV dhpdev) { return pdev_of(reinterpret_cast<PDEVOBJ>(dhpdev)); }
Pdev* pdev_of(SURFOBJ* pso) { return pso ? pdev_of(pso->dhpdev) : nullptr; }

}  // namespace vplat::pshost

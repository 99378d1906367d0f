// The host's plug-ins: which files a printer's driver names, loading one
// through its DllGetClassObject, and the plug-in's part of the DEVMODE.
//
// A printer's driver names its plug-ins in the first of its dependent files
// whose name ends in ".INI", section [OEMFiles]: OEMConfigFile1 is the
// user-interface plug-in and OEMDriverFile1 the rendering plug-in, each a
// file name in the driver directory or a Windows path. The host takes one
// plug-in of each kind.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "pshost/core/call_record.h"
#include "pshost/core/settings.h"
#include "vplat/com/unknown.h"
#include "vplat/pshost/oem.h"
#include "vplat/spooler.h"

namespace vplat::pshost {

// What the host reads of a printer's driver.
struct DriverFiles {
  std::u16string ppd;          // the data file
  std::u16string ui_plugin;    // empty when none
  std::u16string render_plugin;
};
// Nullopt when the driver, its data file or the INI file naming its
// plug-ins cannot be read.
std::optional<DriverFiles> driver_files(HANDLE printer);
std::optional<DriverFiles> driver_files(const DRIVER_INFO_3W& info);

// A plug-in module with the one reference the host holds. When the host has
// released every object it made, the module goes only if its
// DllCanUnloadNow agrees; one that still has objects or server locks stays
// loaded for them, and is asked again each time the host lets a plug-in
// module go.
class PluginModule {
 public:
  static std::unique_ptr<PluginModule> load(std::u16string_view path);
  ~PluginModule();
  PluginModule(const PluginModule&) = delete;
  PluginModule& operator=(const PluginModule&) = delete;

  HMODULE handle() const { return module_; }
  // An object of `clsid` through the module's class factory, asked for
  // IUnknown; null with the failure's HRESULT in *result.
  IUnknown* create(REFCLSID clsid, HRESULT* result);

 private:
  PluginModule() = default;
  HMODULE module_ = nullptr;
  PFN_DllGetClassObject get_class_object_ = nullptr;
  PFN_DllCanUnloadNow can_unload_now_ = nullptr;
};

// Frees every module kept that way: when the host module itself goes, what
// it kept goes with it.
void release_kept_modules();

// A counted interface pointer.
template <typename T>
class ComRef {
 public:
  ComRef() = default;
  explicit ComRef(T* p) : p_(p) {}
  ~ComRef() { reset(); }
  ComRef(ComRef&& o) noexcept : p_(o.p_) { o.p_ = nullptr; }
  ComRef& operator=(ComRef&& o) noexcept {
    if (this != &o) {
      reset();
      p_ = o.p_;
      o.p_ = nullptr;
    }
    return *this;
  }
  ComRef(const ComRef&) = delete;
  ComRef& operator=(const ComRef&) = delete;
  void reset() {
    if (p_) p_->Release();
    p_ = nullptr;
  }
  T* get() const { return p_; }
  // Hands the reference over to the caller.
  T* release() {
    T* p = p_;
    p_ = nullptr;
    return p;
  }
  T* operator->() const { return p_; }
  explicit operator bool() const { return p_ != nullptr; }
  T** out() {
    reset();
    return &p_;
  }

 private:
  T* p_ = nullptr;
};

// The interface an object answers, newest first: (IID of the newer
// interface, of the older one). *newer tells which one it gave.
template <typename T>
ComRef<T> query_newest(IUnknown* object, REFIID newer, REFIID older, bool* is_newer) {
  ComRef<T> out;
  *is_newer = SUCCEEDED(object->QueryInterface(newer, reinterpret_cast<void**>(out.out()))) && out;
  if (!*is_newer) object->QueryInterface(older, reinterpret_cast<void**>(out.out()));
  return out;
}

// "ui" for the user-interface plug-in's class, "ps" for the rendering one.
std::string plugin_kind(REFCLSID clsid);

// Makes a plug-in object through its module: the object of `clsid`, asked
// for the newer interface (else the older one), handed the host's helper
// with PublishDriverInterface and asked for its signature with GetInfo.
// False, with the last error set, when the module or the object cannot be
// made.
template <typename Interface, typename Core>
bool make_plugin(std::u16string_view path, REFCLSID clsid, REFIID newer, REFIID older, Core* core,
                 std::unique_ptr<PluginModule>& module, ComRef<Interface>& object, bool& is_newer) {
  if (path.empty()) return false;
  module = PluginModule::load(path);
  if (!module) return false;
  const std::string who = plugin_kind(clsid);
  HRESULT hr = S_OK;
  ComRef<IUnknown> unknown(module->create(clsid, &hr));
  record_call(who + ".create " + hresult_text(hr));
  if (!unknown) return SetLastError(ERROR_DLL_INIT_FAILED), false;
  object = query_newest<Interface>(unknown.get(), newer, older, &is_newer);
  record_call(who + ".QueryInterface " + (is_newer ? "newer" : object ? "older" : "none"));
  if (!object) return SetLastError(ERROR_DLL_INIT_FAILED), false;
  hr = object->PublishDriverInterface(core);
  record_call(who + ".PublishDriverInterface " + hresult_text(hr));
  DWORD signature = 0, needed = 0;
  hr = object->GetInfo(OEMGI_GETSIGNATURE, &signature, sizeof signature, &needed);
  record_call(who + ".GetInfo 1 " + hresult_text(hr));
  return true;
}

// A plug-in's DevMode call, whichever interface it is on.
using DevModeCall = std::function<HRESULT(DWORD mode, OEMDMPARAM* param)>;

// The full DEVMODE of a job or a sheet: the public part and the host's part
// of `settings`, then the plug-in's part (when there is a plug-in):
// OEMDM_SIZE gives its size, OEMDM_DEFAULT fills it, and when `input` holds
// a plug-in part after a host part, OEMDM_MERGE takes it in (OEMDM_CONVERT
// with `convert`). The input's public and host parts are merged into
// `settings` first, and what the printer's installed options (loaded into
// `settings` before) rule out is resolved. `driver_object` becomes OEMDMPARAM.pdriverobj. Empty,
// with the last error set, when the plug-in fails one of these calls.
std::vector<std::uint8_t> full_devmode(Settings& settings, const DevModeCall* plugin, HMODULE plugin_module,
                                       HANDLE printer, PVOID driver_object, std::span<const std::uint8_t> input,
                                       bool convert);

// The bytes of a caller's DEVMODE: its public part and the driver's parts
// after it, as its dmSize and dmDriverExtra say (empty for a null or a
// public part too short to say).
std::span<const std::uint8_t> devmode_bytes(const DEVMODEW* dm);

// The plug-in's part of a full DEVMODE made by full_devmode (empty when none).
std::span<std::uint8_t> plugin_part(std::span<std::uint8_t> devmode);

}  // namespace vplat::pshost

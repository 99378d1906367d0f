// Finding, loading and unloading the host's plug-ins, and the DEVMODE with
// the plug-in's part.
#include "pshost/core/plugins.h"

#include "pshost/core/entry.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <mutex>

#include "vplat/bytes.h"
#include "vplat/machine.h"
#include "vplat/pshost/plugin_ids.h"
#include "vplat/windows.h"

namespace vplat::pshost {
namespace {

// The largest plug-in part the host keeps: dmDriverExtra is 16 bits.
constexpr DWORD kMaxPluginPart = 0x8000;

bool ends_with_ini(std::u16string_view name) {
  if (name.size() < 4) return false;
  const std::u16string_view ext = name.substr(name.size() - 4);
  return ext[0] == u'.' && (ext[1] | 0x20) == u'i' && (ext[2] | 0x20) == u'n' && (ext[3] | 0x20) == u'i';
}

std::u16string directory_of(std::u16string_view path) {
  const std::size_t cut = path.find_last_of(u"\\/");
  return cut == std::u16string_view::npos ? std::u16string() : std::u16string(path.substr(0, cut));
}

// A value of the INI file's [OEMFiles], empty when the file has none;
// nullopt when the file could not be read. A missing value is answered with
// the default, a failed read leaves the buffer as it was.
std::optional<std::u16string> profile_value(const std::u16string& ini, const char16_t* key) {
  WCHAR value[MAX_PATH] = {u'\x1'};
  if (GetPrivateProfileStringW(u"OEMFiles", key, u"", value, MAX_PATH, ini.c_str()) == 0 && value[0] != 0)
    return std::nullopt;
  return std::u16string(wview(value));
}

WORD word_at(std::span<const std::uint8_t> dm, std::size_t offset) {
  WORD v = 0;
  (void)vbytes::ByteReader(dm).peek_at(offset, v);
  return v;
}

}  // namespace

std::optional<DriverFiles> driver_files(HANDLE printer) {
  DWORD needed = 0;
  GetPrinterDriverW(printer, nullptr, 3, nullptr, 0, &needed);
  if (needed < sizeof(DRIVER_INFO_3W)) return std::nullopt;
  std::vector<std::uint8_t> buf(needed);
  if (!GetPrinterDriverW(printer, nullptr, 3, buf.data(), needed, &needed)) return std::nullopt;
  DRIVER_INFO_3W info{};
  std::memcpy(&info, buf.data(), sizeof info);
  return driver_files(info);
}

std::optional<DriverFiles> driver_files(const DRIVER_INFO_3W& info) {
  DriverFiles out;
  out.ppd = std::u16string(wview(info.pDataFile));
  const std::u16string dir = directory_of(wview(info.pDriverPath));
  for (LPCWSTR s = info.pDependentFiles; s && *s; s += wview(s).size() + 1) {
    if (!ends_with_ini(wview(s))) continue;
    const std::u16string ini(wview(s));
    auto resolve = [&](std::u16string name) {
      if (name.empty() || name.find_first_of(u"\\/:") != std::u16string::npos) return name;
      return dir + u"\\" + name;
    };
    // Plug-ins that cannot be known would leave the job without them; the
    // read that failed says why.
    const auto ui = profile_value(ini, u"OEMConfigFile1");
    if (!ui) return std::nullopt;
    const auto render = profile_value(ini, u"OEMDriverFile1");
    if (!render) return std::nullopt;
    out.ui_plugin = resolve(*ui);
    out.render_plugin = resolve(*render);
    break;
  }
  if (out.ppd.empty()) return std::nullopt;
  return out;
}

std::unique_ptr<PluginModule> PluginModule::load(std::u16string_view path) {
  const std::u16string p(path);
  HMODULE module = LoadLibraryExW(p.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  if (!module) return nullptr;
  auto get = reinterpret_cast<PFN_DllGetClassObject>(GetProcAddress(module, "DllGetClassObject"));
  if (!get) {
    FreeLibrary(module);
    SetLastError(ERROR_PROC_NOT_FOUND);
    return nullptr;
  }
  std::unique_ptr<PluginModule> m(new PluginModule);
  m->module_ = module;
  m->get_class_object_ = get;
  m->can_unload_now_ = reinterpret_cast<PFN_DllCanUnloadNow>(GetProcAddress(module, "DllCanUnloadNow"));
  return m;
}

namespace {

// Modules whose DllCanUnloadNow said no when the host let them go; asked
// again whenever the host lets another go, as COM asks again at each
// CoFreeUnusedLibraries.
struct KeptModules {
  std::mutex m;
  std::vector<std::pair<HMODULE, PFN_DllCanUnloadNow>> modules;
};

KeptModules& kept() {
  // A plain static: it goes with this module when the module is unloaded.
  static KeptModules k;
  return k;
}

void release_module(HMODULE module, PFN_DllCanUnloadNow can_unload_now) {
  std::vector<std::pair<HMODULE, PFN_DllCanUnloadNow>> ask;
  {
    KeptModules& k = kept();
    std::lock_guard g(k.m);
    ask.swap(k.modules);
  }
  ask.emplace_back(module, can_unload_now);
  std::vector<std::pair<HMODULE, PFN_DllCanUnloadNow>> still;
  for (const auto& [m, can] : ask) {
    // A module that cannot say it is unused stays, as with COM.
    const HRESULT answer = can ? can() : E_NOTIMPL;
    record_call("DllCanUnloadNow " + hresult_text(answer));
    if (answer == S_OK) FreeLibrary(m);
    else still.emplace_back(m, can);
  }
  KeptModules& k = kept();
  std::lock_guard g(k.m);
  k.modules.insert(k.modules.end(), still.begin(), still.end());
}

}  // namespace

PluginModule::~PluginModule() { release_module(module_, can_unload_now_); }

BOOL WINAPI host_module_entry(HINSTANCE, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_DETACH) release_kept_modules();
  return TRUE;
}

void release_kept_modules() {
  std::vector<std::pair<HMODULE, PFN_DllCanUnloadNow>> all;
  {
    KeptModules& k = kept();
    std::lock_guard g(k.m);
    all.swap(k.modules);
  }
  for (const auto& entry : all) FreeLibrary(entry.first);
}

std::string plugin_kind(REFCLSID clsid) { return clsid == CLSID_OEMUI ? "ui" : "ps"; }

IUnknown* PluginModule::create(REFCLSID clsid, HRESULT* result) {
  ComRef<IClassFactory> factory;
  HRESULT hr = get_class_object_(clsid, IID_IClassFactory, reinterpret_cast<LPVOID*>(factory.out()));
  IUnknown* object = nullptr;
  if (SUCCEEDED(hr) && factory) hr = factory->CreateInstance(nullptr, IID_IUnknown, reinterpret_cast<void**>(&object));
  else if (SUCCEEDED(hr)) hr = E_NOINTERFACE;
  if (FAILED(hr)) object = nullptr;
  if (result) *result = hr;
  return object;
}

namespace {

// The answer of full_devmode when the plug-in's part cannot be made: no
// DEVMODE, with the plug-in's error (else a general one).
std::vector<std::uint8_t> failed_devmode() {
  if (GetLastError() == ERROR_SUCCESS) SetLastError(ERROR_GEN_FAILURE);
  return {};
}

}  // namespace

std::vector<std::uint8_t> full_devmode(Settings& settings, const DevModeCall* plugin, HMODULE plugin_module,
                                       HANDLE printer, PVOID driver_object, std::span<const std::uint8_t> input,
                                       bool convert) {
  if (!input.empty()) settings.merge(input);
  // What the printer's installed options rule out is not printed, nor shown
  // on a sheet as if it would be.
  settings.resolve_installed();
  std::vector<std::uint8_t> out = settings.devmode();
  if (!plugin) return out;

  OEMDMPARAM p{};
  p.cbSize = sizeof p;
  p.pdriverobj = driver_object;
  p.hPrinter = printer;
  p.hModule = plugin_module;
  // A plug-in without a part of its own leaves the host's; one whose part
  // cannot be made fails the DEVMODE, never leaving a part it cannot find.
  const HRESULT sized = (*plugin)(OEMDM_SIZE, &p);
  if (SUCCEEDED(sized) && p.cbBufSize == 0) return out;
  if (FAILED(sized) || p.cbBufSize > kMaxPluginPart) return failed_devmode();
  const DWORD part = p.cbBufSize;
  const std::size_t host_end = out.size();
  out.resize(host_end + part, 0);
  vbytes::store_u16(out.data() + offsetof(DEVMODEW, dmDriverExtra), static_cast<WORD>(kHostPartSize + part));

  // The caller's DEVMODE in a copy of its own, whole and aligned.
  std::vector<std::uint8_t> in(input.begin(), input.end());
  if (in.size() < sizeof(DEVMODEW)) in.resize(sizeof(DEVMODEW), 0);
  p.pPublicDMIn = reinterpret_cast<PDEVMODEW>(in.data());
  p.pPublicDMOut = reinterpret_cast<PDEVMODEW>(out.data());
  p.pOEMDMOut = out.data() + host_end;
  p.cbBufSize = part;
  if (FAILED((*plugin)(OEMDM_DEFAULT, &p))) return failed_devmode();

  // The caller's plug-in part stands after a host part of its own. The
  // plug-in reads up to its own part's size from it: a shorter part is
  // followed by zeros, never by the end of the buffer.
  const WORD in_size = word_at(input, offsetof(DEVMODEW, dmSize));
  const WORD in_extra = word_at(input, offsetof(DEVMODEW, dmDriverExtra));
  std::uint32_t signature = 0;
  const std::size_t in_part = static_cast<std::size_t>(in_size) + kHostPartSize;
  if (in_extra > kHostPartSize && vbytes::in_bounds(input.size(), in_size, in_extra) &&
      vbytes::ByteReader(input).peek_at(in_size, signature) && signature == kHostPartSignature) {
    in.resize(std::max(in.size(), in_part + part), 0);
    p.pPublicDMIn = reinterpret_cast<PDEVMODEW>(in.data());
    p.pOEMDMIn = in.data() + in_part;
    p.cbBufSize = part;
    if (FAILED((*plugin)(convert ? OEMDM_CONVERT : OEMDM_MERGE, &p))) return failed_devmode();
  }
  // What the plug-in changed in the public part joins the settings.
  settings.merge(out);
  settings.resolve_installed();
  const auto host = settings.devmode();
  std::copy(host.begin(), host.end(), out.begin());
  vbytes::store_u16(out.data() + offsetof(DEVMODEW, dmDriverExtra), static_cast<WORD>(kHostPartSize + part));
  return out;
}

std::span<const std::uint8_t> devmode_bytes(const DEVMODEW* dm) {
  if (!dm || dm->dmSize < offsetof(DEVMODEW, dmFields) + sizeof(DWORD)) return {};
  return {reinterpret_cast<const std::uint8_t*>(dm), static_cast<std::size_t>(dm->dmSize) + dm->dmDriverExtra};
}

std::span<std::uint8_t> plugin_part(std::span<std::uint8_t> devmode) {
  const WORD size = word_at(devmode, offsetof(DEVMODEW, dmSize));
  const WORD extra = word_at(devmode, offsetof(DEVMODEW, dmDriverExtra));
  if (extra <= kHostPartSize || !vbytes::in_bounds(devmode.size(), size, extra)) return {};
  return devmode.subspan(static_cast<std::size_t>(size) + kHostPartSize, extra - kHostPartSize);
}

}  // namespace vplat::pshost

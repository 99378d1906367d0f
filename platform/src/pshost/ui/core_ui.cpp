// IPrintCoreUI2 over the contexts of the host's sheets.
#include "pshost/ui/core_ui.h"

#include <cstring>
#include <mutex>
#include <set>

#include "pshost/core/answers.h"
#include "pshost/core/plugins.h"
#include "vplat/com/object.h"
#include "vplat/pshost/plugin_ids.h"

namespace vplat::pshost {
namespace {

// The register of live contexts: UiContext's constructor adds to it, its destructor takes away,
// and find_context searches it. The mutex guards the set alone, not the contexts in it, so a
// context found here must be kept alive by its owner until the call that uses it is over.
struct Contexts {
  std::mutex m;
  std::set<UiContext*> live;
};

Contexts& contexts() {
  // A plain static: it goes with this module when the module is unloaded.
  static Contexts c;
  return c;
}

// The context of a call, with the plug-in's changes to the DEVMODE taken in.
UiContext* context_of(PVOID poemuiobj) {
  // The pointer comes from the plug-in, so it is looked up among the live contexts before anything
  // is read through it.
  UiContext* c = find_context(poemuiobj);
  // The refresh comes before the settings are tested and used, so that an answer reflects what the
  // plug-in wrote into the DEVMODE since the last call.
  if (c && c->refresh) c->refresh();
  // A context without settings counts as none. The methods below therefore test only for null and
  // then use c->settings freely.
  return c && c->settings ? c : nullptr;
}

// The object has no fields of its own: the state of a call is in the context its first argument
// leads to, so one object can serve several sheets.
class CoreUi final : public com::Object<IPrintCoreUI2, IID_IPrintCoreUI2> {
 public:
  HRESULT STDMETHODCALLTYPE DrvGetDriverSetting(PVOID pci, PCSTR Feature, PVOID pOutput, DWORD cbSize,
                                                PDWORD pcbNeeded, PDWORD pdwOptionsReturned) override {
    UiContext* c = context_of(pci);
    if (!c || !Feature || !pcbNeeded) return E_INVALIDARG;
    // Feature is either a small number or a pointer to a keyword. Windows maps no memory below
    // 0x10000, so a lower value is a number, and it must be sorted out here before strnlen would
    // read it as an address.
    if (reinterpret_cast<ULONG_PTR>(Feature) < 0x10000) {
      if (reinterpret_cast<ULONG_PTR>(Feature) != OEMGDS_PSDM_CUSTOMSIZE) return E_NOTIMPL;
      const auto size = c->settings->custom_size();
      *pcbNeeded = sizeof size;
      if (pdwOptionsReturned) *pdwOptionsReturned = 1;
      // The size and the count are already set, so a caller may ask with no buffer first, then
      // call again with one of the size needed.
      if (!pOutput || cbSize < sizeof size) return E_OUTOFMEMORY;
      std::memcpy(pOutput, size.data(), sizeof size);
      return S_OK;
    }
    // At most 256 characters of the keyword are read, so one without its terminator does not run
    // on through memory.
    const HostFeature* f = c->settings->features().find(std::string_view(Feature, strnlen(Feature, 256)));
    if (!f) return E_INVALIDARG;
    const std::string option = c->settings->option(*f);
    *pcbNeeded = static_cast<DWORD>(option.size() + 1);
    if (pdwOptionsReturned) *pdwOptionsReturned = 1;
    // The terminator counts: the option "A4" needs 3 bytes, and a buffer of 2 gets E_OUTOFMEMORY
    // with 3 in pcbNeeded.
    if (!pOutput || cbSize < option.size() + 1) return E_OUTOFMEMORY;
    std::memcpy(pOutput, option.c_str(), option.size() + 1);
    return S_OK;
  }

  // This call has a printer handle and no sheet, so it builds its own Settings from the printer's
  // PPD and leaves open contexts as they are.
  HRESULT STDMETHODCALLTYPE DrvUpgradeRegistrySetting(HANDLE hPrinter, PCSTR pFeature, PCSTR pOption) override {
    if (!hPrinter || !pFeature || !pOption) return E_INVALIDARG;
    const auto files = driver_files(hPrinter);
    auto features = files ? load_feature_set(files->ppd) : nullptr;
    if (!features) return E_FAIL;
    Settings s(features, u"");
    // The stored options are loaded before the one is changed, so that saving writes the others
    // back with it.
    s.load_installed(hPrinter);
    const HostFeature* f = features->find(pFeature);
    // Only installable options are taken. A refusal returns before save_installed, so nothing is
    // stored.
    if (!f || !f->installable || !s.set_option(*f, pOption)) return E_INVALIDARG;
    return s.save_installed(hPrinter) ? S_OK : E_FAIL;
  }

  HRESULT STDMETHODCALLTYPE DrvUpdateUISetting(PVOID pci, PVOID pOptItem, DWORD, DWORD dwMode) override {
    // A context that has no update_item callback refuses the call.
    UiContext* c = context_of(pci);
    if (!c || !pOptItem || !c->update_item) return E_INVALIDARG;
    return c->update_item(static_cast<const OPTITEM*>(pOptItem), dwMode);
  }

  // This method and the queries after SetOptions ignore their unnamed DWORD. They answer from the
  // context's refreshed settings and leave buffer sizes to the shared functions.
  HRESULT STDMETHODCALLTYPE GetOptions(POEMUIOBJ poemuiobj, DWORD, PCSTR pmszFeaturesRequested, DWORD cbIn,
                                       PSTR pmszFeatureOptionBuf, DWORD cbSize, PDWORD pcbNeeded) override {
    UiContext* c = context_of(poemuiobj);
    if (!c) return E_INVALIDARG;
    return get_options(*c->settings, pmszFeaturesRequested, cbIn, pmszFeatureOptionBuf, cbSize, pcbNeeded);
  }

  HRESULT STDMETHODCALLTYPE SetOptions(POEMUIOBJ poemuiobj, DWORD dwFlags, PCSTR pmszFeatureOptionBuf, DWORD cbIn,
                                       PDWORD pdwResult) override {
    UiContext* c = context_of(poemuiobj);
    if (!c) return E_INVALIDARG;
    // A sheet sets the options of its kind: a printer's installable
    // options, or a document's.
    auto strings = read_multi_string(pmszFeatureOptionBuf, cbIn);
    // The list alternates keyword and option, so the step is 2: in "Duplex", "None", "PageSize",
    // "A4" the entries 0 and 2 are looked up. The whole list is checked before any option is set,
    // so one feature of the wrong kind leaves the settings untouched. Unknown keywords and an
    // unreadable list pass on to set_options, which gives the answer.
    if (strings)
      for (std::size_t i = 0; i < strings->size(); i += 2)
        if (const HostFeature* f = c->settings->features().find((*strings)[i]))
          if (f->installable != c->printer_sheet) return E_INVALIDARG;
    const HRESULT hr = set_options(*c->settings, dwFlags, pmszFeatureOptionBuf, cbIn, pdwResult, c->printer_sheet);
    // The sheet is told only of a call that succeeded, and after the settings have changed.
    if (SUCCEEDED(hr) && c->changed) c->changed();
    return hr;
  }

  HRESULT STDMETHODCALLTYPE EnumConstrainedOptions(POEMUIOBJ poemuiobj, DWORD, PCSTR pszFeatureKeyword,
                                                   PSTR pmszConstrainedOptionList, DWORD cbSize,
                                                   PDWORD pcbNeeded) override {
    UiContext* c = context_of(poemuiobj);
    if (!c) return E_INVALIDARG;
    return enum_constrained_options(*c->settings, pszFeatureKeyword, pmszConstrainedOptionList, cbSize, pcbNeeded);
  }

  HRESULT STDMETHODCALLTYPE WhyConstrained(POEMUIOBJ poemuiobj, DWORD, PCSTR pszFeatureKeyword,
                                           PCSTR pszOptionKeyword, PSTR pmszReasonList, DWORD cbSize,
                                           PDWORD pcbNeeded) override {
    UiContext* c = context_of(poemuiobj);
    if (!c) return E_INVALIDARG;
    return why_constrained(*c->settings, pszFeatureKeyword, pszOptionKeyword, pmszReasonList, cbSize, pcbNeeded);
  }

  HRESULT STDMETHODCALLTYPE GetGlobalAttribute(POEMUIOBJ poemuiobj, DWORD, PCSTR pszAttribute, PDWORD pdwDataType,
                                               PBYTE pbData, DWORD cbSize, PDWORD pcbNeeded) override {
    UiContext* c = context_of(poemuiobj);
    if (!c) return E_INVALIDARG;
    return global_attribute(*c->settings, pszAttribute, pdwDataType, pbData, cbSize, pcbNeeded);
  }

  HRESULT STDMETHODCALLTYPE GetFeatureAttribute(POEMUIOBJ poemuiobj, DWORD, PCSTR pszFeatureKeyword,
                                                PCSTR pszAttribute, PDWORD pdwDataType, PBYTE pbData, DWORD cbSize,
                                                PDWORD pcbNeeded) override {
    UiContext* c = context_of(poemuiobj);
    if (!c) return E_INVALIDARG;
    return feature_attribute(*c->settings, pszFeatureKeyword, pszAttribute, pdwDataType, pbData, cbSize, pcbNeeded);
  }

  HRESULT STDMETHODCALLTYPE GetOptionAttribute(POEMUIOBJ poemuiobj, DWORD, PCSTR pszFeatureKeyword,
                                               PCSTR pszOptionKeyword, PCSTR pszAttribute, PDWORD pdwDataType,
                                               PBYTE pbData, DWORD cbSize, PDWORD pcbNeeded) override {
    UiContext* c = context_of(poemuiobj);
    if (!c) return E_INVALIDARG;
    return option_attribute(*c->settings, pszFeatureKeyword, pszOptionKeyword, pszAttribute, pdwDataType, pbData,
                            cbSize, pcbNeeded);
  }

  HRESULT STDMETHODCALLTYPE EnumFeatures(POEMUIOBJ poemuiobj, DWORD, PSTR pmszFeatureList, DWORD cbSize,
                                         PDWORD pcbNeeded) override {
    UiContext* c = context_of(poemuiobj);
    if (!c) return E_INVALIDARG;
    return enum_features(*c->settings, pmszFeatureList, cbSize, pcbNeeded);
  }

  HRESULT STDMETHODCALLTYPE EnumOptions(POEMUIOBJ poemuiobj, DWORD, PCSTR pszFeatureKeyword, PSTR pmszOptionList,
                                        DWORD cbSize, PDWORD pcbNeeded) override {
    UiContext* c = context_of(poemuiobj);
    if (!c) return E_INVALIDARG;
    return enum_options(*c->settings, pszFeatureKeyword, pmszOptionList, cbSize, pcbNeeded);
  }

  // Simulated features belong to the other host driver; this one has none.
  HRESULT STDMETHODCALLTYPE QuerySimulationSupport(HANDLE, DWORD, PBYTE, DWORD, PDWORD) override { return E_NOTIMPL; }
};

}  // namespace

UiContext::UiContext() {
  Contexts& c = contexts();
  std::lock_guard g(c.m);
  // The context is known by this address, so it must stay where it was constructed.
  c.live.insert(this);
}

UiContext::~UiContext() {
  Contexts& c = contexts();
  std::lock_guard g(c.m);
  // This runs before the members are destroyed, so a lookup does not return a context whose
  // settings are already gone. A plug-in's later call with the old pointer gets E_INVALIDARG.
  c.live.erase(this);
}

// Compares the pointer with the address of each live context's obj and never reads through it, so
// a null or stale pointer simply finds nothing.
UiContext* find_context(PVOID poemuiobj) {
  Contexts& c = contexts();
  std::lock_guard g(c.m);
  for (UiContext* ctx : c.live)
    if (&ctx->obj == poemuiobj) return ctx;
  return nullptr;
}

// Builds the register ahead of its first use. Statics are destroyed in reverse order of
// construction, so one built after this call goes before the register, and contexts it still owns
// can take themselves out.
void make_context_register() { (void)contexts(); }

IPrintCoreUI2* make_core_ui() { return new CoreUi; }

}  // namespace vplat::pshost

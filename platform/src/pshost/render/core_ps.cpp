// IPrintCorePS2 over the host's PDEVs.
#include "pshost/core/answers.h"
#include "pshost/render/pdev.h"
#include "vplat/com/object.h"
#include "vplat/pshost/plugin_ids.h"

namespace vplat::pshost {
namespace {

// Lets a rendering plug-in write into the host's output and query the job's features and options.
// The object keeps no state of its own: each call looks up the host's Pdev from the PDEVOBJ it is
// given and answers E_INVALIDARG when there is none. Writes go through that Pdev's flush and emit,
// while queries pass its settings to the shared answer functions and return their result
// unchanged.
class CorePs final : public com::Object<IPrintCorePS2, IID_IPrintCorePS2> {
 public:
  HRESULT STDMETHODCALLTYPE DrvWriteSpoolBuf(PDEVOBJ pdevobj, PVOID pBuffer, DWORD cbSize, DWORD* pdwResult) override {
    Pdev* p = pdev_of(pdevobj);
    // A null buffer is accepted with a size of zero; such a call still flushes the host's pending
    // text.
    if (!p || (!pBuffer && cbSize)) return E_INVALIDARG;
    // At the current position of the host's output, after what it holds.
    if (!p->flush() || !p->emit(pBuffer, cbSize)) return E_FAIL;
    // Set only on success and then to the full cbSize, so a failed write leaves the caller's count
    // as it was.
    if (pdwResult) *pdwResult = cbSize;
    return S_OK;
  }
  // The unnamed DWORD is ignored, here and in the queries below. They dereference settings without
  // a check, so a Pdev must have its settings before a plug-in can query it.
  HRESULT STDMETHODCALLTYPE GetOptions(PDEVOBJ pdevobj, DWORD, PCSTR pmszFeaturesRequested, DWORD cbIn,
                                       PSTR pmszFeatureOptionBuf, DWORD cbSize, PDWORD pcbNeeded) override {
    Pdev* p = pdev_of(pdevobj);
    if (!p) return E_INVALIDARG;
    return get_options(*p->settings, pmszFeaturesRequested, cbIn, pmszFeatureOptionBuf, cbSize, pcbNeeded);
  }
  HRESULT STDMETHODCALLTYPE GetGlobalAttribute(PDEVOBJ pdevobj, DWORD, PCSTR pszAttribute, PDWORD pdwDataType,
                                               PBYTE pbData, DWORD cbSize, PDWORD pcbNeeded) override {
    Pdev* p = pdev_of(pdevobj);
    if (!p) return E_INVALIDARG;
    return global_attribute(*p->settings, pszAttribute, pdwDataType, pbData, cbSize, pcbNeeded);
  }
  HRESULT STDMETHODCALLTYPE GetFeatureAttribute(PDEVOBJ pdevobj, DWORD, PCSTR pszFeatureKeyword, PCSTR pszAttribute,
                                                PDWORD pdwDataType, PBYTE pbData, DWORD cbSize,
                                                PDWORD pcbNeeded) override {
    Pdev* p = pdev_of(pdevobj);
    if (!p) return E_INVALIDARG;
    return feature_attribute(*p->settings, pszFeatureKeyword, pszAttribute, pdwDataType, pbData, cbSize, pcbNeeded);
  }
  HRESULT STDMETHODCALLTYPE GetOptionAttribute(PDEVOBJ pdevobj, DWORD, PCSTR pszFeatureKeyword,
                                               PCSTR pszOptionKeyword, PCSTR pszAttribute, PDWORD pdwDataType,
                                               PBYTE pbData, DWORD cbSize, PDWORD pcbNeeded) override {
    Pdev* p = pdev_of(pdevobj);
    if (!p) return E_INVALIDARG;
    return option_attribute(*p->settings, pszFeatureKeyword, pszOptionKeyword, pszAttribute, pdwDataType, pbData,
                            cbSize, pcbNeeded);
  }
  HRESULT STDMETHODCALLTYPE EnumFeatures(PDEVOBJ pdevobj, DWORD, PSTR pmszFeatureList, DWORD cbSize,
                                         PDWORD pcbNeeded) override {
    Pdev* p = pdev_of(pdevobj);
    if (!p) return E_INVALIDARG;
    return enum_features(*p->settings, pmszFeatureList, cbSize, pcbNeeded);
  }
  HRESULT STDMETHODCALLTYPE EnumOptions(PDEVOBJ pdevobj, DWORD, PCSTR pszFeatureKeyword, PSTR pmszOptionList,
                                        DWORD cbSize, PDWORD pcbNeeded) override {
    Pdev* p = pdev_of(pdevobj);
    if (!p) return E_INVALIDARG;
    return enum_options(*p->settings, pszFeatureKeyword, pmszOptionList, cbSize, pcbNeeded);
  }
};

}  // namespace

// The caller owns the returned reference and must release it. As nothing is bound to a Pdev here,
// the object can be made before the plug-in is enabled for one.
IPrintCorePS2* make_core_ps() { return new CorePs; }

}  // namespace vplat::pshost

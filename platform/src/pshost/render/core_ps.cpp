// IPrintCorePS2 over the host's PDEVs.
#include <atomic>

#include "pshost/core/answers.h"
#include "pshost/render/pdev.h"
#include "vplat/pshost/plugin_ids.h"

namespace vplat::pshost {
namespace {

class CorePs final : public IPrintCorePS2 {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_IPrintCorePS2) {
      *ppv = static_cast<IPrintCorePS2*>(this);
      AddRef();
      return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(++refs_); }
  ULONG STDMETHODCALLTYPE Release() override {
    const long left = --refs_;
    if (left == 0) delete this;
    return static_cast<ULONG>(left);
  }

  HRESULT STDMETHODCALLTYPE DrvWriteSpoolBuf(PDEVOBJ pdevobj, PVOID pBuffer, DWORD cbSize, DWORD* pdwResult) override {
    Pdev* p = pdev_of(pdevobj);
    if (!p || (!pBuffer && cbSize)) return E_INVALIDARG;
    // At the current position of the host's output, after what it holds.
    p->flush();
    p->emit(pBuffer, cbSize);
    if (pdwResult) *pdwResult = cbSize;
    return S_OK;
  }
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

 private:
  std::atomic<long> refs_{1};
};

}  // namespace

IPrintCorePS2* make_core_ps() { return new CorePs; }

}  // namespace vplat::pshost

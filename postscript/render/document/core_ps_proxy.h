// The plug-in's view of the host's helper: every call passed on, with the
// plug-in's own keyword prefix "KV" rewritten to the PPD's where the
// printer's PPD uses another, and the answers rewritten back. A request
// that does not fit the proxy's 1024-byte copy is refused, not passed on.
#pragma once

#include "plugin/rendering_unknown.h"
#include "pscommon/hostdata/host_data.h"
#include "vplat/pshost/oem_ps.h"

namespace tamsrend {

class CorePsProxy final : public RenderingUnknown, public IPrintCorePS2, public OnModuleHeap {
 public:
  // Takes a reference on `host`.
  CorePsProxy(IPrintCorePS2* host, HANDLE printer);
  // The printer's keyword prefix could be read.
  bool PrefixKnown() const { return prefix_.Known(); }

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override;
  ULONG STDMETHODCALLTYPE AddRef() override { return RenderingUnknown::AddRef(); }
  ULONG STDMETHODCALLTYPE Release() override { return RenderingUnknown::Release(); }

  HRESULT STDMETHODCALLTYPE DrvWriteSpoolBuf(PDEVOBJ pdevobj, PVOID pBuffer, DWORD cbSize, DWORD* pdwResult) override;
  HRESULT STDMETHODCALLTYPE GetOptions(PDEVOBJ pdevobj, DWORD dwFlags, PCSTR pmszFeaturesRequested, DWORD cbIn,
                                       PSTR pmszFeatureOptionBuf, DWORD cbSize, PDWORD pcbNeeded) override;
  HRESULT STDMETHODCALLTYPE GetGlobalAttribute(PDEVOBJ pdevobj, DWORD dwFlags, PCSTR pszAttribute, PDWORD pdwDataType,
                                               PBYTE pbData, DWORD cbSize, PDWORD pcbNeeded) override;
  HRESULT STDMETHODCALLTYPE GetFeatureAttribute(PDEVOBJ pdevobj, DWORD dwFlags, PCSTR pszFeatureKeyword,
                                                PCSTR pszAttribute, PDWORD pdwDataType, PBYTE pbData, DWORD cbSize,
                                                PDWORD pcbNeeded) override;
  HRESULT STDMETHODCALLTYPE GetOptionAttribute(PDEVOBJ pdevobj, DWORD dwFlags, PCSTR pszFeatureKeyword,
                                               PCSTR pszOptionKeyword, PCSTR pszAttribute, PDWORD pdwDataType,
                                               PBYTE pbData, DWORD cbSize, PDWORD pcbNeeded) override;
  HRESULT STDMETHODCALLTYPE EnumFeatures(PDEVOBJ pdevobj, DWORD dwFlags, PSTR pmszFeatureList, DWORD cbSize,
                                         PDWORD pcbNeeded) override;
  HRESULT STDMETHODCALLTYPE EnumOptions(PDEVOBJ pdevobj, DWORD dwFlags, PCSTR pszFeatureKeyword,
                                        PSTR pmszOptionList, DWORD cbSize, PDWORD pcbNeeded) override;

 private:
  ~CorePsProxy() override;
  // An answer's multi-string of at most `size` bytes, back to "KV".
  void RewriteBack(char* list, DWORD size) const;

  IPrintCorePS2* host_;
  pscommon::KeywordPrefix prefix_;
  bool translate_;
};

}  // namespace tamsrend

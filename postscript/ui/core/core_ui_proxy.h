// The host's helper interface as the document sheet's pages speak to it:
// the plug-in names its features with the maker's prefix "KV" ("KVFold"),
// the printer's PPD with two letters of its own file name ("ORFold"). The
// proxy answers the host's IPrintCoreUI2 and rewrites keywords on the way
// in ("KV" becomes the PPD's prefix) and on the way back (the prefix becomes
// "KV"), string by string, so option keywords and attribute values in a
// list follow the same rule. Rewriting is case-sensitive and only at the
// start of a string.
#pragma once

#include "pscommon/hostdata/host_data.h"
#include "vplat/pshost/oem_ui.h"

namespace tamsui {

class CoreUiProxy final : public IPrintCoreUI2 {
 public:
  // The bytes one rewritten keyword or list may take, terminators included.
  static constexpr DWORD kRewriteBufferSize = 1024;

  // Does not take a reference to `host`: the plug-in object holds it for
  // as long as the proxy lives.
  CoreUiProxy(HANDLE printer, IPrintCoreUI2* host);
  CoreUiProxy(const CoreUiProxy&) = delete;
  CoreUiProxy& operator=(const CoreUiProxy&) = delete;
  virtual ~CoreUiProxy() = default;

  // Made on the module's heap; null when it cannot be had.
  static CoreUiProxy* Create(HANDLE printer, IPrintCoreUI2* host);
  static void Destroy(CoreUiProxy* proxy);

  bool Translates() const { return translate_; }
  const pscommon::KeywordPrefix& Prefix() const { return prefix_; }

  // Forwarded to the host object: its own interfaces, its own count.
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override;
  ULONG STDMETHODCALLTYPE AddRef() override;
  ULONG STDMETHODCALLTYPE Release() override;

  HRESULT STDMETHODCALLTYPE DrvGetDriverSetting(PVOID pci, PCSTR Feature, PVOID pOutput, DWORD cbSize,
                                                PDWORD pcbNeeded, PDWORD pdwOptionsReturned) override;
  HRESULT STDMETHODCALLTYPE DrvUpgradeRegistrySetting(HANDLE hPrinter, PCSTR pFeature, PCSTR pOption) override;
  HRESULT STDMETHODCALLTYPE DrvUpdateUISetting(PVOID pci, PVOID pOptItem, DWORD dwPreviousSelection,
                                               DWORD dwMode) override;
  HRESULT STDMETHODCALLTYPE GetOptions(POEMUIOBJ poemuiobj, DWORD dwFlags, PCSTR pmszFeaturesRequested, DWORD cbIn,
                                       PSTR pmszFeatureOptionBuf, DWORD cbSize, PDWORD pcbNeeded) override;
  HRESULT STDMETHODCALLTYPE SetOptions(POEMUIOBJ poemuiobj, DWORD dwFlags, PCSTR pmszFeatureOptionBuf, DWORD cbIn,
                                       PDWORD pdwResult) override;
  HRESULT STDMETHODCALLTYPE EnumConstrainedOptions(POEMUIOBJ poemuiobj, DWORD dwFlags, PCSTR pszFeatureKeyword,
                                                   PSTR pmszConstrainedOptionList, DWORD cbSize,
                                                   PDWORD pcbNeeded) override;
  HRESULT STDMETHODCALLTYPE WhyConstrained(POEMUIOBJ poemuiobj, DWORD dwFlags, PCSTR pszFeatureKeyword,
                                           PCSTR pszOptionKeyword, PSTR pmszReasonList, DWORD cbSize,
                                           PDWORD pcbNeeded) override;
  HRESULT STDMETHODCALLTYPE GetGlobalAttribute(POEMUIOBJ poemuiobj, DWORD dwFlags, PCSTR pszAttribute,
                                               PDWORD pdwDataType, PBYTE pbData, DWORD cbSize,
                                               PDWORD pcbNeeded) override;
  HRESULT STDMETHODCALLTYPE GetFeatureAttribute(POEMUIOBJ poemuiobj, DWORD dwFlags, PCSTR pszFeatureKeyword,
                                                PCSTR pszAttribute, PDWORD pdwDataType, PBYTE pbData, DWORD cbSize,
                                                PDWORD pcbNeeded) override;
  HRESULT STDMETHODCALLTYPE GetOptionAttribute(POEMUIOBJ poemuiobj, DWORD dwFlags, PCSTR pszFeatureKeyword,
                                               PCSTR pszOptionKeyword, PCSTR pszAttribute, PDWORD pdwDataType,
                                               PBYTE pbData, DWORD cbSize, PDWORD pcbNeeded) override;
  HRESULT STDMETHODCALLTYPE EnumFeatures(POEMUIOBJ poemuiobj, DWORD dwFlags, PSTR pmszFeatureList, DWORD cbSize,
                                         PDWORD pcbNeeded) override;
  HRESULT STDMETHODCALLTYPE EnumOptions(POEMUIOBJ poemuiobj, DWORD dwFlags, PCSTR pszFeatureKeyword,
                                        PSTR pmszOptionList, DWORD cbSize, PDWORD pcbNeeded) override;
  HRESULT STDMETHODCALLTYPE QuerySimulationSupport(HANDLE hPrinter, DWORD dwLevel, PBYTE pCaps, DWORD cbSize,
                                                   PDWORD pcbNeeded) override;

 private:
  using Buffer = char[kRewriteBufferSize];
  // One keyword toward the host into `out`; false when it does not fit.
  [[nodiscard]] bool ToPpd(PCSTR keyword, Buffer& out) const;
  // A multi-string within `size` bytes toward the host, its bytes in
  // *written; false when it does not fit.
  [[nodiscard]] bool ToPpdList(PCSTR list, DWORD size, Buffer& out, DWORD* written) const;
  // The host's multi-string answer in place, within `size` bytes.
  void FromPpdList(PSTR list, DWORD size) const;
  // The host's answer `hr`, with the list it wrote rewritten when it succeeded.
  HRESULT Finish(HRESULT hr, PSTR answer, DWORD size) const;

  IPrintCoreUI2* host_;
  bool translate_ = true;
  pscommon::KeywordPrefix prefix_;
};

}  // namespace tamsui

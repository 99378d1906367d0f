// The keyword-rewriting proxy of the host's helper interface.
#include "core/core_ui_proxy.h"

#include <cstring>
#include <new>

#include "pscommon/module/memory.h"

namespace tamsui {
namespace {

constexpr char kMakerPrefix[] = "KV";

// The bytes of a multi-string within `size`: its strings and the final NUL,
// or `size` when the final NUL is missing.
DWORD ListExtent(PCSTR list, DWORD size) {
  DWORD at = 0;
  while (at < size) {
    if (list[at] == '\0') return at + 1;
    while (at < size && list[at] != '\0') ++at;
    ++at;
  }
  return size;
}

}  // namespace

CoreUiProxy::CoreUiProxy(HANDLE printer, IPrintCoreUI2* host) : host_(host), prefix_(printer) {
  // A printer whose driver cannot be read has no prefix: its keywords go
  // through as they are rather than with their first two letters dropped.
  translate_ = prefix_.NeedsTranslation();
}

CoreUiProxy* CoreUiProxy::Create(HANDLE printer, IPrintCoreUI2* host) {
  void* block = pscommon::AllocMemory(sizeof(CoreUiProxy));
  return block ? new (block) CoreUiProxy(printer, host) : nullptr;
}

void CoreUiProxy::Destroy(CoreUiProxy* proxy) {
  if (!proxy) return;
  proxy->~CoreUiProxy();
  pscommon::FreeMemory(proxy);
}

bool CoreUiProxy::ToPpd(PCSTR keyword, Buffer& out) const {
  std::memset(out, 0, sizeof out);
  if (!keyword) return true;
  const std::size_t length = std::strlen(keyword);
  if (length >= sizeof out) return false;
  std::memcpy(out, keyword, length);
  if (length >= 2 && std::memcmp(out, kMakerPrefix, 2) == 0) std::memcpy(out, prefix_.Prefix().data(), 2);
  return true;
}

bool CoreUiProxy::ToPpdList(PCSTR list, DWORD size, Buffer& out, DWORD* written) const {
  std::memset(out, 0, sizeof out);
  *written = 0;
  if (!list) return true;
  const DWORD extent = ListExtent(list, size);
  // A list that does not fit is refused whole: cut, it would ask the host
  // for fewer features than the caller named.
  if (extent > sizeof out - 1) return false;
  std::memcpy(out, list, extent);
  *written = extent;
  for (DWORD at = 0; at < extent && out[at] != '\0';) {
    if (at + 1 < extent && std::memcmp(out + at, kMakerPrefix, 2) == 0) std::memcpy(out + at, prefix_.Prefix().data(), 2);
    while (at < extent && out[at] != '\0') ++at;
    ++at;
  }
  return true;
}

void CoreUiProxy::FromPpdList(PSTR list, DWORD size) const {
  if (!list) return;
  const std::string& prefix = prefix_.Prefix();
  for (DWORD at = 0; at < size && list[at] != '\0';) {
    if (at + 1 < size && std::memcmp(list + at, prefix.data(), 2) == 0) std::memcpy(list + at, kMakerPrefix, 2);
    while (at < size && list[at] != '\0') ++at;
    ++at;
  }
}

HRESULT STDMETHODCALLTYPE CoreUiProxy::QueryInterface(REFIID riid, void** ppv) { return host_->QueryInterface(riid, ppv); }
ULONG STDMETHODCALLTYPE CoreUiProxy::AddRef() { return host_->AddRef(); }
ULONG STDMETHODCALLTYPE CoreUiProxy::Release() { return host_->Release(); }

HRESULT STDMETHODCALLTYPE CoreUiProxy::DrvGetDriverSetting(PVOID pci, PCSTR Feature, PVOID pOutput, DWORD cbSize,
                                                           PDWORD pcbNeeded, PDWORD pdwOptionsReturned) {
  return host_->DrvGetDriverSetting(pci, Feature, pOutput, cbSize, pcbNeeded, pdwOptionsReturned);
}

HRESULT STDMETHODCALLTYPE CoreUiProxy::DrvUpgradeRegistrySetting(HANDLE hPrinter, PCSTR pFeature, PCSTR pOption) {
  return host_->DrvUpgradeRegistrySetting(hPrinter, pFeature, pOption);
}

HRESULT STDMETHODCALLTYPE CoreUiProxy::DrvUpdateUISetting(PVOID pci, PVOID pOptItem, DWORD dwPreviousSelection,
                                                          DWORD dwMode) {
  return host_->DrvUpdateUISetting(pci, pOptItem, dwPreviousSelection, dwMode);
}

HRESULT STDMETHODCALLTYPE CoreUiProxy::GetOptions(POEMUIOBJ poemuiobj, DWORD dwFlags, PCSTR pmszFeaturesRequested,
                                                  DWORD cbIn, PSTR pmszFeatureOptionBuf, DWORD cbSize,
                                                  PDWORD pcbNeeded) {
  // No list asks for every feature; it stays none rather than becoming an
  // empty list, which would ask for no feature at all.
  if (!translate_ || !pmszFeaturesRequested)
    return Finish(host_->GetOptions(poemuiobj, dwFlags, pmszFeaturesRequested, cbIn, pmszFeatureOptionBuf, cbSize,
                                    pcbNeeded),
                  pmszFeatureOptionBuf, cbSize);
  // The host is told the size of the rewritten list, which is all the
  // buffer it gets holds; the caller's size may be that of a larger buffer.
  Buffer requested;
  DWORD requested_size = 0;
  if (!ToPpdList(pmszFeaturesRequested, cbIn, requested, &requested_size)) return E_INVALIDARG;
  return Finish(host_->GetOptions(poemuiobj, dwFlags, requested, requested_size, pmszFeatureOptionBuf, cbSize,
                                  pcbNeeded),
                pmszFeatureOptionBuf, cbSize);
}

HRESULT STDMETHODCALLTYPE CoreUiProxy::SetOptions(POEMUIOBJ poemuiobj, DWORD dwFlags, PCSTR pmszFeatureOptionBuf,
                                                  DWORD cbIn, PDWORD pdwResult) {
  if (!translate_) return host_->SetOptions(poemuiobj, dwFlags, pmszFeatureOptionBuf, cbIn, pdwResult);
  Buffer list;
  DWORD list_size = 0;
  if (!ToPpdList(pmszFeatureOptionBuf, cbIn, list, &list_size)) return E_INVALIDARG;
  return host_->SetOptions(poemuiobj, dwFlags, pmszFeatureOptionBuf ? list : nullptr,
                           pmszFeatureOptionBuf ? list_size : cbIn, pdwResult);
}

HRESULT STDMETHODCALLTYPE CoreUiProxy::EnumConstrainedOptions(POEMUIOBJ poemuiobj, DWORD dwFlags,
                                                              PCSTR pszFeatureKeyword, PSTR pmszConstrainedOptionList,
                                                              DWORD cbSize, PDWORD pcbNeeded) {
  if (!translate_)
    return host_->EnumConstrainedOptions(poemuiobj, dwFlags, pszFeatureKeyword, pmszConstrainedOptionList, cbSize,
                                         pcbNeeded);
  Buffer feature;
  if (!ToPpd(pszFeatureKeyword, feature)) return E_INVALIDARG;
  return Finish(host_->EnumConstrainedOptions(poemuiobj, dwFlags, pszFeatureKeyword ? feature : nullptr,
                                              pmszConstrainedOptionList, cbSize, pcbNeeded),
                pmszConstrainedOptionList, cbSize);
}

HRESULT STDMETHODCALLTYPE CoreUiProxy::WhyConstrained(POEMUIOBJ poemuiobj, DWORD dwFlags, PCSTR pszFeatureKeyword,
                                                      PCSTR pszOptionKeyword, PSTR pmszReasonList, DWORD cbSize,
                                                      PDWORD pcbNeeded) {
  if (!translate_)
    return host_->WhyConstrained(poemuiobj, dwFlags, pszFeatureKeyword, pszOptionKeyword, pmszReasonList, cbSize,
                                 pcbNeeded);
  Buffer feature;
  Buffer option;
  if (!ToPpd(pszFeatureKeyword, feature) || !ToPpd(pszOptionKeyword, option)) return E_INVALIDARG;
  return Finish(host_->WhyConstrained(poemuiobj, dwFlags, pszFeatureKeyword ? feature : nullptr,
                                      pszOptionKeyword ? option : nullptr, pmszReasonList, cbSize, pcbNeeded),
                pmszReasonList, cbSize);
}

HRESULT STDMETHODCALLTYPE CoreUiProxy::GetGlobalAttribute(POEMUIOBJ poemuiobj, DWORD dwFlags, PCSTR pszAttribute,
                                                          PDWORD pdwDataType, PBYTE pbData, DWORD cbSize,
                                                          PDWORD pcbNeeded) {
  return host_->GetGlobalAttribute(poemuiobj, dwFlags, pszAttribute, pdwDataType, pbData, cbSize, pcbNeeded);
}

HRESULT STDMETHODCALLTYPE CoreUiProxy::GetFeatureAttribute(POEMUIOBJ poemuiobj, DWORD dwFlags, PCSTR pszFeatureKeyword,
                                                           PCSTR pszAttribute, PDWORD pdwDataType, PBYTE pbData,
                                                           DWORD cbSize, PDWORD pcbNeeded) {
  if (!translate_)
    return host_->GetFeatureAttribute(poemuiobj, dwFlags, pszFeatureKeyword, pszAttribute, pdwDataType, pbData, cbSize,
                                      pcbNeeded);
  Buffer feature;
  if (!ToPpd(pszFeatureKeyword, feature)) return E_INVALIDARG;
  return host_->GetFeatureAttribute(poemuiobj, dwFlags, pszFeatureKeyword ? feature : nullptr, pszAttribute,
                                    pdwDataType, pbData, cbSize, pcbNeeded);
}

HRESULT STDMETHODCALLTYPE CoreUiProxy::GetOptionAttribute(POEMUIOBJ poemuiobj, DWORD dwFlags, PCSTR pszFeatureKeyword,
                                                          PCSTR pszOptionKeyword, PCSTR pszAttribute,
                                                          PDWORD pdwDataType, PBYTE pbData, DWORD cbSize,
                                                          PDWORD pcbNeeded) {
  if (!translate_)
    return host_->GetOptionAttribute(poemuiobj, dwFlags, pszFeatureKeyword, pszOptionKeyword, pszAttribute,
                                     pdwDataType, pbData, cbSize, pcbNeeded);
  Buffer feature;
  Buffer option;
  if (!ToPpd(pszFeatureKeyword, feature) || !ToPpd(pszOptionKeyword, option)) return E_INVALIDARG;
  return host_->GetOptionAttribute(poemuiobj, dwFlags, pszFeatureKeyword ? feature : nullptr,
                                   pszOptionKeyword ? option : nullptr, pszAttribute, pdwDataType, pbData, cbSize,
                                   pcbNeeded);
}

HRESULT STDMETHODCALLTYPE CoreUiProxy::EnumFeatures(POEMUIOBJ poemuiobj, DWORD dwFlags, PSTR pmszFeatureList,
                                                    DWORD cbSize, PDWORD pcbNeeded) {
  return Finish(host_->EnumFeatures(poemuiobj, dwFlags, pmszFeatureList, cbSize, pcbNeeded), pmszFeatureList, cbSize);
}

HRESULT STDMETHODCALLTYPE CoreUiProxy::EnumOptions(POEMUIOBJ poemuiobj, DWORD dwFlags, PCSTR pszFeatureKeyword,
                                                   PSTR pmszOptionList, DWORD cbSize, PDWORD pcbNeeded) {
  if (!translate_) return host_->EnumOptions(poemuiobj, dwFlags, pszFeatureKeyword, pmszOptionList, cbSize, pcbNeeded);
  Buffer feature;
  if (!ToPpd(pszFeatureKeyword, feature)) return E_INVALIDARG;
  return Finish(host_->EnumOptions(poemuiobj, dwFlags, pszFeatureKeyword ? feature : nullptr, pmszOptionList, cbSize,
                                   pcbNeeded),
                pmszOptionList, cbSize);
}

HRESULT STDMETHODCALLTYPE CoreUiProxy::QuerySimulationSupport(HANDLE hPrinter, DWORD dwLevel, PBYTE pCaps, DWORD cbSize,
                                                              PDWORD pcbNeeded) {
  return host_->QuerySimulationSupport(hPrinter, dwLevel, pCaps, cbSize, pcbNeeded);
}

HRESULT CoreUiProxy::Finish(HRESULT hr, PSTR answer, DWORD size) const {
  if (translate_ && SUCCEEDED(hr)) FromPpdList(answer, size);
  return hr;
}

}  // namespace tamsui

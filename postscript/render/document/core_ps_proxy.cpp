// The proxy of the host's helper.
#include "document/core_ps_proxy.h"

#include <array>
#include <cstring>
#include <string>

#include "pscommon/text/string_list.h"
#include "vplat/pshost/plugin_ids.h"

namespace tamsrend {
namespace {

// The copy a request is rewritten into.
constexpr std::size_t kCopyBytes = 1024;
using Copy = std::array<char, kCopyBytes + 2>;

// A keyword rewritten into `copy`; false when it (with its terminator) does
// not fit.
bool CopyKeyword(const std::string& keyword, Copy& copy) {
  // The keyword is copied without its NUL, so the zeros filled in here are what terminate it.
  copy.fill('\0');
  // The NUL counts towards the limit: 1023 characters fit and 1024 do not.
  if (keyword.size() + 1 > kCopyBytes) return false;
  std::memcpy(copy.data(), keyword.data(), keyword.size());
  return true;
}

// The length of a multi-string within `size` bytes, its final NUL
// included; 0 when it does not end there.
std::size_t MultiLength(const char* multi, std::size_t size) {
  // The loop ends one byte early because it also reads the byte after i. For "AB" and two NULs it
  // stops at i = 2 and returns 4.
  for (std::size_t i = 0; i + 1 < size; ++i)
    if (multi[i] == '\0' && multi[i + 1] == '\0') return i + 2;
  // An empty list may consist of a single NUL, which the pair search does not find when another
  // byte follows or the buffer ends there.
  if (size >= 1 && multi[0] == '\0') return 1;
  return 0;
}

}  // namespace

CorePsProxy::CorePsProxy(IPrintCorePS2* host, HANDLE printer) : host_(host), prefix_(printer) {
  // The proxy holds its own reference to the host's helper, which the destructor gives back.
  if (host_) host_->AddRef();
  // The decision is taken once and kept, so requests and answers are treated alike for the proxy's
  // whole life.
  translate_ = prefix_.NeedsTranslation();
}

CorePsProxy::~CorePsProxy() {
  if (host_) host_->Release();
}

void CorePsProxy::RewriteBack(char* list, DWORD size) const {
  // The prefixes are two letters each way: the answer keeps its length.
  const std::size_t answer = MultiLength(list, size);
  pscommon::StringList back;
  // The list is replaced only if it ends within its buffer, fits a StringList and has the same
  // length after rewriting. Otherwise the host's text stays as it came; a longer one could overrun
  // the caller's buffer or disagree with the size the host reported.
  if (answer > 0 && answer <= pscommon::kStringListBytes && prefix_.FromPpdList(list, back) &&
      MultiLength(back.Data(), pscommon::kStringListBytes) == answer)
    std::memcpy(list, back.Data(), answer);
}

HRESULT CorePsProxy::QueryInterface(REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  // The proxy answers for these two interfaces itself, so that calls keep passing through the
  // translation. Other interfaces come straight from the host.
  if (riid == IID_IPrintCorePS2) return Answer(static_cast<IPrintCorePS2*>(this), ppv);
  // The cast names one fixed base, so asking for IUnknown gives the same pointer each time, as COM
  // requires for identity.
  if (riid == IID_IUnknown) return Answer(static_cast<RenderingUnknown*>(this), ppv);
  return host_ ? host_->QueryInterface(riid, ppv) : E_NOINTERFACE;
}

HRESULT CorePsProxy::DrvWriteSpoolBuf(PDEVOBJ pdevobj, PVOID pBuffer, DWORD cbSize, DWORD* pdwResult) {
  return host_->DrvWriteSpoolBuf(pdevobj, pBuffer, cbSize, pdwResult);
}

HRESULT CorePsProxy::GetOptions(PDEVOBJ pdevobj, DWORD dwFlags, PCSTR pmszFeaturesRequested, DWORD cbIn,
                                PSTR pmszFeatureOptionBuf, DWORD cbSize, PDWORD pcbNeeded) {
  // Without translation, or with no list of requested features, the host gets the caller's
  // arguments unchanged.
  if (!translate_ || !pmszFeaturesRequested)
    return host_->GetOptions(pdevobj, dwFlags, pmszFeaturesRequested, cbIn, pmszFeatureOptionBuf, cbSize, pcbNeeded);
  if (cbIn > kCopyBytes) return E_INVALIDARG;
  // The two bytes beyond kCopyBytes stay zero, so even a request that fills all 1024 bytes without
  // an end is read as a terminated list.
  Copy request{};
  std::memcpy(request.data(), pmszFeaturesRequested, cbIn);
  pscommon::StringList mapped;
  if (!prefix_.ToPpdList(request.data(), mapped)) return E_INVALIDARG;
  const std::size_t mapped_size = MultiLength(mapped.Data(), pscommon::kStringListBytes);
  if (mapped_size == 0 || mapped_size > kCopyBytes) return E_INVALIDARG;
  // The buffer is cleared again so that nothing of the caller's request remains behind the mapped
  // list.
  request.fill('\0');
  std::memcpy(request.data(), mapped.Data(), mapped_size);
  const HRESULT hr = host_->GetOptions(pdevobj, dwFlags, request.data(), cbIn, pmszFeatureOptionBuf, cbSize, pcbNeeded);
  // The answer is translated back only after success and when there is a buffer; a call that just
  // asks for the needed size may pass none.
  if (SUCCEEDED(hr) && pmszFeatureOptionBuf) RewriteBack(pmszFeatureOptionBuf, cbSize);
  return hr;
}

HRESULT CorePsProxy::GetGlobalAttribute(PDEVOBJ pdevobj, DWORD dwFlags, PCSTR pszAttribute, PDWORD pdwDataType,
                                        PBYTE pbData, DWORD cbSize, PDWORD pcbNeeded) {
  // There is no feature or option keyword among these arguments, so nothing is translated.
  return host_->GetGlobalAttribute(pdevobj, dwFlags, pszAttribute, pdwDataType, pbData, cbSize, pcbNeeded);
}

HRESULT CorePsProxy::GetFeatureAttribute(PDEVOBJ pdevobj, DWORD dwFlags, PCSTR pszFeatureKeyword, PCSTR pszAttribute,
                                         PDWORD pdwDataType, PBYTE pbData, DWORD cbSize, PDWORD pcbNeeded) {
  if (!translate_ || !pszFeatureKeyword)
    return host_->GetFeatureAttribute(pdevobj, dwFlags, pszFeatureKeyword, pszAttribute, pdwDataType, pbData, cbSize,
                                      pcbNeeded);
  Copy feature{};
  // The length is checked before the keyword is converted, which bounds the scan to 1024 bytes and
  // refuses a text with no NUL in that range. CopyKeyword then checks the converted form.
  if (strnlen(pszFeatureKeyword, kCopyBytes) >= kCopyBytes ||
      !CopyKeyword(prefix_.ToPpd(pszFeatureKeyword), feature))
    return E_INVALIDARG;
  return host_->GetFeatureAttribute(pdevobj, dwFlags, feature.data(), pszAttribute, pdwDataType, pbData, cbSize,
                                    pcbNeeded);
}

HRESULT CorePsProxy::GetOptionAttribute(PDEVOBJ pdevobj, DWORD dwFlags, PCSTR pszFeatureKeyword,
                                        PCSTR pszOptionKeyword, PCSTR pszAttribute, PDWORD pdwDataType, PBYTE pbData,
                                        DWORD cbSize, PDWORD pcbNeeded) {
  // If either keyword is null, both go to the host unchanged, so it never sees one translated and
  // the other not.
  if (!translate_ || !pszFeatureKeyword || !pszOptionKeyword)
    return host_->GetOptionAttribute(pdevobj, dwFlags, pszFeatureKeyword, pszOptionKeyword, pszAttribute,
                                     pdwDataType, pbData, cbSize, pcbNeeded);
  Copy feature{};
  Copy option{};
  // The tests run from left to right: both lengths are known to be in range before either keyword
  // is converted.
  if (strnlen(pszFeatureKeyword, kCopyBytes) >= kCopyBytes || strnlen(pszOptionKeyword, kCopyBytes) >= kCopyBytes ||
      !CopyKeyword(prefix_.ToPpd(pszFeatureKeyword), feature) || !CopyKeyword(prefix_.ToPpd(pszOptionKeyword), option))
    return E_INVALIDARG;
  return host_->GetOptionAttribute(pdevobj, dwFlags, feature.data(), option.data(), pszAttribute, pdwDataType, pbData,
                                   cbSize, pcbNeeded);
}

HRESULT CorePsProxy::EnumFeatures(PDEVOBJ pdevobj, DWORD dwFlags, PSTR pmszFeatureList, DWORD cbSize,
                                  PDWORD pcbNeeded) {
  const HRESULT hr = host_->EnumFeatures(pdevobj, dwFlags, pmszFeatureList, cbSize, pcbNeeded);
  // This call takes no keyword, so translation is needed only for the list that comes back.
  if (translate_ && SUCCEEDED(hr) && pmszFeatureList) RewriteBack(pmszFeatureList, cbSize);
  return hr;
}

HRESULT CorePsProxy::EnumOptions(PDEVOBJ pdevobj, DWORD dwFlags, PCSTR pszFeatureKeyword, PSTR pmszOptionList,
                                 DWORD cbSize, PDWORD pcbNeeded) {
  if (!translate_ || !pszFeatureKeyword)
    return host_->EnumOptions(pdevobj, dwFlags, pszFeatureKeyword, pmszOptionList, cbSize, pcbNeeded);
  Copy feature{};
  if (strnlen(pszFeatureKeyword, kCopyBytes) >= kCopyBytes || !CopyKeyword(prefix_.ToPpd(pszFeatureKeyword), feature))
    return E_INVALIDARG;
  // Translation runs both ways here: the host is asked with the converted keyword, and its list of
  // options is rewritten for the caller. The host's result is returned as it is.
  const HRESULT hr = host_->EnumOptions(pdevobj, dwFlags, feature.data(), pmszOptionList, cbSize, pcbNeeded);
  if (SUCCEEDED(hr) && pmszOptionList) RewriteBack(pmszOptionList, cbSize);
  return hr;
}

}  // namespace tamsrend

// The host's helper for tests of the rendering functions: the feature
// options and option invocations the test gives, nothing else.
#pragma once

#include <algorithm>
#include <map>
#include <string>

#include "vplat/pshost/oem_ps.h"
#include "vplat/pshost/plugin_ids.h"

namespace tamsrend {

// Answers feature queries from two maps that the test fills in, in place of the host's helper.
// GetOptions looks a keyword up in `options`, GetOptionAttribute looks up an invocation, and both
// report the size needed before checking the caller's buffer. The remaining queries answer
// E_NOTIMPL.
class FakeCore final : public IPrintCorePS2 {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
    *ppv = riid == IID_IPrintCorePS2 || riid == IID_IUnknown ? this : nullptr;
    return *ppv ? S_OK : E_NOINTERFACE;
  }
  // No count is kept: the test owns the object, which may live on the stack, so Release must not
  // delete it.
  ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
  HRESULT STDMETHODCALLTYPE DrvWriteSpoolBuf(PDEVOBJ, PVOID, DWORD, DWORD*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetOptions(PDEVOBJ, DWORD, PCSTR requested, DWORD, PSTR out, DWORD size,
                                       PDWORD needed) override {
    // `requested` is read as a plain C string, so only the first keyword of a longer list is
    // looked up.
    const auto found = options.find(requested);
    if (found == options.end()) return E_INVALIDARG;
    // Keyword, NUL, value, NUL and a closing NUL: "Duplex" with "None" gives 6 + 1 + 4 + 1 + 1 =
    // 13 bytes.
    const std::string answer = found->first + '\0' + found->second + '\0' + '\0';
    *needed = static_cast<DWORD>(answer.size());
    if (answer.size() > size) return E_OUTOFMEMORY;
    std::copy(answer.begin(), answer.end(), out);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetGlobalAttribute(PDEVOBJ, DWORD, PCSTR, PDWORD, PBYTE, DWORD, PDWORD) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE GetFeatureAttribute(PDEVOBJ, DWORD, PCSTR, PCSTR, PDWORD, PBYTE, DWORD,
                                                PDWORD) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE GetOptionAttribute(PDEVOBJ, DWORD, PCSTR feature, PCSTR option, PCSTR attribute,
                                               PDWORD type, PBYTE data, DWORD size, PDWORD needed) override {
    // The key joins both names with one space, so a test must store its entry in just that form.
    const auto found = invocations.find(std::string(feature) + " " + option);
    if (found == invocations.end() || std::string(attribute) != "Invocation") return E_INVALIDARG;
    *type = 7;
    *needed = static_cast<DWORD>(found->second.size());
    // The needed size is already set, so a caller can ask again with a larger buffer.
    if (found->second.size() > size) return E_OUTOFMEMORY;
    std::copy(found->second.begin(), found->second.end(), data);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE EnumFeatures(PDEVOBJ, DWORD, PSTR, DWORD, PDWORD) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE EnumOptions(PDEVOBJ, DWORD, PCSTR, PSTR, DWORD, PDWORD) override { return E_NOTIMPL; }

  std::map<std::string, std::string> options;
  std::map<std::string, std::string> invocations;  // "feature option"
};

}  // namespace tamsrend

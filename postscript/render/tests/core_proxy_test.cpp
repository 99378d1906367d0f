// The proxy of the host's helper: the plug-in's "KV" keywords reach the
// host with the PPD's own prefix and come back as "KV"; a request longer
// than the proxy's copy is refused before the host sees it.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "document/core_ps_proxy.h"
#include "ps_fixture.h"
#include "vplat/pshost/plugin_ids.h"

namespace tamsrend {
namespace {

// The host's helper: records the keywords it is asked and answers the
// feature list it was given with each keyword's option "On".
class FakeCore final : public IPrintCorePS2 {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** ppv) override {
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++references; }
  ULONG STDMETHODCALLTYPE Release() override { return --references; }
  HRESULT STDMETHODCALLTYPE DrvWriteSpoolBuf(PDEVOBJ, PVOID, DWORD, DWORD*) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE GetOptions(PDEVOBJ, DWORD, PCSTR requested, DWORD, PSTR out, DWORD size,
                                       PDWORD needed) override {
    std::string answer;
    for (const char* k = requested; *k; k += std::strlen(k) + 1) {
      asked.push_back(k);
      answer += std::string(k) + '\0' + "On" + '\0';
    }
    answer += '\0';
    *needed = static_cast<DWORD>(answer.size());
    if (answer.size() > size) return E_OUTOFMEMORY;
    std::memcpy(out, answer.data(), answer.size());
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetGlobalAttribute(PDEVOBJ, DWORD, PCSTR, PDWORD, PBYTE, DWORD, PDWORD) override {
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetFeatureAttribute(PDEVOBJ, DWORD, PCSTR feature, PCSTR, PDWORD, PBYTE, DWORD,
                                                PDWORD) override {
    asked.push_back(feature);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetOptionAttribute(PDEVOBJ, DWORD, PCSTR feature, PCSTR option, PCSTR, PDWORD, PBYTE,
                                               DWORD, PDWORD) override {
    asked.push_back(std::string(feature) + "/" + option);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE EnumFeatures(PDEVOBJ, DWORD, PSTR, DWORD, PDWORD) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE EnumOptions(PDEVOBJ, DWORD, PCSTR, PSTR, DWORD, PDWORD) override { return E_NOTIMPL; }

  std::vector<std::string> asked;
  int references = 0;
};

class CoreProxyTest : public pstest::PsPrinterTest {};

TEST_F(CoreProxyTest, KeywordsTravelWithThePpdsPrefixAndComeBackAsTheirOwn) {
  FakeCore host;
  auto* proxy = new CorePsProxy(&host, printer_);  // the printer's PPD is "laser.ppd": prefix "LA"
  ASSERT_NE(proxy, nullptr);
  EXPECT_EQ(host.references, 1);
  const std::string request("KVStaple\0%PagePerSheet\0\0", 24);
  char answer[128] = {};
  DWORD needed = 0;
  ASSERT_EQ(proxy->GetOptions(nullptr, 0, request.data(), static_cast<DWORD>(request.size()), answer, sizeof answer,
                              &needed),
            S_OK);
  EXPECT_EQ(host.asked, (std::vector<std::string>{"LAStaple", "%PagePerSheet"}));
  EXPECT_EQ(std::string(answer, needed), std::string("KVStaple\0On\0%PagePerSheet\0On\0\0", 30));

  host.asked.clear();
  DWORD type = 0;
  EXPECT_EQ(proxy->GetFeatureAttribute(nullptr, 0, "KVPunch", "DisplayName", &type, nullptr, 0, &needed), S_OK);
  EXPECT_EQ(proxy->GetOptionAttribute(nullptr, 0, "KVPunch", "KVTwoHoles", "DisplayName", &type, nullptr, 0, &needed),
            S_OK);
  EXPECT_EQ(host.asked, (std::vector<std::string>{"LAPunch", "LAPunch/LATwoHoles"}));

  // Longer than the proxy's copy: refused, never passed on.
  host.asked.clear();
  std::string long_request(1100, 'K');
  long_request += std::string(2, '\0');
  EXPECT_EQ(proxy->GetOptions(nullptr, 0, long_request.data(), static_cast<DWORD>(long_request.size()), answer,
                              sizeof answer, &needed),
            E_INVALIDARG);
  EXPECT_EQ(proxy->GetFeatureAttribute(nullptr, 0, long_request.c_str(), "DisplayName", &type, nullptr, 0, &needed),
            E_INVALIDARG);
  EXPECT_TRUE(host.asked.empty());

  IUnknown* same = nullptr;
  ASSERT_EQ(proxy->QueryInterface(IID_IPrintCorePS2, reinterpret_cast<void**>(&same)), S_OK);
  same->Release();
  proxy->Release();
  EXPECT_EQ(host.references, 0);
}

}  // namespace
}  // namespace tamsrend

// The proxy between tamsui's "KV" keywords and the printer's PPD prefix
// ("OR" for OR7400QE.PPD): what reaches the host and what comes back.
#include <cstring>
#include <string>
#include <vector>

#include "core/core_ui_proxy.h"
#include "ui_fixture.h"
#include "vplat/com/object.h"
#include "vplat/pshost/plugin_ids.h"

using namespace tamsui_test;

namespace {

// A multi-string from its strings.
std::string Multi(std::initializer_list<const char*> strings) {
  // Multi({"KVFold", "Duplex"}) is 7 + 7 + 1 = 15 bytes: each string with its NUL, then the NUL
  // that ends the list. An empty string in the middle would read as that end.
  std::string out;
  for (const char* s : strings) {
    out += s;
    out += '\0';
  }
  out += '\0';
  return out;
}

// The strings of a multi-string within `size` bytes.
std::vector<std::string> Strings(const char* list, std::size_t size) {
  // Stops at the empty string that ends the list or at `size`, whichever comes first. Each string
  // is read up to its own NUL, so the last one must be terminated within the buffer.
  std::vector<std::string> out;
  for (std::size_t at = 0; at < size && list[at] != '\0';) {
    out.emplace_back(list + at);
    at += out.back().size() + 1;
  }
  return out;
}

// A host helper that records the keywords and lists it is given and
// answers its lists with `answer` (or fails with `fail`).
class RecordingHost final : public vplat::com::Object<IPrintCoreUI2, IID_IPrintCoreUI2> {
 public:
  RecordingHost() = default;
  // Keywords, options and attribute names in the order they arrived, added up over calls until a
  // test clears them.
  std::vector<std::string> seen;
  // Kept apart from `seen`, where a null list and an empty one would look the same.
  bool null_list = false;
  // The byte count the host was told, which may differ from what the list really takes.
  DWORD list_size = 0;
  // One string for each case of the way back: two with the prefix, one with a foreign prefix, one
  // in lower case, the bare prefix and one too short to hold it. 35 bytes in all, so the 256-byte
  // buffers of the tests have room.
  std::string answer = Multi({"ORFold", "ORTray", "XYTray", "kvLower", "OR", "O"});
  HRESULT fail = S_OK;

  // A failing host still writes its list when it fits, so that a test can tell whether the proxy
  // touched the output of a failed call. Without room, or without a buffer, nothing is written.
  // The size needed is not reported, so the tests do not check it.
  HRESULT Answer(PSTR out, DWORD size) {
    if (fail != S_OK) {
      if (out && size >= answer.size()) std::memcpy(out, answer.data(), answer.size());
      return fail;
    }
    if (!out || size < answer.size()) return E_OUTOFMEMORY;
    std::memcpy(out, answer.data(), answer.size());
    return S_OK;
  }
  // Null is recorded as a word of its own, since a std::string cannot be made from a null pointer.
  void Note(PCSTR keyword) { seen.push_back(keyword ? keyword : "(null)"); }
  void NoteList(PCSTR list, DWORD size) {
    null_list = list == nullptr;
    list_size = size;
    if (list)
      for (const std::string& s : Strings(list, size)) seen.push_back(s);
  }

  HRESULT STDMETHODCALLTYPE DrvGetDriverSetting(PVOID, PCSTR f, PVOID, DWORD, PDWORD, PDWORD) override {
    Note(f);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE DrvUpgradeRegistrySetting(HANDLE, PCSTR f, PCSTR o) override {
    Note(f);
    Note(o);
    return S_OK;
  }
  // Takes no keyword, so there is nothing to record.
  HRESULT STDMETHODCALLTYPE DrvUpdateUISetting(PVOID, PVOID, DWORD, DWORD) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE GetOptions(POEMUIOBJ, DWORD, PCSTR requested, DWORD cbIn, PSTR out, DWORD size,
                                       PDWORD) override {
    NoteList(requested, cbIn);
    return Answer(out, size);
  }
  HRESULT STDMETHODCALLTYPE SetOptions(POEMUIOBJ, DWORD, PCSTR list, DWORD cbIn, PDWORD) override {
    NoteList(list, cbIn);
    return S_OK;
  }
  // Like the other enumerating calls it does both halves: it records the keyword going in and
  // hands out `answer` for the way back.
  HRESULT STDMETHODCALLTYPE EnumConstrainedOptions(POEMUIOBJ, DWORD, PCSTR f, PSTR out, DWORD size, PDWORD) override {
    Note(f);
    return Answer(out, size);
  }
  HRESULT STDMETHODCALLTYPE WhyConstrained(POEMUIOBJ, DWORD, PCSTR f, PCSTR o, PSTR out, DWORD size, PDWORD) override {
    Note(f);
    Note(o);
    return Answer(out, size);
  }
  HRESULT STDMETHODCALLTYPE GetGlobalAttribute(POEMUIOBJ, DWORD, PCSTR a, PDWORD, PBYTE, DWORD, PDWORD) override {
    Note(a);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetFeatureAttribute(POEMUIOBJ, DWORD, PCSTR f, PCSTR a, PDWORD, PBYTE, DWORD,
                                                PDWORD) override {
    Note(f);
    Note(a);
    return S_OK;
  }
  // The order feature, option, attribute is what the keyword test compares with.
  HRESULT STDMETHODCALLTYPE GetOptionAttribute(POEMUIOBJ, DWORD, PCSTR f, PCSTR o, PCSTR a, PDWORD, PBYTE, DWORD,
                                               PDWORD) override {
    Note(f);
    Note(o);
    Note(a);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE EnumFeatures(POEMUIOBJ, DWORD, PSTR out, DWORD size, PDWORD) override {
    return Answer(out, size);
  }
  HRESULT STDMETHODCALLTYPE EnumOptions(POEMUIOBJ, DWORD, PCSTR f, PSTR out, DWORD size, PDWORD) override {
    Note(f);
    return Answer(out, size);
  }
  HRESULT STDMETHODCALLTYPE QuerySimulationSupport(HANDLE, DWORD, PBYTE, DWORD, PDWORD) override { return E_NOTIMPL; }
};

// The fixture owns one reference to the host and gives it up in TearDown. The proxies are locals
// of the test bodies, so they are gone by then.
class ProxyTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    host_ = new RecordingHost;
  }
  void TearDown() override {
    // Released before the base class takes down the rest of the UI test's surroundings.
    host_->Release();
    UiTest::TearDown();
  }
  RecordingHost* host_ = nullptr;
};

// Sends each keyword through two calls, once as a feature alone and once as both feature and
// option, and compares everything the host recorded.
TEST_F(ProxyTest, KeywordsReachTheHostWithThePpdsPrefix) {
  tamsui::CoreUiProxy proxy(OpenPrinter(), host_);
  // Stops the test if no prefix was found for the printer; the expectations below mean something
  // only for a translating proxy.
  ASSERT_TRUE(proxy.Translates());
  struct Case {
    const char* keyword;
    const char* at_host;
  };
  const Case cases[] = {
      {"KVColorMode", "ORColorMode"},
      {"KV", "OR"},        // the bare prefix
      {"K", "K"},          // too short to carry it
      {"", ""},
      {"kvFold", "kvFold"},  // upper case only
      {"PageSize", "PageSize"},
      {"%Orientation", "%Orientation"},
      {"XKVFold", "XKVFold"},  // only at the start
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keyword);
    // Each row must start empty, because the comparison covers the whole list: one entry from
    // EnumOptions, then three from GetOptionAttribute.
    host_->seen.clear();
    char list[256] = {};
    DWORD needed = 0;
    EXPECT_EQ(S_OK, proxy.EnumOptions(nullptr, 0, c.keyword, list, sizeof list, &needed));
    EXPECT_EQ(S_OK, proxy.GetOptionAttribute(nullptr, 0, c.keyword, c.keyword, "KVDisplayName", nullptr, nullptr, 0,
                                             &needed));
    // Attribute names are not keywords of the PPD.
    EXPECT_EQ((std::vector<std::string>{c.at_host, c.at_host, c.at_host, "KVDisplayName"}), host_->seen);
  }
}

TEST_F(ProxyTest, ListsAreRewrittenStringByStringBothWays) {
  tamsui::CoreUiProxy proxy(OpenPrinter(), host_);
  // 7 + 9 + 7 + 1 = 24 bytes. "KV" and "OR" are equally long, so the rewritten list has the same
  // size, which the check of list_size relies on.
  const std::string request = Multi({"KVFold", "KVStaple", "Duplex"});
  char answer[256] = {};
  DWORD needed = 0;
  ASSERT_EQ(S_OK, proxy.GetOptions(nullptr, 0, request.data(), static_cast<DWORD>(request.size()), answer,
                                   sizeof answer, &needed));
  EXPECT_EQ((std::vector<std::string>{"ORFold", "ORStaple", "Duplex"}), host_->seen);
  EXPECT_EQ(request.size(), host_->list_size);
  // Whatever begins with the prefix comes back with "KV", asked for or not.
  EXPECT_EQ((std::vector<std::string>{"KVFold", "KVTray", "XYTray", "kvLower", "KV", "O"}),
            Strings(answer, sizeof answer));
  // The caller's request is not changed.
  EXPECT_EQ(Multi({"KVFold", "KVStaple", "Duplex"}), request);
}

TEST_F(ProxyTest, NoRequestedListStillAsksForEveryFeature) {
  tamsui::CoreUiProxy proxy(OpenPrinter(), host_);
  char answer[256] = {};
  DWORD needed = 0;
  // The null must arrive as a null and not as an empty list, while the answer is still translated
  // on its way back.
  ASSERT_EQ(S_OK, proxy.GetOptions(nullptr, 0, nullptr, 0, answer, sizeof answer, &needed));
  EXPECT_TRUE(host_->null_list);
  EXPECT_EQ("KVFold", Strings(answer, sizeof answer).front());
}

TEST_F(ProxyTest, TheHostIsToldTheSizeOfTheRewrittenListNotOfTheCallersBuffer) {
  tamsui::CoreUiProxy proxy(OpenPrinter(), host_);
  // A short list in a caller's buffer larger than the proxy's own: the
  // host must not be told it may read past what the proxy handed it.
  std::vector<char> caller(2 * tamsui::CoreUiProxy::kRewriteBufferSize, '\0');
  const std::string request = Multi({"KVFold", "Duplex"});
  // Only the first 15 bytes are the list. The rest of the buffer stays zero, so the list ends long
  // before the size passed below.
  std::memcpy(caller.data(), request.data(), request.size());
  char answer[256] = {};
  DWORD needed = 0;
  ASSERT_EQ(S_OK, proxy.GetOptions(nullptr, 0, caller.data(), static_cast<DWORD>(caller.size()), answer,
                                   sizeof answer, &needed));
  // 15, the size of the rewritten list, although the caller passed twice the proxy's buffer size.
  EXPECT_EQ(request.size(), host_->list_size);
  EXPECT_EQ((std::vector<std::string>{"ORFold", "Duplex"}), host_->seen);
  // SetOptions records into the same list, so the entries of GetOptions have to go first.
  host_->seen.clear();
  // The same rule on the setting path, which has its own call to the host.
  ASSERT_EQ(S_OK, proxy.SetOptions(nullptr, SETOPTIONS_FLAG_KEEP_CONFLICT, caller.data(),
                                   static_cast<DWORD>(caller.size()), &needed));
  EXPECT_EQ(request.size(), host_->list_size);
  EXPECT_EQ((std::vector<std::string>{"ORFold", "Duplex"}), host_->seen);
}

TEST_F(ProxyTest, AnAnswerTheHostFailedIsLeftAsItWrote) {
  tamsui::CoreUiProxy proxy(OpenPrinter(), host_);
  // The host now fails but still fills the buffer.
  host_->fail = E_INVALIDARG;
  char answer[256] = {};
  DWORD needed = 0;
  // The host's own error comes back unchanged. The proxy's refusals use the same code, so it is
  // the text in the buffer that shows the host was reached.
  EXPECT_EQ(E_INVALIDARG, proxy.EnumFeatures(nullptr, 0, answer, sizeof answer, &needed));
  // Still "ORFold" and not "KVFold": only a successful answer is translated.
  EXPECT_EQ("ORFold", Strings(answer, sizeof answer).front());
}

TEST_F(ProxyTest, WhatDoesNotFitTheRewriteBufferIsRefusedNotCut) {
  tamsui::CoreUiProxy proxy(OpenPrinter(), host_);
  // 120 keywords of 9 bytes: 1081 bytes with the final NUL.
  std::string request;
  // Starting at 100 keeps every suffix at three digits, so all entries are equally long and all
  // differ.
  for (int i = 0; i < 120; ++i) {
    request += "KVFold" + std::to_string(100 + i);
    request += '\0';
  }
  request += '\0';
  // Guards the test itself: should the buffer grow beyond this list, the refusals below would no
  // longer be what is tested.
  ASSERT_GT(request.size(), tamsui::CoreUiProxy::kRewriteBufferSize);
  char answer[256] = {};
  DWORD needed = 0;
  // Dropping the keywords that do not fit would ask the host about fewer features than the caller
  // named, so the whole call fails.
  EXPECT_EQ(E_INVALIDARG, proxy.GetOptions(nullptr, 0, request.data(), static_cast<DWORD>(request.size()), answer,
                                           sizeof answer, &needed));
  EXPECT_EQ(E_INVALIDARG, proxy.SetOptions(nullptr, SETOPTIONS_FLAG_KEEP_CONFLICT, request.data(),
                                           static_cast<DWORD>(request.size()), &needed));
  // A single keyword goes through the same limit as a list: 1102 characters and the NUL.
  const std::string long_keyword = "KV" + std::string(1100, 'x');
  EXPECT_EQ(E_INVALIDARG, proxy.EnumOptions(nullptr, 0, long_keyword.c_str(), answer, sizeof answer, &needed));
  // Covers all three calls above: each was refused before the host heard of it.
  EXPECT_TRUE(host_->seen.empty());
  // One that just fits goes through.
  const std::string fits = "KV" + std::string(tamsui::CoreUiProxy::kRewriteBufferSize - 3, 'x');
  // The keyword is two letters and the buffer's size less three, so with its NUL it fills the
  // buffer exactly; one more character would be too many.
  EXPECT_EQ(S_OK, proxy.EnumOptions(nullptr, 0, fits.c_str(), answer, sizeof answer, &needed));
  ASSERT_EQ(1u, host_->seen.size());
  // Compared in full, so a keyword cut at its end would show as well as a wrong prefix.
  EXPECT_EQ("OR" + fits.substr(2), host_->seen[0]);
}

}  // namespace

// The rendering function base.
#include "functions/rendering_function.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "pscommon/devmode/private_devmode.h"
#include "pscommon/hostdata/host_data.h"
#include "pscommon/log/log.h"
#include "pscommon/printerdata/printer_values.h"
#include "vplat/pshost/plugin_ids.h"

namespace tamsrend {
namespace {

// Gives the rendering functions their common ground: the host's handles, default answers to the
// job's events, and access to the stream and to feature options. Initialize attaches the object to
// a RenderingSystem, and the other helpers rely on what Attach stored. Option reads go from
// GetFeatureOption through ReadFeatureOptions, which asks the host's helper first and the
// printer's record second, and FindFeatureValue then picks the value out of the packed answer.
constexpr const char* kContext = "RenderingFunction";
constexpr std::string_view kSerialize = "__Serialize__";
// A feature keyword and its two terminators fit the request's 63 bytes.
constexpr std::size_t kMaxFeatureRequest = 63;
constexpr std::size_t kFeatureAnswerBytes = 64;

// The text at `at` up to its NUL within `list`; false without the NUL.
bool TextAt(std::span<const char> list, std::size_t at, std::string_view& text) {
  // An offset at or past the end is refused before memchr, so callers may pass the position just
  // after the last text.
  if (at >= list.size()) return false;
  const void* end = std::memchr(list.data() + at, '\0', list.size() - at);
  if (!end) return false;
  text = std::string_view(list.data() + at, static_cast<const char*>(end) - (list.data() + at));
  return true;
}

}  // namespace

// A record is a keyword, a NUL, a value, a NUL and then anything up to a line feed. With InputSlot
// and Tray1 the value starts at 10, the search for the feed at 16, and the next record after it.
// The keyword is compared before the feed is sought, so a lone pair without one is still found.
// The value points into the list and lasts only as long as its contents.
bool FindFeatureValue(std::span<const char> list, std::string_view keyword, std::string_view& value) {
  std::size_t at = 0;
  while (at < list.size() && list[at] != '\0') {
    std::string_view key;
    std::string_view found;
    if (!TextAt(list, at, key) || !TextAt(list, at + key.size() + 1, found)) return false;
    if (key == keyword) {
      value = found;
      return true;
    }
    at += key.size() + 1 + found.size() + 1;
    // The rest of the record runs to its line feed.
    const void* feed = at < list.size() ? std::memchr(list.data() + at, '\n', list.size() - at) : nullptr;
    if (!feed) return false;
    at = static_cast<std::size_t>(static_cast<const char*>(feed) - list.data()) + 1;
  }
  return false;
}

// Only core_ holds a reference of its own; pdev_ is a plain pointer that is not freed here.
RenderingFunction::~RenderingFunction() {
  if (core_) core_->Release();
  core_ = nullptr;
  pdev_ = nullptr;
}

// A second call only logs a warning and attaches again, so it can move the function to another
// system.
HRESULT RenderingFunction::Initialize(RenderingSystem* system) {
  if (!system) return E_INVALIDARG;
  if (initialized_) PS_LOG(Warn, kContext, "Function is already initialized.\n");
  const HRESULT hr = Attach(system);
  if (FAILED(hr)) return hr;
  initialized_ = true;
  return S_OK;
}

HRESULT RenderingFunction::Attach(RenderingSystem* system) {
  if (!system) return E_INVALIDARG;
  system_ = system;
  level_ = system->GetLevel();
  printer_ = nullptr;
  devmode_ = nullptr;
  job_ = nullptr;
  if (FAILED(system->GetPrinterHandle(&printer_)) || FAILED(system->GetDevmode(&devmode_)) ||
      FAILED(system->GetJobInfo(&job_)) || !printer_ || !devmode_ || !job_) {
    PS_LOG(Warn, kContext, "Function initialization failed.\n");
    // With system_ null, WriteStreamText and WriteNamedProperty return false instead of using a
    // half-attached system.
    system_ = nullptr;
    level_ = 0;
    printer_ = nullptr;
    return E_FAIL;
  }
  (void)system->GetPdev(&pdev_);
  IUnknown* answer = nullptr;
  // The helper interface is optional here, so a function that depends on it must test for it after
  // Initialize.
  if (FAILED(system->GetCoreInterface(&answer)) || !answer) return S_OK;
  // Drops the reference of an earlier Attach, which would leak once the pointer is overwritten.
  if (core_) core_->Release();
  core_ = nullptr;
  (void)answer->QueryInterface(IID_IPrintCorePS2, reinterpret_cast<void**>(&core_));
  answer->Release();
  return S_OK;
}

HRESULT RenderingFunction::OnData(const char* name, const void* data, DWORD size) {
  if (!name || !data || size == 0) return E_INVALIDARG;
  // Compares the characters and not the pointers. WriteState stores its data under this same name,
  // so what SaveState wrote that way comes back through LoadState.
  if (name == kSerialize) return LoadState(data, size);
  return S_FALSE;
}

// The defaults succeed without doing anything, so a derived function overrides just the events it
// takes part in.
HRESULT RenderingFunction::LoadState(const void*, DWORD) { return S_OK; }
HRESULT RenderingFunction::OnStartDoc(const WCHAR*, DWORD) { return S_OK; }
HRESULT RenderingFunction::OnEndDoc() { return S_OK; }
HRESULT RenderingFunction::OnBeginStreamFirst() { return S_OK; }
HRESULT RenderingFunction::OnEndStreamLast() { return S_OK; }
HRESULT RenderingFunction::OnBeginStream() { return S_OK; }
HRESULT RenderingFunction::OnEndStream() { return S_OK; }
HRESULT RenderingFunction::OnJobHeader() { return S_OK; }
HRESULT RenderingFunction::OnPreEndStream() { return S_OK; }
HRESULT RenderingFunction::OnInject(DWORD) { return S_OK; }
HRESULT RenderingFunction::Reserved() { return E_NOTIMPL; }

std::span<std::uint8_t> RenderingFunction::GetPrivateDevmode() const {
  PDEVOBJ pdev = nullptr;
  if (system_ && SUCCEEDED(system_->GetPdev(&pdev)) && pdev && pdev->pOEMDM) {
    const auto* part = static_cast<std::uint8_t*>(pdev->pOEMDM);
    // The host hands the part it made for this plug-in: whole and current.
    return {const_cast<std::uint8_t*>(part), pscommon::kPrivateDevmodeSize};
  }
  if (!devmode_) return {};
  // The private part lies somewhere after the public one, so the search covers both: a dmSize of
  // 220 and a dmDriverExtra of 1000 give 1220 bytes. Without a devmode the caller gets an empty
  // span.
  const std::size_t size = std::size_t{devmode_->dmSize} + devmode_->dmDriverExtra;
  return pscommon::FindPrivateDevmode({reinterpret_cast<std::uint8_t*>(devmode_), size});
}

bool RenderingFunction::WriteStreamText(const char* text, std::size_t length) {
  if (!system_ || !text) return false;
  // A length of 0 stands for text that ends with a NUL; binary data needs its real length, or it
  // would stop at its first zero byte.
  if (length == 0) length = std::strlen(text);
  return SUCCEEDED(system_->WriteText(text, static_cast<DWORD>(length)));
}

bool RenderingFunction::WriteNamedProperty(const char* name, const void* data, DWORD size) {
  return system_ && SUCCEEDED(system_->WriteProperty(GetName(), name, 1, size, data));
}

bool RenderingFunction::WriteState(const void* data, DWORD size) {
  return WriteNamedProperty(kSerialize.data(), data, size);
}

bool RenderingFunction::ReadFeatureOptions(const char* requested, DWORD requested_size, char* out, DWORD out_size) {
  if (!requested || !out || out_size == 0) return false;
  DWORD needed = 0;
  if (pdev_ && core_ &&
      SUCCEEDED(core_->GetOptions(pdev_, 0, requested, requested_size, out, out_size, &needed)))
    return true;
  // The host's own record of the installable options.
  if (!printer_) return false;
  std::vector<char> found(out_size, '\0');
  std::size_t written = 0;
  const std::span<const char> asked(requested, requested_size);
  for (std::size_t at = 0; at < asked.size() && asked[at] != '\0';) {
    std::string_view keyword;
    if (!TextAt(asked, at, keyword)) break;
    // Moves on before the lookup, so a keyword without a value is skipped and the loop still
    // advances.
    at += keyword.size() + 1;
    // The keyword ends with its NUL inside the request.
    if (!pscommon::GetFeatureKeywordValue(printer_, keyword.data(), found.data(), found.size())) continue;
    const std::string_view value(found.data());
    const std::size_t pair = keyword.size() + value.size() + 2;
    // InputSlot and Tray1 take 9 + 5 + 2 = 16 bytes, plus one for the NUL that closes the list.
    // The first pair that does not fit ends the list, and the pairs before it stay valid.
    if (written + pair + 1 > out_size) break;
    std::memcpy(out + written, keyword.data(), keyword.size());
    out[written + keyword.size()] = '\0';
    std::memcpy(out + written + keyword.size() + 1, value.data(), value.size());
    out[written + pair - 1] = '\0';
    written += pair;
    // Closes the list after each pair; the next pair, if there is one, overwrites this NUL.
    out[written] = '\0';
  }
  return written > 0;
}

bool RenderingFunction::GetFeatureOption(const char* feature, char* out, std::size_t out_size) {
  if (!feature || !out) return false;
  const std::size_t length = std::strlen(feature);
  // Leaves room for a feature name of at most 61 characters. The zeroed request supplies the two
  // terminators that the passed size of length + 2 counts.
  if (length + 2 > kMaxFeatureRequest) {
    PS_LOG(Error, kContext, "pszFeature length too long.");
    return false;
  }
  char request[kMaxFeatureRequest + 1] = {};
  std::memcpy(request, feature, length);
  features_.fill('\0');
  if (!ReadFeatureOptions(request, static_cast<DWORD>(length + 2), features_.data(),
                          static_cast<DWORD>(features_.size())))
    return false;
  std::string_view value;
  // A value that does not fit is refused and not cut short, and the caller's buffer is then
  // unchanged. The copy is needed because the next read overwrites features_.
  if (!FindFeatureValue(features_, feature, value) || value.size() + 1 > out_size) return false;
  std::memcpy(out, value.data(), value.size());
  out[value.size()] = '\0';
  return true;
}

// Any value other than the exact text False counts as true, an empty one included.
bool RenderingFunction::GetFeatureBool(const char* feature, BYTE* out) {
  char option[kFeatureAnswerBytes] = {};
  if (!out || !GetFeatureOption(feature, option, sizeof option)) return false;
  *out = std::string_view(option) == "False" ? 0 : 1;
  return true;
}

bool RenderingFunction::GetFeatureInt(const char* feature, DWORD* out) {
  char option[kFeatureAnswerBytes] = {};
  if (!out || !GetFeatureOption(feature, option, sizeof option)) return false;
  // Booklet is the one answer for a page count that is not a number, so it is translated here.
  // Other text goes through atoi, which gives 0 for words and still returns true; CountPage
  // therefore checks for more than 0.
  if (std::string_view(feature) == "%PagePerSheet" && std::string_view(option) == "Booklet")
    *out = pscommon::IsRawOnlyPrinter(printer_) ? 1 : 2;
  else
    *out = static_cast<DWORD>(std::atoi(option));
  return true;
}

}  // namespace tamsrend

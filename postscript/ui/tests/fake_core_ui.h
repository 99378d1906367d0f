// A host helper of the tests' own over a few features, already in tamsui's
// "KV" spelling, that keeps their options: the feature model is made over it
// where a test needs features the sample PPD does not have.
#pragma once

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "vplat/com/object.h"
#include "vplat/pshost/oem_ui.h"
#include "vplat/pshost/plugin_ids.h"

namespace tamsui_test {

// Answers the print-core helper interface out of memory, so a test can change a value and see what
// the model reads, or look at what the model wrote. Text answers are packed by Multi or Wide and
// handed to Answer, which keeps the size rules for the calls. Options are read and written in the
// public features map, while the list of feature names comes from order. A feature a test adds
// must therefore be in both to be enumerated as well as found.
struct Feature {
  std::vector<std::string> options;
  std::string current;
  bool installable = false;
};

// The size goes to needed before the buffer is checked, so a first call with a null buffer fails
// with E_OUTOFMEMORY but learns how much to allocate. Nothing is copied in part: with 7 bytes to
// give, a 6-byte buffer stays untouched.
inline HRESULT Answer(const std::string& bytes, PBYTE out, DWORD size, PDWORD needed) {
  if (needed) *needed = static_cast<DWORD>(bytes.size());
  if (!out || size < bytes.size()) return E_OUTOFMEMORY;
  std::memcpy(out, bytes.data(), bytes.size());
  return S_OK;
}

// Each string keeps its own terminator and one more NUL ends the list: {"A4", "A3"} becomes 3 + 3
// + 1 = 7 bytes. An empty string inside the list would read as its end.
inline std::string Multi(const std::vector<std::string>& strings) {
  std::string out;
  for (const std::string& s : strings) out += s + '\0';
  return out + '\0';
}

// Builds little-endian UTF-16 by giving each character a zero high byte, which holds for ASCII
// text only. The terminator takes two bytes, so the 12 characters of "Test Printer" make 26 bytes.
inline std::string Wide(const std::string& text) {
  std::string out;
  for (char c : text) out += {c, '\0'};
  return out + std::string(2, '\0');
}

// A host helper over a few features, already in tamsui's "KV" spelling.
class FakeHost final : public vplat::com::Object<IPrintCoreUI2, IID_IPrintCoreUI2> {
 public:
  FakeHost() {
    // The map sorts its keys, so the order of enumeration has to be kept apart from it.
    order = {"PageSize", "%Orientation", "KVStaple", "KVPunch", "KVHalftone", "Collate", "%MetafileSpooling",
             "KVOutputOptions"};
    // Each entry is the options, the current option and, if given, installable. The first option
    // also serves as the default, whatever the current one is: Collate starts at "False" but has
    // "True" as its default.
    features["PageSize"] = {{"A4", "A3"}, "A4"};
    features["%Orientation"] = {{"Portrait", "Landscape"}, "Portrait"};
    features["KVStaple"] = {{"None", "UpperLeftSinglePort", "TopDoublePort", "LeftDoublePort", "UpperLeftSingleLand",
                             "LeftDoubleLand", "TopDoubleLand"},
                            "None"};
    features["KVPunch"] = {{"None", "TopPort", "LeftPort", "TopLand", "LeftLand"}, "None"};
    features["KVHalftone"] = {{"Auto", "Fine"}, "Auto"};
    features["Collate"] = {{"True", "False"}, "False"};
    features["%MetafileSpooling"] = {{"True", "False"}, "True"};
    features["KVOutputOptions"] = {{"None", "Finisher"}, "Finisher", true};
  }
  std::vector<std::string> order;
  std::map<std::string, Feature> features;
  BOOL color = TRUE;
  // A host whose nickname answer runs on past the size it announced, to
  // the end of the buffer it is given, without a terminator.
  bool runaway_nickname = false;

  HRESULT STDMETHODCALLTYPE DrvGetDriverSetting(PVOID, PCSTR, PVOID, DWORD, PDWORD, PDWORD) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE DrvUpgradeRegistrySetting(HANDLE, PCSTR, PCSTR) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE DrvUpdateUISetting(PVOID, PVOID, DWORD, DWORD) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetOptions(POEMUIOBJ, DWORD, PCSTR requested, DWORD, PSTR out, DWORD size,
                                       PDWORD needed) override {
    // A null request finds nothing and ends as E_INVALIDARG. From a longer list only the first
    // keyword is looked up, since the comparison stops at its NUL.
    auto it = requested ? features.find(requested) : features.end();
    if (it == features.end()) return E_INVALIDARG;
    // Keyword and option come back as a pair, as in "PageSize", "A4" with the closing NUL: 9 + 3 +
    // 1 = 13 bytes.
    return Answer(Multi({it->first, it->second.current}), reinterpret_cast<PBYTE>(out), size, needed);
  }
  HRESULT STDMETHODCALLTYPE SetOptions(POEMUIOBJ, DWORD, PCSTR list, DWORD, PDWORD result) override {
    const std::string feature(list);
    // The option starts just behind the keyword's NUL: for "KVHalftone" that is 10 + 1 = 11
    // characters in. Only this first pair is read.
    const std::string option(list + feature.size() + 1);
    auto it = features.find(feature);
    if (it == features.end()) return E_INVALIDARG;
    // The option is stored without a check against the feature's options, so a test sees exactly
    // what the model wrote.
    it->second.current = option;
    *result = SETOPTIONS_RESULT_NO_CONFLICT;
    return S_OK;
  }
  // The host's own constraints: none.
  HRESULT STDMETHODCALLTYPE EnumConstrainedOptions(POEMUIOBJ, DWORD, PCSTR, PSTR out, DWORD size,
                                                   PDWORD needed) override {
    // A lone NUL is an empty list, so the call succeeds and names no option.
    return Answer(std::string(1, '\0'), reinterpret_cast<PBYTE>(out), size, needed);
  }
  HRESULT STDMETHODCALLTYPE WhyConstrained(POEMUIOBJ, DWORD, PCSTR, PCSTR, PSTR out, DWORD size,
                                           PDWORD needed) override {
    return Answer(std::string(1, '\0'), reinterpret_cast<PBYTE>(out), size, needed);
  }
  HRESULT STDMETHODCALLTYPE GetGlobalAttribute(POEMUIOBJ, DWORD, PCSTR name, PDWORD type, PBYTE data, DWORD size,
                                               PDWORD needed) override {
    if (std::string(name) == "ColorDevice") {
      *type = kADT_BOOL;
      // The BOOL goes out as its raw bytes, without a terminator.
      return Answer(std::string(reinterpret_cast<const char*>(&color), sizeof color), data, size, needed);
    }
    *type = kADT_UNICODE;
    // Only a call with a buffer runs away; the size query before it still gets the true 26 bytes.
    if (runaway_nickname && data) {
      *needed = static_cast<DWORD>(Wide("Test Printer").size());
      // Writes whole characters only: with an odd size the last byte is left alone.
      for (DWORD i = 0; i + 1 < size; i += 2) {
        data[i] = 'N';
        data[i + 1] = 0;
      }
      return S_OK;
    }
    return Answer(Wide("Test Printer"), data, size, needed);
  }
  HRESULT STDMETHODCALLTYPE GetFeatureAttribute(POEMUIOBJ, DWORD, PCSTR feature, PCSTR name, PDWORD type, PBYTE data,
                                                DWORD size, PDWORD needed) override {
    auto it = features.find(feature);
    if (it == features.end()) return E_INVALIDARG;
    const std::string attribute(name);
    *type = attribute == "DisplayName" ? kADT_UNICODE : kADT_ASCII;
    if (attribute == "DisplayName") return Answer(Wide(feature), data, size, needed);
    if (attribute == "OpenGroupType")
      return Answer(std::string(it->second.installable ? "InstallableOptions" : "") + '\0', data, size, needed);
    if (attribute == "DefaultOption") return Answer(it->second.options.front() + '\0', data, size, needed);
    return E_INVALIDARG;
  }
  HRESULT STDMETHODCALLTYPE GetOptionAttribute(POEMUIOBJ, DWORD, PCSTR, PCSTR option, PCSTR, PDWORD type, PBYTE data,
                                               DWORD size, PDWORD needed) override {
    *type = kADT_UNICODE;
    // An option's display name is its own keyword, so the messages the tests compare show names
    // such as "DuplexNoTumble".
    return Answer(Wide(option), data, size, needed);
  }
  HRESULT STDMETHODCALLTYPE EnumFeatures(POEMUIOBJ, DWORD, PSTR out, DWORD size, PDWORD needed) override {
    return Answer(Multi(order), reinterpret_cast<PBYTE>(out), size, needed);
  }
  HRESULT STDMETHODCALLTYPE EnumOptions(POEMUIOBJ, DWORD, PCSTR feature, PSTR out, DWORD size, PDWORD needed) override {
    auto it = features.find(feature);
    if (it == features.end()) return E_INVALIDARG;
    return Answer(Multi(it->second.options), reinterpret_cast<PBYTE>(out), size, needed);
  }
  HRESULT STDMETHODCALLTYPE QuerySimulationSupport(HANDLE, DWORD, PBYTE, DWORD, PDWORD) override { return E_NOTIMPL; }
};

}  // namespace tamsui_test

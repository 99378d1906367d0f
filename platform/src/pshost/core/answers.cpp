// The helper interfaces' answers over a Settings.
#include "pshost/core/answers.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace vplat::pshost {
namespace {

// Bounds the scan of a caller's list whatever size the caller claims; a list that ends beyond it
// is refused.
constexpr std::size_t kMaxInputList = 64 * 1024;

HRESULT answer_bytes(const void* bytes, std::size_t n, DWORD data_type, PDWORD type, PBYTE out, DWORD size,
                     PDWORD needed) {
  // Type and size are set before the buffer is looked at, so a first call with a null buffer
  // learns both and a second one can fetch the bytes.
  if (type) *type = data_type;
  if (needed) *needed = static_cast<DWORD>(n);
  if (!out || size < n) return E_OUTOFMEMORY;
  if (n) std::memcpy(out, bytes, n);
  return S_OK;
}

HRESULT answer_ascii(std::string_view text, PDWORD type, PBYTE out, DWORD size, PDWORD needed) {
  // A view need not end in a NUL, so the copy supplies the one that is sent along: "Letter" takes
  // 7 bytes.
  const std::string z(text);
  return answer_bytes(z.c_str(), z.size() + 1, kADT_ASCII, type, out, size, needed);
}

HRESULT answer_unicode(std::u16string_view text, PDWORD type, PBYTE out, DWORD size, PDWORD needed) {
  const std::u16string z(text);
  // Sizes are in bytes, not characters: "A4" needs (2 + 1) * 2 = 6.
  return answer_bytes(z.c_str(), (z.size() + 1) * sizeof(char16_t), kADT_UNICODE, type, out, size, needed);
}

HRESULT answer_names(std::initializer_list<std::string_view> names, PDWORD type, PBYTE out, DWORD size,
                     PDWORD needed) {
  std::vector<std::string> list(names.begin(), names.end());
  // answer_multi_string knows nothing of attribute types, so the type is set here, also when the
  // buffer turns out too small.
  if (type) *type = kADT_ASCII;
  return answer_multi_string(list, reinterpret_cast<PSTR>(out), size, needed);
}

// A keyword argument: at most 255 characters before its NUL.
std::optional<std::string> keyword(PCSTR s) {
  if (!s) return std::nullopt;
  // Looks at no more than 256 bytes; a result of 256 means no NUL was among them, and the name is
  // refused rather than cut.
  const std::size_t n = strnlen(s, 256);
  if (n == 256) return std::nullopt;
  return std::string(s, n);
}

}  // namespace

std::optional<std::vector<std::string>> read_multi_string(PCSTR list, DWORD size) {
  std::vector<std::string> out;
  // A null list is an empty one, not an error; a list that is given with size 0 fails below.
  if (!list) return out;
  std::size_t pos = 0;
  const std::size_t limit = std::min<std::size_t>(size, kMaxInputList);
  while (pos < limit) {
    // For "A", NUL, "B", NUL, NUL with size 5, the strings start at 0 and 2, and the empty one at
    // 4 ends the list. With size 4 the position reaches the limit first and the list is refused.
    const std::size_t n = strnlen(list + pos, limit - pos);
    if (pos + n >= limit) return std::nullopt;  // no terminator within the size
    // An empty string is the end of the list, so bytes after it are ignored.
    if (n == 0) return out;
    out.emplace_back(list + pos, n);
    pos += n + 1;
  }
  return std::nullopt;
}

HRESULT answer_multi_string(const std::vector<std::string>& strings, PSTR out, DWORD size, PDWORD needed) {
  // Starts at 1 for the NUL that closes the list: {"A4", "On"} needs 1 + 3 + 3 = 7 bytes.
  std::size_t n = 1;
  for (const std::string& s : strings) n += s.size() + 1;
  if (needed) *needed = static_cast<DWORD>(n);
  if (!out || size < n) return E_OUTOFMEMORY;
  for (const std::string& s : strings) {
    std::memcpy(out, s.c_str(), s.size() + 1);
    out += s.size() + 1;
  }
  *out = 0;
  return S_OK;
}

HRESULT get_options(const Settings& s, PCSTR requested, DWORD requested_size, PSTR out, DWORD size, PDWORD needed) {
  std::vector<std::string> names;
  // Null asks for every feature, while a list that is empty asks for none and is answered with the
  // lone closing NUL.
  if (requested) {
    auto list = read_multi_string(requested, requested_size);
    if (!list) return E_INVALIDARG;
    names = std::move(*list);
  } else {
    for (const HostFeature& f : s.features().features()) names.push_back(f.keyword);
  }
  std::vector<std::string> pairs;
  // Pairs follow the order of the request, and a feature named twice is answered twice.
  for (const std::string& name : names) {
    const HostFeature* f = s.features().find(name);
    if (!f) continue;
    pairs.push_back(f->keyword);
    pairs.push_back(s.option(*f));
  }
  return answer_multi_string(pairs, out, size, needed);
}

HRESULT set_options(Settings& s, DWORD flags, PCSTR list, DWORD list_size, PDWORD result, bool installable) {
  // The caller must say what to do with a conflict. If both flags are given, resolving wins, as it
  // is tested first below.
  if (!list || !result || (flags & (SETOPTIONS_FLAG_RESOLVE_CONFLICT | SETOPTIONS_FLAG_KEEP_CONFLICT)) == 0)
    return E_INVALIDARG;
  auto strings = read_multi_string(list, list_size);
  // An odd count would leave a feature without its option.
  if (!strings || strings->empty() || strings->size() % 2 != 0) return E_INVALIDARG;
  // All or nothing: the pairs are checked on a copy first.
  Settings next = s;
  for (std::size_t i = 0; i < strings->size(); i += 2) {
    const HostFeature* f = s.features().find((*strings)[i]);
    // Returning here drops the copy, so pairs already set on it are lost too and *result stays
    // unwritten.
    if (!f || (f->installable && !installable) || !next.set_option(*f, (*strings)[i + 1])) return E_INVALIDARG;
  }
  *result = SETOPTIONS_RESULT_NO_CONFLICT;
  // Asked once, after all pairs are in, so the outcome is judged on the finished settings and not
  // on a state between two pairs.
  if (next.has_conflict()) {
    if (flags & SETOPTIONS_FLAG_RESOLVE_CONFLICT) {
      next.resolve_conflicts();
      *result = SETOPTIONS_RESULT_CONFLICT_RESOLVED;
    } else {
      *result = SETOPTIONS_RESULT_CONFLICT_REMAINED;
    }
  }
  // The only write to the caller's settings. With the keep flag alone they are stored with their
  // conflict still in them.
  s = std::move(next);
  return S_OK;
}

HRESULT enum_features(const Settings& s, PSTR out, DWORD size, PDWORD needed) {
  std::vector<std::string> names;
  // The same order in which get_options answers when no list is requested.
  for (const HostFeature& f : s.features().features()) names.push_back(f.keyword);
  return answer_multi_string(names, out, size, needed);
}

HRESULT enum_options(const Settings& s, PCSTR feature, PSTR out, DWORD size, PDWORD needed) {
  const auto name = keyword(feature);
  // A null or overlong name takes the same way out as an unknown feature: no lookup result, then
  // E_INVALIDARG.
  const HostFeature* f = name ? s.features().find(*name) : nullptr;
  if (!f) return E_INVALIDARG;
  std::vector<std::string> names;
  for (const HostOption& o : f->options) names.push_back(o.keyword);
  return answer_multi_string(names, out, size, needed);
}

HRESULT enum_constrained_options(const Settings& s, PCSTR feature, PSTR out, DWORD size, PDWORD needed) {
  const auto name = keyword(feature);
  const HostFeature* f = name ? s.features().find(*name) : nullptr;
  if (!f) return E_INVALIDARG;
  // No constrained option is still a success, answered as an empty list.
  return answer_multi_string(s.constrained_options(*f), out, size, needed);
}

HRESULT why_constrained(const Settings& s, PCSTR feature, PCSTR option, PSTR out, DWORD size, PDWORD needed) {
  const auto name = keyword(feature);
  const auto opt = keyword(option);
  const HostFeature* f = name ? s.features().find(*name) : nullptr;
  // The order matters: the feature and the option name must both be there before option_index can
  // be asked.
  if (!f || !opt || f->option_index(*opt) < 0) return E_INVALIDARG;
  std::vector<std::string> list;
  // Each reason is flattened to two strings, so the reader takes them in twos; two reasons make
  // four strings.
  for (const Choice& c : s.reasons(*f, *opt)) {
    list.push_back(c.first);
    list.push_back(c.second);
  }
  return answer_multi_string(list, out, size, needed);
}

HRESULT global_attribute(const Settings& s, PCSTR attribute, PDWORD type, PBYTE data, DWORD size, PDWORD needed) {
  // Must come before keyword, which turns null into nullopt and would end in E_INVALIDARG.
  if (!attribute) return answer_names({"ColorDevice", "NickName"}, type, data, size, needed);
  const auto name = keyword(attribute);
  // An unusable name is nullopt, which equals none of the strings, and so falls through to
  // E_INVALIDARG.
  if (name == "ColorDevice") {
    const BOOL color = s.features().color_device() ? TRUE : FALSE;
    return answer_bytes(&color, sizeof color, kADT_BOOL, type, data, size, needed);
  }
  if (name == "NickName") return answer_unicode(s.features().nickname(), type, data, size, needed);
  return E_INVALIDARG;
}

HRESULT feature_attribute(const Settings& s, PCSTR feature, PCSTR attribute, PDWORD type, PBYTE data, DWORD size,
                          PDWORD needed) {
  const auto fname = keyword(feature);
  const HostFeature* f = fname ? s.features().find(*fname) : nullptr;
  // Checked before the attribute, so even asking for the list of names fails on an unknown
  // feature.
  if (!f) return E_INVALIDARG;
  if (!attribute) return answer_names({"DisplayName", "OpenGroupType", "DefaultOption"}, type, data, size, needed);
  const auto name = keyword(attribute);
  if (name == "DisplayName") return answer_unicode(f->display, type, data, size, needed);
  // A feature without a PPD entry has no group and answers an empty string, one byte long.
  if (name == "OpenGroupType") return answer_ascii(f->ppd ? f->ppd->group : std::string(), type, data, size, needed);
  if (name == "DefaultOption") return answer_ascii(f->default_option, type, data, size, needed);
  return E_INVALIDARG;
}

HRESULT option_attribute(const Settings& s, PCSTR feature, PCSTR option, PCSTR attribute, PDWORD type, PBYTE data,
                         DWORD size, PDWORD needed) {
  const auto fname = keyword(feature);
  const auto oname = keyword(option);
  const HostFeature* f = fname ? s.features().find(*fname) : nullptr;
  // -1 covers an unknown feature, an unusable option name and an unknown option alike, so the one
  // test below guards the indexing.
  const int index = f && oname ? f->option_index(*oname) : -1;
  if (index < 0) return E_INVALIDARG;
  const HostOption& o = f->options[static_cast<std::size_t>(index)];
  // Decides both whether ParamCustomPageSize is listed and whether it is answered.
  const bool custom = f->keyword == "PageSize" && o.keyword == kCustomPageSizeOption;
  if (!attribute) {
    if (custom) return answer_names({"DisplayName", "Invocation", "ParamCustomPageSize"}, type, data, size, needed);
    return answer_names({"DisplayName", "Invocation"}, type, data, size, needed);
  }
  const auto name = keyword(attribute);
  if (name == "DisplayName") return answer_unicode(o.display, type, data, size, needed);
  // The code goes out as raw bytes with no NUL added, so the size needed is its exact length.
  if (name == "Invocation" && f->is_ppd())
    return answer_bytes(o.invocation.data(), o.invocation.size(), kADT_BINARY, type, data, size, needed);
  if (name == "ParamCustomPageSize" && custom) {
    CUSTOMSIZEPARAM params[CUSTOMPARAM_MAX]{};
    const auto& p = s.features().ppd().custom.params;
    for (int i = 0; i < CUSTOMPARAM_MAX; ++i) {
      const auto& q = p[static_cast<std::size_t>(i)];
      // Lengths go in micrometres; the feed direction is a plain number.
      const double scale = i == CUSTOMPARAM_ORIENTATION ? 1.0 : 25400.0 / 72.0;
      // A point is 1/72 inch and an inch 25400 micrometres, so 612 points become 215900. lround
      // picks the nearest whole number where a plain cast would cut the fraction off.
      params[i] = CUSTOMSIZEPARAM{q.order, static_cast<LONG>(std::lround(q.min * scale)),
                                  static_cast<LONG>(std::lround(q.max * scale))};
    }
    return answer_bytes(params, sizeof params, kADT_CUSTOMSIZEPARAMS, type, data, size, needed);
  }
  return E_INVALIDARG;
}

}  // namespace vplat::pshost

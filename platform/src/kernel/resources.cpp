// Resources of loaded modules: finding them by type, name and language, their
// data, and strings.
#include "kernel/resources_internal.h"

#include <algorithm>
#include <cstring>

#include "vplat/fault.h"
#include "vplat/kernel.h"
#include "vplat/machine.h"

namespace vplat::loader {
namespace {

// The top byte of each resource handle, by which entry_of tells one from other values.
constexpr std::uintptr_t kResourceTag = std::uintptr_t{0x52} << 56;
constexpr WORD kEnglishUs = 0x0409;

// Answers the half-open range of entries that share a type and name and differ only by language;
// both ends are equal when there are none. The directory must be sorted by key_less, as
// parse_image ensures.
std::pair<std::size_t, std::size_t> range_of(const Module& m, const rsrc::ResourceKey& type,
                                             const rsrc::ResourceKey& name) {
  const auto& e = m.resources;
  // Compares an entry with a pair of type and name. Language is left out, so lower_bound stops at
  // the first language of the resource.
  auto less = [](const rsrc::ResourceEntry& a, const std::pair<const rsrc::ResourceKey*, const rsrc::ResourceKey*>& k) {
    if (rsrc::key_less(a.type, *k.first)) return true;
    if (rsrc::key_less(*k.first, a.type)) return false;
    return rsrc::key_less(a.name, *k.second);
  };
  const auto key = std::make_pair(&type, &name);
  auto lo = std::lower_bound(e.begin(), e.end(), key, less);
  auto hi = lo;
  while (hi != e.end() && hi->type == type && hi->name == name) ++hi;
  return {static_cast<std::size_t>(lo - e.begin()), static_cast<std::size_t>(hi - e.begin())};
}

// Serves only to choose the error after a failed lookup, so a plain scan will do.
bool type_present(const Module& m, const rsrc::ResourceKey& type) {
  return std::any_of(m.resources.begin(), m.resources.end(), [&](const auto& e) { return e.type == type; });
}

}  // namespace

std::optional<rsrc::ResourceKey> key_of(LPCWSTR name) {
  rsrc::ResourceKey k;
  // This test must come first: such a value is a number in a pointer's place, and reading it as
  // text would touch invalid memory.
  if (IS_INTRESOURCE(name)) {
    k.id = static_cast<std::uint16_t>(reinterpret_cast<std::uintptr_t>(name));
    if (k.id == 0) return std::nullopt;
    return k;
  }
  const std::u16string_view text = wview(name);
  if (text.empty()) return std::nullopt;
  if (text.front() == u'#') {
    // "#123" names resource 123.
    unsigned long v = 0;
    // One to five digits keep the value at 99999 or less, so the sum below cannot overflow.
    // "#70000" passes here and is refused by the range check; "#00010" gives 10.
    if (text.size() < 2 || text.size() > 6) return std::nullopt;
    for (char16_t c : text.substr(1)) {
      if (c < u'0' || c > u'9') return std::nullopt;
      v = v * 10 + static_cast<unsigned long>(c - u'0');
    }
    if (v == 0 || v > 0xFFFF) return std::nullopt;
    k.id = static_cast<std::uint16_t>(v);
    return k;
  }
  // Stored names hold no lower-case a to z, so the text asked for is folded before it is compared.
  k.name = fold_case(text);
  return k;
}

std::optional<std::size_t> find_resource(const Module& m, const rsrc::ResourceKey& type,
                                         const rsrc::ResourceKey& name, WORD language) {
  if (!m.has_resources || m.resources.empty()) {
    SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
    return std::nullopt;
  }
  const auto [lo, hi] = range_of(m, type, name);
  if (lo == hi) {
    SetLastError(type_present(m, type) ? ERROR_RESOURCE_NAME_NOT_FOUND : ERROR_RESOURCE_TYPE_NOT_FOUND);
    return std::nullopt;
  }
  // The bounds are captured as copies under their own names because a lambda could not capture
  // structured bindings directly before C++20.
  auto with = [&, lo = lo, hi = hi](WORD lang) -> std::optional<std::size_t> {
    for (std::size_t i = lo; i < hi; ++i)
      if (m.resources[i].language == lang) return i;
    return std::nullopt;
  };
  // A language asked for by number must match exactly; the fallbacks below apply only to 0.
  if (language != 0) {
    if (auto i = with(language)) return i;
    SetLastError(ERROR_RESOURCE_LANG_NOT_FOUND);
    return std::nullopt;
  }
  // Neutral first, then the user's language (exact, then its primary
  // language), then English, then whatever the module has.
  if (auto i = with(0)) return i;
  {
    const WORD ui = GetUserDefaultUILanguage();
    if (auto i = with(ui)) return i;
    // The low ten bits are the primary language, so a user language of 0x0C09 accepts an entry in
    // 0x0409: both give 9.
    for (std::size_t i = lo; i < hi; ++i)
      if ((m.resources[i].language & 0x3FF) == (ui & 0x3FF)) return i;
  }
  if (auto i = with(kEnglishUs)) return i;
  // The range is not empty here, and languages rise within it, so this is the entry with the
  // lowest language number.
  return lo;
}

HRSRC resource_handle(const Module& m, std::size_t index) {
  // The tag fills the top byte, the serial the next 24 bits and the index plus one the low 32.
  // Serial 3 with index 0 gives 0x5200000300000001. The serial must fit its 24 bits, or it would
  // spill into the tag.
  return reinterpret_cast<HRSRC>(kResourceTag | (static_cast<std::uintptr_t>(m.serial) << 32) | (index + 1));
}

const rsrc::ResourceEntry* entry_of(HMODULE module, HRSRC resource) {
  const auto v = reinterpret_cast<std::uintptr_t>(resource);
  // Null and values without the tag are turned away before any table is consulted.
  if ((v & (std::uintptr_t{0xFF} << 56)) != kResourceTag) return nullptr;
  const std::uint64_t serial = (v >> 32) & 0xFFFFFF;
  const std::uint64_t index = (v & 0xFFFFFFFFu);
  if (index == 0) return nullptr;
  // The handle names its module; a module given beside it must be that one.
  Module* m = find_by_serial(serial);
  if (!m || (module && find(module) != m)) return nullptr;
  // The stored index counts from 1, so one equal to the size is the last entry.
  if (index > m->resources.size()) return nullptr;
  return &m->resources[index - 1];
}

// The view points into the module's data, so the caller keeps the loader lock while using it.
std::optional<std::u16string_view> load_string(HINSTANCE module, UINT id) {
  Module* m = find(module);
  if (!m) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return std::nullopt;
  }
  // Without this limit the cast below would drop high bits: 0x100000 would turn into block 1 and
  // find an unrelated string.
  if (id > 0xFFFF) {
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return std::nullopt;
  }
  rsrc::ResourceKey type, name;
  type.id = static_cast<std::uint16_t>(rsrc::ResourceType::kString);
  // Strings are stored in blocks of 16, numbered from 1. Id 100 lies in block (100 >> 4) + 1 = 7,
  // at place 100 & 0xF = 4.
  name.id = static_cast<std::uint16_t>((id >> 4) + 1);
  const auto index = find_resource(*m, type, name, 0);
  if (!index) return std::nullopt;
  auto text = rsrc::string_in_block(m->resources[*index].data, id & 0xF);
  if (!text) {
    SetLastError(ERROR_INVALID_DATA);
    return std::nullopt;
  }
  // An unused place in a block cannot be told from an empty string, so the error is set but the
  // empty text is still returned.
  if (text->empty()) SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
  return text;
}

}  // namespace vplat::loader

using namespace vplat::loader;

namespace {

HRSRC find_resource_handle(HMODULE module, LPCWSTR type, LPCWSTR name, WORD language) {
  // The lookups below expect the loader lock to be held, and the module must not go away between
  // them.
  std::lock_guard g(lock());
  Module* m = find(module);
  if (!m) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  const auto t = type ? key_of(type) : std::nullopt;
  const auto n = name ? key_of(name) : std::nullopt;
  if (!t || !n) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  const auto index = find_resource(*m, *t, *n, language);
  return index ? resource_handle(*m, *index) : nullptr;
}

}  // namespace

extern "C" {

HRSRC WINAPI FindResourceExW(HMODULE module, LPCWSTR type, LPCWSTR name, WORD language) {
  VPLAT_FAIL_POINT("FindResourceExW", ERROR_RESOURCE_NAME_NOT_FOUND, nullptr);
  return find_resource_handle(module, type, name, language);
}

// The name comes before the type here, the reverse of FindResourceExW, so the two are swapped on
// the way to the shared helper.
HRSRC WINAPI FindResourceW(HMODULE module, LPCWSTR name, LPCWSTR type) {
  VPLAT_FAIL_POINT("FindResourceW", ERROR_RESOURCE_NAME_NOT_FOUND, nullptr);
  return find_resource_handle(module, type, name, 0);
}

HGLOBAL WINAPI LoadResource(HMODULE module, HRSRC resource) {
  VPLAT_FAIL_POINT("LoadResource", ERROR_INVALID_HANDLE, nullptr);
  std::lock_guard g(lock());
  const auto* e = entry_of(module, resource);
  if (!e) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  // This is the address of the module's own bytes, not a copy. The cast only suits the return
  // type; the data must not be written through it.
  return const_cast<std::uint8_t*>(e->data.data());
}

LPVOID WINAPI LockResource(HGLOBAL resource_data) {
  VPLAT_FAIL_POINT("LockResource", ERROR_INVALID_HANDLE, nullptr);
  // LoadResource has already answered the address, so there is nothing left to lock.
  return resource_data;
}

DWORD WINAPI SizeofResource(HMODULE module, HRSRC resource) {
  VPLAT_FAIL_POINT("SizeofResource", ERROR_INVALID_HANDLE, 0);
  std::lock_guard g(lock());
  const auto* e = entry_of(module, resource);
  if (!e) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  return static_cast<DWORD>(e->data.size());
}

// LoadResource allocates nothing, so nothing is freed; FALSE is this call's answer for success.
BOOL WINAPI FreeResource(HGLOBAL) { return FALSE; }

int WINAPI LoadStringW(HINSTANCE module, UINT id, LPWSTR buffer, int buffer_max) {
  VPLAT_FAIL_POINT("LoadStringW", ERROR_RESOURCE_NAME_NOT_FOUND, 0);
  if (!buffer || buffer_max < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // Held until the copy is done, since the text is a view into the module.
  std::lock_guard g(lock());
  const auto text = load_string(module, id);
  if (buffer_max == 0) {
    // The text in place, valid while the module stays loaded.
    const WCHAR* p = text ? text->data() : nullptr;
    // The buffer argument is really the address of a pointer here, and memcpy stores it whatever
    // its alignment. The text has no terminator, so the caller needs the returned length; a failed
    // lookup stores null.
    std::memcpy(buffer, &p, sizeof p);
    return text ? static_cast<int>(text->size()) : 0;
  }
  // One unit is kept for the terminator: a text of 9 units and a buffer of 5 copy 4. A failed
  // lookup leaves an empty string in the buffer.
  const std::size_t n = text ? std::min<std::size_t>(text->size(), static_cast<std::size_t>(buffer_max) - 1) : 0;
  if (n) std::memcpy(buffer, text->data(), n * sizeof(WCHAR));
  buffer[n] = 0;
  return static_cast<int>(n);
}

int WINAPI LoadStringA(HINSTANCE module, UINT id, LPSTR buffer, int buffer_max) {
  VPLAT_FAIL_POINT("LoadStringA", ERROR_RESOURCE_NAME_NOT_FOUND, 0);
  // The ANSI form has no in-place mode.
  if (!buffer || buffer_max <= 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::lock_guard g(lock());
  const auto text = load_string(module, id);
  std::string out;
  if (text) {
    const std::size_t room = static_cast<std::size_t>(buffer_max) - 1;
    // Converting one character at a time keeps the cut from splitting a multi-byte one: with room
    // for 3 bytes and two characters of 2 bytes each, only the first is kept and 2 is returned.
    for (std::size_t i = 0; i < text->size();) {
      // A surrogate pair is one character.
      const std::size_t units =
          ((*text)[i] >= 0xD800 && (*text)[i] < 0xDC00 && i + 1 < text->size()) ? 2 : 1;
      const std::string c = vplat::utf16_to_ansi(text->substr(i, units));
      if (out.size() + c.size() > room) break;
      out += c;
      i += units;
    }
  }
  std::memcpy(buffer, out.data(), out.size());
  // The loop kept the text within buffer_max - 1 bytes, so the terminator still fits.
  buffer[out.size()] = 0;
  return static_cast<int>(out.size());
}

}  // extern "C"

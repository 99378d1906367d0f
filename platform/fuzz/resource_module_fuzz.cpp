// Fuzz entry point of resource files as the deliverables meet them: the input
// is written as a resource module file of the machine, opened through the
// module loader, and every resource its directory names is read through the
// resource calls (find, load, lock and size; strings by id, wide and ANSI,
// and as a pointer; bitmaps; icons shared and sized; dialog templates as the
// window manager takes them). The loader takes a file exactly when the
// image parser does, and every call hands out the bytes of its entry.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <vector>

#include "temp_machine.h"
#include "vplat/machine.h"
#include "vplat/resource_format.h"
#include "vplat/windows.h"

namespace {

namespace rsrc = vplat::rsrc;

const char16_t* const kFile = u"c:\\fuzz\\fuzz.vrs";

void check(bool ok) {
  if (!ok) __builtin_trap();
}

void write_file(const std::vector<std::uint8_t>& bytes) {
  static vplat::testing::TempMachine machine;
  check(machine.write_file(kFile, bytes));
}

// A key as the resource calls take it: MAKEINTRESOURCEW or the text.
LPCWSTR key_of(const rsrc::ResourceKey& key) {
  return key.is_id() ? MAKEINTRESOURCEW(key.id) : key.name.c_str();
}

// Whether the calls can name the key: a number, or a text that a terminated
// string can hold, that does not read as "#number" and that is in the folded
// case a lookup compares in (the image parser refuses only ASCII lower case).
bool nameable(const rsrc::ResourceKey& key) {
  return key.is_id() || (key.name.find(u'\0') == std::u16string::npos && !key.name.starts_with(u'#') &&
                         vplat::fold_case(key.name) == key.name);
}

// Whether an entry of that type and name holds exactly these bytes.
bool is_entry(const std::vector<rsrc::ResourceEntry>& entries, const rsrc::ResourceEntry& like, const void* data,
              DWORD size) {
  return std::any_of(entries.begin(), entries.end(), [&](const rsrc::ResourceEntry& e) {
    return e.type == like.type && e.name == like.name && e.data.size() == size &&
           (size == 0 || std::equal(e.data.begin(), e.data.end(), static_cast<const std::uint8_t*>(data)));
  });
}

void read_strings(HMODULE module, std::uint16_t block) {
  for (unsigned i = 0; i < rsrc::kStringsPerBlock; ++i) {
    const UINT id = (block - 1u) * rsrc::kStringsPerBlock + i;
    WCHAR wide[16];
    std::fill(std::begin(wide), std::end(wide), u'#');
    const int n = LoadStringW(module, id, wide, 15);
    check(n >= 0 && n < 15 && wide[n] == u'\0' && wide[15] == u'#');
    const WCHAR* in_place = nullptr;
    const int whole = LoadStringW(module, id, reinterpret_cast<LPWSTR>(&in_place), 0);
    check(whole >= n && (whole == 0 || in_place != nullptr));
    check(std::equal(wide, wide + n, in_place));  // every character of the text in place is readable
    char ansi[16];
    std::fill(std::begin(ansi), std::end(ansi), '#');
    const int bytes = LoadStringA(module, id, ansi, 15);
    check(bytes >= 0 && bytes < 15 && ansi[bytes] == '\0' && ansi[15] == '#');
  }
}

void read_resource(HMODULE module, const std::vector<rsrc::ResourceEntry>& entries, const rsrc::ResourceEntry& e) {
  const HRSRC found = FindResourceW(module, key_of(e.name), key_of(e.type));
  check(found != nullptr);
  const HGLOBAL loaded = LoadResource(module, found);
  check(loaded != nullptr);
  const void* data = LockResource(loaded);
  const DWORD size = SizeofResource(module, found);
  check(is_entry(entries, e, data, size));
  check(FindResourceExW(module, key_of(e.type), key_of(e.name), e.language) != nullptr);
  if (!e.type.is_id()) return;
  switch (static_cast<rsrc::ResourceType>(e.type.id)) {
    case rsrc::ResourceType::kString:
      if (e.name.is_id()) read_strings(module, e.name.id);
      break;
    case rsrc::ResourceType::kBitmap:
      if (HBITMAP bitmap = LoadBitmapW(module, key_of(e.name))) DeleteObject(bitmap);
      break;
    case rsrc::ResourceType::kGroupIcon: {
      (void)LoadIconW(module, key_of(e.name));  // shared: it lives as long as the module
      for (UINT flags : {0u, static_cast<UINT>(LR_DEFAULTSIZE)})
        if (HANDLE icon = LoadImageW(module, key_of(e.name), IMAGE_ICON, 0, 0, flags))
          DestroyIcon(static_cast<HICON>(icon));
      if (HANDLE icon = LoadImageW(module, key_of(e.name), IMAGE_ICON, 16, 16, 0))
        DestroyIcon(static_cast<HICON>(icon));
      break;
    }
    case rsrc::ResourceType::kDialog:
      (void)rsrc::parse_dialog(std::span(static_cast<const std::uint8_t*>(data), size));
      break;
    default:
      break;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::vector<std::uint8_t> bytes(data, data + size);
  write_file(bytes);
  const HMODULE module = LoadLibraryExW(kFile, nullptr, LOAD_LIBRARY_AS_DATAFILE);
  const bool has_magic = size >= 4 && std::equal(std::begin(rsrc::kMagic), std::end(rsrc::kMagic), data);
  const auto entries = rsrc::parse_image(bytes);
  // A resource file is taken exactly when its image is sound.
  check((module != nullptr) == (has_magic && entries.has_value()));
  if (!module) return 0;
  for (const rsrc::ResourceEntry& e : *entries)
    if (nameable(e.type) && nameable(e.name)) read_resource(module, *entries, e);
  check(FreeLibrary(module));
  return 0;
}

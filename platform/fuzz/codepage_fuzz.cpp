// Fuzz entry point of the code-page converters (stored inputs in
// corpus/codepage). The first byte picks the code page and the flags; the
// rest is converted as bytes and as UTF-16, and the length query, the
// conversion and (where the code page keeps every byte) the round trip must
// agree.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "vplat/windows.h"

namespace {

void require(bool ok) {
  if (!ok) __builtin_trap();
}

constexpr UINT kPages[] = {1252, 932, CP_UTF8, 437};

void bytes_to_unicode(UINT cp, DWORD flags, const char* in, int n) {
  const int need = MultiByteToWideChar(cp, flags, in, n, nullptr, 0);
  if (need == 0) {
    require(flags & MB_ERR_INVALID_CHARS);
    require(GetLastError() == ERROR_NO_UNICODE_TRANSLATION);
    return;
  }
  std::u16string w(static_cast<std::size_t>(need), u'\0');
  require(MultiByteToWideChar(cp, flags, in, n, w.data(), need) == need);
  if (need > 1) require(MultiByteToWideChar(cp, flags, in, n, w.data(), need - 1) == 0);

  const DWORD wc_flags = cp == CP_UTF8 ? 0 : WC_NO_BEST_FIT_CHARS;
  const int back = WideCharToMultiByte(cp, wc_flags, w.data(), need, nullptr, 0, nullptr, nullptr);
  require(back > 0);
  std::string b(static_cast<std::size_t>(back), '\0');
  require(WideCharToMultiByte(cp, wc_flags, w.data(), need, b.data(), back, nullptr, nullptr) == back);
  // Every byte of 1252 and 437 is a character, and valid UTF-8 comes back as it was.
  if (cp == 1252 || cp == 437 || (cp == CP_UTF8 && (flags & MB_ERR_INVALID_CHARS)))
    require(b == std::string(in, static_cast<std::size_t>(n)));
}

void unicode_to_bytes(UINT cp, DWORD flags, const std::u16string& w) {
  BOOL used = FALSE;
  LPBOOL used_arg = cp == CP_UTF8 ? nullptr : &used;
  const int need = WideCharToMultiByte(cp, flags, w.data(), static_cast<int>(w.size()), nullptr, 0, nullptr, used_arg);
  if (need == 0) {
    require(cp == CP_UTF8 && (flags & WC_ERR_INVALID_CHARS));
    return;
  }
  std::string b(static_cast<std::size_t>(need), '\0');
  require(WideCharToMultiByte(cp, flags, w.data(), static_cast<int>(w.size()), b.data(), need, nullptr, used_arg) ==
          need);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2 || size > 1 << 16) return 0;
  const UINT cp = kPages[data[0] & 3];
  const bool strict = (data[0] & 4) != 0;
  const char* in = reinterpret_cast<const char*>(data + 1);
  const int n = static_cast<int>(size - 1);
  bytes_to_unicode(cp, strict ? MB_ERR_INVALID_CHARS : 0, in, n);

  std::u16string w(static_cast<std::size_t>(n / 2), u'\0');
  std::memcpy(w.data(), in, w.size() * 2);
  if (!w.empty()) {
    DWORD flags = 0;
    if (cp == CP_UTF8 && strict) flags = WC_ERR_INVALID_CHARS;
    if (cp != CP_UTF8 && strict) flags = WC_NO_BEST_FIT_CHARS;
    unicode_to_bytes(cp, flags, w);
  }
  return 0;
}

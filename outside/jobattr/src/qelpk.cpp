// Stand-in of the maker's job-attribute library. Its texts follow one
// pattern: an attribute tag ("@NUPC=", "@HOAD=", "@JOOW=", "@HONM=") and the
// value. Owner and host texts that do not fit the caller's buffer are cut at
// a character boundary; a buffer too small for the tag fails.
#include <cstdio>
#include <cstring>
#include <string>

#include "qelpk/qelpk_api.h"
#include "vplat/windows.h"

namespace {

void set_result(DWORD* result, DWORD code) {
  if (result) *result = code;
}

// The length of the first `max` bytes of `text` that does not split a
// double-byte character of the ANSI code page.
std::size_t whole_characters(const std::string& text, std::size_t max) {
  std::size_t i = 0;
  while (i < text.size()) {
    const std::size_t step = IsDBCSLeadByte(static_cast<BYTE>(text[i])) && i + 1 < text.size() ? 2 : 1;
    if (i + step > max) break;
    i += step;
  }
  return i;
}

// Writes tag + value into the buffer. With `cut`, a value that does not fit
// is shortened; otherwise it fails the call.
BOOL put(const std::string& tag, const std::string& value, bool cut, LPSTR buffer, WORD* size, DWORD* result) {
  if (!buffer || !size || *size == 0) {
    set_result(result, kPkResultBadArgument);
    return FALSE;
  }
  const std::size_t room = *size - 1u;  // bytes before the terminator
  if (tag.size() > room || (!cut && tag.size() + value.size() > room)) {
    set_result(result, kPkResultNoRoom);
    return FALSE;
  }
  const std::size_t n = whole_characters(value, room - tag.size());
  std::memcpy(buffer, tag.data(), tag.size());
  std::memcpy(buffer + tag.size(), value.data(), n);
  buffer[tag.size() + n] = '\0';
  *size = static_cast<WORD>(tag.size() + n);
  set_result(result, kPkResultOk);
  return TRUE;
}

std::string owner_codes(WORD kind, WORD job_type, WORD tray) {
  char codes[32];
  std::snprintf(codes, sizeof codes, "%u:%u:%u:", static_cast<unsigned>(kind), static_cast<unsigned>(job_type),
                static_cast<unsigned>(tray));
  return codes;
}

// Empty when the name cannot be read.
std::string computer_name() {
  char name[MAX_COMPUTERNAME_LENGTH + 1] = {};
  DWORD n = sizeof name;
  return GetComputerNameA(name, &n) ? std::string(name) : std::string();
}

std::string user_name() {
  char name[257] = {};
  DWORD n = sizeof name;
  return GetUserNameA(name, &n) ? std::string(name) : std::string();
}

std::string to_ansi(LPCWSTR text) {
  const int n = WideCharToMultiByte(CP_ACP, 0, text, -1, nullptr, 0, nullptr, nullptr);
  if (n <= 0) return {};
  std::string out(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(CP_ACP, 0, text, -1, out.data(), n, nullptr, nullptr);
  out.resize(static_cast<std::size_t>(n - 1));
  return out;
}

}  // namespace

VPLAT_EXPORT BOOL PKGetVJCLStringOfNup(WORD code, LPSTR buffer, WORD* size, DWORD* result) {
  switch (code) {
    case 0: case 1: case 2: case 4: case 6: case 8: case 10: case 11: case 12: break;
    default:
      set_result(result, kPkResultBadArgument);
      return FALSE;
  }
  return put("@NUPC=", std::to_string(code), false, buffer, size, result);
}

// The stand-in machine has no network interface of its own: it answers the
// loopback address.
VPLAT_EXPORT BOOL PKGetVJCLStringOfHostAddress(LPSTR buffer, WORD* size, DWORD* result) {
  return put("@HOAD=", "127.0.0.1", false, buffer, size, result);
}

VPLAT_EXPORT BOOL PKGetVJCLStringOfJobOwnerFromInputA(WORD kind, LPCSTR owner, WORD job_type, WORD tray,
                                                      LPSTR buffer, WORD* size, DWORD* result) {
  if (!owner) {
    set_result(result, kPkResultBadArgument);
    return FALSE;
  }
  const std::string codes = owner_codes(kind, job_type, tray);
  return put("@JOOW=" + codes, owner, true, buffer, size, result);
}

VPLAT_EXPORT BOOL PKGetVJCLStringOfJobOwnerFromInputW(WORD kind, LPCWSTR owner, WORD job_type, WORD tray,
                                                      LPSTR buffer, WORD* size, DWORD* result) {
  if (!owner) {
    set_result(result, kPkResultBadArgument);
    return FALSE;
  }
  const std::string ansi = to_ansi(owner);
  return PKGetVJCLStringOfJobOwnerFromInputA(kind, ansi.c_str(), job_type, tray, buffer, size, result);
}

VPLAT_EXPORT BOOL PKGetVJCLStringOfJobOwnerStringFromUserHostName(WORD kind, WORD job_type, WORD tray,
                                                                  LPSTR buffer, WORD* size, DWORD* result) {
  // Both names or none: an owner without its host would pass for another.
  const std::string user = user_name();
  const std::string host = user.empty() ? std::string() : computer_name();
  if (host.empty()) {
    set_result(result, kPkResultNoData);
    return FALSE;
  }
  const std::string codes = owner_codes(kind, job_type, tray);
  return put("@JOOW=" + codes, user + "\\" + host, true, buffer, size, result);
}

VPLAT_EXPORT BOOL PKGetVJCLStringOfHostNameEx(DWORD max_chars, LPSTR buffer, WORD* size, LPCSTR host,
                                              DWORD* result) {
  std::string name = host ? std::string(host) : computer_name();
  if (max_chars == 0 || name.empty()) {
    set_result(result, max_chars == 0 ? kPkResultBadArgument : kPkResultNoData);
    return FALSE;
  }
  name.resize(whole_characters(name, max_chars));
  return put("@HONM=", name, true, buffer, size, result);
}

VPLAT_EXPORT BOOL PKIsValidJobOwnerStringCodeAndLengthW(LPCWSTR owner, DWORD* result) {
  if (!owner) {
    set_result(result, kPkResultBadArgument);
    return FALSE;
  }
  DWORD n = 0;
  for (; owner[n] != 0; ++n) {
    if (n >= kPkOwnerMaxChars || owner[n] < 0x20 || owner[n] > 0x7E || owner[n] == u'"') {
      set_result(result, kPkResultBadArgument);
      return FALSE;
    }
  }
  set_result(result, n);
  return n != 0;
}

// Compile-time check that the exports have the types the drivers bind.
static_assert(sizeof(PFN_PKGetVJCLStringOfNup{&PKGetVJCLStringOfNup}) == sizeof(void*));
static_assert(sizeof(PFN_PKGetVJCLStringOfHostAddress{&PKGetVJCLStringOfHostAddress}) == sizeof(void*));
static_assert(sizeof(PFN_PKGetVJCLStringOfJobOwnerFromInputA{&PKGetVJCLStringOfJobOwnerFromInputA}) ==
              sizeof(void*));
static_assert(sizeof(PFN_PKGetVJCLStringOfJobOwnerFromInputW{&PKGetVJCLStringOfJobOwnerFromInputW}) ==
              sizeof(void*));
static_assert(sizeof(PFN_PKGetVJCLStringOfJobOwnerStringFromUserHostName{
                  &PKGetVJCLStringOfJobOwnerStringFromUserHostName}) == sizeof(void*));
static_assert(sizeof(PFN_PKGetVJCLStringOfHostNameEx{&PKGetVJCLStringOfHostNameEx}) == sizeof(void*));
static_assert(sizeof(PFN_PKIsValidJobOwnerStringCodeAndLengthW{&PKIsValidJobOwnerStringCodeAndLengthW}) ==
              sizeof(void*));

// System facts: OS version, locale and language, user and computer names,
// process and thread ids and the debugger output.
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>

#include "kernel/kernel_internal.h"
#include "vplat/errors.h"
#include "vplat/fault.h"
#include "vplat/kernel.h"
#include "vplat/machine.h"

namespace vplat::internal {

// The fallback serves only an absent fact; a fact stored as an empty string comes back empty.
std::string fact_text(std::string_view key, std::string_view fallback) {
  auto v = machine_fact(key);
  return v ? *v : std::string(fallback);
}

// Reads a decimal or 0x-prefixed fact, blanks around it allowed. Anything else, such as no digits,
// trailing text or a value out of range, gives the fallback instead of a partial number.
long long fact_number(std::string_view key, long long fallback) {
  auto v = machine_fact(key);
  if (!v) return fallback;
  const char* s = v->c_str();
  while (*s == ' ' || *s == '\t') ++s;
  char* end = nullptr;
  // The prefix chooses the base, so "0x0409" gives 1033 while "010" is decimal 10, not octal.
  const bool hex = s[0] == '0' && (s[1] == 'x' || s[1] == 'X');
  // strtoll sets errno only on failure, so an old ERANGE has to be cleared for the test below.
  errno = 0;
  const long long n = std::strtoll(hex ? s + 2 : s, &end, hex ? 16 : 10);
  if (end == (hex ? s + 2 : s) || errno == ERANGE) return fallback;
  while (*end == ' ' || *end == '\t') ++end;
  return *end ? fallback : n;
}

std::u16string computer_name() {
  const std::string name = fact_text(fact::kComputerName, "");
  // An empty stored name counts as none, so callers always have a name to answer with.
  return vplat::from_utf8(name.empty() ? "WORKSTATION" : name);
}

DWORD thread_id() {
  // The system call runs once per thread and the result is kept. Critical sections compare this
  // same id on each entry, so it must stay constant for the thread.
  thread_local const DWORD id = static_cast<DWORD>(::syscall(SYS_gettid));
  return id;
}

}  // namespace vplat::internal

namespace {

using vplat::internal::fact_number;
using vplat::internal::fact_text;
namespace fact = vplat::fact;

// ---------------------------------------------------------------- version

struct OsVersion {
  // These values remain when the version fact cannot be parsed.
  DWORD major = 10, minor = 0, build = 19045, platform = VER_PLATFORM_WIN32_NT;
  WORD sp_major = 0, sp_minor = 0;
  BYTE product = VER_NT_WORKSTATION;
  // No fact overrides the suite; os_version() leaves it at this default.
  WORD suite = VER_SUITE_SINGLEUSERTS;
};

OsVersion os_version() {
  OsVersion v;
  const std::string text = fact_text(fact::kOsVersion, "10.0.19045");
  unsigned a = 0, b = 0, c = 0;
  // Two numbers are enough. "6.1" gives build 0, not the default 19045, because all three fields
  // are replaced together.
  if (std::sscanf(text.c_str(), "%u.%u.%u", &a, &b, &c) >= 2) {
    v.major = a;
    v.minor = b;
    v.build = c;
  }
  v.platform = static_cast<DWORD>(fact_number(fact::kOsPlatformId, VER_PLATFORM_WIN32_NT));
  const std::string sp = fact_text(fact::kOsServicePack, "0.0");
  unsigned spa = 0, spb = 0;
  // A lone "1" is accepted and means service pack 1.0.
  if (std::sscanf(sp.c_str(), "%u.%u", &spa, &spb) >= 1) {
    v.sp_major = static_cast<WORD>(spa);
    v.sp_minor = static_cast<WORD>(spb);
  }
  v.product = static_cast<BYTE>(fact_number(fact::kOsProductType, VER_NT_WORKSTATION));
  return v;
}

std::string service_pack_text(const OsVersion& v) {
  return v.sp_major ? "Service Pack " + std::to_string(v.sp_major) : std::string();
}

// One body for the W and A calls: Info is the plain structure, Ex the extended one that begins
// with the same fields, and put_text writes the text in the right character type.
template <typename Info, typename Ex, typename C>
BOOL fill_version(Info* info, void (*put_text)(C*, std::size_t, const std::string&)) {
  // The size the caller stored is the only sign of which structure it passed, so any other value
  // is refused before a field is written.
  if (!info || (info->dwOSVersionInfoSize != sizeof(Info) && info->dwOSVersionInfoSize != sizeof(Ex))) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  const OsVersion v = os_version();
  info->dwMajorVersion = v.major;
  info->dwMinorVersion = v.minor;
  info->dwBuildNumber = v.build;
  info->dwPlatformId = v.platform;
  // 128 is the capacity of szCSDVersion in characters, terminator included.
  put_text(info->szCSDVersion, 128, service_pack_text(v));
  // The extra fields are written only for a caller that declared the larger structure; on a plain
  // one they would land behind its end.
  if (info->dwOSVersionInfoSize == sizeof(Ex)) {
    auto* ex = reinterpret_cast<Ex*>(info);
    ex->wServicePackMajor = v.sp_major;
    ex->wServicePackMinor = v.sp_minor;
    ex->wSuiteMask = v.suite;
    ex->wProductType = v.product;
    ex->wReserved = 0;
  }
  return TRUE;
}

void put_wide(WCHAR* out, std::size_t cap, const std::string& utf8) {
  const std::u16string w = vplat::from_utf8(utf8);
  // Cuts the text to leave room for the terminator; cap must be at least 1.
  const std::size_t n = w.size() < cap - 1 ? w.size() : cap - 1;
  w.copy(out, n);
  out[n] = 0;
}

void put_ansi(CHAR* out, std::size_t cap, const std::string& utf8) {
  // Converted before it is cut, since the limit counts ANSI bytes and not UTF-16 units.
  const std::string a = vplat::utf16_to_ansi(vplat::from_utf8(utf8));
  const std::size_t n = a.size() < cap - 1 ? a.size() : cap - 1;
  a.copy(out, n);
  out[n] = 0;
}

// The mask keeps three bits per version type, placed by the type's bit number. VER_MAJORVERSION is
// 2, bit 1, so its condition sits at bits 3 to 5. VerSetConditionMask writes the same layout.
int condition_of(ULONGLONG mask, DWORD type) {
  int index = 0;
  while (index < 8 && !(type & (1u << index))) ++index;
  return static_cast<int>((mask >> (index * 3)) & 7);
}

// Whether `a` compared with `b` meets the condition; nullopt for a condition
// that does not apply to numbers.
std::optional<bool> meets(int cmp, int condition) {
  switch (condition) {
    case VER_EQUAL: return cmp == 0;
    case VER_GREATER: return cmp > 0;
    case VER_GREATER_EQUAL: return cmp >= 0;
    case VER_LESS: return cmp < 0;
    case VER_LESS_EQUAL: return cmp <= 0;
    // VER_AND and VER_OR end here, as they apply to the suite mask only; the caller turns nullopt
    // into a bad-argument error.
    default: return std::nullopt;
  }
}

int compare(unsigned long long a, unsigned long long b) { return a < b ? -1 : a > b ? 1 : 0; }

// ---------------------------------------------------------------- locale

LANGID language() { return static_cast<LANGID>(fact_number(fact::kUiLanguage, 0x0409)); }

// The text of a locale value, or nullopt for a value the machine does not keep.
std::optional<std::string> locale_value(LCTYPE type) {
  switch (type) {
    case LOCALE_ILANGUAGE: {
      char buf[8];
      // Four hex digits with leading zeros: 0x0409 becomes "0409".
      std::snprintf(buf, sizeof buf, "%04x", language());
      return std::string(buf);
    }
    case LOCALE_ICOUNTRY: return fact_text(fact::kCountry, "1");
    case LOCALE_IDEFAULTCODEPAGE: return std::to_string(GetOEMCP());
    case LOCALE_IDEFAULTANSICODEPAGE: return std::to_string(GetACP());
    case LOCALE_SLIST: return fact_text(fact::kListSeparator, ",");
    case LOCALE_IMEASURE: return fact_text(fact::kMeasure, "1");
    case LOCALE_SDECIMAL: return fact_text(fact::kDecimalSeparator, ".");
    case LOCALE_STHOUSAND: return fact_text(fact::kThousandSeparator, ",");
    case LOCALE_IDATE: return fact_text(fact::kDateOrder, "0");
    case LOCALE_SISO639LANGNAME: return fact_text(fact::kIsoLanguage, "en");
    case LOCALE_SISO3166CTRYNAME: return fact_text(fact::kIsoCountry, "US");
    default: return std::nullopt;
  }
}

bool known_locale(LCID lcid) {
  // Besides the default and neutral ids, only the machine's own language is known. Just the
  // language part of the id is compared, so its sort order does not matter.
  return lcid == LOCALE_USER_DEFAULT || lcid == LOCALE_SYSTEM_DEFAULT || lcid == LOCALE_NEUTRAL ||
         LANGIDFROMLCID(lcid) == language();
}

// ---------------------------------------------------------------- names

// How a name call reports: the error for a short buffer and whether the size
// it answers on success counts the terminator.
struct NameRules {
  DWORD short_buffer_error;
  bool size_with_terminator;
};
// On success the size counts the terminator here: the name "anna" answers 5.
constexpr NameRules kUserNameRules{ERROR_INSUFFICIENT_BUFFER, true};
// On success the size leaves the terminator out: the name "PC01" answers 4, although a short
// buffer is told 5.
constexpr NameRules kComputerNameRules{ERROR_BUFFER_OVERFLOW, false};

// Copies a name to the caller's buffer of *size units; a short buffer gets
// the size needed, terminator included.
template <typename C>
BOOL answer_name(const std::basic_string<C>& name, C* out, LPDWORD size, const NameRules& rules) {
  if (!size) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const auto needed = static_cast<DWORD>(name.size() + 1);
  // A null buffer is handled like a short one, so a caller can ask for the size first, allocate
  // and call again.
  if (*size < needed || !out) {
    *size = needed;
    SetLastError(rules.short_buffer_error);
    return FALSE;
  }
  name.copy(out, name.size());
  out[name.size()] = 0;
  *size = rules.size_with_terminator ? needed : needed - 1;
  return TRUE;
}

// ---------------------------------------------------------------- debugger

struct DebugLog {
  // Guards lines; every access to them takes it.
  std::mutex m;
  std::vector<std::u16string> lines;
};

DebugLog& debug_log() {
  // A local static is created on first use, and the language makes that safe when several threads
  // arrive together.
  static DebugLog d;
  return d;
}

}  // namespace

extern "C" {

BOOL WINAPI GetVersionExW(LPOSVERSIONINFOW info) {
  VPLAT_FAIL_POINT("GetVersionExW", ERROR_INVALID_PARAMETER, FALSE);
  return fill_version<OSVERSIONINFOW, OSVERSIONINFOEXW, WCHAR>(info, put_wide);
}

BOOL WINAPI GetVersionExA(LPOSVERSIONINFOA info) {
  VPLAT_FAIL_POINT("GetVersionExA", ERROR_INVALID_PARAMETER, FALSE);
  return fill_version<OSVERSIONINFOA, OSVERSIONINFOEXA, CHAR>(info, put_ansi);
}

// Gives every type named in type_mask the same condition and leaves the others alone, so a mask is
// built up over several calls. Type VER_MAJORVERSION with VER_GREATER_EQUAL (3) sets 3 << 3 =
// 0x18.
ULONGLONG WINAPI VerSetConditionMask(ULONGLONG condition_mask, DWORD type_mask, BYTE condition) {
  if (type_mask == 0) return condition_mask;
  for (int index = 0; index < 8; ++index) {
    if (!(type_mask & (1u << index))) continue;
    const int shift = index * 3;
    // The old three bits are cleared first; otherwise a second call for the same type would mix
    // both conditions.
    condition_mask &= ~(ULONGLONG{7} << shift);
    condition_mask |= static_cast<ULONGLONG>(condition & 7) << shift;
  }
  return condition_mask;
}

// Checks the machine's version against the caller's fields. Malformed requests give
// ERROR_BAD_ARGUMENTS, and a well-formed one that is not met gives ERROR_OLD_WIN_VERSION.
BOOL WINAPI VerifyVersionInfoW(LPOSVERSIONINFOEXW info, DWORD type_mask, ULONGLONG condition_mask) {
  VPLAT_FAIL_POINT("VerifyVersionInfoW", ERROR_OLD_WIN_VERSION, FALSE);
  // Only the eight type bits are defined, so any higher bit is refused.
  if (!info || type_mask == 0 || (type_mask & ~0xFFu)) {
    SetLastError(ERROR_BAD_ARGUMENTS);
    return FALSE;
  }
  for (DWORD bit = 1; bit <= VER_PRODUCT_TYPE; bit <<= 1) {
    // Each requested type needs a condition. This also lets the code below use condition 0 to mean
    // that no level was requested.
    if ((type_mask & bit) && condition_of(condition_mask, bit) == 0) {
      SetLastError(ERROR_BAD_ARGUMENTS);
      return FALSE;
    }
  }
  const OsVersion v = os_version();
  bool ok = true;
  bool bad = false;
  auto check = [&](int cmp, int condition) {
    const auto r = meets(cmp, condition);
    // An unusable condition is remembered apart from a failed one, so that it is reported as a bad
    // argument whatever the other checks say.
    if (!r) bad = true;
    else ok = ok && *r;
  };

  // Major, minor and service pack numbers compare as one ordered value.
  struct Level {
    DWORD type;
    unsigned long long mine, theirs;
  } levels[] = {
      {VER_MAJORVERSION, v.major, info->dwMajorVersion},
      {VER_MINORVERSION, v.minor, info->dwMinorVersion},
      {VER_SERVICEPACKMAJOR, v.sp_major, info->wServicePackMajor},
      {VER_SERVICEPACKMINOR, v.sp_minor, info->wServicePackMinor},
  };
  int cmp = 0;
  int condition = 0;
  for (const Level& l : levels) {
    if (!(type_mask & l.type)) continue;
    // The first requested level in the table supplies the condition for all of them, so the order
    // of the table matters.
    if (condition == 0) condition = condition_of(condition_mask, l.type);
    // The first difference decides and later levels are ignored. A machine at 10.0 asked for at
    // least 6.1 compares 10 with 6, gets 1 and passes, although its minor number 0 is below 1.
    if (cmp == 0) cmp = compare(l.mine, l.theirs);
  }
  if (condition != 0) check(cmp, condition);
  if (type_mask & VER_BUILDNUMBER)
    check(compare(v.build, info->dwBuildNumber), condition_of(condition_mask, VER_BUILDNUMBER));
  if (type_mask & VER_PLATFORMID)
    check(compare(v.platform, info->dwPlatformId), condition_of(condition_mask, VER_PLATFORMID));
  if (type_mask & VER_PRODUCT_TYPE)
    check(compare(v.product, info->wProductType), condition_of(condition_mask, VER_PRODUCT_TYPE));
  if (type_mask & VER_SUITENAME) {
    const int c = condition_of(condition_mask, VER_SUITENAME);
    // The suite is a set of bits: VER_AND wants every requested bit present, VER_OR at least one.
    // With an empty request VER_AND holds and VER_OR fails.
    if (c == VER_AND)
      ok = ok && (v.suite & info->wSuiteMask) == info->wSuiteMask;
    else if (c == VER_OR)
      ok = ok && (v.suite & info->wSuiteMask) != 0;
    else
      bad = true;
  }
  // Tested before ok, so a malformed request is never reported as an old version.
  if (bad) {
    SetLastError(ERROR_BAD_ARGUMENTS);
    return FALSE;
  }
  if (!ok) {
    SetLastError(ERROR_OLD_WIN_VERSION);
    return FALSE;
  }
  return TRUE;
}

int WINAPI GetLocaleInfoW(LCID locale, LCTYPE type, LPWSTR out, int size) {
  VPLAT_FAIL_POINT("GetLocaleInfoW", ERROR_INVALID_PARAMETER, 0);
  // A null buffer is allowed only with size 0, which asks for the length.
  if (size < 0 || (size > 0 && !out) || !known_locale(locale)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // The flag is removed before the lookup, since each value has a single source and the switch
  // matches bare types.
  const auto value = locale_value(type & ~LOCALE_NOUSEROVERRIDE);
  if (!value) {
    SetLastError(ERROR_INVALID_FLAGS);
    return 0;
  }
  const std::u16string w = vplat::from_utf8(*value);
  // The count includes the terminator, for the size query as well as on success: "en" gives 3.
  const int needed = static_cast<int>(w.size()) + 1;
  if (size == 0) return needed;
  if (size < needed) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  w.copy(out, w.size());
  out[w.size()] = 0;
  return needed;
}

int WINAPI GetLocaleInfoA(LCID locale, LCTYPE type, LPSTR out, int size) {
  VPLAT_FAIL_POINT("GetLocaleInfoA", ERROR_INVALID_PARAMETER, 0);
  WCHAR wide[128];
  if (size < 0 || (size > 0 && !out)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // The wide call does the lookup and sets the error, which is passed on unchanged.
  if (GetLocaleInfoW(locale, type, wide, 128) == 0) return 0;
  const std::string a = vplat::utf16_to_ansi(vplat::wview(wide));
  // Measured after the conversion, because a character may take more than one byte in the ANSI
  // code page.
  const int needed = static_cast<int>(a.size()) + 1;
  if (size == 0) return needed;
  if (size < needed) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  std::memcpy(out, a.c_str(), a.size() + 1);
  return needed;
}

// The user, system and thread variants below all read the same fact, so they always agree with one
// another and with known_locale().
LANGID WINAPI GetUserDefaultUILanguage() { return language(); }
LANGID WINAPI GetSystemDefaultUILanguage() { return language(); }
LANGID WINAPI GetUserDefaultLangID() { return language(); }
LANGID WINAPI GetSystemDefaultLangID() { return language(); }
LCID WINAPI GetUserDefaultLCID() { return MAKELCID(language(), SORT_DEFAULT); }
LCID WINAPI GetSystemDefaultLCID() { return MAKELCID(language(), SORT_DEFAULT); }
LCID WINAPI GetThreadLocale() { return MAKELCID(language(), SORT_DEFAULT); }

BOOL WINAPI GetUserNameW(LPWSTR out, LPDWORD size) {
  VPLAT_FAIL_POINT("GetUserNameW", ERROR_NOT_ENOUGH_MEMORY, FALSE);
  return answer_name(vplat::from_utf8(vplat::current_user_name()), out, size, kUserNameRules);
}

BOOL WINAPI GetUserNameA(LPSTR out, LPDWORD size) {
  VPLAT_FAIL_POINT("GetUserNameA", ERROR_NOT_ENOUGH_MEMORY, FALSE);
  // The name is converted first, so answer_name counts ANSI bytes.
  return answer_name(vplat::utf16_to_ansi(vplat::from_utf8(vplat::current_user_name())), out, size, kUserNameRules);
}

BOOL WINAPI GetComputerNameW(LPWSTR out, LPDWORD size) {
  VPLAT_FAIL_POINT("GetComputerNameW", ERROR_NOT_ENOUGH_MEMORY, FALSE);
  return answer_name(vplat::internal::computer_name(), out, size, kComputerNameRules);
}

BOOL WINAPI GetComputerNameA(LPSTR out, LPDWORD size) {
  VPLAT_FAIL_POINT("GetComputerNameA", ERROR_NOT_ENOUGH_MEMORY, FALSE);
  return answer_name(vplat::utf16_to_ansi(vplat::internal::computer_name()), out, size, kComputerNameRules);
}

DWORD WINAPI GetCurrentProcessId() { return static_cast<DWORD>(::getpid()); }
// The same id that critical sections store as their owner.
DWORD WINAPI GetCurrentThreadId() { return vplat::internal::thread_id(); }
// The platform's pseudo handles, -1 for the process and -2 for the thread, are constants that open
// nothing and need no closing.
HANDLE WINAPI GetCurrentProcess() { return reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-1)); }
HANDLE WINAPI GetCurrentThread() { return reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-2)); }

void WINAPI OutputDebugStringW(LPCWSTR text) {
  if (!text) return;
  DebugLog& d = debug_log();
  std::lock_guard g(d.m);
  // The log keeps its own copy, so the caller's buffer may go away. Lines pile up until
  // clear_debug_output() is called.
  d.lines.emplace_back(text);
}

void WINAPI OutputDebugStringA(LPCSTR text) {
  if (!text) return;
  const std::u16string wide = vplat::ansi_to_utf16(text);
  // Goes through the wide call so both forms share one log. The lock is taken only there; the
  // mutex is not recursive and must not be held here.
  OutputDebugStringW(wide.c_str());
}

}  // extern "C"

namespace vplat {

std::vector<std::u16string> debug_output() {
  DebugLog& d = debug_log();
  std::lock_guard g(d.m);
  // Returns a copy made under the lock, so the caller can read it while other threads keep
  // logging.
  return d.lines;
}

void clear_debug_output() {
  DebugLog& d = debug_log();
  std::lock_guard g(d.m);
  d.lines.clear();
}

}  // namespace vplat

// System facts as the drivers ask for them: OS version, locale and language,
// user and computer names, process and thread ids, the debugger output and
// the environment. The answers come from the machine's facts (kernel.h).
#pragma once

#include "vplat/types.h"

// ---------------------------------------------------------------- version

struct OSVERSIONINFOW {
  DWORD dwOSVersionInfoSize;
  DWORD dwMajorVersion;
  DWORD dwMinorVersion;
  DWORD dwBuildNumber;
  DWORD dwPlatformId;
  WCHAR szCSDVersion[128];
};
struct OSVERSIONINFOEXW {
  DWORD dwOSVersionInfoSize;
  DWORD dwMajorVersion;
  DWORD dwMinorVersion;
  DWORD dwBuildNumber;
  DWORD dwPlatformId;
  WCHAR szCSDVersion[128];
  WORD wServicePackMajor;
  WORD wServicePackMinor;
  WORD wSuiteMask;
  BYTE wProductType;
  BYTE wReserved;
};
struct OSVERSIONINFOA {
  DWORD dwOSVersionInfoSize;
  DWORD dwMajorVersion;
  DWORD dwMinorVersion;
  DWORD dwBuildNumber;
  DWORD dwPlatformId;
  CHAR szCSDVersion[128];
};
struct OSVERSIONINFOEXA {
  DWORD dwOSVersionInfoSize;
  DWORD dwMajorVersion;
  DWORD dwMinorVersion;
  DWORD dwBuildNumber;
  DWORD dwPlatformId;
  CHAR szCSDVersion[128];
  WORD wServicePackMajor;
  WORD wServicePackMinor;
  WORD wSuiteMask;
  BYTE wProductType;
  BYTE wReserved;
};
static_assert(sizeof(OSVERSIONINFOW) == 276 && sizeof(OSVERSIONINFOEXW) == 284);
static_assert(sizeof(OSVERSIONINFOA) == 148 && sizeof(OSVERSIONINFOEXA) == 156);
using LPOSVERSIONINFOW = OSVERSIONINFOW*;
using POSVERSIONINFOW = OSVERSIONINFOW*;
using LPOSVERSIONINFOEXW = OSVERSIONINFOEXW*;
using POSVERSIONINFOEXW = OSVERSIONINFOEXW*;
using LPOSVERSIONINFOA = OSVERSIONINFOA*;

constexpr DWORD VER_PLATFORM_WIN32s = 0;
constexpr DWORD VER_PLATFORM_WIN32_WINDOWS = 1;
constexpr DWORD VER_PLATFORM_WIN32_NT = 2;

constexpr BYTE VER_NT_WORKSTATION = 1;
constexpr BYTE VER_NT_DOMAIN_CONTROLLER = 2;
constexpr BYTE VER_NT_SERVER = 3;
constexpr WORD VER_SUITE_SINGLEUSERTS = 0x0100;

// Fields that VerifyVersionInfoW compares.
constexpr DWORD VER_MINORVERSION = 0x0000001;
constexpr DWORD VER_MAJORVERSION = 0x0000002;
constexpr DWORD VER_BUILDNUMBER = 0x0000004;
constexpr DWORD VER_PLATFORMID = 0x0000008;
constexpr DWORD VER_SERVICEPACKMINOR = 0x0000010;
constexpr DWORD VER_SERVICEPACKMAJOR = 0x0000020;
constexpr DWORD VER_SUITENAME = 0x0000040;
constexpr DWORD VER_PRODUCT_TYPE = 0x0000080;
// Conditions.
constexpr BYTE VER_EQUAL = 1;
constexpr BYTE VER_GREATER = 2;
constexpr BYTE VER_GREATER_EQUAL = 3;
constexpr BYTE VER_LESS = 4;
constexpr BYTE VER_LESS_EQUAL = 5;
constexpr BYTE VER_AND = 6;
constexpr BYTE VER_OR = 7;

// ---------------------------------------------------------------- locale

constexpr WORD LANG_NEUTRAL = 0x00;
constexpr WORD LANG_ARABIC = 0x01;
constexpr WORD LANG_GERMAN = 0x07;
constexpr WORD LANG_ENGLISH = 0x09;
constexpr WORD LANG_FRENCH = 0x0C;
constexpr WORD LANG_HEBREW = 0x0D;
constexpr WORD LANG_JAPANESE = 0x11;
constexpr WORD SUBLANG_NEUTRAL = 0x00;
constexpr WORD SUBLANG_DEFAULT = 0x01;
constexpr WORD SUBLANG_SYS_DEFAULT = 0x02;
constexpr WORD SORT_DEFAULT = 0x0;

constexpr LANGID MAKELANGID(WORD primary, WORD sub) { return static_cast<LANGID>((sub << 10) | primary); }
constexpr WORD PRIMARYLANGID(LANGID id) { return static_cast<WORD>(id & 0x3FF); }
constexpr WORD SUBLANGID(LANGID id) { return static_cast<WORD>(id >> 10); }
constexpr LCID MAKELCID(LANGID lang, WORD sort) { return (static_cast<DWORD>(sort) << 16) | lang; }
constexpr LANGID LANGIDFROMLCID(LCID lcid) { return static_cast<LANGID>(lcid & 0xFFFF); }

constexpr LCID LOCALE_NEUTRAL = 0x0000;
constexpr LCID LOCALE_INVARIANT = 0x007F;
constexpr LCID LOCALE_USER_DEFAULT = 0x0400;
constexpr LCID LOCALE_SYSTEM_DEFAULT = 0x0800;

using LCTYPE = DWORD;
constexpr LCTYPE LOCALE_NOUSEROVERRIDE = 0x80000000u;
constexpr LCTYPE LOCALE_RETURN_NUMBER = 0x20000000u;
constexpr LCTYPE LOCALE_ILANGUAGE = 0x00000001;
constexpr LCTYPE LOCALE_ICOUNTRY = 0x00000005;
constexpr LCTYPE LOCALE_IDEFAULTCODEPAGE = 0x0000000B;
constexpr LCTYPE LOCALE_SLIST = 0x0000000C;
constexpr LCTYPE LOCALE_IMEASURE = 0x0000000D;
constexpr LCTYPE LOCALE_SDECIMAL = 0x0000000E;
constexpr LCTYPE LOCALE_STHOUSAND = 0x0000000F;
constexpr LCTYPE LOCALE_IDATE = 0x00000021;
constexpr LCTYPE LOCALE_SISO639LANGNAME = 0x00000059;
constexpr LCTYPE LOCALE_SISO3166CTRYNAME = 0x0000005A;
constexpr LCTYPE LOCALE_IDEFAULTANSICODEPAGE = 0x00001004;

// ---------------------------------------------------------------- names

constexpr DWORD UNLEN = 256;
constexpr DWORD MAX_COMPUTERNAME_LENGTH = 15;

extern "C" {

// The OS version facts. The size field must name one of the two records
// (ERROR_INSUFFICIENT_BUFFER otherwise); the EX record also gets the service
// pack, suite and product type.
VPLAT_API BOOL WINAPI GetVersionExW(LPOSVERSIONINFOW info);
VPLAT_API BOOL WINAPI GetVersionExA(LPOSVERSIONINFOA info);
// Compares the OS version facts with `info` under the conditions of
// `condition_mask`. The major version, minor version and service pack
// numbers that the mask names compare as one ordered value with the
// condition of the highest of them. FALSE with ERROR_OLD_WIN_VERSION when the
// machine does not match, ERROR_BAD_ARGUMENTS for an empty mask.
VPLAT_API BOOL WINAPI VerifyVersionInfoW(LPOSVERSIONINFOEXW info, DWORD type_mask, ULONGLONG condition_mask);
VPLAT_API ULONGLONG WINAPI VerSetConditionMask(ULONGLONG condition_mask, DWORD type_mask, BYTE condition);

// A locale value as text. size 0 asks for the length with the terminator.
// The machine has one locale: LOCALE_USER_DEFAULT, LOCALE_SYSTEM_DEFAULT,
// LOCALE_NEUTRAL and its own id are accepted, any other locale fails with
// ERROR_INVALID_PARAMETER, a value the machine does not keep with
// ERROR_INVALID_FLAGS.
VPLAT_API int WINAPI GetLocaleInfoW(LCID locale, LCTYPE type, LPWSTR out, int size);
VPLAT_API int WINAPI GetLocaleInfoA(LCID locale, LCTYPE type, LPSTR out, int size);
// The machine's language (fact "UILanguage") in its several forms.
VPLAT_API LANGID WINAPI GetUserDefaultUILanguage();
VPLAT_API LANGID WINAPI GetSystemDefaultUILanguage();
VPLAT_API LANGID WINAPI GetUserDefaultLangID();
VPLAT_API LANGID WINAPI GetSystemDefaultLangID();
VPLAT_API LCID WINAPI GetUserDefaultLCID();
VPLAT_API LCID WINAPI GetSystemDefaultLCID();
VPLAT_API LCID WINAPI GetThreadLocale();

// The current user's name. *size is the buffer size in characters (bytes for
// the A form) and becomes the length with the terminator; a short buffer
// fails with ERROR_INSUFFICIENT_BUFFER and the size needed.
VPLAT_API BOOL WINAPI GetUserNameW(LPWSTR out, LPDWORD size);
VPLAT_API BOOL WINAPI GetUserNameA(LPSTR out, LPDWORD size);
// The computer's name. *size becomes the length without the terminator; a
// short buffer fails with ERROR_BUFFER_OVERFLOW and the size needed with it.
VPLAT_API BOOL WINAPI GetComputerNameW(LPWSTR out, LPDWORD size);
VPLAT_API BOOL WINAPI GetComputerNameA(LPSTR out, LPDWORD size);

// The process and the thread: host ids, and the pseudo handles that stand for
// the caller's own process and thread.
VPLAT_API DWORD WINAPI GetCurrentProcessId();
VPLAT_API DWORD WINAPI GetCurrentThreadId();
VPLAT_API HANDLE WINAPI GetCurrentProcess();
VPLAT_API HANDLE WINAPI GetCurrentThread();

// Text for the debugger: kept in a list that tests read (kernel.h).
VPLAT_API void WINAPI OutputDebugStringW(LPCWSTR text);
VPLAT_API void WINAPI OutputDebugStringA(LPCSTR text);

// The machine's environment (TEMP, TMP, USERNAME, COMPUTERNAME, SystemRoot,
// windir, SystemDrive), names without regard to case. Answers the length
// without the terminator, or the size needed with it when `size` is too
// small; 0 with ERROR_ENVVAR_NOT_FOUND for an unknown name.
VPLAT_API DWORD WINAPI GetEnvironmentVariableW(LPCWSTR name, LPWSTR out, DWORD size);
// Replaces each %NAME% of a known variable; others stay as written. Answers
// the size needed with the terminator, which is written only when it fits.
VPLAT_API DWORD WINAPI ExpandEnvironmentStringsW(LPCWSTR in, LPWSTR out, DWORD size);

}  // extern "C"

// User name for jobs, system version tests and file helpers.
#include "system_utilities.h"

#include "win_handles.h"

namespace {

// Returns a reference to the one cached answer, so that IsWindowsXpOrLater can fill it and
// ResetSystemUtilityCache can clear it.
int& XpCache() {
  static int cached = -1;  // -1: not asked yet
  return cached;
}

// The comparison respects case, so a user named "system" counts as an ordinary user.
bool IsSystemAccountName(const WCHAR* name) {
  return wcscmp(name, u"SYSTEM") == 0 || wcscmp(name, u"System") == 0;
}

// The Winlogon default user name into `buffer` of `capacity` characters,
// terminated; false when the key or a text value cannot be read.
bool ReadDefaultUserName(WCHAR* buffer, DWORD capacity) {
  HKEY raw = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kWinlogonKey, 0, KEY_READ, &raw) != ERROR_SUCCESS) return false;
  UniqueRegKey key(raw);
  DWORD type = 0;
  // The registry counts in bytes, the caller in characters.
  DWORD bytes = capacity * sizeof(WCHAR);
  if (RegQueryValueExW(key.get(), kDefaultUserNameValue, nullptr, &type, reinterpret_cast<BYTE*>(buffer),
                       &bytes) != ERROR_SUCCESS ||
      (type != REG_SZ && type != REG_EXPAND_SZ))
    return false;
  const DWORD chars = bytes / sizeof(WCHAR);
  // Registry text may come without a terminator. With a capacity of 16, a value of 10 bytes is
  // ended at index 5, and one of 32 bytes loses its last character at index 15.
  buffer[chars < capacity ? chars : capacity - 1] = 0;
  return true;
}

}  // namespace

BOOL GetJobUserName(WCHAR* buffer, DWORD* size) {
  if (!buffer || !size || *size == 0) return FALSE;
  const DWORD capacity = *size;
  // A separate variable, because GetUserNameW overwrites it and the fallback still needs the full
  // capacity.
  DWORD n = capacity;
  if (GetUserNameW(buffer, &n) && !IsSystemAccountName(buffer)) {
    *size = n;
    return TRUE;
  }
  // The last resort is cut to the buffer: with a capacity of 8 it becomes "Unknown" and the size
  // is 8.
  if (!ReadDefaultUserName(buffer, capacity)) lstrcpynW(buffer, kUnknownUserName, static_cast<int>(capacity));
  *size = static_cast<DWORD>(lstrlenW(buffer)) + 1;
  return TRUE;
}

int GetOsCode(std::uint16_t* code) {
  OSVERSIONINFOW info{};
  // The size must be set before the call, which uses it to recognise the structure.
  info.dwOSVersionInfoSize = sizeof info;
  if (!code || !GetVersionExW(&info)) return -1;
  const DWORD major = info.dwMajorVersion;
  const DWORD minor = info.dwMinorVersion;
  switch (info.dwPlatformId) {
    case VER_PLATFORM_WIN32_WINDOWS:
      *code = major < 4 ? kOs9xBefore4 : (major == 4 && minor == 0 ? kOs95 : kOs9xLater);
      break;
    case VER_PLATFORM_WIN32_NT:
      *code = major < 4 ? kOsNtBefore4 : (major == 4 ? kOsNt4 : kOsNt5AndLater);
      break;
    default: *code = 0; break;
  }
  return 1;
}

int IsRecentWindows(std::uint32_t* out) {
  std::uint16_t code = 0;
  if (GetOsCode(&code) != 1) return -1;
  // The high byte is the system line and the low byte its age. 0x201 gives 0, while 0x202 gives 1,
  // as does the code 0 of other platforms.
  const unsigned line = code >> 8;
  if ((line == 1 || line == 2) && (code & 0xFF) <= 1) return 0;
  if (out) *out = 512;
  return 1;
}

int IsWindowsXpOrLater() {
  int& cached = XpCache();
  if (cached < 0) {
    OSVERSIONINFOEXW info{};
    info.dwOSVersionInfoSize = sizeof info;
    info.dwMajorVersion = 5;
    info.dwMinorVersion = 1;
    // The major version is compared first and the minor only when the majors are equal, so 6.0
    // passes and 5.0 does not.
    ULONGLONG mask = VerSetConditionMask(0, VER_MAJORVERSION, VER_GREATER_EQUAL);
    mask = VerSetConditionMask(mask, VER_MINORVERSION, VER_GREATER_EQUAL);
    cached = VerifyVersionInfoW(&info, VER_MAJORVERSION | VER_MINORVERSION, mask) ? 1 : 0;
  }
  return cached;
}

int IsFileOlderThan(const WCHAR* path, std::uint32_t seconds) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!path || !GetFileAttributesExW(path, GetFileExInfoStandard, &data)) return 0;
  FILETIME now_ft{};
  GetSystemTimeAsFileTime(&now_ft);
  // File times count steps of 100 nanoseconds in two 32-bit halves, joined here so they can be
  // subtracted.
  const ULONGLONG now = (ULONGLONG{now_ft.dwHighDateTime} << 32) | now_ft.dwLowDateTime;
  const ULONGLONG written = (ULONGLONG{data.ftLastWriteTime.dwHighDateTime} << 32) | data.ftLastWriteTime.dwLowDateTime;
  // A write time in the future would wrap the unsigned subtraction into a huge age.
  if (now < written) return 0;
  // 60 seconds are 600000000 steps. The product is formed in 64 bits, since 32 bits would overflow
  // from 430 seconds on.
  return now - written >= ULONGLONG{seconds} * 10000000ULL ? 1 : 0;
}

DWORD SeekToFileEnd(HANDLE file, LONG distance) {
  // The same value that SetFilePointer returns on failure, so callers need only one test.
  if (file == INVALID_HANDLE_VALUE) return 0xFFFFFFFFu;
  return SetFilePointer(file, distance, nullptr, FILE_END);
}

BOOL DeleteFileByName(const WCHAR* path) { return DeleteFileW(path); }

void ResetSystemUtilityCache() { XpCache() = -1; }

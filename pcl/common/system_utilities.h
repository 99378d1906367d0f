// Small system services shared by the common library, vorlgfx and vorlui's
// user interface: the user name for jobs, operating-system version tests and
// a few file functions. Stateless, except the XP test, answered once per
// process.
#pragma once

#include <cstdint>

#include "vplat/windows.h"

// The registry value that names the job owner when the driver runs as the
// system account.
inline constexpr const WCHAR* kWinlogonKey = u"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Winlogon";
inline constexpr const WCHAR* kDefaultUserNameValue = u"DefaultUserName";
inline constexpr const WCHAR* kUnknownUserName = u"UnknownUser";

// The user name for jobs in `buffer`; *size is the buffer size in characters
// and becomes the length with the terminator. The calling user's name; when
// it cannot be read or is exactly "SYSTEM" or "System", the Winlogon
// "DefaultUserName" of HKEY_LOCAL_MACHINE; when that cannot be read,
// "UnknownUser". The answer is always terminated (a registry value that
// fills the buffer is cut by one character). FALSE for a null argument or a
// size of 0.
BOOL GetJobUserName(WCHAR* buffer, DWORD* size);

// Operating-system codes of GetOsCode.
inline constexpr std::uint16_t kOs9xBefore4 = 0x100;
inline constexpr std::uint16_t kOs95 = 0x101;
inline constexpr std::uint16_t kOs9xLater = 0x102;
inline constexpr std::uint16_t kOsNtBefore4 = 0x200;
inline constexpr std::uint16_t kOsNt4 = 0x201;
inline constexpr std::uint16_t kOsNt5AndLater = 0x202;

// 1 with the system's code in *code; -1 when the version cannot be read. The
// older consumer line: 0x100 below 4, 0x101 for 4.0, 0x102 for 4.x with a
// minor version above 0 and later; NT: 0x200 below 4, 0x201 for 4, 0x202 for
// 5 and later; other platforms 0.
int GetOsCode(std::uint16_t* code);

// -1 when the code cannot be read; 0 for Windows 95, NT 4 and older (codes of
// either line whose low byte is 0 or 1); otherwise 1 with *out (may be null)
// set to 512.
int IsRecentWindows(std::uint32_t* out);

// Whether the system version is at least 5.1; answered once per process.
int IsWindowsXpOrLater();

// 1 when the file exists and was last written at least `seconds` before now.
int IsFileOlderThan(const WCHAR* path, std::uint32_t seconds);

// The new position from SetFilePointer with FILE_END; 0xFFFFFFFF for
// INVALID_HANDLE_VALUE.
DWORD SeekToFileEnd(HANDLE file, LONG distance);

// DeleteFileW.
BOOL DeleteFileByName(const WCHAR* path);

// Forgets the once-per-process answers, for tests.
void ResetSystemUtilityCache();

// Version information of module files (the platform's VERSION.dll): the
// version resource a module carries, and the values in it.
#pragma once

#include "vplat/types.h"

// The fixed part of a module's version ("\" of VerQueryValueW).
struct VS_FIXEDFILEINFO {
  DWORD dwSignature;  // 0xFEEF04BD
  DWORD dwStrucVersion;
  DWORD dwFileVersionMS;  // major << 16 | minor
  DWORD dwFileVersionLS;  // build << 16 | revision
  DWORD dwProductVersionMS;
  DWORD dwProductVersionLS;
  DWORD dwFileFlagsMask;
  DWORD dwFileFlags;
  DWORD dwFileOS;
  DWORD dwFileType;
  DWORD dwFileSubtype;
  DWORD dwFileDateMS;
  DWORD dwFileDateLS;
};
static_assert(sizeof(VS_FIXEDFILEINFO) == 52);

constexpr DWORD VOS_NT_WINDOWS32 = 0x00040004;
constexpr DWORD VFT_APP = 0x00000001;
constexpr DWORD VFT_DLL = 0x00000002;
constexpr DWORD VFT_DRV = 0x00000003;
constexpr DWORD VFT2_DRV_PRINTER = 0x0000000A;

extern "C" {

// The size of a module file's version information: 0 with
// ERROR_FILE_NOT_FOUND when there is no such module file,
// ERROR_RESOURCE_TYPE_NOT_FOUND when it has none. `handle` gets 0.
VPLAT_API DWORD WINAPI GetFileVersionInfoSizeW(LPCWSTR file, LPDWORD handle);
// Copies the version information into `data`; FALSE (ERROR_INSUFFICIENT_BUFFER)
// when `size` cannot hold all of it.
VPLAT_API BOOL WINAPI GetFileVersionInfoW(LPCWSTR file, DWORD handle, DWORD size, LPVOID data);
// A value of version information GetFileVersionInfoW copied: "\" for the
// VS_FIXEDFILEINFO, "\VarFileInfo\Translation" for the {language, code
// page} pairs, "\StringFileInfo\<language and code page as 8 hexadecimal
// digits>\<name>" for a text (its length in characters with the
// terminator); names compare without regard to case. FALSE with
// ERROR_RESOURCE_TYPE_NOT_FOUND when there is no such value or the
// information is damaged.
VPLAT_API BOOL WINAPI VerQueryValueW(LPCVOID block, LPCWSTR sub_block, LPVOID* buffer, UINT* length);

}  // extern "C"
